// What the statically linked C++ runtime would otherwise leave behind at every unload of the
// library: its emergency exception pool (freed at unload) and, for the per-thread exception
// state, a lock and a TLS slot that libgcc's emulated TLS makes on the first exception and never
// gives back (replaced here by one TLS slot made at load and freed at unload). Called from
// DllMain; definitions in runtime_support_win32.cpp.
#pragma once

namespace tbp {

void StartRuntimeSupport();  // DLL_PROCESS_ATTACH, first
void EndThreadRuntime();     // DLL_THREAD_DETACH
void StopRuntimeSupport();   // DLL_PROCESS_DETACH, last

}  // namespace tbp
