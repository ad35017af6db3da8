#include <windows.h>

#include <array>

#include "common/tbp_interface.hpp"
#include "plugin/host_error.hpp"

namespace tbp {

namespace {

// The texts the raised exceptions point at, one per thread. A thread's text is replaced only by
// its own next error, so a host reading the message while another thread fails reads it whole;
// the slot used longest ago goes to a thread that has none.
struct TErrorSlot {
  DWORD thread = 0;
  std::uint64_t lastUse = 0;
  std::string text;
};

class ErrorTextStore {
 public:
  ErrorTextStore() { InitializeCriticalSection(&lock_); }
  ~ErrorTextStore() { DeleteCriticalSection(&lock_); }
  ErrorTextStore(const ErrorTextStore&) = delete;
  ErrorTextStore& operator=(const ErrorTextStore&) = delete;

  std::string_view Keep(std::string message) {
    EnterCriticalSection(&lock_);
    const DWORD thread = GetCurrentThreadId();
    TErrorSlot* slot = &slots_[0];
    for (TErrorSlot& candidate : slots_) {
      if (candidate.thread == thread) {
        slot = &candidate;
        break;
      }
      if (candidate.lastUse < slot->lastUse) slot = &candidate;
    }
    slot->thread = thread;
    slot->lastUse = ++uses_;
    slot->text = std::move(message);
    const std::string_view kept = slot->text;
    LeaveCriticalSection(&lock_);
    return kept;
  }

 private:
  CRITICAL_SECTION lock_;
  std::array<TErrorSlot, 16> slots_;
  std::uint64_t uses_ = 0;
};

// Made when the library is loaded, before any entry point can run.
ErrorTextStore ErrorTexts;

}  // namespace

std::string_view KeepHostErrorText(std::string message) {
  return ErrorTexts.Keep(std::move(message));
}

void RaiseHostError(std::string_view kept) {
  ULONG_PTR arguments[kHostErrorArgumentCount] = {};
  arguments[kHostErrorTextAddress] = reinterpret_cast<ULONG_PTR>(kept.data());
  arguments[kHostErrorTextLength] = static_cast<ULONG_PTR>(kept.size());
  // The system does not let a non-continuable exception return here.
  for (;;) {
    RaiseException(kHostErrorCode, EXCEPTION_NONCONTINUABLE, kHostErrorArgumentCount, arguments);
  }
}

}  // namespace tbp
