// Facts about the machine: Windows version, processor, memory, video adapter, disk space.
// The macro handlers; GetCPUName runs on any x86 build, the others ask Windows (Win32 build).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tbp {

std::string GetWindowsName();
std::string GetCPUFrequency();
std::string GetCPUName();
std::string GetRAMSize();
std::string GetVideoAdapterName();
std::string GetDiskSpace(std::string_view letter, bool total);

// The version record, read from the system once per library lifetime (Win32 build).
void LoadOSVersion();
std::uint32_t OSMajorVersion();
std::uint32_t OSMinorVersion();
std::uint32_t OSPlatformId();

// Time-stamp-counter ticks over a 500 ms wait in MHz; 0.0 when the processor cannot be
// measured (Win32 build).
double MeasureCPUSpeed();

}  // namespace tbp
