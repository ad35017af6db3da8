// What the test process holds: open handles and private memory, for the leak checks.
#pragma once

#include <psapi.h>
#include <windows.h>

#include <cstdint>

namespace tbp::e2e {

struct ProcessUsage {
  DWORD handles = 0;
  SIZE_T privateBytes = 0;
};

// Counts the process's open handles by asking about every handle value in turn (Wine's
// GetProcessHandleCount answers 0).
inline DWORD OpenHandles() {
  DWORD count = 0;
  for (std::uintptr_t value = 4; value < 4 * 65536; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

// The process's private memory: GetProcessMemoryInfo's PrivateUsage, or, where the system
// leaves that 0 (Wine does), the committed private pages counted region by region.
inline SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(),
                           reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters) &&
      counters.PrivateUsage != 0) {
    return counters.PrivateUsage;
  }
  SIZE_T committed = 0;
  MEMORY_BASIC_INFORMATION region = {};
  for (const char* address = nullptr; VirtualQuery(address, &region, sizeof region) != 0;
       address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) committed += region.RegionSize;
  }
  return committed;
}

inline ProcessUsage CurrentUsage() {
  return {OpenHandles(), PrivateBytes()};
}

}  // namespace tbp::e2e
