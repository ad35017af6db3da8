// The error texts one thread has been handed, and the thread's outermost call into the plug-in.
// Part of the thread's record (runtime_support.hpp); used by host_error_win32.cpp.
#pragma once

#include <list>
#include <string>

namespace tbp {

struct TThreadErrors {
  // Every text raised to the host since the thread's last outermost call began: a nested call's
  // text (made from a provider or a message box) stays beside the outer call's own. A list, so
  // that a kept text never moves.
  std::list<std::string> texts;
  // The frame of the thread's running outermost call; null when none runs.
  const void* outermostCall = nullptr;
};

}  // namespace tbp
