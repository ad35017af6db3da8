// The cost of one TBP_ExecMacro("RAM") call under Wine while the player stand-in holds a
// 20,000-entry playlist and plays its last entry (so the up-front playlist query reads the whole
// file), against a plain open, read and close of the same file and against a floor: the system
// calls a RAM call must make and nothing else, all measured in the same process.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.hpp"
#include "common/file_open.hpp"
#include "common/find_byte.hpp"
#include "common/win32_tools.hpp"
#include "common/winamp_protocol.hpp"
#include "host/host_provider.hpp"
#include "host/plugin_library_win32.hpp"
#include "tests/kit/player.hpp"
#include "tests/kit/test_kit.hpp"

using namespace tbp::testkit;
using tbp::host::HostProvider;

namespace {

constexpr int kEntries = 20000;
constexpr int kRounds = 500;  // calls of each routine

double Microseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) * 1e6 /
         static_cast<double>(frequency.QuadPart);
}

template <typename F>
double MicrosecondsOf(F&& routine) {
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  routine();
  QueryPerformanceCounter(&end);
  return Microseconds(start, end);
}

// The time that a tenth of the calls beat: bursts of load from other programs on the shared
// machine move it far less than the mean or the median.
double FastTenth(std::vector<double> values) {
  const auto at = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 10);
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

// Two routines run in turn, one call each, so that both see the same load of the shared
// machine; the fast-tenth time of each.
template <typename F, typename G>
std::pair<double, double> MicrosecondsPerRound(F&& first, G&& second) {
  for (int i = 0; i < 20; ++i) {  // warm-up
    first();
    second();
  }
  std::vector<double> times[2];
  for (int round = 0; round < kRounds; ++round) {
    times[0].push_back(MicrosecondsOf(first));
    times[1].push_back(MicrosecondsOf(second));
  }
  return {FastTenth(std::move(times[0])), FastTenth(std::move(times[1]))};
}

void PlainRead(const std::string& path) {
  tbp::ReadWholeFile(path);
}

// What one RAM call must ask the system, done directly: find the player's window; ask its list
// position and have it write its playlist (the two queries, as the plug-in sends them); read
// Winamp's uninstall value (a 64-bit process looks in the 32-bit view first, where the 32-bit
// player has it); open the playlist in that folder and read it up to the current entry,
// counting lines; ask the memory figures.
void Floor() {
  constexpr UINT kFlags = SMTO_ABORTIFHUNG | SMTO_BLOCK;
  const HWND window = FindWindowA(tbp::kWinampWindowClass, nullptr);
  DWORD_PTR position = 0, written = 0;
  SendMessageTimeoutA(window, WM_USER, 0, tbp::kQueryListPos, kFlags, 1000, &position);
  SendMessageTimeoutA(window, WM_USER, 0, tbp::kQueryWritePlaylist, kFlags, 1000, &written);

  const std::string uninstallKey(tbp::kWinampUninstallKey);
  const std::string uninstallValue(tbp::kWinampUninstallValue);
  char value[1024] = {};
  DWORD size = sizeof value - 1;
  const REGSAM views64[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
  const REGSAM views32[] = {0};
  const std::span<const REGSAM> views =
      sizeof(void*) == 8 ? std::span<const REGSAM>(views64) : std::span<const REGSAM>(views32);
  for (const REGSAM view : views) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, uninstallKey.c_str(), 0, KEY_READ | view, &key) ==
        ERROR_SUCCESS) {
      RegQueryValueExA(key, uninstallValue.c_str(), nullptr, nullptr,
                       reinterpret_cast<BYTE*>(value), &size);
      RegCloseKey(key);
      break;
    }
  }
  std::string_view uninstall(value);
  if (!uninstall.empty() && uninstall.front() == '"') uninstall.remove_prefix(1);
  const std::string path(std::string(uninstall.substr(0, uninstall.rfind('\\') + 1)) +
                         std::string(tbp::kPlaylistFileName));

  tbp::UniqueHandle file = tbp::OpenFileHandle(path, {.sequentialScan = true});
  // The header line, then an information line and a file line per entry.
  const std::size_t linesWanted = 1 + 2 * (static_cast<std::size_t>(position) + 1);
  static char buffer[1 << 16];
  std::size_t lines = 0;
  DWORD read = 0;
  while (lines < linesWanted && ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) &&
         read > 0) {
    const char* const end = buffer + read;
    for (const char* at = buffer; lines < linesWanted; ++at, ++lines) {
      at = tbp::FindByte(at, end, '\n');
      if (at == end) break;
    }
  }
  file.Reset();

  MEMORYSTATUS status = {};
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
}

}  // namespace

// A setup that fails (the player or the plug-in not coming up) throws, and ends the benchmark
// with the exception's message.
// NOLINTNEXTLINE(bugprone-exception-escape)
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
  const auto exec = plugin.exports().execMacro;
  const auto ramCall = [&] {
    HostProvider result, params;
    exec("RAM", 3, &result, &params);
  };
  const auto [macro, floor] = MicrosecondsPerRound(ramCall, [&] { PlainRead(path); });
  const auto [macroAgain, callsFloor] = MicrosecondsPerRound(ramCall, Floor);
  // The same call with the first entry current: the cost of the player's queries alone.
  player.SetPosition(0);
  const auto [firstEntry, firstEntryFloor] = MicrosecondsPerRound(ramCall, Floor);
  plugin.Finalize();

  std::printf("exec_macro_bench: %d entries, %zu bytes\n", kEntries, playlist.size());
  std::printf("TBP_ExecMacro(RAM) %.0f us, plain read %.0f us, ratio %s\n", macro, floor,
              tbp::bench::Ratio(macro, floor).c_str());
  std::printf(
      "floor: TBP_ExecMacro(RAM) %.0f us, the system calls it must make %.0f us, "
      "ratio %s\n",
      macroAgain, callsFloor, tbp::bench::Ratio(macroAgain, callsFloor).c_str());
  std::printf(
      "floor, first entry current: TBP_ExecMacro(RAM) %.0f us, the system calls it must "
      "make %.0f us, ratio %s\n",
      firstEntry, firstEntryFloor, tbp::bench::Ratio(firstEntry, firstEntryFloor).c_str());
  return 0;
}
