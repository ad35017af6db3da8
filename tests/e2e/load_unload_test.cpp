// 1,000 cycles (100 under an emulator) of loading the plug-in, TBP_Initialize, one macro call,
// TBP_Finalize and unloading leave the process with about the handles and the private memory it
// had: the statically linked runtime gives back what it made for the library. Prints the figures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "e2e.hpp"
#include "host/conformance.hpp"

using namespace tbp::e2e;
using tbp::host::PluginLibrary;
using tbp::host::TMacroOutcome;

namespace {

struct CycleCall {
  const char* what;
  const char* name;
  std::vector<std::string> params;
  bool raisesError;
};

// One cycle; whether its call ended as expected.
bool LoadCallUnload(const CycleCall& call) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  const TMacroOutcome outcome = plugin.Exec(call.name, call.params);
  plugin.Finalize();
  return outcome.error.has_value() == call.raisesError && !outcome.raised &&
         outcome.resultReferences == 0 && outcome.paramReferences == 0;
}

}  // namespace

TEST(LoadUnload, ThousandCyclesGiveBackHandlesAndMemory) {
  const CycleCall calls[] = {
      {"call completes", "RAM", {}, false},
      {"call raises an error", "LYRIC", {"x"}, true},
  };
  constexpr int kWarmUp = 10;  // the first loads bring in system libraries for good
  // Where the test command runs 32-bit programs through an emulator (it sets
  // TBP_32BIT_EMULATED), a cycle costs about ten times as much: 100 cycles there. A leak of a
  // handle or a block a cycle still shows plainly in 100.
  const char* emulated = std::getenv("TBP_32BIT_EMULATED");
  const int cycles = emulated != nullptr && std::string_view(emulated) == "1" ? 100 : 1000;
  // Nothing of the library stays on either build: the DLL has no C++ exceptions, so libgcc's
  // unwinder is not linked and registers nothing at load (on 32-bit it left one semaphore a
  // load). The bound leaves room for a few handles the system makes lazily.
  constexpr DWORD kHandleBound = 10;
  // Memory stays flat (measured: 8.44 MB -> 8.44 MB): 1 MB of slack plus 4 KB a cycle.
  const SIZE_T memoryBound = 1024 * 1024 + static_cast<SIZE_T>(cycles) * 4096;
  for (const CycleCall& call : calls) {
    SCOPED_TRACE(call.what);
    int wrong = 0;
    for (int i = 0; i < kWarmUp; ++i) wrong += LoadCallUnload(call) ? 0 : 1;
    const tbp::host::TProcessUse before = tbp::host::CurrentProcessUse();
    for (int i = 0; i < cycles; ++i) wrong += LoadCallUnload(call) ? 0 : 1;
    const tbp::host::TProcessUse after = tbp::host::CurrentProcessUse();
    EXPECT_EQ(wrong, 0);
    std::printf(
        "load/unload, %s, %d cycles: handles %lu -> %lu, private memory %.2f MB -> %.2f MB\n",
        call.what, cycles, static_cast<unsigned long>(before.handles),
        static_cast<unsigned long>(after.handles), before.privateBytes / 1048576.0,
        after.privateBytes / 1048576.0);
    EXPECT_LE(after.handles, before.handles + kHandleBound);
    EXPECT_LT(after.privateBytes, before.privateBytes + memoryBound);
  }
}
