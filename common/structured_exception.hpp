// Catching a Windows structured exception (one raised with RaiseException, or by the processor)
// that leaves a call, and raising it again later from another frame. Declared without
// <windows.h>; the definitions are in structured_exception_win32.cpp (Win32 builds only).
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

namespace tbp {

// What raising an exception again needs from its record: the code, the flags and the
// arguments (pointer-sized, at most 15, as in EXCEPTION_RECORD).
struct TStructuredException {
  static constexpr std::uint32_t kMaxArguments = 15;
  std::uint32_t code = 0;
  std::uint32_t flags = 0;
  std::uint32_t argumentCount = 0;
  std::uintptr_t arguments[kMaxArguments] = {};
};

// The system's code for a failed allocation (STATUS_NO_MEMORY). The plug-in raises it where an
// allocation fails, since it has no C++ exceptions, and catches it where a call can end with
// the unexpected-failure error.
inline constexpr std::uint32_t kOutOfMemoryCode = 0xC0000017;

// Runs call(context). When a structured exception leaves the call that no handler inside it
// took, the call's frames are unwound as an __except block unwinds them (their own termination
// handlers run) and the exception is returned. Only an exception of code `onlyCode` is caught
// when that is not 0; others pass. C++ exceptions (MSVC's and GCC's) pass unchanged: their
// objects live in the frames that the catch would unwind. Thread-safe; calls may nest.
[[nodiscard]] bool CallCatchingStructuredException(void (*call)(void*), void* context,
                                                   TStructuredException& caught,
                                                   std::uint32_t onlyCode = 0);

template <typename F>
[[nodiscard]] std::optional<TStructuredException> CatchStructuredException(
    F&& function, std::uint32_t onlyCode = 0) {
  TStructuredException caught;
  if (!CallCatchingStructuredException(
          [](void* f) { (*static_cast<std::remove_reference_t<F>*>(f))(); }, &function, caught,
          onlyCode)) {
    return std::nullopt;
  }
  return caught;
}

// The head of the thread's chain of exception handler records (fs:[0] on 32-bit Windows; 64-bit
// Windows finds handlers by tables and has none: null, and setting it does nothing). For code
// that leaves frames without unwinding them and must put the chain back as it was.
void* ExceptionChain();
void SetExceptionChain(void* head);

// Raises the exception again with its code, its arguments and its non-continuable flag.
// Returns only when a handler continued a continuable exception.
void RaiseStructuredException(const TStructuredException& exception);

}  // namespace tbp
