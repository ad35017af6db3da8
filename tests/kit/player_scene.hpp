// The surroundings most player tests start from: the uninstall entry pointing at a folder, the
// Winamp stand-in running there, and the plug-in loaded (not yet initialised).
#pragma once

#include <string>
#include <vector>

#include "host/plugin_library_win32.hpp"
#include "tests/kit/player.hpp"
#include "tests/kit/test_kit.hpp"

namespace tbp::testkit {

// Set up in that order and undone in the reverse one when the object goes: the plug-in is
// unloaded before the player closes, and the uninstall entry is put back last. A test that needs
// another order (a player started later, or none, or an entry pointing elsewhere) arranges the
// three itself.
class PlayerScene {
 public:
  // The stand-in writes its playlist into `folder` and is started with `options`.
  PlayerScene(const std::string& folder, const std::vector<std::string>& options)
      : uninstall_(UninstallerIn(folder)), player_(folder, options), plugin_(PluginPath()) {}
  PlayerScene(const PlayerScene&) = delete;
  PlayerScene& operator=(const PlayerScene&) = delete;

  FakeAmp& player() { return player_; }
  host::PluginLibrary& plugin() { return plugin_; }

 private:
  ScopedUninstall uninstall_;
  FakeAmp player_;
  host::PluginLibrary plugin_;
};

}  // namespace tbp::testkit
