// Where tbphost looks for a plug-in when none is named: beside itself (a build folder, or a
// copy put there), then where the release package keeps the plug-in of its own bitness.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tbp::host {

// The places to try, in order, for a host at `exePath` (a Windows path) of `bits` (32 or 64):
//   <exe folder>\Plugin.TBP
//   <exe folder>\..\..\x86\Plugin.TBP (x64 for a 64-bit host), written without the "..":
// the package has tools\x86\tbphost.exe and x86\Plugin.TBP.
std::vector<std::string> DefaultPluginCandidates(std::string_view exePath, int bits);

}  // namespace tbp::host
