/*
 * Keeps a Win32 critical section in section_; a thread that holds it may enter again, and each
 * Enter needs its own Leave.
 */
#include <windows.h>

#include <new>

#include "common/state_lock.hpp"

namespace tbp {

namespace {
// CRITICAL_SECTION takes 40 bytes on 64-bit Windows and 24 on 32-bit.
static_assert(sizeof(CRITICAL_SECTION) == (sizeof(void*) == 8 ? 40 : 24));
static_assert(alignof(CRITICAL_SECTION) <= alignof(void*));
}  // namespace

StateLock::StateLock() {
  InitializeCriticalSection(new (section_) CRITICAL_SECTION);
}

StateLock::~StateLock() {
  DeleteCriticalSection(std::launder(reinterpret_cast<CRITICAL_SECTION*>(section_)));
}

void StateLock::Enter() noexcept {
  EnterCriticalSection(std::launder(reinterpret_cast<CRITICAL_SECTION*>(section_)));
}

void StateLock::Leave() noexcept {
  LeaveCriticalSection(std::launder(reinterpret_cast<CRITICAL_SECTION*>(section_)));
}

}  // namespace tbp
