// A macro list as a plug-in hands it to its host: the macro names, a line break between two
// neighbours. The plug-in's own list breaks with LF CR; a list read from another plug-in may
// break with CR LF or a lone LF, or with a lone CR (which the contract check refuses). The one
// rule by which the plug-in, the tools and the tests split a list. Platform-free.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace tbp {

// The line break that starts at `at`: LF or CR, with the other one when it follows (LF CR,
// CR LF; never two of the same); empty when none starts there.
constexpr std::string_view LineBreakAt(std::string_view list, std::size_t at) {
  if (at >= list.size() || (list[at] != '\n' && list[at] != '\r')) return {};
  const bool paired = at + 1 < list.size() && list[at + 1] != list[at] &&
                      (list[at + 1] == '\n' || list[at + 1] == '\r');
  return list.substr(at, paired ? 2 : 1);
}

// Calls visit(name, lineBreak) for each name of the list in order: the text up to the next line
// break, and that break (empty after the last name). Every break ends a name: two in a row hold
// an empty name between them, a break first or last an empty name before or after it, and an
// empty list is one empty name.
template <typename F>
constexpr void ForEachMacroName(std::string_view list, F&& visit) {
  for (std::size_t at = 0;;) {
    const std::size_t end = std::min(list.find_first_of("\n\r", at), list.size());
    const std::string_view lineBreak = LineBreakAt(list, end);
    visit(list.substr(at, end - at), lineBreak);
    if (lineBreak.empty()) return;
    at = end + lineBreak.size();
  }
}

struct TListedName {
  std::string_view name;
  std::string_view lineBreak;  // the break after it; empty after the last
};

// The names as ForEachMacroName finds them, views into `list`.
inline std::vector<TListedName> SplitMacroList(std::string_view list) {
  std::vector<TListedName> names;
  ForEachMacroName(list, [&names](std::string_view name, std::string_view lineBreak) {
    names.push_back({name, lineBreak});
  });
  return names;
}

}  // namespace tbp
