// The calling thread's floating-point state: the figures neither trap under it nor change it, and
// come out the same whatever it is.
#include "common/float_environment.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sysinfo/processor.hpp"
#include "sysinfo/resources.hpp"
#include "tests/common/host_float_state.hpp"

using namespace tbp;
using tbp::testing::FloatState;
using tbp::testing::HostFloatState;
using Observed = tbp::testing::ObservedFloatState;
using tbp::testing::ObserveFloatState;

namespace {

const FloatState kHostStates[] = {
    {0x1300, 0x00, 0x1900},  // every x87 exception unmasked, 64 bits; SSE invalid, zero, overflow
    {0x1332, 0x32, 0x193F},  // denormal, underflow and inexact masked and raised; every SSE flag
    {0x027F, 0x3F, 0x1FA1},  // the Windows default with every x87 flag raised
    {0x0C7F, 0x21, 0xFFC0},  // 24 bits, rounding toward zero; SSE flushes denormals to zero
    {0x0840, 0x00, 0x4000},  // 24 bits, rounding up, nothing masked, on both units
};

std::string Bits(double value) {
  return std::to_string(std::bit_cast<std::uint64_t>(value));
}

constexpr std::uint64_t kKB = 1024, kGB = kKB * kKB * kKB, kTB = kGB * kKB;
constexpr std::uint64_t kByteCounts[] = {
    0,
    1025,
    1152,
    1408,
    1000 * kKB + 384,
    10845000000,
    40000000000,
    kTB + 1,
    1024 * 1024 * kTB + 1,
    UINT64_MAX,
};
constexpr double kValues[] = {1.125, 1.375, 1023.995, 1.3749, 37.252902984619140625, -1.375, 1e300};
constexpr std::uint64_t kTicks[] = {0, 499999, 1250000, 1499999999, 1500000001, UINT64_MAX};

// Every figure the plug-in computes with floating-point arithmetic, as exact texts.
std::vector<std::string> Figures() {
  std::vector<std::string> figures;
  for (std::uint64_t bytes : kByteCounts) {
    figures.push_back(DiskSizeText(bytes, '.'));
    figures.push_back(DiskSpaceText({0, bytes, bytes}, true, ','));
  }
  for (double value : kValues) {
    figures.push_back(Bits(RoundToHundredths(value)));
    figures.push_back(PlainDecimalText(value, '.'));
  }
  for (std::uint64_t ticks : kTicks) {
    figures.push_back(Bits(ClockFigure(ticks)));
    figures.push_back(ClockText(ClockFigure(ticks)));
  }
  figures.push_back(ClockText(std::numeric_limits<double>::quiet_NaN()));
  return figures;
}

}  // namespace

TEST(FloatEnvironment, FiguresAreTheSameAndLeaveTheHostStateAsItWas) {
  const std::vector<std::string> expected = Figures();
  for (const FloatState& state : kHostStates) {
    SCOPED_TRACE(::testing::Message() << state);
    std::vector<std::string> figures;
    Observed before, after;
    {
      const HostFloatState host(state);
      before = ObserveFloatState();
      figures = Figures();
      after = ObserveFloatState();
    }
    EXPECT_EQ(before.x87Control, state.x87Control | 0x0040);  // bit 6 always reads as 1
    EXPECT_EQ(before.x87Status & 0xFF, state.x87Flags);
    EXPECT_EQ(before.mxcsr, state.mxcsr);
    EXPECT_EQ(after, before);
    EXPECT_EQ(figures, expected);
  }
}

// Inside the scope every exception is masked: each of these would trap under the host states
// above. Afterwards the flags they raised are gone and the host's are back.
TEST(FloatEnvironment, MasksEveryExceptionInsideAndRestoresEverythingAfter) {
  for (const TX87Precision precision : {TX87Precision::Double, TX87Precision::Extended}) {
    for (const FloatState& state : kHostStates) {
      SCOPED_TRACE(::testing::Message()
                   << state << ", precision 0x" << std::hex << static_cast<int>(precision));
      Observed before, inside, after;
      {
        const HostFloatState host(state);
        before = ObserveFloatState();
        {
          const FloatEnvironment environment(precision);
          inside = ObserveFloatState();
          double one = 1.0, zero = 0.0, huge = std::numeric_limits<double>::max();
          long double extendedOne = 1.0L, extendedZero = 0.0L;
          FloatBarrier(one);
          FloatBarrier(zero);
          FloatBarrier(huge);
          FloatBarrier(extendedOne);
          FloatBarrier(extendedZero);
          double results[] = {one / 3.0, one / zero, huge * 2.0, zero / zero,
                              std::numeric_limits<double>::min() / 3.0};
          long double extendedResults[] = {extendedOne / 3.0L, extendedOne / extendedZero,
                                           extendedZero / extendedZero};
          FloatBarrier(results);
          FloatBarrier(extendedResults);
        }
        after = ObserveFloatState();
      }
      EXPECT_EQ(inside.x87Control, 0x007F | static_cast<int>(precision));
      EXPECT_EQ(inside.x87Status & 0xFF, 0) << "the host's flags are cleared for the work";
      EXPECT_EQ(inside.mxcsr, 0x1F80u);
      EXPECT_EQ(after, before);
    }
  }
}

// Scopes may nest: the inner one gives back the outer one's state.
TEST(FloatEnvironment, NestedScopesRestoreInTurn) {
  const HostFloatState host(kHostStates[0]);
  const Observed before = ObserveFloatState();
  {
    const FloatEnvironment outer(TX87Precision::Double);
    const Observed outerState = ObserveFloatState();
    {
      const FloatEnvironment inner(TX87Precision::Extended);
      EXPECT_EQ(ObserveFloatState().x87Control, 0x037F);
    }
    EXPECT_EQ(ObserveFloatState(), outerState);
  }
  EXPECT_EQ(ObserveFloatState(), before);
}
