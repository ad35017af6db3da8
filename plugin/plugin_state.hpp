// What the plug-in keeps between calls. One instance lives in exports_win32.cpp; it is read
// and written only there and in the macro adapter, which hands its parts down as arguments.
// Calls from several threads may run at once: every part that changes after load is shared under
// a short lock (common/state_lock.hpp), never held while the host's code runs.
#pragma once

#include <optional>

#include "common/plugin_language.hpp"
#include "common/state_lock.hpp"
#include "plugin/platform_settings.hpp"
#include "sysinfo/sysinfo.hpp"
#include "sysinfo/windows_version.hpp"
#include "winamp/winamp.hpp"

namespace tbp {

// CurrentLanguage and SavedPlaylistAttributes keep the names the plug-in's interface gives them
// (allow-listed in .clang-tidy); the other parts follow the code base's camelBack fields.
struct TPluginState {
  TPlatformSettings platform;  // read at load, before any call; only read afterwards
  Shared<TPluginLanguage> CurrentLanguage{lgUkrainian};
  // The playlist file's attributes from TBP_Initialize until TBP_Finalize (or the unload).
  Shared<std::optional<TSavedPlaylistAttributes>> SavedPlaylistAttributes;
  Shared<std::optional<TOSVersion>> cachedVersion;  // read on first use
  Shared<TUnansweredPlayer> unansweredPlayer;
  Shared<TPriorityRaise> priorityRaise;  // the clock measurements running now
};

}  // namespace tbp
