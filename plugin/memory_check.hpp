// Whether a host-given address range can be read or written, asked of the system first so
// that a bad buffer gives a defined answer instead of a fault (Win32 build).
#pragma once

#include <cstddef>

namespace tbp {

bool IsWritableRange(void* address, std::size_t size);
bool IsReadableRange(const void* address, std::size_t size);

}  // namespace tbp
