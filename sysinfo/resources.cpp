#include "sysinfo/resources.hpp"

#if !defined(__i386__) && !defined(__x86_64__)
#error "The disk figures need the x87 extended format for long double."
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "common/float_environment.hpp"
#include "common/text.hpp"

namespace tbp {

namespace {

static_assert(std::numeric_limits<long double>::digits == 64,
              "disk figures are computed with a 64-bit significand");

constexpr std::uint32_t kBytesPerMB = 1048576;
constexpr long double kUnitStep = 1024.0L;
constexpr double kHundredth = 0.01;  // the double nearest to 0.01, slightly above it

constexpr std::string_view kUnitTexts[] = {" Bytes", " KB", " MB", " GB", " TB"};

// Rounds to a double through memory: on i686 a value kept in an x87 register would otherwise
// keep its extra precision.
double StoredAsDouble(long double value) {
  volatile double stored = static_cast<double>(value);
  return stored;
}

long double RoundHalfEven(long double value) {
  if (value < 0) return -RoundHalfEven(-value);
  if (!(value < 0x1p62L)) return value;  // already whole (or NaN)
  const auto whole = static_cast<std::int64_t>(value);
  const long double fraction = value - static_cast<long double>(whole);
  const bool up = fraction > 0.5L || (fraction == 0.5L && (whole & 1) != 0);
  return static_cast<long double>(up ? whole + 1 : whole);
}

// The figures are defined with a 64-bit significand and rounding to nearest. Windows starts
// threads with 53 bits, and the host may have changed more (unmasked exceptions, say), so the
// *Extended functions run only inside a FloatEnvironment with TX87Precision::Extended.
double RoundToHundredthsExtended(double value) {
  const long double quotient = static_cast<long double>(value) / kHundredth;
  return StoredAsDouble(RoundHalfEven(quotient) * kHundredth);
}

struct TScaledSize {
  double value;  // rounded to two decimals
  std::size_t unitIndex;
};

TScaledSize ScaleSizeExtended(std::uint64_t bytes) {
  long double value = static_cast<long double>(bytes);  // exact: 64-bit significand
  std::size_t unitIndex = 0;
  while (value > kUnitStep) {
    value /= kUnitStep;
    ++unitIndex;
  }
  return {RoundToHundredthsExtended(StoredAsDouble(value)), unitIndex};
}

// A whole number held as base-10^9 limbs, least significant first: a double's significand times
// a power of 2 or of 5, so that its decimal digits come out exactly with integer arithmetic only.
class TExactDecimal {
 public:
  explicit TExactDecimal(std::uint64_t value) {
    for (; value != 0; value /= kLimbBase) {
      limbs_[size_++] = static_cast<std::uint32_t>(value % kLimbBase);
    }
  }

  void MultiplyByPowerOf2(int exponent) {
    for (; exponent > 0; exponent -= 31) MultiplyBy(std::uint32_t{1} << std::min(exponent, 31));
  }

  void MultiplyByPowerOf5(int exponent) {
    constexpr std::uint32_t kFiveTo13 = 1220703125;  // the largest power of 5 up to 2^31
    for (; exponent >= 13; exponent -= 13) MultiplyBy(kFiveTo13);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent) rest *= 5;
    MultiplyBy(rest);
  }

  // The decimal digits, most significant first, without leading zeros.
  std::string Digits() const {
    std::string digits;
    digits.reserve(size_ * 9);
    for (std::size_t i = size_; i-- > 0;) {
      char limb[9];
      std::uint32_t value = limbs_[i];
      for (std::size_t d = sizeof limb; d-- > 0; value /= 10) {
        limb[d] = static_cast<char>('0' + value % 10);
      }
      digits.append(limb, sizeof limb);
    }
    digits.erase(0, digits.find_first_not_of('0'));
    return digits;
  }

 private:
  static constexpr std::uint32_t kLimbBase = 1000000000;
  // The longest number is the smallest exponent's: below 2^53 * 5^1074, 767 digits.
  static constexpr std::size_t kMaxLimbs = (767 + 8) / 9;

  // factor <= 2^31: a limb (below 2^30) times it plus the carry stays below 2^62.
  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product % kLimbBase);
      carry = product / kLimbBase;
    }
    for (; carry != 0; carry /= kLimbBase) {
      limbs_[size_++] = static_cast<std::uint32_t>(carry % kLimbBase);
    }
  }

  std::array<std::uint32_t, kMaxLimbs> limbs_{};
  std::size_t size_ = 0;
};

