// How an error reaches the host: a Windows structured exception with the project's own code,
// raised only from an export's outermost frame after everything it held is released.
//
//   ExceptionCode        0xE0544250 (kHostErrorCode)
//   ExceptionFlags       EXCEPTION_NONCONTINUABLE
//   NumberParameters     2
//   ExceptionInformation[0]  address of the message bytes (not zero-terminated)
//   ExceptionInformation[1]  the message length in bytes
//
// The message stays readable until the next call into the plug-in.
#pragma once

#include <cstdint>
#include <string>

namespace tbp {

inline constexpr std::uint32_t kHostErrorCode = 0xE0544250u;

// Keeps the message for the host; holds no other resource.
void SetHostErrorText(std::string message);

// Raises the exception for the kept message. Call it with nothing left to release on the
// stack: structured unwinding runs no C++ destructors.
[[noreturn]] void RaiseHostError();

}  // namespace tbp
