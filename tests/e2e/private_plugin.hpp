// A copy of the plug-in under a name of its own, for tests whose threads may hang in it.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "e2e.hpp"

namespace tbp::e2e {

// How long a watchdog waits for calls into a private copy: longer than any of them takes, even
// for 32-bit code run through an emulator on a loaded machine.
constexpr DWORD kWatchdogMs = 30000;

// The copy sits in a folder of its own and is loaded apart from every other load in this
// program; unloaded when reset or when the object goes, or left loaded (its file on disk) for
// threads that hang in it.
class PrivatePlugin {
 public:
  explicit PrivatePlugin(std::string_view fileName) {
    const std::string copy = folder_.File(fileName);
    if (!CopyFileA(PluginPath().c_str(), copy.c_str(), FALSE)) {
      throw std::runtime_error("cannot copy the plug-in to " + copy);
    }
    library_ = std::make_unique<tbp::host::PluginLibrary>(copy);
  }
  PrivatePlugin(const PrivatePlugin&) = delete;
  PrivatePlugin& operator=(const PrivatePlugin&) = delete;

  tbp::host::PluginLibrary* operator->() const { return library_.get(); }
  void Unload() { library_.reset(); }
  void Leak() { (void)library_.release(); }

 private:
  TempFolder folder_;
  std::unique_ptr<tbp::host::PluginLibrary> library_;  // unloaded before the folder goes
};

}  // namespace tbp::e2e
