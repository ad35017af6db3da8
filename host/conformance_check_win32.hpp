// tbphost check: loads a plug-in and runs the host contract against it (host/conformance.hpp
// has the points and their rules).
#pragma once

#include <string>

#include "host/conformance.hpp"

namespace tbp::host {

struct TCheckRun {
  TCheckReport report;
  // A call did not return within its bound: its thread still runs inside the plug-in, so the
  // plug-in was left loaded and the process must end without unloading it.
  bool abandoned = false;
};

// `path` in the ANSI code page.
TCheckRun RunConformanceCheck(const std::string& path);

}  // namespace tbp::host
