#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/float_environment.hpp"
#include "sysinfo/processor.hpp"
#include "sysinfo/resources.hpp"
#include "sysinfo/sysinfo.hpp"
#include "sysinfo/windows_version.hpp"

namespace tbp {

namespace {

static_assert(sizeof(OSVERSIONINFOA) == 148);
// Pointer-sized counts: 32 bytes on 32-bit Windows, 56 on 64-bit.
static_assert(sizeof(MEMORYSTATUS) == 2 * sizeof(DWORD) + 6 * sizeof(SIZE_T));

constexpr DWORD kSettlingWaitMs = 10;
constexpr DWORD kMeasuringWaitMs = 500;

// Closes the handles of the measuring threads that are gone (ended, or killed in the middle of
// a measurement) and forgets them.
void ForgetEndedThreads(TPriorityRaise& raise) {
  std::erase_if(raise.measuring, [](void* thread) {
    if (thread == nullptr || WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) return false;
    CloseHandle(thread);
    return true;
  });
}

// Puts back the class from before the raise, unless the host has set another since.
void PutBackClass(TPriorityRaise& raise) {
  if (!raise.raised) return;
  raise.raised = false;
  if (GetPriorityClass(GetCurrentProcess()) == raise.classSet) {
    SetPriorityClass(GetCurrentProcess(), raise.classBefore);
  }
}

// A handle to the calling thread that tells whether it still runs; null when none can be had
// (the thread then counts until its measurement ends).
HANDLE OwnThreadHandle() {
  HANDLE own = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &own,
                       SYNCHRONIZE, FALSE, 0)) {
    return nullptr;
  }
  return own;
}

// Raises the process to real-time class and the thread to time-critical; puts back the thread's
// priority, then the process's class, when it goes out of scope. The class is shared by every
// thread of the process: only the first of overlapping measurements saves it and only the last
// puts it back, under the lock so that a raise cannot slip between the last one's count and its
// putting back. Each thread keeps and puts back its own priority.
class RaisedPriority {
 public:
  explicit RaisedPriority(Shared<TPriorityRaise>& raise)
      : raise_(raise), thread_(GetCurrentThread()), savedPriority_(GetThreadPriority(thread_)) {
    // A failed allocation in the push leaves this constructor at once, the lock left
    // (state_lock.hpp) and the class not raised; the entry is made before the handle, so that
    // no handle is left behind then.
    raise_.Change([this](TPriorityRaise& shared) {
      ForgetEndedThreads(shared);
      shared.measuring.push_back(nullptr);
      shared.measuring.back() = own_ = OwnThreadHandle();
      if (shared.measuring.size() > 1) return;
      PutBackClass(shared);  // left raised by threads that are gone
      shared.classBefore = GetPriorityClass(GetCurrentProcess());
      SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
      shared.classSet = GetPriorityClass(GetCurrentProcess());
      shared.raised = true;
    });
    SetThreadPriority(thread_, THREAD_PRIORITY_TIME_CRITICAL);
  }
  ~RaisedPriority() {
    SetThreadPriority(thread_, savedPriority_);
    raise_.Change([this](TPriorityRaise& shared) {
      // The first entry of this thread's: a null one stands for any thread without a handle.
      const auto mine = std::find(shared.measuring.begin(), shared.measuring.end(), own_);
      if (mine != shared.measuring.end()) shared.measuring.erase(mine);
      ForgetEndedThreads(shared);
      if (shared.measuring.empty()) PutBackClass(shared);
    });
    if (own_ != nullptr) CloseHandle(own_);
  }
  RaisedPriority(const RaisedPriority&) = delete;
  RaisedPriority& operator=(const RaisedPriority&) = delete;

 private:
  Shared<TPriorityRaise>& raise_;
  HANDLE thread_;  // a pseudo handle: nothing to close
  int savedPriority_;
  HANDLE own_ = nullptr;  // the thread's entry in the list of measuring threads
};

