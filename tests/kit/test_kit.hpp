// The host-side test kit: what the end-to-end tests and the Wine benchmark both need to arrange
// a plug-in's surroundings (the build folder, temporary folders and files, the registry, other
// programs). Win32, no test framework.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/win32_tools.hpp"

namespace tbp::testkit {

// Folder of the running program (the build folder), with a trailing backslash.
std::string BuildFolder();
std::string PluginPath();
std::string ToolPath(std::string_view exeName);

// A fresh empty folder, removed with everything in it when it goes out of scope.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }  // ends with a backslash
  std::string File(std::string_view name) const { return path_ + std::string(name); }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, std::string_view bytes);
using tbp::ReadWholeFile;

// Registry access for arranging and checking what the plug-in reads and writes. Key paths may
// end or start with a backslash, as the plug-in writes them; KeyPath drops those, as the
// registry functions want it.
std::string KeyPath(std::string_view key);
void SetRegistryString(HKEY root, std::string_view key, std::string_view name,
                       const std::string& value, DWORD type = REG_SZ);
void SetRegistryDword(HKEY root, std::string_view key, std::string_view name, DWORD value);
std::optional<std::string> ReadRegistryString(HKEY root, std::string_view key,
                                              std::string_view name);
void DeleteRegistryTree(HKEY root, std::string_view key);

// Runs a command line and waits for it; its exit code.
DWORD RunAndWait(const std::string& commandLine, DWORD timeoutMs = 60000);

// A watchdog for calls that may hang: runs each body on a thread of its own and waits at most
// limitMs for all of them to end. False when one did not: the threads still running are left
// where they hang and never waited for again, so the caller fails the test and leaks whatever
// they use (a PluginLibrary included, so that the library stays loaded under them).
[[nodiscard]] bool AllFinishWithin(DWORD limitMs, std::vector<std::function<void()>> bodies);

}  // namespace tbp::testkit
