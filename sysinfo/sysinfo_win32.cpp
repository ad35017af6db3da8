// Placeholder until the system facts land.
#include "sysinfo/sysinfo.hpp"

namespace tbp {

std::string GetWindowsName() { return {}; }
std::string GetCPUFrequency() { return {}; }
std::string GetCPUName() { return {}; }
std::string GetRAMSize() { return {}; }
std::string GetVideoAdapterName() { return {}; }
std::string GetDiskSpace(std::string_view, bool) { return {}; }

}  // namespace tbp
