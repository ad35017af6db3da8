// Texts for the machine's resources: physical memory and disk space.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tbp {

// The RAM text: bytes in whole megabytes (an exact half to the even neighbour) and " MB".
// The platform reports pointer-sized counts: up to 4 GB in a 32-bit process, all of it in a
// 64-bit one.
std::string RAMText(std::uint64_t totalPhysBytes);

// The three figures GetDiskFreeSpaceExA reports, in its order.
struct TDiskFigures {
  std::uint64_t freeBytesToCaller = 0;  // not used: quotas do not shrink the answer
  std::uint64_t totalBytes = 0;
  std::uint64_t totalFreeBytes = 0;
};

// The root path asked for: the drive text up to its first NUL, then ":\".
std::string DiskRootPath(std::string_view drive);

// A value rounded to two decimals: divided by the double nearest to 0.01 with a 64-bit
// significand, rounded half to even, multiplied by the same double. A value halfway between two
// hundredths goes to the lower one because that double is slightly above 0.01.
// This and DiskSizeText compute with every floating-point exception masked and the x87 unit at
// 64 bits, whatever the calling thread set; its floating-point state is left as it was.
double RoundToHundredths(double value);

// A number in plain decimal notation: at most 15 significant digits (the exact value rounded to
// nearest, an exact tie to the even digit), no exponent, no trailing zeros, no separator when the
// fraction is zero; "0" for either zero, "inf", "-inf", "nan" or "-nan" for the others. Works for
// every double, with integer arithmetic only.
std::string PlainDecimalText(double value, char decimalSeparator);

// A byte count with two decimals at most and its unit (" Bytes" up to " TB"; none above TB).
std::string DiskSizeText(std::uint64_t bytes, char decimalSeparator);

// The DISKSPACE text for a successful query: total size when total is true, else total free.
std::string DiskSpaceText(const TDiskFigures& figures, bool total, char decimalSeparator);

}  // namespace tbp
