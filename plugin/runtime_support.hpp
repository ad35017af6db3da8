// Each thread's record in the plug-in: the thread's error texts for the host, found through one
// TLS slot made at load and freed at unload. Called from DllMain; definitions in
// runtime_support_win32.cpp.
#pragma once

#include "plugin/thread_errors.hpp"

namespace tbp {

// DLL_PROCESS_ATTACH, first. False when no TLS slot can be had: the load is then refused, since
// no thread could keep an error text.
[[nodiscard]] bool StartRuntimeSupport();
void EndThreadRuntime();    // DLL_THREAD_DETACH: frees the thread's record
void StopRuntimeSupport();  // DLL_PROCESS_DETACH, last: frees the records of threads still running

// The calling thread's error texts, made on first use when `make`; null when the thread has none
// (or there is no memory for them). Keeps the thread's last error code.
TThreadErrors* OwnThreadErrors(bool make) noexcept;

}  // namespace tbp
