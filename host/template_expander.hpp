// Expands a message template the way a mail client does: %NAME and %NAME(a,b,c) for the names a
// plug-in lists, double-quoted parameters taken literally, macros inside parameters expanded
// first. Other names are left as typed.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tbp::host {

using MacroRunner =
    std::function<std::string(const std::string& name, const std::vector<std::string>& params)>;

std::string ExpandTemplate(std::string_view text, const std::set<std::string>& macroNames,
                           const MacroRunner& run);

}  // namespace tbp::host
