// Catches the structured exception a plug-in raises to report an error, so that a host built
// with MinGW (which has no __try/__except) can print the message and go on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tbp::host {

// Runs call(context). When the plug-in raises its error exception (kHostErrorCode) during it, the
// call is abandoned and the message carried by the exception is returned.
std::optional<std::string> CallCatchingPluginError(void (*call)(void*), void* context);

template <typename F>
std::optional<std::string> CatchPluginError(F&& function) {
  return CallCatchingPluginError([](void* f) { (*static_cast<F*>(f))(); }, &function);
}

}  // namespace tbp::host