// Cuts exact decimal digits to count significant ones, rounding to nearest and an exact tie to
// the even digit; a carry out of the first digit raises the exponent.
void RoundToSignificantDigits(std::string& digits, int& exponent, std::size_t count) {
  if (digits.size() <= count) return;
  const char first = digits[count];
  const bool tie = first == '5' && digits.find_first_not_of('0', count + 1) == std::string::npos;
  const bool up = first > '5' || (first == '5' && (!tie || (digits[count - 1] - '0') % 2 != 0));
  digits.resize(count);
  if (!up) return;
  std::size_t i = count;
  for (; i > 0 && digits[i - 1] == '9'; --i) digits[i - 1] = '0';
  if (i > 0) {
    ++digits[i - 1];
  } else {
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    ++exponent;
  }
}

}  // namespace

std::string RAMText(std::uint64_t totalPhysBytes) {
  std::uint64_t megabytes = totalPhysBytes / kBytesPerMB;
  const std::uint64_t rest = totalPhysBytes % kBytesPerMB;
  if (rest > kBytesPerMB / 2 || (rest == kBytesPerMB / 2 && megabytes % 2 != 0)) ++megabytes;
  return DecimalText(megabytes) + " MB";
}

std::string DiskRootPath(std::string_view drive) {
  std::string path(drive.substr(0, drive.find('\0')));
  path += ":\\";
  return path;
}

double RoundToHundredths(double value) {
  const FloatEnvironment environment(TX87Precision::Extended);
  FloatBarrier(value);
  double rounded = RoundToHundredthsExtended(value);
  FloatBarrier(rounded);
  return rounded;
}

std::string PlainDecimalText(double value, char decimalSeparator) {
  constexpr std::size_t kSignificantDigits = 15;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const std::string sign = (bits >> 63) != 0 ? "-" : "";
  const auto biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  if (biasedExponent == 0x7FF) return sign + (significand != 0 ? "nan" : "inf");
  if (biasedExponent == 0 && significand == 0) return "0";  // zero, of either sign

  // value = significand * 2^binaryExponent, with the significand's trailing zero bits moved
  // into the exponent while it is negative (fewer factors of 5 below).
  int binaryExponent = biasedExponent == 0 ? -1074 : biasedExponent - 1075;
  if (biasedExponent != 0) significand |= std::uint64_t{1} << 52;
  while ((significand & 1) == 0 && binaryExponent < 0) {
    significand >>= 1;
    ++binaryExponent;
  }
  // m * 2^-k = m * 5^k / 10^k: every digit exactly, and the decimal exponent of the first one.
  TExactDecimal exact(significand);
  int exponent = 0;
  if (binaryExponent >= 0) {
    exact.MultiplyByPowerOf2(binaryExponent);
  } else {
    exact.MultiplyByPowerOf5(-binaryExponent);
    exponent = binaryExponent;
  }
  std::string digits = exact.Digits();
  exponent += static_cast<int>(digits.size()) - 1;
  RoundToSignificantDigits(digits, exponent, kSignificantDigits);
  digits.erase(digits.find_last_not_of('0') + 1);

  std::string text = sign;
  if (exponent < 0) {
    text += '0';
    text += decimalSeparator;
    text.append(static_cast<std::size_t>(-exponent - 1), '0');
    text += digits;
  } else {
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= integerDigits) {
      text += digits;
      text.append(integerDigits - digits.size(), '0');
    } else {
      text.append(digits, 0, integerDigits);
      text += decimalSeparator;
      text.append(digits, integerDigits);
    }
  }
  return text;
}

std::string DiskSizeText(std::uint64_t bytes, char decimalSeparator) {
  TScaledSize size;
  {
    const FloatEnvironment environment(TX87Precision::Extended);
    FloatBarrier(bytes);
    size = ScaleSizeExtended(bytes);
    FloatBarrier(size);
  }
  std::string text = PlainDecimalText(size.value, decimalSeparator);
  if (size.unitIndex < std::size(kUnitTexts)) text += kUnitTexts[size.unitIndex];
  return text;
}

std::string DiskSpaceText(const TDiskFigures& figures, bool total, char decimalSeparator) {
  return DiskSizeText(total ? figures.totalBytes : figures.totalFreeBytes, decimalSeparator);
}

}  // namespace tbp
