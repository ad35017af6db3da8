// tbphost check: runs the host contract against a plug-in (host/conformance.hpp has the points
// and their rules). The plug-in runs in a worker process of its own (check_worker_win32.cpp);
// this side bounds each of its steps, judges what it reports, and never loads the plug-in.
#pragma once

#include <functional>
#include <string>

#include "host/conformance.hpp"

namespace tbp::host {

// `emit` gets each point as soon as it is judged; `progress` a line ("... measuring memory over
// 100 load/unload cycles\n", UTF-8) before each part that can take over a second.
TCheckReport RunConformanceCheck(const std::wstring& path,
                                 const std::function<void(const TCheckPoint&)>& emit,
                                 const std::function<void(const std::string&)>& progress);

}  // namespace tbp::host
