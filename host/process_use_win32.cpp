#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdint>

#include "host/process_use.hpp"

namespace tbp::host {

namespace {

// Asks about every handle value in turn (Wine's GetProcessHandleCount answers 0).
std::uint64_t OpenHandles() {
  std::uint64_t count = 0;
  for (std::uintptr_t value = 4; value < 4 * 65536; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

// PrivateUsage, or where the system leaves it 0 (Wine does) the committed private pages.
std::uint64_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(),
                           reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters) &&
      counters.PrivateUsage != 0) {
    return counters.PrivateUsage;
  }
  std::uint64_t committed = 0;
  MEMORY_BASIC_INFORMATION region = {};
  // The walk ends where the address space does: a query that fails, or a region that reaches
  // its top (a large-address-aware 32-bit process may be given the very last page).
  for (std::uintptr_t address = 0;
       VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) != 0;) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) committed += region.RegionSize;
    const auto next = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;
    address = next;
  }
  return committed;
}

}  // namespace

TProcessUse CurrentProcessUse() {
  return {OpenHandles(), PrivateBytes()};
}

std::uint64_t CurrentPrivateBytes() {
  return PrivateBytes();
}

}  // namespace tbp::host
