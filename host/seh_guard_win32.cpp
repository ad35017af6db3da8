// A vectored handler sees every exception first. When a guarded call of the thread waits for its
// code (the innermost such call), it copies the exception (and the plug-in's message), then
// resumes the thread in Landing(), which puts the structured-exception chain back as it was when
// that call began and jumps back to its guard with __builtin_longjmp.
#include "host/seh_guard_win32.hpp"

#include <windows.h>

#include <algorithm>

#include "common/tbp_interface.hpp"

namespace tbp::host {

namespace {

struct TGuard {
  void* jump[5];
  void* exceptionChain;  // NT_TIB::ExceptionList when the guarded call began
  DWORD code;            // the exception it waits for
  TGuard* outer;         // the guarded call it runs in, if any
  StructuredException raised;
  std::string message;
};

thread_local TGuard* activeGuard = nullptr;   // the innermost guarded call of the thread
thread_local TGuard* landingGuard = nullptr;  // the one Landing() jumps back to

#if defined(__x86_64__)
// 64-bit Windows unwinds by tables: there is no exception chain in the thread to put back.
void* ExceptionChain() {
  return nullptr;
}
void SetExceptionChain(void*) {}
// Resumes the thread in `landing` on a fresh, aligned part of its stack, below what it used.
void ResumeIn(CONTEXT* context, void (*landing)()) {
  context->Rsp = ((context->Rsp - 512) & ~static_cast<DWORD64>(15)) - 8;
  context->Rip = reinterpret_cast<DWORD64>(landing);
}
#else
// The head of the thread's structured-exception chain, at fs:[0] on 32-bit Windows.
void* ExceptionChain() {
  void* head = nullptr;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}
void SetExceptionChain(void* head) {
  asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}
void ResumeIn(CONTEXT* context, void (*landing)()) {
  context->Esp = (context->Esp - 512) & ~static_cast<DWORD>(15);
  context->Eip = reinterpret_cast<DWORD>(landing);
}
#endif

[[noreturn]] void Landing() {
  TGuard* guard = landingGuard;
  SetExceptionChain(guard->exceptionChain);
  __builtin_longjmp(guard->jump, 1);
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  TGuard* guard = activeGuard;
  while (guard != nullptr && guard->code != record->ExceptionCode) guard = guard->outer;
  if (guard == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  guard->raised.code = record->ExceptionCode;
  guard->raised.flags = record->ExceptionFlags;
  guard->raised.argumentCount =
      std::min<DWORD>(record->NumberParameters, StructuredException::kMaxArguments);
  for (std::uint32_t i = 0; i < guard->raised.argumentCount; ++i) {
    guard->raised.arguments[i] = record->ExceptionInformation[i];
  }
  if (record->ExceptionCode == kHostErrorCode &&
      record->NumberParameters >= kHostErrorArgumentCount) {
    const auto* text =
        reinterpret_cast<const char*>(record->ExceptionInformation[kHostErrorTextAddress]);
    const auto length =
        static_cast<std::size_t>(record->ExceptionInformation[kHostErrorTextLength]);
    guard->message.assign(text, length);
  }
  landingGuard = guard;
  ResumeIn(info->ContextRecord, &Landing);
  return EXCEPTION_CONTINUE_EXECUTION;
}

void InstallHandlerOnce() {
  static const PVOID handler = AddVectoredExceptionHandler(1, OnException);
  (void)handler;
}

// Runs the call under a guard for the code; true when it was abandoned at such an exception.
bool RunGuarded(TGuard& guard, DWORD code, void (*call)(void*), void* context) {
  InstallHandlerOnce();
  guard.exceptionChain = ExceptionChain();
  guard.code = code;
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

}  // namespace

std::optional<std::string> CallCatchingPluginError(void (*call)(void*), void* context) {
  TGuard guard;
  if (!RunGuarded(guard, kHostErrorCode, call, context)) return std::nullopt;
  return std::move(guard.message);
}

std::optional<StructuredException> CallAbandoningAt(std::uint32_t code, void (*call)(void*),
                                                    void* context) {
  TGuard guard;
  if (!RunGuarded(guard, code, call, context)) return std::nullopt;
  return guard.raised;
}

}  // namespace tbp::host
