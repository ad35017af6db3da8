// How an error reaches the host: the structured exception described in tbp_interface.hpp,
// raised only from an export's outermost frame after everything the call held is released.
#pragma once

#include <string>
#include <string_view>

namespace tbp {

// The texts the raised exceptions point at: one per thread that had an error, as many threads
// as there are, each kept until that thread calls into the plug-in again or ends.
void StartHostErrorTexts();  // DLL_PROCESS_ATTACH, before any call
void StopHostErrorTexts();   // DLL_PROCESS_DETACH: frees the texts of the threads still running

// Frees the calling thread's kept text: first thing in every entry point, and at
// DLL_THREAD_DETACH.
void DropHostErrorText();

// Keeps the message as the calling thread's text and returns the kept bytes (the text for an
// unexpected failure when there is no memory or no slot for it). Throws nothing.
std::string_view KeepHostErrorText(std::string message) noexcept;

// Raises the exception for a kept message. Call it with nothing left to release on the stack:
// structured unwinding runs no C++ destructors.
[[noreturn]] void RaiseHostError(std::string_view kept);

// The text kept for a failure that no handler expected.
inline constexpr std::string_view kUnexpectedFailure = "Unexpected failure in the plug-in";

}  // namespace tbp