// DISPLAY_DEVICEA in its short form, without DeviceID and DeviceKey.
struct TShortDisplayDevice {
  DWORD cb;
  CHAR DeviceName[32];
  CHAR DeviceString[128];
  DWORD StateFlags;
};
static_assert(sizeof(TShortDisplayDevice) == 168);
static_assert(offsetof(TShortDisplayDevice, DeviceString) ==
              offsetof(DISPLAY_DEVICEA, DeviceString));
static_assert(offsetof(TShortDisplayDevice, StateFlags) == offsetof(DISPLAY_DEVICEA, StateFlags));

}  // namespace

std::optional<TOSVersion> QueryOSVersion() {
  OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return std::nullopt;
  return TOSVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwPlatformId};
}

std::string GetWindowsName(const TOSVersion& cachedVersion, std::string_view servicePack) {
  return WindowsName(cachedVersion, QueryOSVersion, servicePack);
}

namespace {

// Time-stamp-counter ticks over a 500 ms wait in MHz; 0.0 when the processor cannot be
// measured.
double MeasureCPUSpeed(Shared<TPriorityRaise>& priorityRaise) {
  if (!HasCPUID() || !HasTimeStampCounter()) return 0.0;
  std::uint64_t ticks = 0;
  {
    const RaisedPriority raised(priorityRaise);
    SleepEx(kSettlingWaitMs, FALSE);
    const std::uint64_t first = ReadTimeStampTicks();
    SleepEx(kMeasuringWaitMs, FALSE);
    ticks = ReadTimeStampTicks() - first;
  }
  return ClockFigure(ticks);
}

}  // namespace

std::string GetCPUFrequency(Shared<TPriorityRaise>& priorityRaise) {
  return ClockText(MeasureCPUSpeed(priorityRaise));
}

void SettlePriorityRaise(Shared<TPriorityRaise>& priorityRaise) {
  priorityRaise.Change([](TPriorityRaise& shared) {
    ForgetEndedThreads(shared);
    if (shared.measuring.empty()) PutBackClass(shared);
  });
}

void EndPriorityRaise(Shared<TPriorityRaise>& priorityRaise) {
  priorityRaise.Change([](TPriorityRaise& shared) {
    for (void* const thread : shared.measuring) {
      if (thread != nullptr) CloseHandle(thread);
    }
    shared.measuring.clear();
    PutBackClass(shared);
  });
}

// The system's memory figures may be computed with floating point in the caller's thread (Wine
// raises MXCSR's inexact flag there): the host's state is kept around the call.
std::string GetRAMSize() {
  MEMORYSTATUS status;
  std::memset(&status, 0, sizeof status);
  status.dwLength = sizeof status;
  {
    const FloatEnvironment environment(TX87Precision::Double);
    GlobalMemoryStatus(&status);
  }
  return RAMText(status.dwTotalPhys);
}

// The record is cleared first, so a failed call gives the empty text.
std::string GetVideoAdapterName() {
  TShortDisplayDevice device;
  std::memset(&device, 0, sizeof device);
  device.cb = sizeof device;
  EnumDisplayDevicesA(nullptr, 0, reinterpret_cast<DISPLAY_DEVICEA*>(&device), 0);
  return std::string(device.DeviceString, strnlen(device.DeviceString, sizeof device.DeviceString));
}

std::string GetDiskSpace(std::string_view letter, bool total, char decimalSeparator) {
  const std::string root = DiskRootPath(letter);
  ULARGE_INTEGER freeToCaller{}, totalBytes{}, totalFree{};
  if (!GetDiskFreeSpaceExA(root.c_str(), &freeToCaller, &totalBytes, &totalFree)) {
    return "ERROR!";
  }
  const TDiskFigures figures{freeToCaller.QuadPart, totalBytes.QuadPart, totalFree.QuadPart};
  return DiskSpaceText(figures, total, decimalSeparator);
}

}  // namespace tbp
