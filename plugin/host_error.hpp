// How an error reaches the host: the structured exception described in tbp_interface.hpp,
// raised only from an export's outermost frame after everything the call held is released.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/structured_exception.hpp"

namespace tbp {

// One run of an entry point on the calling thread, from its first instruction: a local of every
// export. The thread's outermost run frees the texts the thread was handed before (the host has
// called again, so it is done with them); a nested run (from a provider or a message box of an
// outer one) frees nothing, so the texts of the runs around and before it stay readable.
//
// A run is nested when its frame lies inside the frame of the thread's outermost run still
// marked as running. A run the host abandoned (caught an exception outside the plug-in and never
// came back) leaves its mark; a later run at or above that frame is outermost again.
//
// Every run, nested or not, gives the thread back the last error code it came with: the host
// finds it as it left it, whatever system calls the plug-in made.
class HostCall {
 public:
  HostCall() noexcept;
  ~HostCall() { End(); }
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;

  // Ends the run before its frame is left without returning (the error exception is raised
  // from it); the destructor then does nothing.
  void End() noexcept;

 private:
  std::uint32_t hostLastError_;
  bool ended_ = false;
  bool outermost_ = false;
};

// Keeps the message as the calling thread's text until the thread's next outermost call, and
// returns the kept bytes (the text for an unexpected failure when there is no memory for it).
// Throws nothing.
std::string_view KeepHostErrorText(std::string message) noexcept;

// The exception for a kept message: kHostErrorCode, not continuable, the text's address and
// length as its arguments.
TStructuredException HostErrorException(std::string_view kept);

// Raises the exception for a kept message. Call it with nothing left to release on the stack:
// structured unwinding runs no C++ destructors.
[[noreturn]] void RaiseHostError(std::string_view kept);

}  // namespace tbp
