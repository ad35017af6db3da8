// Facts about the machine that Windows reports: Windows version, processor clock, memory, video
// adapter and disk space (Win32 build). The processor's name needs no system call: see
// processor.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/state_lock.hpp"
#include "sysinfo/windows_version.hpp"

namespace tbp {

// The system's version numbers, asked afresh; empty when the query fails.
std::optional<TOSVersion> QueryOSVersion();

// The WINDOWS text. `cachedVersion` is the version record the caller keeps for the library's
// lifetime (read once with QueryOSVersion, zero when that failed); `servicePack` is the text read
// at load.
std::string GetWindowsName(const TOSVersion& cachedVersion, std::string_view servicePack);

// The process's priority class while clock measurements run: the class from before the first of
// them, put back when the last one ends, however they overlap. A thread killed in the middle of
// its measurement never ends it: each measuring thread is kept as a handle that tells whether it
// still runs, so that a thread that is gone counts no more. The class goes back only while it is
// still the one the raise set: a class the host set meanwhile is the host's and stays.
struct TPriorityRaise {
  std::vector<void*> measuring;   // a handle to each thread measuring now (null: none was had)
  bool raised = false;            // the class below is ours to put back
  std::uint32_t classBefore = 0;  // the class before the first of them
  std::uint32_t classSet = 0;     // the class the system gave when the raise asked for real time
};

// The CPU_FQ text: measured with the process at real-time class and the thread time-critical.
std::string GetCPUFrequency(Shared<TPriorityRaise>& priorityRaise);

// Puts the class back when every thread that raised it is gone (TBP_Finalize).
void SettlePriorityRaise(Shared<TPriorityRaise>& priorityRaise);

// The unload: forgets every measuring thread and puts the class back.
void EndPriorityRaise(Shared<TPriorityRaise>& priorityRaise);
std::string GetRAMSize();
std::string GetVideoAdapterName();
std::string GetDiskSpace(std::string_view letter, bool total, char decimalSeparator);

}  // namespace tbp
