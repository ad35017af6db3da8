// PlainDecimalText against the standard library's correctly rounded std::to_chars, over every
// value the disk figures can take and beyond.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "sysinfo/resources.hpp"

using namespace tbp;

namespace {

// The same rules built on std::to_chars: 15 significant digits in scientific notation, then laid
// out without exponent and trailing zeros.
std::string ReferenceText(double value, char decimalSeparator) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  std::string scientific(buffer, result.ptr);
  if (!std::isfinite(value)) return scientific;
  std::string text;
  if (scientific.front() == '-') {
    text = "-";
    scientific.erase(0, 1);
  }
  const std::size_t exponentAt = scientific.find('e');
  const int exponent = std::stoi(scientific.substr(exponentAt + 1));
  std::string digits = scientific.substr(0, 1) + scientific.substr(2, exponentAt - 2);
  digits.erase(digits.find_last_not_of('0') + 1);
  if (digits.empty()) return "0";
  if (exponent < 0) {
    return text + "0" + decimalSeparator + std::string(-exponent - 1, '0') + digits;
  }
  const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= integerDigits) {
    return text + digits + std::string(integerDigits - digits.size(), '0');
  }
  return text + digits.substr(0, integerDigits) + decimalSeparator + digits.substr(integerDigits);
}

constexpr const char* kUnits[] = {" Bytes", " KB", " MB", " GB", " TB"};

// The disk figure's steps written out again: scaled by 1024 while above 1024, with a 64-bit
// significand, then rounded to hundredths.
std::string ReferenceDiskSizeText(std::uint64_t bytes, char decimalSeparator) {
  static_assert(std::numeric_limits<long double>::digits == 64);
  long double value = static_cast<long double>(bytes);
  std::size_t unit = 0;
  for (; value > 1024.0L; ++unit) value /= 1024.0L;
  volatile double stored = static_cast<double>(value);
  const std::string text = ReferenceText(RoundToHundredths(stored), decimalSeparator);
  return unit < std::size(kUnits) ? text + kUnits[unit] : text;
}

void ExpectSameAsReference(double value) {
  ASSERT_EQ(PlainDecimalText(value, '.'), ReferenceText(value, '.'))
      << std::hexfloat << value << " = " << std::bit_cast<std::uint64_t>(value);
}

}  // namespace

TEST(PlainDecimalText, EveryHundredthUpTo1024AsTheReference) {
  for (int hundredths = 0; hundredths <= 102400; ++hundredths) {
    const double nearest = hundredths / 100.0;
    ExpectSameAsReference(nearest);
    ExpectSameAsReference(RoundToHundredths(nearest));
    ExpectSameAsReference(std::nextafter(nearest, 0.0));
    ExpectSameAsReference(std::nextafter(nearest, 2000.0));
  }
  EXPECT_EQ(PlainDecimalText(1023.99, ','), "1023,99");
}

// Sizes of every magnitude (a random bit length, then random bits), and sizes a few bytes from
// a hundredth's edge of every unit.
TEST(PlainDecimalText, RandomDiskSizesAsTheReference) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 2000000; ++i) {
    const int bitLength = static_cast<int>(random() % 65);
    const std::uint64_t bytes = bitLength == 0 ? 0 : random() >> (64 - bitLength);
    const char separator = i % 2 == 0 ? '.' : ',';
    ASSERT_EQ(DiskSizeText(bytes, separator), ReferenceDiskSizeText(bytes, separator)) << bytes;
  }
  for (int shift = 0; shift <= 40; shift += 10) {
    for (int step = 0; step < 20000; ++step) {
      const long double edge = (static_cast<long double>(random() % 102400) + 0.5L) / 100.0L;
      const auto bytes =
          static_cast<std::uint64_t>(edge * std::ldexp(1.0L, shift)) + random() % 3 - 1;
      ASSERT_EQ(DiskSizeText(bytes, '.'), ReferenceDiskSizeText(bytes, '.')) << bytes;
    }
  }
}

TEST(PlainDecimalText, EdgeCasesAsTheReference) {
  const double cases[] = {
      0.0,
      -0.0,
      0.005,
      0.015,
      1023.995,
      1023.994999999999,
      1024.0,
      16777216.0,  // the largest figure: 2^64 bytes in TB
      16777215.99,
      9.999999999999995,  // rounds up to 10 at 15 digits
      99999999999999.95,
      999999999999999.4,
      999999999999999.5,
      1e15,
      1000000000000005.0,  // a tie at the 16th digit goes to the even neighbour
      1000000000000015.0,
      123456789012345.5,
      123456789012346.5,
      0.1 + 0.2,
      1.0 / 3.0,
      std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::min(),
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::epsilon(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
      -std::numeric_limits<double>::quiet_NaN(),
      -1024.005,
  };
  for (double value : cases) ExpectSameAsReference(value);
}

TEST(PlainDecimalText, RandomBitPatternsAsTheReference) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 50000; ++i) ExpectSameAsReference(std::bit_cast<double>(random()));
}
