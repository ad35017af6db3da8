// What the system itself says, asked the plain way, for the tests to hold the plug-in's answers
// against: the processor's brand text, the physical memory as %RAM writes it, a local midnight.
#pragma once

#include <cpuid.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "common/text.hpp"
#include "sysinfo/resources.hpp"

namespace tbp::e2e {

// The processor's brand text from CPUID, trimmed; empty when the processor has none.
inline std::string ProcessorBrandText() {
  unsigned highest = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid(0x80000000, highest, ebx, ecx, edx);
  std::string brand;
  if (highest >= 0x80000004) {
    for (unsigned leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
      unsigned registers[4] = {};
      __cpuid_count(leaf, 0, registers[0], registers[1], registers[2], registers[3]);
      brand.append(reinterpret_cast<const char*>(registers), sizeof registers);
    }
  }
  return Trim(brand);
}

// The physical memory that GlobalMemoryStatus reports, written as %RAM writes it.
inline std::string PhysicalMemoryText() {
  MEMORYSTATUS status;
  std::memset(&status, 0, sizeof status);
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  return RAMText(status.dwTotalPhys);
}

// Midnight at the start of a local calendar day.
inline SYSTEMTIME Midnight(int year, int month, int day) {
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  return time;
}

}  // namespace tbp::e2e
