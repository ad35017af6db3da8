// Catches the structured exception a plug-in raises to report an error, so that a host built
// with MinGW (which has no __try/__except) can print the message and go on; and, for tests of
// what a plug-in leaves behind, abandons a call at any exception of a chosen code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/structured_exception.hpp"

namespace tbp::host {

// Runs call(context). When the plug-in raises its error exception (kHostErrorCode) during it, the
// call is abandoned and the message carried by the exception is returned.
std::optional<std::string> CallCatchingPluginError(void (*call)(void*), void* context);

template <typename F>
std::optional<std::string> CatchPluginError(F&& function) {
  return CallCatchingPluginError([](void* f) { (*static_cast<F*>(f))(); }, &function);
}

// Runs call(context). When a structured exception of the code is raised during it, before any
// frame has seen it, the call is abandoned where it stands, its frames neither unwound nor
// returned into (as a host leaves them that catches the exception outside and never comes
// back), and the exception is returned.
std::optional<StructuredException> CallAbandoningAt(std::uint32_t code, void (*call)(void*),
                                                    void* context);

template <typename F>
std::optional<StructuredException> AbandonAt(std::uint32_t code, F&& function) {
  return CallAbandoningAt(
      code, [](void* f) { (*static_cast<F*>(f))(); }, &function);
}

}  // namespace tbp::host
