/*
 * Compares the whole vector from DefaultPluginCandidates for each executable path and bitness, so
 * the order and number of candidates count as well as their text.
 */
#include "host/plugin_path.hpp"

#include <gtest/gtest.h>

using tbp::host::DefaultPluginCandidates;

// The second candidate replaces the last two folders with the bitness folder: C:\pkg\tools\x86
// with 32 gives C:\pkg\x86. With fewer than two folders, one candidate remains.
TEST(PluginPath, BesideTheHostThenThePackagesPlaceForItsBitness) {
  const struct {
    const char* exe;
    int bits;
    std::vector<std::string> candidates;
  } cases[] = {
      {"C:\\pkg\\tools\\x86\\tbphost.exe",
       32,
       {"C:\\pkg\\tools\\x86\\Plugin.TBP", "C:\\pkg\\x86\\Plugin.TBP"}},
      {"C:\\pkg\\tools\\x64\\tbphost.exe",
       64,
       {"C:\\pkg\\tools\\x64\\Plugin.TBP", "C:\\pkg\\x64\\Plugin.TBP"}},
      {"Z:/home/u/OrvanePlugin-1.8/tools/x86/tbphost.exe",
       32,
       {"Z:/home/u/OrvanePlugin-1.8/tools/x86/Plugin.TBP",
        "Z:/home/u/OrvanePlugin-1.8/x86\\Plugin.TBP"}},
      {"C:\\tools\\x86\\tbphost.exe", 32, {"C:\\tools\\x86\\Plugin.TBP", "C:\\x86\\Plugin.TBP"}},
      {"C:\\tools\\tbphost.exe", 32, {"C:\\tools\\Plugin.TBP"}},  // no two folders above
      {"C:\\tbphost.exe", 64, {"C:\\Plugin.TBP"}},
      {"tbphost.exe", 32, {"Plugin.TBP"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DefaultPluginCandidates(c.exe, c.bits), c.candidates) << c.exe;
}
