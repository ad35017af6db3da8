// The macro list as the product's description gives it: fifteen names in this order, LF then CR
// between two neighbours, nothing before the first or after the last, 127 bytes in all. The one
// place the tests state it: the unit tests hold the plug-in's constant (tbp::kMacroList) to it,
// the end-to-end tests hold what the DLL answers to that constant.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace tbp::testing {

inline constexpr std::string_view kDescribedMacroNames[] = {
    "WINAMP",   "NEWYEAR", "WINDOWS",   "VIDEO", "CPU_NAME", "CPU_FQ",   "RAM",    "WA_PLAY",
    "WA_PAUSE", "WA_STOP", "DISKSPACE", "LYRIC", "DAYSTO",   "WA_TRACK", "TAGINFO"};
inline constexpr std::string_view kDescribedSeparator = "\x0A\x0D";
inline constexpr std::size_t kDescribedMacroListLength = 127;

inline std::vector<std::string> DescribedMacroNames() {
  return {std::begin(kDescribedMacroNames), std::end(kDescribedMacroNames)};
}

// The names joined by the separator.
inline std::string DescribedMacroList() {
  std::string list;
  for (const std::string_view name : kDescribedMacroNames) {
    if (!list.empty()) list += kDescribedSeparator;
    list += name;
  }
  return list;
}

}  // namespace tbp::testing
