// Abandons a call at a structured exception of a chosen code, as a host leaves it that catches the
// exception outside the plug-in and never comes back: a vectored handler sees the exception
// before any frame, copies it and resumes the thread in a landing routine that puts the
// exception chain back as it was when the call began and jumps back to the guard. The call's
// frames are neither unwound nor returned into.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "common/structured_exception.hpp"

namespace tbp::e2e {

namespace abandon_detail {

struct TGuard {
  void* jump[5];
  void* exceptionChain;  // the chain's head when the guarded call began
  DWORD code;            // the exception it waits for
  TGuard* outer;         // the guarded call it runs in, if any
  TStructuredException raised;
};

inline thread_local TGuard* activeGuard = nullptr;   // the innermost guarded call of the thread
inline thread_local TGuard* landingGuard = nullptr;  // the one Landing() jumps back to

// Resumes the thread in `landing` on a fresh, aligned part of its stack, below what it used.
inline void ResumeIn(CONTEXT* context, void (*landing)()) {
#if defined(__x86_64__)
  context->Rsp = ((context->Rsp - 512) & ~static_cast<DWORD64>(15)) - 8;
  context->Rip = reinterpret_cast<DWORD64>(landing);
#else
  context->Esp = (context->Esp - 512) & ~static_cast<DWORD>(15);
  context->Eip = reinterpret_cast<DWORD>(landing);
#endif
}

[[noreturn]] inline void Landing() {
  TGuard* guard = landingGuard;
  SetExceptionChain(guard->exceptionChain);
  __builtin_longjmp(guard->jump, 1);
}

inline LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  TGuard* guard = activeGuard;
  while (guard != nullptr && guard->code != record->ExceptionCode) guard = guard->outer;
  if (guard == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  guard->raised.code = record->ExceptionCode;
  guard->raised.flags = record->ExceptionFlags;
  guard->raised.argumentCount =
      std::min<DWORD>(record->NumberParameters, TStructuredException::kMaxArguments);
  for (std::uint32_t i = 0; i < guard->raised.argumentCount; ++i) {
    guard->raised.arguments[i] = record->ExceptionInformation[i];
  }
  landingGuard = guard;
  ResumeIn(info->ContextRecord, &Landing);
  return EXCEPTION_CONTINUE_EXECUTION;
}

// Kept out of line so that the jump buffer's frame outlives the call.
__attribute__((noinline)) inline bool RunGuarded(TGuard& guard, void (*call)(void*),
                                                 void* context) {
  static const PVOID kHandler = AddVectoredExceptionHandler(1, OnException);
  (void)kHandler;
  guard.exceptionChain = ExceptionChain();
  guard.outer = activeGuard;
  activeGuard = &guard;
  if (__builtin_setjmp(guard.jump) == 0) {
    call(context);
    activeGuard = guard.outer;
    return false;
  }
  activeGuard = guard.outer;  // any guarded calls inside were abandoned with it
  return true;
}

}  // namespace abandon_detail

// Runs function(); when a structured exception of the code is raised during it, the call is
// abandoned where it stands and the exception is returned.
template <typename F>
std::optional<TStructuredException> AbandonAt(std::uint32_t code, F&& function) {
  abandon_detail::TGuard guard{};
  guard.code = code;
  if (!abandon_detail::RunGuarded(
          guard, [](void* f) { (*static_cast<F*>(f))(); }, &function)) {
    return std::nullopt;
  }
  return guard.raised;
}

}  // namespace tbp::e2e
