// How an error reaches the host: the structured exception described in tbp_interface.hpp,
// raised only from an export's outermost frame after everything the call held is released.
#pragma once

#include <string>
#include <string_view>

namespace tbp {

// Keeps the message for the calling thread until that thread brings another error (the texts
// of the last 16 threads that had one are kept) and returns the kept bytes.
std::string_view KeepHostErrorText(std::string message);

// Raises the exception for a kept message. Call it with nothing left to release on the stack:
// structured unwinding runs no C++ destructors.
[[noreturn]] void RaiseHostError(std::string_view kept);

// The text kept for a failure that no handler expected.
inline constexpr std::string_view kUnexpectedFailure = "Unexpected failure in the plug-in";

}  // namespace tbp
