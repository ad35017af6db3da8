// The information page as UTF-8 for a browser: a plug-in hands out its page in the system's
// ANSI code page, mostly without a character-set declaration. Once the bytes are UTF-8, the page
// must say so, or a browser reads them in its own default.
#pragma once

#include <string>
#include <string_view>

namespace tbp::host {

inline constexpr std::string_view kUtf8Declaration = "<meta charset=\"utf-8\">";

// The page with kUtf8Declaration right after its first <head> tag (any case, with or without
// attributes), or before everything when it has none. A browser takes the first declaration it
// finds, so one the page already carries further on no longer counts; nothing else changes.
std::string DeclareUtf8(std::string_view utf8Page);

}  // namespace tbp::host
