// The Winamp stand-in (fakeamp.exe) and its uninstall entry, for programs that drive the plug-in
// beside it: the end-to-end tests and the Wine benchmark.
#pragma once

#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/winamp_protocol.hpp"
#include "tests/kit/test_kit.hpp"

namespace tbp::testkit {

inline std::string WithoutTrailingBackslash(std::string path) {
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

// One command-line argument, quoted so that the C run-time reads it back unchanged.
inline std::string Quoted(const std::string& argument) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  return lines;
}

// Winamp's uninstall value for one test (none: no key at all); what was there is put back.
class ScopedUninstall {
 public:
  explicit ScopedUninstall(const std::optional<std::string>& value)
      : saved_(ReadRegistryString(HKEY_LOCAL_MACHINE, kWinampUninstallKey, kWinampUninstallValue)) {
    Set(value);
  }
  ~ScopedUninstall() { Set(saved_); }
  ScopedUninstall(const ScopedUninstall&) = delete;
  ScopedUninstall& operator=(const ScopedUninstall&) = delete;

  void Set(const std::optional<std::string>& value) {
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kWinampUninstallKey);
    if (value)
      SetRegistryString(HKEY_LOCAL_MACHINE, kWinampUninstallKey, kWinampUninstallValue, *value);
  }

 private:
  std::optional<std::string> saved_;
};

// Points the uninstall value at the folder, as a quoted uninstaller path.
inline std::string UninstallerIn(const std::string& folder) {
  return "\"" + folder + "UninstWA.exe\"";
}

// A running fakeamp.exe, closed (or killed) when the object goes, on every path.
class FakeAmp {
 public:
  // Writes its playlist into `folder` and logs into a file there. `program` is the stand-in to
  // start (by default the one built beside the tests).
  FakeAmp(const std::string& folder, const std::vector<std::string>& options,
          const std::string& program = ToolPath("fakeamp.exe"))
      : logPath_(folder + "fakeamp.log") {
    DeleteFileA(logPath_.c_str());  // a log of an earlier player in the same folder
    std::string line = Quoted(program) + " --folder " + Quoted(WithoutTrailingBackslash(folder)) +
                       " --log " + Quoted(logPath_);
    for (const std::string& option : options) {
      line += ' ';
      line += Quoted(option);
      if (option == "--hang" || option == "--hang-after") hangs_ = true;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_)) {
      throw std::runtime_error("cannot start " + line);
    }
    const DWORD start = GetTickCount();
    while ((window_ = OwnWindow()) == nullptr) {
      if (WaitForSingleObject(process_.hProcess, 50) == WAIT_OBJECT_0 ||
          GetTickCount() - start > 30000) {
        Stop();
        throw std::runtime_error("fakeamp did not start: " + line);
      }
    }
  }
  ~FakeAmp() { Stop(); }
  FakeAmp(const FakeAmp&) = delete;
  FakeAmp& operator=(const FakeAmp&) = delete;

  HWND window() const { return window_; }

  // The messages received since the last call, once every message posted before this call
  // has been handled: a marker command is posted last and waited for.
  std::vector<std::string> NewLog() {
    PostMessageA(window_, WM_COMMAND, 1, 0);
    const DWORD start = GetTickCount();
    std::vector<std::string> lines;
    for (;;) {
      lines = SplitLines(ReadWholeFile(logPath_).value_or(""));
      if (lines.size() > seen_ && lines.back() == "WM_COMMAND 1 0") break;
      if (GetTickCount() - start > 10000) throw std::runtime_error("fakeamp log stalled");
      Sleep(20);
    }
    std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(seen_),
                                   lines.end() - 1);
    seen_ = lines.size();
    return fresh;
  }

  // Sets the current entry, counted from 0, as Winamp's own message does.
  void SetPosition(int position) {
    SendMessageA(window_, WM_USER, static_cast<WPARAM>(position), kQuerySetListPos);
  }

  // Brings the player into a state with its own buttons: 0 stopped, 1 playing, 3 paused.
  void SetState(int state) {
    PostMessageA(window_, WM_COMMAND, wbStop, 0);
    if (state == 1 || state == 3) PostMessageA(window_, WM_COMMAND, wbPlay, 0);
    if (state == 3) PostMessageA(window_, WM_COMMAND, wbPause, 0);
    NewLog();
  }

 private:
  HWND OwnWindow() const {
    for (HWND window = FindWindowExA(nullptr, nullptr, kWinampWindowClass, nullptr);
         window != nullptr; window = FindWindowExA(nullptr, window, kWinampWindowClass, nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == process_.dwProcessId) return window;
    }
    return nullptr;
  }

  void Stop() {
    if (process_.hProcess == nullptr) return;
    if (window_ != nullptr && !hangs_) PostMessageA(window_, WM_CLOSE, 0, 0);
    if (hangs_ || WaitForSingleObject(process_.hProcess, 5000) != WAIT_OBJECT_0) {
      TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    process_ = {};
  }

  std::string logPath_;
  PROCESS_INFORMATION process_ = {};
  HWND window_ = nullptr;
  bool hangs_ = false;
  std::size_t seen_ = 0;
};

}  // namespace tbp::testkit
