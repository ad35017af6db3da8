// fakeamp.exe: a stand-in for the Winamp player, for the tests and the demo. A top-level
// window of class "Winamp v1.x" that answers the player's queries, takes its three button
// commands and writes its playlist as an extended M3U file when asked.
//
//   fakeamp.exe [--folder DIR] [--state N] [--pos N] [--log FILE] [--hang] [--no-write]
//               [--delay MS] [--hang-after N] [--close-after N]
//               [--playlist FILE] [--entry "TITLE|PATH[|SECONDS]"]...
//               [--ready FILE]
//   fakeamp.exe --close
//   fakeamp.exe --help | -h | -? | /? | help
//   fakeamp.exe --version
//
// The options and exit codes are explained in kHelp below.
//
// It answers the queries and takes the commands of common/winamp_protocol.hpp: play sets state
// 1, pause swaps 1 and 3, stop sets 0.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.hpp"
#include "common/file_open.hpp"
#include "common/win32_helpers.hpp"
#include "common/win32_tools.hpp"
#include "common/winamp_protocol.hpp"
#include "fakeamp/fakeamp_command_line.hpp"
#include "tbp_version.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage: fakeamp [--folder DIR] [--state N] [--pos N] [--log FILE] [--hang]\n"
    "               [--no-write] [--delay MS] [--hang-after N] [--close-after N]\n"
    "               [--playlist FILE] [--entry \"TITLE|PATH[|SECONDS]\"]...\n"
    "               [--ready FILE]\n"
    "       fakeamp --close | --help | --version\n";

constexpr std::string_view kHelp =
    "A stand-in for the Winamp player: a window of class \"Winamp v1.x\" that answers\n"
    "the player's queries, takes its play, pause and stop commands and writes\n"
    "Winamp.m3u.\n"
    "\n"
    "A plug-in finds the window by its class, and the playlist in the folder of the\n"
    "file that the registry value UninstallString names (the file need not exist):\n"
    "  HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp\n"
    "Without that value a plug-in sees the state but no song. To point it at the\n"
    "folder fakeamp writes to, in a Command Prompt run as administrator (on a 32-bit\n"
    "Windows leave out /reg:32; this replaces a real Winamp's value):\n"
    "  reg add HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp\n"
    "    /v UninstallString /d \"%TEMP%\\UninstWA.exe\" /f /reg:32\n"
    "(one line), and to remove it again:\n"
    "  reg delete HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp\n"
    "    /f /reg:32\n"
    "Then, for instance:\n"
    "  fakeamp --state 1 --entry \"The Band - A Song|C:\\Music\\song.mp3\"\n"
    "\n"
    "options (each value also after '=': --folder=DIR):\n"
    "  --folder DIR     where Winamp.m3u is written (default: the temporary folder,\n"
    "                   %TEMP%); the folder must exist\n"
    "  --state N        playback state at start: 0 stopped, 1 playing, 3 paused; any other\n"
    "                   number is reported as it is\n"
    "  --pos N          the current entry at start, counted from 0\n"
    "  --entry \"TITLE|PATH[|SECONDS]\"\n"
    "                   one playlist entry (repeatable, in order; SECONDS defaults to 180)\n"
    "  --playlist FILE  copies this file's bytes as the playlist, read afresh on each write\n"
    "                   request; its entry count is the playlist length (the file must\n"
    "                   exist when fakeamp starts)\n"
    "  --log FILE       appends one line per message received: \"WM_USER <wParam> <lParam>\",\n"
    "                   \"WM_COMMAND <wParam> <lParam>\", \"WM_CLOSE\"\n"
    "  --delay MS       answers every query MS milliseconds late (a slow player)\n"
    "  --hang           never answers: the first query blocks the window for good\n"
    "  --hang-after N   answers N queries, then blocks the window for good\n"
    "  --close-after N  answers N queries (N >= 1); the window is gone right after the last\n"
    "  --no-write       takes the write request but writes nothing\n"
    "  --ready FILE     creates FILE once the window exists\n"
    "  --close          closes every running stand-in and waits until they are gone\n"
    "  --help, -h, -?, /?  prints this text (so does: fakeamp help)\n"
    "  --version        prints the version of fakeamp\n"
    "\n"
    "exit status:\n"
    "  0  the window was closed (or --help, --version; or --close saw every stand-in go)\n"
    "  1  --close: a stand-in was still there after 10 seconds\n"
    "  2  wrong command line: unknown option, missing or bad value, an argument after --help,\n"
    "     --version or --close, a --folder that does not exist, a --playlist file that cannot\n"
    "     be read, a --log file that cannot be opened\n"
    "  3  the window cannot be made (under Wine: no X display)\n"
    "\n"
    "output: in a console window, as characters (shown alike in every code page);\n"
    "redirected to a file or a pipe, as UTF-8 with no byte order mark and a bare LF\n"
    "at each line's end (chcp 65001 first in the Command Prompt, or Get-Content\n"
    "-Encoding UTF8 in PowerShell 5.1, to read it).\n";

