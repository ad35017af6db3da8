// What the plug-in keeps between calls. One instance lives in exports_win32.cpp; it is read
// and written only there and in the macro adapter, which hands its parts down as arguments.
#pragma once

#include <optional>

#include "common/language.hpp"
#include "plugin/platform_settings.hpp"
#include "sysinfo/windows_version.hpp"
#include "winamp/winamp.hpp"

namespace tbp {

struct TPluginState {
  TPlatformSettings platform;  // read at load
  TPluginLanguage CurrentLanguage = lgUkrainian;
  // The playlist file's attributes from TBP_Initialize until TBP_Finalize (or the unload).
  std::optional<TSavedPlaylistAttributes> SavedPlaylistAttributes;
  std::optional<TOSVersion> cachedVersion;  // read on first use
  TUnansweredPlayer unansweredPlayer;
};

}  // namespace tbp
