// Helpers for the end-to-end tests that run under Wine against the real Plugin.TBP.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "host/plugin_library_win32.hpp"
#include "plugin/language.hpp"
#include "tests/kit/test_kit.hpp"

namespace tbp::e2e {

// The host-side test kit: BuildFolder, PluginPath, ToolPath, TempFolder, WriteBytes,
// ReadWholeFile, the registry helpers, RunAndWait and AllFinishWithin.
using namespace tbp::testkit;

// Where the plug-in keeps its language.
using tbp::kLanguageKeyPath;
using tbp::kLanguageValueName;

// Checks of macro answers whose exact text depends on the machine.
inline bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}
inline bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace tbp::e2e
