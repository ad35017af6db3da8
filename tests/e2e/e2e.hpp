// Helpers for the end-to-end tests that run under Wine against the real Plugin.TBP.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/plugin_library_win32.hpp"

namespace tbp::e2e {

// Folder of the running test program (the build folder), with a trailing backslash.
std::string BuildFolder();
std::string PluginPath();
std::string ToolPath(std::string_view exeName);

// A fresh empty folder for one test, removed with everything in it when it goes out of scope.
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
std::optional<std::string> ReadBytes(const std::string& path);

// Registry access for arranging and checking what the plug-in reads and writes.
void SetRegistryString(HKEY root, const std::string& key, const std::string& name,
                       const std::string& value, DWORD type = REG_SZ);
void SetRegistryDword(HKEY root, const std::string& key, const std::string& name, DWORD value);
std::optional<std::string> ReadRegistryString(HKEY root, const std::string& key,
                                              const std::string& name);
void DeleteRegistryTree(HKEY root, const std::string& key);

inline constexpr char kLanguageKey[] = "Software\\RIT\\The Bat!";
inline constexpr char kLanguageValue[] = "OVPluginLanguage";

// Runs a command line and waits for it; its exit code.
DWORD RunAndWait(const std::string& commandLine, DWORD timeoutMs = 60000);

// A watchdog for calls that may hang: runs each body on a thread of its own and waits at most
// limitMs for all of them to end. False when one did not: the threads still running are left
// where they hang and never waited for again, so the caller fails the test and leaks whatever
// they use (a PluginLibrary included, so that the library stays loaded under them).
bool AllFinishWithin(DWORD limitMs, std::vector<std::function<void()>> bodies);

// Checks of macro answers whose exact text depends on the machine.
inline bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}
// %CPU_FQ measures the clock afresh at each call, so its figure moves with the machine's load:
// it is judged by its form, whole MHz in a range every processor it runs on falls in.
inline bool IsPlausibleClock(const std::string& text) {
  if (!AllDigits(text) || text.size() > 6) return false;
  const long mhz = std::stol(text);
  return mhz > 50 && mhz < 20000;
}
inline bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace tbp::e2e
