// The process's open handles and private memory, for the leak checks of tbphost check and of the
// end-to-end tests. TProcessUse is platform-free (the check judges it); the measurements are in
// process_use_win32.cpp (Win32 builds).
#pragma once

#include <cstdint>

namespace tbp::host {

struct TProcessUse {
  std::uint64_t handles = 0;
  std::uint64_t privateBytes = 0;
};

// The process's open handles and private memory now.
TProcessUse CurrentProcessUse();
// The private memory alone (counting the handles asks about every handle value: slow).
std::uint64_t CurrentPrivateBytes();

}  // namespace tbp::host
