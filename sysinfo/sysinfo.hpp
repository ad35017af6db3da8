// Facts about the machine that Windows reports: Windows version, processor clock, memory, video
// adapter and disk space (Win32 build). The processor's name needs no system call: see
// processor.hpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sysinfo/windows_version.hpp"

namespace tbp {

// The WINDOWS text. `cachedVersion` is the version record kept for the library's lifetime: it
// is read on first use (a failed read leaves it zero and is not retried); `servicePack` is the
// text read at load.
std::string GetWindowsName(std::optional<TOSVersion>& cachedVersion, std::string_view servicePack);

std::string GetCPUFrequency();
std::string GetRAMSize();
std::string GetVideoAdapterName();
std::string GetDiskSpace(std::string_view letter, bool total, char decimalSeparator);

}  // namespace tbp
