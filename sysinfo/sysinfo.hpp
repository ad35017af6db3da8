// Facts about the machine: Windows version, processor, memory, video adapter, disk space
// (Win32 build).
#pragma once

#include <string>
#include <string_view>

namespace tbp {

std::string GetWindowsName();
std::string GetCPUFrequency();
std::string GetCPUName();
std::string GetRAMSize();
std::string GetVideoAdapterName();
std::string GetDiskSpace(std::string_view letter, bool total);

}  // namespace tbp
