#include "sysinfo/resources.hpp"

#if !defined(__i386__) && !defined(__x86_64__)
#error "The disk figures need the x87 extended format for long double."
#endif

#include <charconv>
#include <cmath>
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
// *Extended functions run only inside a TFloatEnvironment with TX87Precision::kExtended.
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

}  // namespace

std::string RAMText(std::uint32_t totalPhysBytes) {
  std::uint32_t megabytes = totalPhysBytes / kBytesPerMB;
  const std::uint32_t rest = totalPhysBytes % kBytesPerMB;
  if (rest > kBytesPerMB / 2 || (rest == kBytesPerMB / 2 && megabytes % 2 != 0)) ++megabytes;
  return DecimalText(megabytes) + " MB";
}

std::string DiskRootPath(std::string_view drive) {
  std::string path(drive.substr(0, drive.find('\0')));
  path += ":\\";
  return path;
}

double RoundToHundredths(double value) {
  const TFloatEnvironment environment(TX87Precision::kExtended);
  FloatBarrier(value);
  double rounded = RoundToHundredthsExtended(value);
  FloatBarrier(rounded);
  return rounded;
}

std::string PlainDecimalText(double value, char decimalSeparator) {
  constexpr int kSignificantDigits = 15;
  // d.dddddddddddddde±x: the significant digits and the decimal exponent.
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                          std::chars_format::scientific, kSignificantDigits - 1);
  if (error != std::errc()) return {};
  std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
  if (!std::isfinite(value)) return std::string(scientific);

  std::string text;
  if (scientific.front() == '-') {
    text.push_back('-');
    scientific.remove_prefix(1);
  }
  const std::size_t exponentAt = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, exponentAt)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::string_view exponentText = scientific.substr(exponentAt + 1);
  if (exponentText.front() == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (digits == "0") return "0";  // zero, of either sign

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
    const TFloatEnvironment environment(TX87Precision::kExtended);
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
