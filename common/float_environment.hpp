// Runs floating-point work in a fixed environment and hands the caller's own back unchanged.
#pragma once

#if !defined(__i386__) && !defined(__x86_64__)
#error "The floating-point environment is handled for x86 processors only."
#endif

#include <cstdint>

namespace tbp {

// The x87 precision control: how many significand bits arithmetic results are rounded to.
enum class TX87Precision : std::uint16_t {
  Double = 0x0200,    // 53 bits: what double arithmetic gives on SSE
  Extended = 0x0300,  // 64 bits: the full long double significand
};

// Every asm statement here clobbers the whole x87 register stack, so the compiler keeps no value
// there across the scope's edges (fldenv resets the stack's tags and top).
#define TBP_X87_STACK "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)"

// For its scope: every x87 and SSE exception masked, rounding to nearest, the x87 precision
// given, no denormals flushed. The calling thread may come with unmasked exceptions (a trap on
// an inexact result), flags already raised, or another rounding or precision; the work inside
// sees none of it. When the scope ends, the x87 environment (control word, status word with its
// exception flags, tag word) and MXCSR (control and flags) are exactly as they were.
//
// MXCSR is kept only where the compiler may emit SSE instructions (always on x86-64): a build
// without SSE never changes it and may run on processors that lack it.
//
// The compiler does not know that floating-point instructions depend on this state and may move
// them across the scope's edges: pass the work's inputs and results through FloatBarrier inside
// the scope.
class FloatEnvironment {
 public:
  explicit FloatEnvironment(TX87Precision precision) {
    // fnstenv saves the environment (and masks every x87 exception); fnclex then clears the
    // caller's flags so that none of them is pending while the work runs.
    asm volatile("fnstenv %0\n\tfnclex" : "=m"(x87_) : : "memory", TBP_X87_STACK);
    const auto control = static_cast<std::uint16_t>(kX87AllMasked | static_cast<int>(precision));
    asm volatile("fldcw %0" : : "m"(control) : "memory");
#if defined(__SSE__)
    asm volatile("stmxcsr %0" : "=m"(mxcsr_) : : "memory");
    const std::uint32_t masked = kMXCSRAllMasked;
    asm volatile("ldmxcsr %0" : : "m"(masked) : "memory");
#endif
  }
  ~FloatEnvironment() {
#if defined(__SSE__)
    asm volatile("ldmxcsr %0" : : "m"(mxcsr_) : "memory");
#endif
    asm volatile("fldenv %0" : : "m"(x87_) : "memory", TBP_X87_STACK);
  }
  FloatEnvironment(const FloatEnvironment&) = delete;
  FloatEnvironment& operator=(const FloatEnvironment&) = delete;

 private:
  static constexpr std::uint16_t kX87AllMasked = 0x007F;    // rounding to nearest
  static constexpr std::uint32_t kMXCSRAllMasked = 0x1F80;  // rounding to nearest, no flags

  // The 28-byte environment fnstenv stores in 32-bit and 64-bit mode alike.
  struct TX87Environment {
    std::uint32_t words[7];
  };
  TX87Environment x87_;
#if defined(__SSE__)
  std::uint32_t mxcsr_;
#endif
};

#undef TBP_X87_STACK

// Ties a value to this point of the program: the compiler must have it in memory here and
// assumes it changes, so the work that computes it stays before and the work that uses it stays
// after.
template <typename T>
inline void FloatBarrier(T& value) {
  asm volatile("" : "+m"(value) : : "memory");
}

}  // namespace tbp
