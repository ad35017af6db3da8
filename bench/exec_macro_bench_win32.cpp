// The cost of one TBP_ExecMacro("RAM") call under Wine while the player stand-in holds a
// 20,000-entry playlist and plays its last entry (so the up-front playlist query reads the whole
// file), against a plain open, read and close of the same file in the same process.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/ratio_reporter.hpp"
#include "tests/e2e/e2e.hpp"
#include "tests/e2e/winamp_fixtures.hpp"

using namespace tbp::e2e;
using tbp::host::HostProvider;

namespace {

constexpr int kEntries = 20000;
constexpr int kRounds = 300;

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <typename F>
double MicrosecondsPerRound(F&& round) {
  for (int i = 0; i < 20; ++i) round();  // warm-up
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  for (int i = 0; i < kRounds; ++i) round();
  QueryPerformanceCounter(&end);
  return Seconds(start, end) * 1e6 / kRounds;
}

void PlainRead(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  static char buffer[1 << 16];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
  }
  CloseHandle(file);
}

}  // namespace

int main() {
  TempFolder folder;
  std::string playlist = "#EXTM3U\r\n";
  for (int i = 1; i <= kEntries; ++i) {
    const std::string n = std::to_string(i);
    playlist += "#EXTINF:215,Artist " + n + " - Title number " + n + "\r\nC:\\Music\\Artist " + n +
                "\\Title number " + n + ".mp3\r\n";
  }
  const std::string path = folder.File("Winamp.m3u");
  WriteBytes(path, playlist);
  const ScopedUninstall uninstall(UninstallerIn(folder.path()));
  FakeAmp player(folder.path(), {"--state", "1", "--no-write", "--playlist", path, "--pos",
                                 std::to_string(kEntries - 1)});

  tbp::host::PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  const auto exec = plugin.exports().ExecMacro;
  const double macro = MicrosecondsPerRound([&] {
    HostProvider result, params;
    exec("RAM", 3, &result, &params);
  });
  const double floor = MicrosecondsPerRound([&] { PlainRead(path); });
  // The same call with the first entry current: the cost of the player's queries alone.
  player.SetPosition(0);
  const double firstEntry = MicrosecondsPerRound([&] {
    HostProvider result, params;
    exec("RAM", 3, &result, &params);
  });
  plugin.Finalize();

  std::printf("exec_macro_bench: %d entries, %zu bytes\n", kEntries, playlist.size());
  std::printf("TBP_ExecMacro(RAM) %.0f us, plain read %.0f us, ratio %s\n", macro, floor,
              tbp::bench::Ratio(macro, floor).c_str());
  std::printf("TBP_ExecMacro(RAM) with the first entry current: %.0f us\n", firstEntry);
  return 0;
}
