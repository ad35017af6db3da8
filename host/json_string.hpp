// JSON string literals for the tools' machine-readable output.
#pragma once

#include <string>
#include <string_view>

namespace tbp::host {

// A JSON string literal of UTF-8 text: quotes, backslashes and control bytes escaped, the rest
// as it is.
std::string JsonString(std::string_view utf8);

}  // namespace tbp::host
