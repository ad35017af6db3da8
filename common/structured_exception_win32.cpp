// The catch works as an __except block does, which MinGW lacks: a handler on the guarded frame
// is offered the exception after every frame inside the call has declined it; it copies the
// record, has the system unwind the frames inside the call and resumes the guarded frame.
//
// 32-bit Windows keeps the handlers in a chain of records on the stack (fs:[0]): the guard links
// its own record around the call; the handler unwinds to it with RtlUnwind and jumps back into
// the guard with __builtin_longjmp. 64-bit Windows finds handlers through the unwind tables of
// the code: a small assembly routine declares the handler for its own frame, and the handler
// unwinds to a landing address in that routine with RtlUnwindEx, which returns 1 from it.
#include <windows.h>

#include <algorithm>
#include <iterator>

#include "common/structured_exception.hpp"

namespace tbp {

namespace {

// C++ exceptions: MSVC's, and GCC's throw, unwind and forced-unwind codes on 64-bit Windows.
constexpr DWORD kCxxExceptionCodes[] = {0xE06D7363, 0x20474343, 0x21474343, 0x22474343};

// The guard's filter is kept in the caught record's code until an exception is caught.
bool IsCaught(const EXCEPTION_RECORD& record, const TStructuredException& caught) {
  if ((record.ExceptionFlags & EXCEPTION_UNWIND) != 0) return false;  // unwinding, not dispatching
  if (caught.code != 0) return record.ExceptionCode == caught.code;
  return std::find(std::begin(kCxxExceptionCodes), std::end(kCxxExceptionCodes),
                   record.ExceptionCode) == std::end(kCxxExceptionCodes);
}

void Copy(const EXCEPTION_RECORD& record, TStructuredException& caught) {
  caught.code = record.ExceptionCode;
  caught.flags = record.ExceptionFlags;
  caught.argumentCount =
      std::min<DWORD>(record.NumberParameters, TStructuredException::kMaxArguments);
  for (std::uint32_t i = 0; i < caught.argumentCount; ++i) {
    caught.arguments[i] = record.ExceptionInformation[i];
  }
}

}  // namespace

#if defined(__x86_64__)

extern "C" {
// tbp_guarded_call(call, context, caught): calls call(context) and returns 0, or 1 when the
// handler unwound to tbp_guarded_call_landing. `caught` stays in the frame at [rsp+32], where
// the handler finds it from the establisher frame (the frame's rsp after the prologue).
int tbp_guarded_call(void (*call)(void*), void* context, TStructuredException* caught);
void tbp_guarded_call_landing();
EXCEPTION_DISPOSITION tbp_guarded_call_handler(EXCEPTION_RECORD* record, void* establisherFrame,
                                               CONTEXT* context, DISPATCHER_CONTEXT* dispatch);
}

asm(R"(
    .text
    .p2align 4
    .globl tbp_guarded_call
    .def tbp_guarded_call; .scl 2; .type 32; .endef
    .seh_proc tbp_guarded_call
tbp_guarded_call:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    .seh_handler tbp_guarded_call_handler, @except
    movq %r8, 32(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    nop
    xorl %eax, %eax
    addq $40, %rsp
    ret
    .globl tbp_guarded_call_landing
tbp_guarded_call_landing:
    addq $40, %rsp
    ret
    .seh_endproc
)");

EXCEPTION_DISPOSITION tbp_guarded_call_handler(EXCEPTION_RECORD* record, void* establisherFrame,
                                               CONTEXT*, DISPATCHER_CONTEXT* dispatch) {
  auto* caught =
      *reinterpret_cast<TStructuredException**>(static_cast<char*>(establisherFrame) + 32);
  if (!IsCaught(*record, *caught)) return ExceptionContinueSearch;
  Copy(*record, *caught);
  // Unwinds the frames inside the call and resumes at the landing with rax = 1.
  RtlUnwindEx(establisherFrame, reinterpret_cast<void*>(&tbp_guarded_call_landing), record,
              reinterpret_cast<void*>(1), dispatch->ContextRecord, dispatch->HistoryTable);
  return ExceptionContinueSearch;  // not reached
}

bool CallCatchingStructuredException(void (*call)(void*), void* context,
                                     TStructuredException& caught, std::uint32_t onlyCode) {
  caught.code = onlyCode;
  return tbp_guarded_call(call, context, &caught) != 0;
}

#else

namespace {

// An EXCEPTION_REGISTRATION_RECORD (the chain link and the handler), then the guard's own part.
struct GuardRecord {
  GuardRecord* previous;
  void* handler;
  void* jump[5];  // for __builtin_setjmp / __builtin_longjmp
  TStructuredException* caught;
};

// Unwinds the records above the guard's (their handlers run), then resumes the guard. Only the
// kept pointer, on the stack, is used after RtlUnwind.
[[noreturn]] __attribute__((noinline)) void UnwindAndResume(GuardRecord* guard,
                                                            EXCEPTION_RECORD* record) {
  GuardRecord* volatile kept = guard;
  RtlUnwind(guard, nullptr, record, nullptr);
  __builtin_longjmp(kept->jump, 1);
}

EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD* record, void* establisherFrame,
                                           CONTEXT*, void*) {
  auto* guard = static_cast<GuardRecord*>(establisherFrame);
  if (!IsCaught(*record, *guard->caught)) return ExceptionContinueSearch;
  Copy(*record, *guard->caught);
  UnwindAndResume(guard, record);
}

// Calls with the guard's record at the head of the chain. Where C++ exceptions are on (the
// tools), one leaving the call takes the record off the chain on its way out; the plug-in is
// built without them.
__attribute__((noinline)) void CallLinked(GuardRecord& guard, void (*call)(void*), void* context) {
  SetExceptionChain(&guard);
#if defined(__cpp_exceptions)
  try {
    call(context);
  } catch (...) {
    SetExceptionChain(guard.previous);
    throw;
  }
#else
  call(context);
#endif
  SetExceptionChain(guard.previous);
}

}  // namespace

bool CallCatchingStructuredException(void (*call)(void*), void* context,
                                     TStructuredException& caught, std::uint32_t onlyCode) {
  caught.code = onlyCode;
  GuardRecord guard{};
  guard.previous = static_cast<GuardRecord*>(ExceptionChain());
  guard.handler = reinterpret_cast<void*>(&GuardHandler);
  guard.caught = &caught;
  if (__builtin_setjmp(guard.jump) != 0) {
    // RtlUnwind left the guard's record at the head of the chain.
    SetExceptionChain(guard.previous);
    return true;
  }
  CallLinked(guard, call, context);
  return false;
}

#endif

#if defined(__x86_64__)
void* ExceptionChain() {
  return nullptr;
}
void SetExceptionChain(void*) {}
#else
void* ExceptionChain() {
  void* head = nullptr;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}
void SetExceptionChain(void* head) {
  asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}
#endif

void RaiseStructuredException(const TStructuredException& exception) {
  ULONG_PTR arguments[TStructuredException::kMaxArguments] = {};
  const DWORD count = std::min(exception.argumentCount, TStructuredException::kMaxArguments);
  std::copy_n(exception.arguments, count, arguments);
  RaiseException(exception.code, exception.flags & EXCEPTION_NONCONTINUABLE, count,
                 count > 0 ? arguments : nullptr);
}

}  // namespace tbp
