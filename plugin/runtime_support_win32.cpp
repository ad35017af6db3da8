// The per-thread exception state of the Itanium C++ ABI (__cxa_get_globals), defined here so
// that the linker takes it instead of libstdc++'s, which keeps the state in libgcc's emulated
// TLS: that makes a semaphore and a TLS slot on the first exception and never frees them, so
// every load of the library that saw an exception left both behind.
//
// Each thread's state is a block from the process heap, found through one TLS slot made at load.
// A block is freed when its thread ends (DLL_THREAD_DETACH) and, for threads still running, when
// the library is unloaded. Before the slot exists and after it is freed (static constructors and
// destructors, run under the loader lock by one thread) one static block serves.
#include <windows.h>

#include <exception>
#include <new>

#include "plugin/runtime_support.hpp"

namespace __cxxabiv1 {
// The layout libstdc++ uses (unwind-cxx.h): the caught-exception stack and the count of
// exceptions thrown but not yet caught.
struct __cxa_eh_globals {
  void* caughtExceptions;
  unsigned int uncaughtExceptions;
};
}  // namespace __cxxabiv1

#if defined(__GLIBCXX__)
namespace __gnu_cxx {
void __freeres() noexcept;  // libstdc++: frees the emergency exception pool
}
#endif

namespace tbp {

namespace {

using __cxxabiv1::__cxa_eh_globals;

struct ThreadState {
  __cxa_eh_globals globals;
  ThreadState* previous;
  ThreadState* next;
};

DWORD stateSlot = TLS_OUT_OF_INDEXES;
CRITICAL_SECTION stateListLock;
ThreadState* stateList = nullptr;  // every block handed out, for the unload
__cxa_eh_globals loaderGlobals;    // while there is no slot

ThreadState* NewState() {
  void* memory = HeapAlloc(GetProcessHeap(), 0, sizeof(ThreadState));
  if (memory == nullptr) return nullptr;
  auto* state = new (memory) ThreadState{};
  EnterCriticalSection(&stateListLock);
  state->next = stateList;
  if (stateList != nullptr) stateList->previous = state;
  stateList = state;
  LeaveCriticalSection(&stateListLock);
  return state;
}

void FreeState(ThreadState* state) {
  EnterCriticalSection(&stateListLock);
  if (state->previous != nullptr) state->previous->next = state->next;
  if (state->next != nullptr) state->next->previous = state->previous;
  if (stateList == state) stateList = state->next;
  LeaveCriticalSection(&stateListLock);
  HeapFree(GetProcessHeap(), 0, state);
}

// The calling thread's state, made on first use. Keeps the thread's last error: an exception
// thrown between a failing system call and its GetLastError must not hide the error.
__cxa_eh_globals* ThreadGlobals() noexcept {
  if (stateSlot == TLS_OUT_OF_INDEXES) return &loaderGlobals;
  const DWORD lastError = GetLastError();
  auto* state = static_cast<ThreadState*>(TlsGetValue(stateSlot));
  if (state == nullptr) {
    state = NewState();
    if (state == nullptr) std::terminate();  // as libstdc++ does when it has no TLS for it
    TlsSetValue(stateSlot, state);
  }
  SetLastError(lastError);
  return &state->globals;
}

}  // namespace

void StartRuntimeSupport() {
  InitializeCriticalSection(&stateListLock);
  stateSlot = TlsAlloc();
}

void EndThreadRuntime() {
  if (stateSlot == TLS_OUT_OF_INDEXES) return;
  auto* state = static_cast<ThreadState*>(TlsGetValue(stateSlot));
  if (state == nullptr) return;
  TlsSetValue(stateSlot, nullptr);
  FreeState(state);
}

void StopRuntimeSupport() {
  if (stateSlot != TLS_OUT_OF_INDEXES) {
    const DWORD slot = stateSlot;
    stateSlot = TLS_OUT_OF_INDEXES;
    while (stateList != nullptr) FreeState(stateList);
    TlsFree(slot);
  }
  DeleteCriticalSection(&stateListLock);
#if defined(__GLIBCXX__)
  __gnu_cxx::__freeres();
#endif
}

}  // namespace tbp

extern "C" {

__cxxabiv1::__cxa_eh_globals* __cxa_get_globals() noexcept {
  return tbp::ThreadGlobals();
}

__cxxabiv1::__cxa_eh_globals* __cxa_get_globals_fast() noexcept {
  return tbp::ThreadGlobals();
}

}  // extern "C"
