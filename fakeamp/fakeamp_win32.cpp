// fakeamp.exe: a stand-in for the Winamp player, for the tests and the demo. A top-level
// window of class "Winamp v1.x" that answers the player's queries, takes its three button
// commands and writes its playlist as an extended M3U file when asked.
//
//   fakeamp.exe [--folder DIR] [--state N] [--pos N] [--log FILE] [--hang] [--no-write]
//               [--hang-after N] [--close-after N]
//               [--playlist FILE] [--entry "TITLE|PATH[|SECONDS]"]...
//   fakeamp.exe --close
//
//   --folder DIR     where Winamp.m3u is written (default: the folder of fakeamp.exe)
//   --state N        the playback state at start: 0 stopped, 1 playing, 3 paused; any other
//                    number is reported as it is (an odd state)
//   --pos N          the current playlist entry at start, counted from 0
//   --log FILE       appends one line per query or command received, written at once:
//                    "WM_USER <wParam> <lParam>", "WM_COMMAND <wParam> <lParam>", "WM_CLOSE"
//   --hang           never answers: the first query blocks the window forever
//   --hang-after N   answers N queries (WM_USER messages), then blocks the window forever
//   --close-after N  answers N queries (N >= 1); the window is gone right after the last answer
//   --no-write       takes the write request but writes no file
//   --playlist FILE  the playlist file's bytes are copied as they are on each write request,
//                    read afresh each time; its entry count is the playlist length
//   --entry ...      one playlist entry (in order); written as "#EXTINF:SECONDS,TITLE" and PATH
//   --ready FILE     creates FILE once the window exists (for scripts that wait for it)
//   --close          closes every running stand-in and waits until they are gone
//
// Queries (WM_USER, code in lParam): 104 state, 124 playlist length, 125 position,
// 120 write the playlist file and reply, 121 set the position to wParam.
// Commands (WM_COMMAND, button in wParam): 40045 play (state 1), 40046 pause (1 and 3 swap),
// 40047 stop (state 0).
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/winamp_protocol.hpp"

namespace {

struct Entry {
  std::string title;
  std::string path;
  std::string seconds = "180";
};

struct Player {
  std::string folder;  // ends with a backslash
  int state = 0;
  int position = 0;
  HANDLE log = INVALID_HANDLE_VALUE;
  bool hang = false;
  bool noWrite = false;
  int answersLeft = -1;  // queries still answered under --hang-after/--close-after; -1: no limit
  bool closeAtLimit = false;
  std::optional<std::string> playlistSource;
  std::vector<Entry> entries;
};

std::optional<std::string> ReadFileBytes(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(file);
  return bytes;
}

bool WriteFileBytes(const std::string& path, std::string_view bytes) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

void LogLine(const Player& player, const std::string& line) {
  if (player.log == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(player.log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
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

int ListLength(const Player& player) {
  if (!player.playlistSource) return static_cast<int>(player.entries.size());
  const auto bytes = ReadFileBytes(*player.playlistSource);
  return bytes ? CountEntries(*bytes) : 0;
}

void WritePlaylist(const Player& player) {
  if (player.noWrite) return;
  std::string bytes;
  if (player.playlistSource) {
    bytes = ReadFileBytes(*player.playlistSource).value_or("");
  } else {
    bytes = "#EXTM3U\r\n";
    for (const Entry& entry : player.entries) {
      bytes += "#EXTINF:" + entry.seconds + "," + entry.title + "\r\n" + entry.path + "\r\n";
    }
  }
  WriteFileBytes(player.folder + std::string(tbp::kPlaylistFileName), bytes);
}

LRESULT Answer(Player& player, WPARAM wParam, LPARAM lParam) {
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
    case 121:
      player.position = static_cast<int>(wParam);
      return 0;
    default:
      return 0;
  }
}

void Command(Player& player, WPARAM wParam) {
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
  auto* player = reinterpret_cast<Player*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (player == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_USER:
      LogLine(*player, "WM_USER " + std::to_string(wParam) + " " + std::to_string(lParam));
      if (player->hang || player->answersLeft == 0) Sleep(INFINITE);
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

std::string OwnFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string text(path);
  return text.substr(0, text.find_last_of('\\') + 1);
}

std::optional<Entry> ParseEntry(const std::string& text) {
  const auto first = text.find('|');
  if (first == std::string::npos) return std::nullopt;
  Entry entry;
  entry.title = text.substr(0, first);
  const auto second = text.find('|', first + 1);
  entry.path =
      text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  if (second != std::string::npos) entry.seconds = text.substr(second + 1);
  return entry;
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

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  Player player;
  player.folder = OwnFolder();
  std::string logPath;
  std::string readyPath;
  for (int i = 1; i < __argc; ++i) {
    const std::string option = __argv[i];
    const bool hasValue = i + 1 < __argc;
    if (option == "--close") return CloseAll();
    if (option == "--hang") {
      player.hang = true;
    } else if (option == "--no-write") {
      player.noWrite = true;
    } else if (hasValue && (option == "--hang-after" || option == "--close-after")) {
      player.closeAtLimit = option == "--close-after";
      player.answersLeft = std::atoi(__argv[++i]);
      if (player.answersLeft < (player.closeAtLimit ? 1 : 0)) return 2;
    } else if (hasValue && option == "--folder") {
      player.folder = __argv[++i];
      if (player.folder.empty() || player.folder.back() != '\\') player.folder += '\\';
    } else if (hasValue && option == "--state") {
      player.state = std::atoi(__argv[++i]);
    } else if (hasValue && option == "--pos") {
      player.position = std::atoi(__argv[++i]);
    } else if (hasValue && option == "--log") {
      logPath = __argv[++i];
    } else if (hasValue && option == "--ready") {
      readyPath = __argv[++i];
    } else if (hasValue && option == "--playlist") {
      player.playlistSource = __argv[++i];
    } else if (hasValue && option == "--entry") {
      const auto entry = ParseEntry(__argv[++i]);
      if (!entry) return 2;
      player.entries.push_back(*entry);
    } else {
      return 2;
    }
  }
  if (!logPath.empty()) {
    player.log = CreateFileA(logPath.c_str(), FILE_APPEND_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = tbp::kWinampWindowClass;
  if (!RegisterClassA(&windowClass)) return 3;
  const HWND window =
      CreateWindowExA(0, tbp::kWinampWindowClass, "Winamp stand-in", WS_OVERLAPPEDWINDOW,
                      CW_USEDEFAULT, CW_USEDEFAULT, 300, 100, nullptr, nullptr, instance, &player);
  if (window == nullptr) return 3;
  if (!readyPath.empty()) WriteFileBytes(readyPath, "ready\r\n");

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  if (player.log != INVALID_HANDLE_VALUE) CloseHandle(player.log);
  return 0;
}
