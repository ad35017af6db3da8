// Each thread's record in the plug-in (its error texts for the host) is a block from the process
// heap, found through the one TLS slot made at load. A record is freed when its thread ends
// (DLL_THREAD_DETACH) and, for threads still running, when the library is unloaded; all records
// are linked in one list for that, under a short lock.
#include <windows.h>

#include <new>

#include "common/state_lock.hpp"
#include "plugin/runtime_support.hpp"

namespace tbp {

namespace {

struct TThreadState {
  TThreadErrors errors;
  TThreadState* previous;
  TThreadState* next;
};

DWORD stateSlot = TLS_OUT_OF_INDEXES;
StateLock stateListLock;
TThreadState* stateList = nullptr;  // every record handed out, for the unload

TThreadState* NewState() {
  void* memory = HeapAlloc(GetProcessHeap(), 0, sizeof(TThreadState));
  if (memory == nullptr) return nullptr;
  auto* state = new (memory) TThreadState{};
  const StateHold hold(stateListLock);
  state->next = stateList;
  if (stateList != nullptr) stateList->previous = state;
  stateList = state;
  return state;
}

void FreeState(TThreadState* state) {
  {
    const StateHold hold(stateListLock);
    if (state->previous != nullptr) state->previous->next = state->next;
    if (state->next != nullptr) state->next->previous = state->previous;
    if (stateList == state) stateList = state->next;
  }
  state->~TThreadState();
  HeapFree(GetProcessHeap(), 0, state);
}

// The calling thread's record, made on first use when `make`; null when there is no slot, or no
// record and none is to be made (or no memory for it). Keeps the thread's last error: an
// error text kept between a failing system call and its GetLastError must not hide the error.
TThreadState* OwnState(bool make) noexcept {
  if (stateSlot == TLS_OUT_OF_INDEXES) return nullptr;
  const DWORD lastError = GetLastError();
  auto* state = static_cast<TThreadState*>(TlsGetValue(stateSlot));
  if (state == nullptr && make) {
    state = NewState();
    if (state != nullptr) TlsSetValue(stateSlot, state);
  }
  SetLastError(lastError);
  return state;
}

}  // namespace

bool StartRuntimeSupport() {
  stateSlot = TlsAlloc();
  return stateSlot != TLS_OUT_OF_INDEXES;
}

TThreadErrors* OwnThreadErrors(bool make) noexcept {
  TThreadState* const state = OwnState(make);
  return state == nullptr ? nullptr : &state->errors;
}

void EndThreadRuntime() {
  if (stateSlot == TLS_OUT_OF_INDEXES) return;
  auto* state = static_cast<TThreadState*>(TlsGetValue(stateSlot));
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
}

}  // namespace tbp