constexpr std::string_view kVersionText = "fakeamp (" TBP_PRODUCT_NAME ") " TBP_VERSION_TEXT
                                          "\n" TBP_COPYRIGHT_TEXT "\n" TBP_LICENCE_TEXT;

constexpr int kExitUsage = 2;
constexpr int kExitNoWindow = 3;

// A well-formed option whose value cannot be used (a folder that is not there).
class BadValue : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using tbp::UsageError;
using tbp::fakeamp::ParseCommandLine;
using tbp::fakeamp::TAction;
using tbp::fakeamp::TCommandLine;
using tbp::fakeamp::TEntry;

struct TPlayer {
  std::wstring folder;  // ends with a backslash
  int state = 0;
  int position = 0;
  tbp::UniqueHandle log;
  bool hang = false;
  bool noWrite = false;
  DWORD delayMs = 0;     // each query is answered this much later
  int answersLeft = -1;  // queries still answered under --hang-after/--close-after; -1: no limit
  bool closeAtLimit = false;
  std::optional<std::wstring> playlistSource;
  std::vector<TEntry> entries;  // in the ANSI code page, as a player writes its playlist
};

// A path of the command line (UTF-8) in the form the file functions take at any length.
std::wstring SystemPath(const std::string& utf8) {
  return tbp::LongPathForm(tbp::FullPath(tbp::Utf8ToWide(utf8)));
}

// The file made anew with the bytes; false when it cannot be made or written whole (the system's
// last error says why).
[[nodiscard]] bool WriteFileBytes(const std::wstring& path, std::string_view bytes) {
  const tbp::UniqueHandle file =
      tbp::OpenFileHandle(path, {.access = tbp::TFileAccess::Write,
                                 .sharing = tbp::TFileSharing::Read,
                                 .creation = tbp::TFileCreation::CreateAlways});
  if (!file.IsValid()) return false;
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  return ok && written == bytes.size();
}

