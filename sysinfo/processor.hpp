// The processor's name and clock through the x86 instructions CPUID and RDTSC.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tbp {

// True when the ID flag (bit 21) of the flags register can be flipped, that is, when the
// processor offers CPUID.
bool HasCPUID();

// True when CPUID reports a time-stamp counter. Only meaningful after HasCPUID.
bool HasTimeStampCounter();

// The time-stamp counter (RDTSC).
std::uint64_t ReadTimeStampTicks();

// EAX, EBX, ECX and EDX of the three brand-string leaves 0x80000002..0x80000004, in order.
using TBrandRegisters = std::array<std::uint32_t, 12>;

// The 48 brand characters: each register's bytes from the least significant up, NULs included.
std::string BrandText(const TBrandRegisters& registers);

// The raw 48-character brand text of this processor; asks CPUID without checking first.
std::string GetCPUBrandString();

// The CPU_NAME text of this processor.
std::string GetCPUName();

// The CPU_NAME text for a brand text: both ends cut of bytes 32 or less.
std::string CPUNameFromBrand(std::string_view brand);

// Ticks counted over the 500 ms wait, in MHz. This and ClockText compute in double precision
// with every floating-point exception masked, whatever the calling thread set; its
// floating-point state is left as it was.
double ClockFigure(std::uint64_t ticks);

// The CPU_FQ text: the whole MHz of a clock figure (fraction cut off), in decimal digits.
std::string ClockText(double figure);

}  // namespace tbp
