// The worker of tbphost check: a child process that loads the plug-in, calls it step by step and
// reports each step and what it saw (host/check_protocol.hpp) on the pipe it is given. The
// parent bounds every step and judges; the plug-in may take this process down with it.
#pragma once

#include <cstdint>
#include <string>

namespace tbp::host {

// The hidden command line of the worker: tbphost.exe --check-worker PIPE PLUGIN.
inline constexpr const wchar_t* kCheckWorkerOption = L"--check-worker";

// Runs the steps on `plugin` (a full path), writing records to `pipe` (an inherited handle's
// value). Returns the process's exit status.
int RunCheckWorker(std::uintptr_t pipe, const std::wstring& plugin);

}  // namespace tbp::host
