// The constant texts of the exports and the rule by which texts are copied into host-owned
// buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tbp_version.hpp"

namespace tbp {

// The version the plug-in reports: MAJOR.MINOR of the project version.
inline constexpr std::string_view kPluginVersion = TBP_PLUGIN_VERSION_TEXT;
// "Orvane", the typographic apostrophe (0x92 in Windows-1251), "s plugin".
inline constexpr std::string_view kPluginName = "Orvane\x92s plugin";
// Line feed first, then carriage return, between neighbours.
inline constexpr std::string_view kMacroList =
    "WINAMP\n\rNEWYEAR\n\rWINDOWS\n\rVIDEO\n\rCPU_NAME\n\rCPU_FQ\n\rRAM\n\rWA_PLAY\n\r"
    "WA_PAUSE\n\rWA_STOP\n\rDISKSPACE\n\rLYRIC\n\rDAYSTO\n\rWA_TRACK\n\rTAGINFO";

// The error text of a failure that no handler expected: a macro call's, and the one kept when
// there is no memory for another.
inline constexpr std::string_view kUnexpectedFailure = "Unexpected failure in the plug-in";

// How many bytes CopyToHostBuffer copies and returns: the text's length for a size query
// (no buffer, or a negative size), otherwise the size lowered to the text's length.
constexpr std::int32_t HostCopyCount(std::size_t textLength, bool hasBuffer, std::int32_t size) {
  const auto length = static_cast<std::int32_t>(textLength);
  if (!hasBuffer || size < 0) return length;
  return size < length ? size : length;
}

}  // namespace tbp
