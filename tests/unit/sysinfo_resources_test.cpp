#include <gtest/gtest.h>

#include <cstdint>

#include "sysinfo/resources.hpp"

using namespace tbp;
using namespace std::string_literals;

namespace {

constexpr std::uint64_t kKB = 1024;
constexpr std::uint64_t kMB = kKB * kKB;
constexpr std::uint64_t kGB = kMB * kKB;
constexpr std::uint64_t kTB = kGB * kKB;
constexpr std::uint64_t kPB = kTB * kKB;

// Sets the x87 precision control to 53 bits, as Windows does for new threads, for the scope.
class DoublePrecisionFpu {
 public:
  DoublePrecisionFpu() {
    asm volatile("fnstcw %0" : "=m"(saved_) : : "memory");
    const std::uint16_t reduced = static_cast<std::uint16_t>((saved_ & ~0x0300u) | 0x0200u);
    asm volatile("fldcw %0" : : "m"(reduced) : "memory");
  }
  ~DoublePrecisionFpu() { asm volatile("fldcw %0" : : "m"(saved_) : "memory"); }
  std::uint16_t Current() const {
    std::uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
  }

 private:
  std::uint16_t saved_ = 0;
};

}  // namespace

TEST(RAMText, WholeMegabytesWithHalvesToEven) {
  const struct {
    std::uint32_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 MB"},
      {268016435, "256 MB"},    // 255.6 MB
      {535298048, "510 MB"},    // 510.5 MB exactly
      {536346624, "512 MB"},    // 511.5 MB exactly
      {535298049, "511 MB"},    // just above 510.5
      {536346623, "511 MB"},    // just below 511.5
      {524288, "0 MB"},         // 0.5 MB
      {1572864, "2 MB"},        // 1.5 MB
      {UINT32_MAX, "4096 MB"},  // the largest the field holds
      {4293918720u, "4095 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(RAMText(c.bytes), c.text);
  }
}

TEST(DiskSizeText, UnitLadderAndTwoDecimals) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 Bytes"},
      {1, "1 Bytes"},
      {1024, "1024 Bytes"},  // the unit rises only above 1024
      {1025, "1 KB"},
      {1152, "1.12 KB"},  // 1.125: an exact half-hundredth goes down
      {1408, "1.37 KB"},  // 1.375: likewise, although 137.5 would round to even 138
      {1000 * kKB + 128, "1000.12 KB"},
      {1000 * kKB + 384, "1000.37 KB"},
      {1536, "1.5 KB"},
      {kMB - 1, "1024 KB"},  // unit chosen before rounding
      {kMB, "1024 KB"},
      {kMB + 1, "1 MB"},
      {10845000000, "10.1 GB"},
      {40000000000, "37.25 GB"},
      {kTB, "1024 GB"},
      {kTB + 1, "1 TB"},
      {kPB, "1024 TB"},
      {2 * kPB, "2"},  // no unit above TB
      {1024 * kPB, "1024"},
      {1024 * kPB + 1, "1"},
      {UINT64_MAX, "16"},  // the count is taken unsigned: no negative sizes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(DiskSizeText(c.bytes, '.'), c.text);
  }
}

TEST(DiskSizeText, UsesTheLocaleDecimalSeparator) {
  EXPECT_EQ(DiskSizeText(10845000000, ','), "10,1 GB");
  EXPECT_EQ(DiskSizeText(1152, ','), "1,12 KB");
  EXPECT_EQ(DiskSizeText(kTB, ','), "1024 GB");
}

// The host process may run the x87 unit with 53-bit precision; the rounding still needs 64 bits
// (with 53 bits 1.375 KB would become 1.38 KB) and the host's setting is left as it was.
TEST(DiskSizeText, SameTextUnderAReducedFpuPrecision) {
  const DoublePrecisionFpu fpu;
  const std::uint16_t before = fpu.Current();
  EXPECT_EQ(DiskSizeText(1408, '.'), "1.37 KB");
  EXPECT_EQ(DiskSizeText(1000 * kKB + 384, '.'), "1000.37 KB");
  EXPECT_EQ(DiskSizeText(1024 * kPB + 1, '.'), "1");  // 1024 with the first division rounded
  EXPECT_DOUBLE_EQ(RoundToHundredths(1.375), 1.37);
  EXPECT_EQ(fpu.Current(), before);
}

TEST(DiskSpaceText, PicksTotalOrTotalFreeNeverTheCallersShare) {
  const TDiskFigures figures{
      .freeBytesToCaller = 1 * kKB, .totalBytes = 40000000000, .totalFreeBytes = 1152};
  EXPECT_EQ(DiskSpaceText(figures, true, '.'), "37.25 GB");
  EXPECT_EQ(DiskSpaceText(figures, false, '.'), "1.12 KB");
}

TEST(RoundToHundredths, HalfHundredthsGoDownOthersToTheNearest) {
  const struct {
    double value, rounded;
  } cases[] = {
      {0.0, 0.0},
      {1.125, 1.12},
      {1.375, 1.37},
      {2.5, 2.5},
      {0.005, 0.0},
      {0.015, 0.01},
      {1.126, 1.13},
      {1.3749, 1.37},
      {1023.999, 1024.0},
      {1023.994, 1023.99},
      {37.252902984619140625, 37.25},
      {-1.375, -1.37},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_DOUBLE_EQ(RoundToHundredths(c.value), c.rounded);
  }
}

TEST(PlainDecimalText, FifteenDigitsNoExponentNoTrailingZeros) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {1024.0, "1024"},
      {10.1, "10.1"},
      {1.12, "1.12"},
      {0.01, "0.01"},
      {0.1 + 0.2, "0.3"},  // 0.30000000000000004 at 17 digits
      {1e15, "1000000000000000"},
      {123456789012345678.0, "123456789012346000"},
      {1.5e-7, "0.00000015"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {-2.5, "-2.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PlainDecimalText(c.value, '.'), c.text);
  }
  EXPECT_EQ(PlainDecimalText(0.5, ','), "0,5");
}

TEST(DiskRootPath, DriveTextUpToItsFirstNulThenColonBackslash) {
  EXPECT_EQ(DiskRootPath("C"), "C:\\");
  EXPECT_EQ(DiskRootPath("C:"), "C::\\");
  EXPECT_EQ(DiskRootPath(""), ":\\");
  EXPECT_EQ(DiskRootPath(" c "), " c :\\");
  EXPECT_EQ(DiskRootPath("D\0E"s), "D:\\");
  EXPECT_EQ(DiskRootPath("\\\\server\\share\\"), "\\\\server\\share\\:\\");
}
