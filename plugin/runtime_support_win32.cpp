// The per-thread exception state of the Itanium C++ ABI (__cxa_get_globals), defined here so
// that the linker takes it instead of libstdc++'s, which keeps the state in libgcc's emulated
// TLS: that makes a semaphore and a TLS slot on the first exception and never frees them, so
// every load of the library that saw an exception left both behind.
//
// Each thread's record (that state and the thread's error texts) is a block from the process
// heap, found through the one TLS slot made at load. A record is freed when its thread ends
// (DLL_THREAD_DETACH) and, for threads still running, when the library is unloaded; all records
// are linked in one list for that, under a short lock. Before the slot exists and after it is
// freed (static constructors and destructors, run under the loader lock by one thread) one
// static exception state serves.
#include <windows.h>

#include <exception>
#include <new>

#include "common/state_lock.hpp"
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
  TThreadErrors errors;
  ThreadState* previous;
  ThreadState* next;
};

DWORD stateSlot = TLS_OUT_OF_INDEXES;
StateLock stateListLock;
ThreadState* stateList = nullptr;  // every record handed out, for the unload
__cxa_eh_globals loaderGlobals;    // while there is no slot

ThreadState* NewState() {
  void* memory = HeapAlloc(GetProcessHeap(), 0, sizeof(ThreadState));
  if (memory == nullptr) return nullptr;
  auto* state = new (memory) ThreadState{};
  const StateHold hold(stateListLock);
  state->next = stateList;
  if (stateList != nullptr) stateList->previous = state;
  stateList = state;
  return state;
}

void FreeState(ThreadState* state) {
  {
    const StateHold hold(stateListLock);
    if (state->previous != nullptr) state->previous->next = state->next;
    if (state->next != nullptr) state->next->previous = state->previous;
    if (stateList == state) stateList = state->next;
  }
  state->~ThreadState();
  HeapFree(GetProcessHeap(), 0, state);
}

// The calling thread's record, made on first use when `make`; null when there is no slot, or no
// record and none is to be made (or no memory for it). Keeps the thread's last error: an
// exception thrown between a failing system call and its GetLastError must not hide the error.
ThreadState* OwnState(bool make) noexcept {
  if (stateSlot == TLS_OUT_OF_INDEXES) return nullptr;
  const DWORD lastError = GetLastError();
  auto* state = static_cast<ThreadState*>(TlsGetValue(stateSlot));
  if (state == nullptr && make) {
    state = NewState();
    if (state != nullptr) TlsSetValue(stateSlot, state);
  }
  SetLastError(lastError);
  return state;
}

__cxa_eh_globals* ThreadGlobals() noexcept {
  if (stateSlot == TLS_OUT_OF_INDEXES) return &loaderGlobals;
  ThreadState* const state = OwnState(true);
  if (state == nullptr) std::terminate();  // as libstdc++ does when it has no TLS for it
  return &state->globals;
}

}  // namespace

bool StartRuntimeSupport() {
  stateSlot = TlsAlloc();
  return stateSlot != TLS_OUT_OF_INDEXES;
}

TThreadErrors* OwnThreadErrors(bool make) noexcept {
  ThreadState* const state = OwnState(make);
  return state == nullptr ? nullptr : &state->errors;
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
