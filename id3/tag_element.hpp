// The TAGINFO macro (Win32 build).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tbp {

std::string GetTagElement(std::int32_t version, std::string_view element, std::string_view track);

}  // namespace tbp
