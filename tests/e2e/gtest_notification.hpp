// GoogleTest needs a Notification built on std::mutex, which MinGW's win32 thread model lacks;
// this one is built on a Win32 event. No source includes it: tests/e2e/CMakeLists.txt
// force-includes it (-include) into gtest and gtest_main, and puts it first in the test
// program's precompiled header, so it always comes before GoogleTest's headers.
#pragma once

#include <windows.h>

namespace testing::internal {

class Notification {
 public:
  Notification() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~Notification() { CloseHandle(event_); }
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  void Notify() { SetEvent(event_); }
  void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

 private:
  HANDLE event_;
};

}  // namespace testing::internal
