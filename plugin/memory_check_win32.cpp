/*
 * Walks an address range region by region with VirtualQuery and tests each region's protection
 * against a mask, without touching the memory itself.
 */
#include <windows.h>

#include <cstdint>

#include "plugin/memory_check.hpp"

namespace tbp {

namespace {

constexpr DWORD kWritable =
    PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kReadable = kWritable | PAGE_READONLY | PAGE_EXECUTE_READ;

bool RangeHasProtection(const void* address, std::size_t size, DWORD wanted) {
  if (address == nullptr) return false;
  if (size == 0) return true;
  auto current = reinterpret_cast<std::uintptr_t>(address);
  const std::uintptr_t end = current + size;
  if (end < current) return false;  // wraps around the address space
  while (current < end) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(reinterpret_cast<const void*>(current), &info, sizeof info) == 0) return false;
    // The guard bit is set beside the base protection, so the mask alone would accept
    // PAGE_READWRITE | PAGE_GUARD, which faults on first touch.
    if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0 ||
        (info.Protect & wanted) == 0) {
      return false;
    }
    // A range may span several regions: 0x2000 bytes from 0x10F00 end at 0x12F00, so a region
    // ending at 0x11000 leads to another query from there.
    const auto regionEnd = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
    if (regionEnd <= current) return false;
    current = regionEnd;
  }
  return true;
}

}  // namespace

bool IsWritableRange(void* address, std::size_t size) {
  return RangeHasProtection(address, size, kWritable);
}

bool IsReadableRange(const void* address, std::size_t size) {
  return RangeHasProtection(address, size, kReadable);
}

}  // namespace tbp
