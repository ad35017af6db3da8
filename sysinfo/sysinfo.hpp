// Facts about the machine that Windows reports: Windows version, processor clock, memory, video
// adapter and disk space (Win32 build). The processor's name needs no system call: see
// processor.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/state_lock.hpp"
#include "sysinfo/windows_version.hpp"

namespace tbp {

// The WINDOWS text. `cachedVersion` is the version record kept for the library's lifetime: it
// is read on first use (a failed read leaves it zero and is not retried; of two first uses at
// once the first to finish is kept); `servicePack` is the text read at load.
std::string GetWindowsName(Shared<std::optional<TOSVersion>>& cachedVersion,
                           std::string_view servicePack);

// The process's priority class while clock measurements run: the class from before the first of
// them, put back when the last one ends, however they overlap.
struct TPriorityRaise {
  std::uint32_t measurements = 0;  // running now
  std::uint32_t classBefore = 0;   // the class before the first of them
};

// The CPU_FQ text: measured with the process at real-time class and the thread time-critical.
std::string GetCPUFrequency(Shared<TPriorityRaise>& priorityRaise);
std::string GetRAMSize();
std::string GetVideoAdapterName();
std::string GetDiskSpace(std::string_view letter, bool total, char decimalSeparator);

}  // namespace tbp
