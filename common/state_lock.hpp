// State that several threads calling into the plug-in share, each access under a lock held for
// the few instructions that read or write it. The lock is never held while the host's code runs,
// while a message box waits for the user or while another program is asked something, so a
// thread that waits for it waits only for those few instructions of another thread, which
// cannot leave in between. Declared without <windows.h>; the lock's definitions are in
// state_lock_win32.cpp (Win32 builds only).
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "common/structured_exception.hpp"

namespace tbp {

class StateLock {
 public:
  StateLock();
  ~StateLock();
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

  void Enter() noexcept;
  void Leave() noexcept;

 private:
  // A CRITICAL_SECTION: 24 bytes on 32-bit Windows, 40 on 64-bit.
  alignas(void*) unsigned char section_[sizeof(void*) == 8 ? 40 : 24];
};

// Holds the lock for its scope.
class StateHold {
 public:
  explicit StateHold(StateLock& lock) : lock_(lock) { lock_.Enter(); }
  ~StateHold() { lock_.Leave(); }
  StateHold(const StateHold&) = delete;
  StateHold& operator=(const StateHold&) = delete;

 private:
  StateLock& lock_;
};

// A value shared between threads: read and written whole, or changed by a short function that
// runs under the lock.
template <typename T>
class Shared {
 public:
  Shared() = default;
  explicit Shared(T value) : value_(std::move(value)) {}

  T Load() const {
    std::optional<T> value;
    Locked([&] { value.emplace(value_); });
    return std::move(*value);
  }
  void Store(T value) {
    Locked([&] { value_ = std::move(value); });
  }
  // Runs change(value) under the lock and returns what it returns. It must be a few
  // instructions, or a few system calls that wait for nobody.
  template <typename F>
  auto Change(F&& change) {
    using R = decltype(change(value_));
    if constexpr (std::is_void_v<R>) {
      Locked([&] { change(value_); });
    } else {
      std::optional<R> answer;
      Locked([&] { answer.emplace(change(value_)); });
      return std::move(*answer);
    }
  }

 private:
  // Runs f under the lock. An allocation that fails inside leaves f's frames at once (the
  // plug-in has no C++ exceptions): the lock is left, and the failure raised again for the
  // caller's guard.
  template <typename F>
  void Locked(F&& f) const {
    lock_.Enter();
    const std::optional<TStructuredException> failed =
        CatchStructuredException(f, kOutOfMemoryCode);
    lock_.Leave();
    if (failed) RaiseStructuredException(*failed);
  }

  mutable StateLock lock_;
  T value_{};
};

}  // namespace tbp
