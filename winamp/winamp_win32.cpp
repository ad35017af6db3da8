// Winamp beside the mail client: its window, queries, commands, status phrase and playlist
// file. The window is looked up afresh for every routine and every query.
#include <windows.h>

#include <stdexcept>

#include "plugin/language.hpp"
#include "winamp/playlist.hpp"
#include "winamp/registry_win32.hpp"
#include "winamp/winamp.hpp"
#include "winamp/winamp_status.hpp"

namespace tbp {

std::uint32_t SavedPlaylistAttributes = 0xFFFFFFFFu;

namespace {

constexpr char kUninstallKey[] =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp";
constexpr char kUninstallValue[] = "UninstallString";

// A query waits at most this long for Winamp's reply, so a player that stops answering cannot
// freeze the mail client.
constexpr UINT kQueryTimeoutMs = 1000;

// A window that let a query time out counts as no window for a while, so that the other
// queries of the same macro call (and of the calls that follow at once) do not wait again:
// one call against a hung player costs one time-out, not one per query.
constexpr DWORD kUnansweredSpanMs = 5000;

struct UnansweredWindow {
  HWND window = nullptr;
  DWORD since = 0;
};
UnansweredWindow LastUnanswered;

HWND FindWinampWindow() {
  const HWND window = FindWindowA(kWinampWindowClass, nullptr);
  if (window != nullptr && window == LastUnanswered.window) {
    if (GetTickCount() - LastUnanswered.since < kUnansweredSpanMs) return nullptr;
    LastUnanswered = {};
  }
  return window;
}

// The reply to a query; 0 when there is no window or it did not answer in time.
std::int32_t Query(std::int32_t code) {
  const HWND window = FindWinampWindow();
  if (window == nullptr) return 0;
  DWORD_PTR reply = 0;
  if (SendMessageTimeoutA(window, WM_USER, 0, static_cast<LPARAM>(code),
                          SMTO_ABORTIFHUNG | SMTO_BLOCK, kQueryTimeoutMs, &reply) == 0) {
    LastUnanswered = {window, GetTickCount()};
    return 0;
  }
  return static_cast<std::int32_t>(reply);
}

void Post(TWinampButton button) {
  const HWND window = FindWinampWindow();
  if (window != nullptr) PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(button), 0);
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The playlist file, open for reading only while others keep every access; closed when the
// object goes.
class PlaylistFile final : public IPlaylistSource {
 public:
  explicit PlaylistFile(const std::string& path)
      : handle_(CreateFileA(
            path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}
  ~PlaylistFile() override {
    if (IsOpen()) CloseHandle(handle_);
  }
  PlaylistFile(const PlaylistFile&) = delete;
  PlaylistFile& operator=(const PlaylistFile&) = delete;

  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

  std::size_t Read(char* buffer, std::size_t size) override {
    DWORD got = 0;
    const DWORD wanted = size > 0x10000000u ? 0x10000000u : static_cast<DWORD>(size);
    if (!ReadFile(handle_, buffer, wanted, &got, nullptr)) {
      throw std::runtime_error("read error in Winamp's playlist file");
    }
    return got;
  }

 private:
  HANDLE handle_;
};

std::string PlaylistPath(const std::string& folder) {
  return folder + std::string(kPlaylistFileName);
}

}  // namespace

bool IsWinampRunning() {
  return FindWinampWindow() != nullptr;
}

std::int32_t GetWinampStatus() {
  return Query(kQueryStatus);
}

std::int32_t GetWinampListLength() {
  return Query(kQueryListLength);
}

std::int32_t GetWinampListPos() {
  return Query(kQueryListPos) + 1;
}

void WriteWinampPlaylist() {
  Query(kQueryWritePlaylist);
}

void WinampPlay() {
  const auto button = ChoosePlayButton(GetWinampListLength(), GetWinampStatus);
  if (button) Post(*button);
}

void WinampPause() {
  const auto button = ChoosePauseButton(GetWinampStatus());
  if (button) Post(*button);
}

void WinampStop() {
  Post(wbStop);
}

std::string GetWinampStatusText() {
  TWinampRow row = RowForState(GetWinampStatus());
  if (FindWinampWindow() == nullptr) row = TWinampRow::NotRunning;
  return std::string(WinampStatusPhrase(row, CurrentLanguage));
}

std::string GetWinampFolder() {
  // Read access is all that is needed; asking for more would fail for a non-administrator.
  const auto key = RegistryKey::Open(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_READ);
  if (!key) return {};
  const auto uninstall = key->ReadText(kUninstallValue);
  if (!uninstall) return {};
  return FolderFromUninstallString(*uninstall);
}

std::string GetPlaylistTitle(std::int32_t position) {
  WriteWinampPlaylist();
  const std::string folder = GetWinampFolder();
  if (folder.empty()) return {};
  const std::string path = PlaylistPath(folder);
  if (!FileExists(path)) WriteWinampPlaylist();
  PlaylistFile file(path);
  if (!file.IsOpen()) return {};
  return PlaylistTitle(file, position);
}

bool GetPlaylistFileName(std::int32_t position, std::string& fileName) {
  const std::string folder = GetWinampFolder();
  if (folder.empty() || position < 1) return false;
  const std::string path = PlaylistPath(folder);
  if (!FileExists(path)) WriteWinampPlaylist();
  PlaylistFile file(path);
  if (!file.IsOpen()) return false;
  auto entry = PlaylistFileName(file, position);
  if (!entry) return false;
  fileName = std::move(*entry);
  return true;
}

void ClearPlaylistAttributes() {
  const std::string folder = GetWinampFolder();
  if (folder.empty()) {
    SavedPlaylistAttributes = 0xFFFFFFFFu;
    return;
  }
  const std::string path = PlaylistPath(folder);
  SavedPlaylistAttributes = GetFileAttributesA(path.c_str());
  // Clears every attribute that can be set; a missing file is no error.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

void RestorePlaylistAttributes() {
  if (SavedPlaylistAttributes == 0xFFFFFFFFu) return;
  const std::string folder = GetWinampFolder();
  if (folder.empty()) return;
  SetFileAttributesA(PlaylistPath(folder).c_str(), SavedPlaylistAttributes);
}

}  // namespace tbp