void LogLine(const TPlayer& player, const std::string& line) {
  if (!player.log.IsValid()) return;
  const std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(player.log.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The entries of a playlist file: lines that, after their leading bytes of value 32 or less,
// do not start with "#". Written plainly here so the stand-in does not share the reader it
// helps to test.
int CountEntries(std::string_view bytes) {
  int count = 0;
  bool lineStart = true;
  for (const char byte : bytes) {
    if (byte == 26) break;  // Ctrl-Z ends the file
    if (byte == '\n') {
      lineStart = true;
    } else if (lineStart && static_cast<unsigned char>(byte) > 32) {
      lineStart = false;
      if (byte != '#') ++count;
    }
  }
  return count;
}

int ListLength(const TPlayer& player) {
  if (!player.playlistSource) return static_cast<int>(player.entries.size());
  const auto bytes = tbp::ReadWholeFile(*player.playlistSource);
  return bytes ? CountEntries(*bytes) : 0;
}

void WritePlaylist(const TPlayer& player) {
  if (player.noWrite) return;
  std::string bytes;
  if (player.playlistSource) {
    bytes = tbp::ReadWholeFile(*player.playlistSource).value_or("");
  } else {
    bytes = "#EXTM3U\r\n";
    for (const TEntry& entry : player.entries) {
      bytes += "#EXTINF:" + entry.seconds + "," + entry.title + "\r\n" + entry.path + "\r\n";
    }
  }
  // As the player itself, which answers the query whether the file could be written or not.
  static_cast<void>(WriteFileBytes(player.folder + tbp::Utf8ToWide(tbp::kPlaylistFileName), bytes));
}

LRESULT Answer(TPlayer& player, WPARAM wParam, LPARAM lParam) {
  switch (lParam) {
    case tbp::kQueryStatus:
      return player.state;
    case tbp::kQueryListLength:
      return ListLength(player);
    case tbp::kQueryListPos:
      return player.position;
    case tbp::kQueryWritePlaylist:
      WritePlaylist(player);
      return player.position;
    case tbp::kQuerySetListPos:
      player.position = static_cast<int>(wParam);
      return 0;
    default:
      return 0;
  }
}

void Command(TPlayer& player, WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case tbp::wbPlay:
      player.state = 1;
      break;
    case tbp::wbPause:
      if (player.state == 1) {
        player.state = 3;
      } else if (player.state == 3) {
        player.state = 1;
      }
      break;
    case tbp::wbStop:
      player.state = 0;
      break;
    default:
      break;
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* player = reinterpret_cast<TPlayer*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (player == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_USER:
      LogLine(*player, "WM_USER " + std::to_string(wParam) + " " + std::to_string(lParam));
      if (player->hang || player->answersLeft == 0) Sleep(INFINITE);
      if (player->delayMs > 0) Sleep(player->delayMs);
      if (player->answersLeft > 0 && --player->answersLeft == 0 && player->closeAtLimit) {
        // The caller gets its answer first; the window is gone before the next query.
        const LRESULT answer = Answer(*player, wParam, lParam);
        ReplyMessage(answer);
        DestroyWindow(window);
        return answer;
      }
      return Answer(*player, wParam, lParam);
    case WM_COMMAND:
      LogLine(*player, "WM_COMMAND " + std::to_string(wParam) + " " + std::to_string(lParam));
      Command(*player, wParam);
      return 0;
    case WM_CLOSE:
      LogLine(*player, "WM_CLOSE");
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

int CloseAll() {
  for (int round = 0; round < 100; ++round) {
    const HWND window = FindWindowA(tbp::kWinampWindowClass, nullptr);
    if (window == nullptr) return 0;
    PostMessageA(window, WM_CLOSE, 0, 0);
    Sleep(100);
  }
  return 1;
}

// UTF-8 text for the user on standard output or error. A program of the Windows subsystem has
// standard handles only when its starter handed some over (a redirection, or Wine started from a
// terminal); otherwise the text goes to the console of the command prompt that started it, if
// any. With neither, the text has nowhere to go, and nothing is left to tell that to.
void Print(tbp::TStandardStream stream, std::string_view utf8) {
  tbp::UseParentConsoleForMissingStreams();
  static_cast<void>(tbp::WriteText(stream, utf8));
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The user's temporary folder (%TEMP%), with a backslash at the end.
std::wstring TemporaryFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, path);
  return length > 0 && length <= MAX_PATH ? std::wstring(path, length) : std::wstring(L".\\");
}

// The arguments after the program's name, read in UTF-16 and kept in UTF-8: paths go back to
// UTF-16 for the system, playlist entries to the ANSI code page.
std::vector<std::string> Arguments() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(tbp::WideToUtf8(wide[i]));
  LocalFree(wide);
  return args;
}

// The player the command line describes; BadValue when a folder or file it names cannot be used.
TPlayer MakePlayer(const TCommandLine& line) {
  TPlayer player;
  if (line.folder) {
    player.folder = SystemPath(*line.folder);
    if (line.folder->empty() || !IsFolder(player.folder)) {
      throw BadValue("--folder: " + *line.folder + " is not an existing folder");
    }
    if (player.folder.back() != L'\\') player.folder += L'\\';
  } else {
    player.folder = TemporaryFolder();
  }
  if (line.playlistPath) {
    player.playlistSource = SystemPath(*line.playlistPath);
    if (!tbp::ReadWholeFile(*player.playlistSource)) {
      throw BadValue("--playlist: " + *line.playlistPath + " cannot be read: " +
                     tbp::AnsiToUtf8(tbp::DescribeSystemError(GetLastError())));
    }
  }
  player.state = line.state;
  player.position = line.position;
  player.hang = line.hang;
  player.noWrite = line.noWrite;
  player.delayMs = line.delayMs;
  player.answersLeft = line.answersLeft;
  player.closeAtLimit = line.closeAtLimit;
  for (TEntry entry : line.entries) {
    entry.title = tbp::Utf8ToAnsi(entry.title);
    entry.path = tbp::Utf8ToAnsi(entry.path);
    player.entries.push_back(entry);
  }
  return player;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  TCommandLine line;
  TPlayer player;
  try {
    line = ParseCommandLine(Arguments());
    if (line.action == TAction::Run) player = MakePlayer(line);
  } catch (const UsageError& wrong) {
    // The messages are UTF-8: the arguments, and the system's words converted.
    Print(tbp::TStandardStream::Error, "fakeamp: " + std::string(wrong.what()) + "\n" +
                                           std::string(kUsage) +
                                           "Try 'fakeamp --help' for more information.\n");
    return kExitUsage;
  } catch (const BadValue& bad) {
    Print(tbp::TStandardStream::Error, "fakeamp: " + std::string(bad.what()) + "\n");
    return kExitUsage;
  }
  if (line.action == TAction::Help) {
    Print(tbp::TStandardStream::Output, std::string(kUsage) + "\n" + std::string(kHelp));
    return 0;
  }
  if (line.action == TAction::Version) {
    Print(tbp::TStandardStream::Output, kVersionText);
    return 0;
  }
  if (line.action == TAction::Close) return CloseAll();
  if (!line.logPath.empty()) {
    player.log = tbp::OpenFileHandle(
        SystemPath(line.logPath),
        {.access = tbp::TFileAccess::Append, .creation = tbp::TFileCreation::OpenAlways});
    if (!player.log.IsValid()) {
      Print(tbp::TStandardStream::Error,
            "fakeamp: --log: cannot open " + line.logPath + ": " +
                tbp::AnsiToUtf8(tbp::DescribeSystemError(GetLastError())) + "\n");
      return kExitUsage;
    }
  }

  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = tbp::kWinampWindowClass;
  const HWND window = RegisterClassA(&windowClass)
                          ? CreateWindowExA(0, tbp::kWinampWindowClass, "Winamp stand-in",
                                            WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300,
                                            100, nullptr, nullptr, instance, &player)
                          : nullptr;
  if (window == nullptr) {
    Print(tbp::TStandardStream::Error, "fakeamp: cannot make the window (no display?)\n");
    return kExitNoWindow;
  }
  // A ready file that cannot be made would keep a waiter waiting to its bound: the player stops
  // at once and says why instead.
  if (!line.readyPath.empty() && !WriteFileBytes(SystemPath(line.readyPath), "ready\r\n")) {
    const DWORD error = GetLastError();
    DestroyWindow(window);
    Print(tbp::TStandardStream::Error, "fakeamp: --ready: cannot write " + line.readyPath + ": " +
                                           tbp::AnsiToUtf8(tbp::DescribeSystemError(error)) + "\n");
    return kExitUsage;
  }

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
