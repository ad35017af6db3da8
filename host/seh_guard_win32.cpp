// A vectored handler sees the plug-in's exception first. It copies the message, then resumes
// the thread in Landing(), which puts the structured-exception chain back as it was when the
// guarded call began and jumps back to the guard with __builtin_longjmp.
#include "host/seh_guard_win32.hpp"

#include <windows.h>

#include "common/tbp_interface.hpp"

namespace tbp::host {

namespace {

struct TGuard {
  void* jump[5];
  void* exceptionChain;  // NT_TIB::ExceptionList when the guarded call began
  std::string message;
};

thread_local TGuard* activeGuard = nullptr;  // the innermost guarded call of the thread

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
  TGuard* guard = activeGuard;
  SetExceptionChain(guard->exceptionChain);
  __builtin_longjmp(guard->jump, 1);
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  if (activeGuard == nullptr || record->ExceptionCode != kHostErrorCode) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  if (record->NumberParameters >= kHostErrorArgumentCount) {
    const auto* text =
        reinterpret_cast<const char*>(record->ExceptionInformation[kHostErrorTextAddress]);
    const auto length =
        static_cast<std::size_t>(record->ExceptionInformation[kHostErrorTextLength]);
    activeGuard->message.assign(text, length);
  }
  ResumeIn(info->ContextRecord, &Landing);
  return EXCEPTION_CONTINUE_EXECUTION;
}

void InstallHandlerOnce() {
  static const PVOID handler = AddVectoredExceptionHandler(1, OnException);
  (void)handler;
}

}  // namespace

std::optional<std::string> CallCatchingPluginError(void (*call)(void*), void* context) {
  InstallHandlerOnce();
  TGuard guard;
  guard.exceptionChain = ExceptionChain();
  TGuard* const outer = activeGuard;
  activeGuard = &guard;
  if (__builtin_setjmp(guard.jump) == 0) {
    call(context);
    activeGuard = outer;
    return std::nullopt;
  }
  activeGuard = outer;
  return std::move(guard.message);
}

}  // namespace tbp::host
