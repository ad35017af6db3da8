#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "host/process_use.hpp"

namespace tbp::host {

namespace {

// What the system counts itself: GetProcessHandleCount (looked up, as Windows XP before its
// first service pack lacks it); none where it answers 0, as Wine's does.
std::optional<std::uint64_t> CountedBySystem() {
  using TGetProcessHandleCount = BOOL(WINAPI*)(HANDLE, PDWORD);
  const auto count = reinterpret_cast<TGetProcessHandleCount>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetProcessHandleCount")));
  DWORD handles = 0;
  if (count == nullptr || !count(GetCurrentProcess(), &handles) || handles == 0) return {};
  return handles;
}

// An entry of the system's handle list, and the list's head.
struct THandleEntry {
  ULONG process;
  UCHAR type;
  UCHAR flags;
  USHORT value;
  PVOID object;
  ACCESS_MASK access;
};
struct THandleList {
  ULONG count;
  THandleEntry first;
};

// The system's list of every process's handles, as Wine gives it (an entry starts with its
// process's id): one call instead of one per handle value. None where the list cannot be had.
std::optional<std::uint64_t> CountedInHandleList() {
  using TQuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<TQuerySystemInformation>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return {};
  constexpr ULONG kSystemHandleInformation = 16;
  constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
  for (std::size_t size = 1 << 16; size <= (std::size_t{1} << 28); size *= 2) {
    std::vector<std::uint8_t> list(size);
    ULONG needed = 0;
    const LONG status =
        query(kSystemHandleInformation, list.data(), static_cast<ULONG>(size), &needed);
    if (status == kLengthMismatch) continue;
    if (status != 0) return {};
    ULONG entries = 0;
    std::memcpy(&entries, list.data(), sizeof entries);
    constexpr std::size_t first = offsetof(THandleList, first);
    if (entries > (size - first) / sizeof(THandleEntry)) return {};
    std::uint64_t own = 0;
    for (ULONG i = 0; i < entries; ++i) {
      THandleEntry entry;
      std::memcpy(&entry, list.data() + first + i * sizeof(THandleEntry), sizeof entry);
      if (entry.process == GetCurrentProcessId()) ++own;
    }
    return own;
  }
  return {};
}

// Asks about every handle value in turn: slow (a system call each), but needs nothing else.
std::uint64_t CountedValueByValue() {
  std::uint64_t count = 0;
  for (std::uintptr_t value = 4; value < 4 * 65536; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

std::uint64_t OpenHandles() {
  if (const auto counted = CountedBySystem()) return *counted;
  if (const auto counted = CountedInHandleList()) return *counted;
  return CountedValueByValue();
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
