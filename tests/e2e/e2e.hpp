// Helpers for the end-to-end tests that run under Wine against the real Plugin.TBP.
#pragma once

#include <windows.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/macro_list.hpp"
#include "host/plugin_library_win32.hpp"
#include "plugin/language.hpp"
#include "plugin/plugin_texts.hpp"
#include "tests/kit/test_kit.hpp"

namespace tbp::e2e {

// The host-side test kit: BuildFolder, PluginPath, ToolPath, TempFolder, WriteBytes,
// ReadWholeFile, the registry helpers, RunAndWait and AllFinishWithin.
using namespace tbp::testkit;

// Where the plug-in keeps its language.
using tbp::kLanguageKeyPath;
using tbp::kLanguageValueName;

// A thread running `body`, joined when the object goes (at most joinMs).
class Thread {
 public:
  explicit Thread(std::function<void()> body, DWORD joinMs = INFINITE)
      : body_(std::move(body)), joinMs_(joinMs) {
    handle_ = CreateThread(nullptr, 0, &Thread::Run, this, 0, nullptr);
    if (handle_ == nullptr) throw std::runtime_error("cannot start a thread");
  }
  ~Thread() {
    WaitForSingleObject(handle_, joinMs_);
    CloseHandle(handle_);
  }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  HANDLE handle() const { return handle_; }

 private:
  static DWORD WINAPI Run(void* self) {
    static_cast<Thread*>(self)->body_();
    return 0;
  }
  std::function<void()> body_;
  DWORD joinMs_;
  HANDLE handle_ = nullptr;
};

// Waits until `holds` (10 s at most); whether it came to hold.
[[nodiscard]] inline bool WaitUntil(const std::function<bool()>& holds) {
  const DWORD start = GetTickCount();
  while (!holds()) {
    if (GetTickCount() - start > 10000) return false;
    Sleep(5);
  }
  return true;
}

// A manual-reset event, closed when the object goes.
class Event {
 public:
  Event() : handle_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() { CloseHandle(handle_); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  void Set() { SetEvent(handle_); }
  bool WaitFor(DWORD ms) { return WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0; }

 private:
  HANDLE handle_;
};

// Puts back the test program's priority class on every path.
class ClassKeeper {
 public:
  ClassKeeper() : class_(GetPriorityClass(GetCurrentProcess())) {}
  ~ClassKeeper() { SetPriorityClass(GetCurrentProcess(), class_); }
  ClassKeeper(const ClassKeeper&) = delete;
  ClassKeeper& operator=(const ClassKeeper&) = delete;
  DWORD before() const { return class_; }

 private:
  DWORD class_;
};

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

// The macros of the plug-in's list that `called` leaves out, in the list's order: a table meant
// to call every macro fails its test until it calls a new one.
inline std::vector<std::string> MacrosLeftOut(const std::set<std::string>& called) {
  std::vector<std::string> left;
  tbp::ForEachMacroName(tbp::kMacroList, [&](std::string_view name, std::string_view) {
    if (called.count(std::string(name)) == 0) left.emplace_back(name);
  });
  return left;
}

}  // namespace tbp::e2e
