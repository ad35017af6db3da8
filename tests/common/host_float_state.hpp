// Test helpers: a floating-point state a host thread may run with, set for a scope, and the
// state as the instructions read it.
#pragma once

#include <cstdint>
#include <ostream>

namespace tbp::testing {

// Only x87 flags whose exception is masked can be raised: an unmasked one would be a pending trap
// for the next x87 instruction.
struct FloatState {
  std::uint16_t x87Control;
  std::uint16_t x87Flags;  // status word bits 0-5
  std::uint32_t mxcsr;     // control and flags
};

inline std::ostream& operator<<(std::ostream& out, const FloatState& state) {
  return out << std::hex << "x87 control 0x" << state.x87Control << ", flags 0x" << state.x87Flags
             << ", MXCSR 0x" << state.mxcsr << std::dec;
}

struct ObservedFloatState {
  std::uint16_t x87Control = 0;
  std::uint16_t x87Status = 0;
  std::uint32_t mxcsr = 0;
  bool operator==(const ObservedFloatState&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ObservedFloatState& state) {
  return out << std::hex << "x87 control 0x" << state.x87Control << ", status 0x" << state.x87Status
             << ", MXCSR 0x" << state.mxcsr << std::dec;
}

// Reads the state without changing it.
inline ObservedFloatState ObserveFloatState() {
  ObservedFloatState state;
  asm volatile("fnstcw %0" : "=m"(state.x87Control) : : "memory");
  asm volatile("fnstsw %0" : "=m"(state.x87Status) : : "memory");
  asm volatile("stmxcsr %0" : "=m"(state.mxcsr) : : "memory");
  return state;
}

// Sets a host's state for the scope; puts back the thread's own afterwards.
class HostFloatState {
 public:
  explicit HostFloatState(const FloatState& state) {
    asm volatile("fnstenv %0" : "=m"(saved_) : : "memory");
    asm volatile("stmxcsr %0" : "=m"(savedMxcsr_) : : "memory");
    X87Environment changed = saved_;
    changed.control = state.x87Control;
    changed.status = static_cast<std::uint16_t>((saved_.status & 0xFF00) | state.x87Flags);
    asm volatile("fldenv %0" : : "m"(changed) : "memory");
    asm volatile("ldmxcsr %0" : : "m"(state.mxcsr) : "memory");
  }
  ~HostFloatState() {
    asm volatile("fnclex" : : : "memory");
    asm volatile("fldenv %0" : : "m"(saved_) : "memory");
    asm volatile("ldmxcsr %0" : : "m"(savedMxcsr_) : "memory");
  }
  HostFloatState(const HostFloatState&) = delete;
  HostFloatState& operator=(const HostFloatState&) = delete;

 private:
  struct X87Environment {
    std::uint16_t control, unused1, status, unused2, tags, unused3;
    std::uint32_t pointers[4];
  };
  static_assert(sizeof(X87Environment) == 28);
  X87Environment saved_;
  std::uint32_t savedMxcsr_ = 0;
};

}  // namespace tbp::testing
