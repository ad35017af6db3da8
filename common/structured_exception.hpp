// Catching a Windows structured exception (one raised with RaiseException, or by the processor)
// that leaves a call, and raising it again later from another frame. Declared without
// <windows.h>; the definitions are in structured_exception_win32.cpp (Win32 builds only).
#pragma once

#include <cstdint>

namespace tbp {

// What raising an exception again needs from its record: the code, the flags and the
// arguments (pointer-sized, at most 15, as in EXCEPTION_RECORD).
struct StructuredException {
  static constexpr std::uint32_t kMaxArguments = 15;
  std::uint32_t code = 0;
  std::uint32_t flags = 0;
  std::uint32_t argumentCount = 0;
  std::uintptr_t arguments[kMaxArguments] = {};
};

// Runs call(context). When a structured exception leaves the call that no handler inside it
// took, the call's frames are unwound as an __except block unwinds them (their own termination
// handlers run), the exception is copied into `caught` and the result is true. C++ exceptions
// (MSVC's and GCC's) pass unchanged: their objects live in the frames that the catch would
// unwind. Thread-safe; calls may nest.
bool CallCatchingStructuredException(void (*call)(void*), void* context,
                                     StructuredException& caught);

template <typename F>
bool CatchStructuredException(F&& function, StructuredException& caught) {
  return CallCatchingStructuredException([](void* f) { (*static_cast<F*>(f))(); }, &function,
                                         caught);
}

// Raises the exception again with its code, its arguments and its non-continuable flag.
// Returns only when a handler continued a continuable exception.
void RaiseStructuredException(const StructuredException& exception);

}  // namespace tbp
