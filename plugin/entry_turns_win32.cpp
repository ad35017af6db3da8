#include <windows.h>

#include <new>

#include "plugin/entry_turns.hpp"

namespace tbp {

namespace {

// A thread waiting for its turn, in the queue of waiting threads.
struct TWaiter {
  DWORD thread;
  HANDLE handedOver;  // signalled when the turn is handed to this thread
  TWaiter* next;
};

CRITICAL_SECTION Guard;  // guards the fields below, held only for a few instructions
DWORD Owner = 0;         // the thread that has the turn; 0 while nobody has it
unsigned Depth = 0;      // how often the owner entered
TWaiter* First = nullptr;
TWaiter* Last = nullptr;

}  // namespace

void StartEntryTurns() {
  InitializeCriticalSection(&Guard);
}

void StopEntryTurns() {
  DeleteCriticalSection(&Guard);
}

void EnterTurn() {
  const DWORD self = GetCurrentThreadId();
  EnterCriticalSection(&Guard);
  if (Owner == self || Owner == 0) {
    Owner = self;
    ++Depth;
    LeaveCriticalSection(&Guard);
    return;
  }
  TWaiter waiter{self, CreateEventA(nullptr, FALSE, FALSE, nullptr), nullptr};
  if (waiter.handedOver == nullptr) {
    LeaveCriticalSection(&Guard);
    throw std::bad_alloc();
  }
  (Last != nullptr ? Last->next : First) = &waiter;
  Last = &waiter;
  LeaveCriticalSection(&Guard);
  // LeaveTurn has made this thread the owner before it signals.
  WaitForSingleObject(waiter.handedOver, INFINITE);
  CloseHandle(waiter.handedOver);
}

void LeaveTurn() {
  EnterCriticalSection(&Guard);
  if (--Depth == 0) {
    TWaiter* const next = First;
    if (next != nullptr) {
      First = next->next;
      if (First == nullptr) Last = nullptr;
      Owner = next->thread;
      Depth = 1;
      SetEvent(next->handedOver);
    } else {
      Owner = 0;
    }
  }
  LeaveCriticalSection(&Guard);
}

}  // namespace tbp
