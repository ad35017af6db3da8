#include "sysinfo/processor.hpp"

#if !defined(__i386__) && !defined(__x86_64__)
#error "The processor queries need an x86 processor."
#endif

#include <cpuid.h>
#include <x86intrin.h>

#include "common/float_environment.hpp"
#include "common/text.hpp"

namespace tbp {

namespace {

constexpr std::uint32_t kIdFlag = 1u << 21;
constexpr std::uint32_t kTimeStampCounterFlag = 0x10;  // EDX bit 4 of leaf 1
constexpr std::uint32_t kExtendedLeaves = 0x80000000;
constexpr std::uint32_t kFirstBrandLeaf = 0x80000002;
constexpr std::uint32_t kLastBrandLeaf = 0x80000004;
constexpr double kTicksPerMHz = 500000.0;  // ticks in 500 ms per MHz

struct TCpuidResult {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

TCpuidResult Cpuid(std::uint32_t leaf) {
  TCpuidResult r;
  __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

}  // namespace

bool HasCPUID() {
  const auto before = __readeflags();
  __writeeflags(before ^ kIdFlag);
  const auto after = __readeflags();
  __writeeflags(before);
  return ((before ^ after) & kIdFlag) != 0;
}

bool HasTimeStampCounter() {
  if (static_cast<std::int32_t>(Cpuid(0).eax) < 1) return false;
  return (Cpuid(1).edx & kTimeStampCounterFlag) != 0;
}

std::uint64_t ReadTimeStampTicks() {
  return __rdtsc();
}

std::string BrandText(const TBrandRegisters& registers) {
  std::string text;
  text.reserve(registers.size() * 4);
  for (std::uint32_t value : registers) {
    for (int byte = 0; byte < 4; ++byte) {
      text.push_back(static_cast<char>((value >> (8 * byte)) & 0xFF));
    }
  }
  return text;
}

std::string GetCPUBrandString() {
  TBrandRegisters registers{};
  std::size_t i = 0;
  for (std::uint32_t leaf = kFirstBrandLeaf; leaf <= kLastBrandLeaf; ++leaf) {
    const TCpuidResult r = Cpuid(leaf);
    for (std::uint32_t value : {r.eax, r.ebx, r.ecx, r.edx}) registers[i++] = value;
  }
  return BrandText(registers);
}

std::string CPUNameFromBrand(std::string_view brand) {
  return Trim(brand);
}

// A processor without CPUID or without the brand-string leaves has no name: the leaves would
// answer with unrelated data there.
std::string GetCPUName() {
  if (!HasCPUID() || Cpuid(kExtendedLeaves).eax < kLastBrandLeaf) return {};
  return CPUNameFromBrand(GetCPUBrandString());
}

// Both run in double precision with every exception masked, whatever the host thread set: an
// inexact quotient or a cut-off fraction must not trap.
double ClockFigure(std::uint64_t ticks) {
  const FloatEnvironment environment(TX87Precision::Double);
  FloatBarrier(ticks);
  double figure = static_cast<double>(ticks) / kTicksPerMHz;
  FloatBarrier(figure);
  return figure;
}

std::string ClockText(double figure) {
  std::int64_t wholeMHz = 0;
  {
    const FloatEnvironment environment(TX87Precision::Double);
    FloatBarrier(figure);
    // A figure from a 64-bit tick count stays far below 2^63; below 1 (or NaN) is "0".
    if (figure >= 1.0) wholeMHz = static_cast<std::int64_t>(figure);
    FloatBarrier(wholeMHz);
  }
  return DecimalText(wholeMHz);
}

}  // namespace tbp
