// Each thread's texts hang in the thread's record (runtime_support.hpp), which the thread's end
// or the unload frees.
#include <windows.h>

#include "common/structured_exception.hpp"
#include "common/tbp_interface.hpp"
#include "plugin/host_error.hpp"
#include "plugin/plugin_texts.hpp"
#include "plugin/runtime_support.hpp"

namespace tbp {

// The stack grows down: a nested run's frame lies below the outermost run's, and a frame at or
// above the mark belongs to a later run, the marked one being gone.
// The mark is set even while the thread has no text, so that a second nested run cannot free
// the text of a first.
HostCall::HostCall() noexcept : hostLastError_(GetLastError()) {
  TThreadErrors* const errors = OwnThreadErrors(true);
  if (errors == nullptr) return;  // no memory: nothing is kept, nothing to free
  if (errors->outermostCall != nullptr && static_cast<const void*>(this) < errors->outermostCall) {
    return;  // nested
  }
  outermost_ = true;
  errors->texts.clear();
  errors->outermostCall = this;
}

void HostCall::End() noexcept {
  if (ended_) return;
  ended_ = true;
  if (outermost_) {
    outermost_ = false;
    if (TThreadErrors* const errors = OwnThreadErrors(false)) errors->outermostCall = nullptr;
  }
  SetLastError(hostLastError_);
}

std::string_view KeepHostErrorText(std::string message) noexcept {
  TThreadErrors* const errors = OwnThreadErrors(true);
  if (errors == nullptr) return kUnexpectedFailure;
  // A failed allocation leaves the push at once; the list is then as it was.
  if (CatchStructuredException([&] { errors->texts.push_back(std::move(message)); },
                               kOutOfMemoryCode)) {
    return kUnexpectedFailure;
  }
  return errors->texts.back();
}

TStructuredException HostErrorException(std::string_view kept) {
  TStructuredException exception;
  exception.code = kHostErrorCode;
  exception.flags = EXCEPTION_NONCONTINUABLE;
  exception.argumentCount = kHostErrorArgumentCount;
  exception.arguments[kHostErrorTextAddress] = reinterpret_cast<std::uintptr_t>(kept.data());
  exception.arguments[kHostErrorTextLength] = static_cast<std::uintptr_t>(kept.size());
  return exception;
}

void RaiseHostError(std::string_view kept) {
  const TStructuredException exception = HostErrorException(kept);
  // The system does not let a non-continuable exception return here.
  for (;;) RaiseStructuredException(exception);
}

}  // namespace tbp
