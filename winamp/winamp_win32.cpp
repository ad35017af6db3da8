// Winamp beside the mail client: window messages, the uninstall entry and the playlist file.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "common/file_open.hpp"
#include "common/registry.hpp"
#include "common/text.hpp"
#include "common/win32_helpers.hpp"
#include "winamp/playlist.hpp"
#include "winamp/winamp.hpp"

namespace tbp {

namespace {

// Winamp is a 32-bit program: a 64-bit plug-in finds its uninstall entry in the registry's
// 32-bit view, and then looks in its own. A 32-bit plug-in reads the one view it has.
constexpr TRegistryView kUninstallViews32[] = {TRegistryView::Native};
constexpr TRegistryView kUninstallViews64[] = {TRegistryView::Registry32,
                                               TRegistryView::Registry64};

HWND AsWindow(std::uintptr_t window) {
  return reinterpret_cast<HWND>(window);
}

// The playlist file, open for reading only while others keep every access. It is opened at the
// first read, once the reader has its memory, and closed when the reader has what it needs,
// before the answer is built: no allocation is made while it is open, so one that fails (which
// leaves these frames without running their destructors) leaves no handle behind. A file that
// cannot be opened reads as a failed read.
class PlaylistFile final : public IPlaylistSource {
 public:
  explicit PlaylistFile(const std::string& path) : path_(path) {}

  std::optional<std::size_t> Read(char* buffer, std::size_t size) override {
    if (!opened_) {
      opened_ = true;
      // Whatever opens but a folder (a pipe too), as it always has.
      handle_ = OpenFileHandle(path_, {.kinds = fkAnyButFolder, .sequentialScan = true});
    }
    DWORD got = 0;
    const DWORD wanted = size > 0x10000000u ? 0x10000000u : static_cast<DWORD>(size);
    if (!handle_.IsValid() || !ReadFile(handle_.Get(), buffer, wanted, &got, nullptr)) {
      return std::nullopt;
    }
    return got;
  }

  void Finished() override { handle_.Reset(); }

 private:
  const std::string& path_;
  bool opened_ = false;
  UniqueHandle handle_;
};

std::string PlaylistPath(const std::string& folder) {
  return folder + std::string(kPlaylistFileName);
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The playlist file of Winamp's folder, written by Winamp first when it is missing; none when
// there is no folder or the file cannot be opened.
std::optional<std::string> PlaylistPathToRead(WinampLink& link) {
  const std::string folder = GetWinampFolder();
  if (folder.empty()) return std::nullopt;
  std::string path = PlaylistPath(folder);
  if (!FileExists(path)) link.WriteWinampPlaylist();
  return path;
}

// The path the system gives for an open file or folder, links resolved (GetFinalPathNameByHandle,
// which Windows before Vista lacks), into `path`; its length, or 0 when the system cannot tell.
// Allocates nothing, so a failed allocation cannot leave the handle open.
std::size_t FinalPath(HANDLE handle, std::span<char> path) {
  using TFinalPath = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
  const auto finalPath = reinterpret_cast<TFinalPath>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
  if (finalPath == nullptr) return 0;
  const DWORD length = finalPath(handle, path.data(), static_cast<DWORD>(path.size()), 0);
  return length < path.size() ? length : 0;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return upper(x) == upper(y); });
}

// Whether the open file is the entry `name` in the open folder, rather than a file a link there
// leads to. Wine shows a Unix symbolic link as the file it leads to, not as a reparse point;
// the final path still tells them apart. True where the system cannot say.
// `room` holds both final paths.
bool NamesItself(HANDLE file, HANDLE folder, std::string_view name, std::span<char> room) {
  const std::span<char> fileRoom = room.first(room.size() / 2);
  const std::span<char> folderRoom = room.last(room.size() / 2);
  const std::string_view finalFile(fileRoom.data(), FinalPath(file, fileRoom));
  const std::string_view finalFolder(folderRoom.data(), FinalPath(folder, folderRoom));
  if (finalFile.empty() || finalFolder.empty()) return true;
  // The folder's path ends with its backslash, or the file's path has it next.
  const bool ended = finalFolder.back() == '\\';
  const std::size_t nameStart = finalFolder.size() + (ended ? 0 : 1);
  // File names compare without regard to case.
  return finalFile.size() == nameStart + name.size() && finalFile.starts_with(finalFolder) &&
         (ended || finalFile[finalFolder.size()] == '\\') &&
         EqualIgnoringAsciiCase(finalFile.substr(nameStart), name);
}

// The identity of the file the path names, when it names an ordinary file itself: not a
// folder, and not a symbolic link or a junction, which lead elsewhere; none otherwise. The path
// is opened as what it names, without following a link.
std::optional<TFileIdentity> OrdinaryFileIdentity(const std::string& path) {
  const auto backslash = path.rfind('\\');
  const std::string folderPath =
      backslash == std::string::npos ? std::string() : path.substr(0, backslash + 1);
  // Room for the final paths of the file and its folder at the longest the system makes them
  // (32,767 characters, up to two bytes each in the ANSI code page), taken before anything is
  // opened: nothing is allocated while a handle is open.
  constexpr std::size_t kFinalPathRoom = 2 * 2 * 32768;
  const auto room = std::make_unique_for_overwrite<char[]>(kFinalPathRoom);
  const UniqueHandle file = OpenFileHandle(
      path, {.access = TFileAccess::ReadAttributes, .kinds = fkAnyKind, .linkItself = true});
  if (!file.IsValid()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.Get(), &info)) return std::nullopt;
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return std::nullopt;
  }
  if (backslash != std::string::npos) {
    const UniqueHandle folder =
        OpenFileHandle(folderPath, {.access = TFileAccess::ReadAttributes, .kinds = fkAnyKind});
    const std::string_view name = std::string_view(path).substr(backslash + 1);
    if (folder.IsValid() &&
        !NamesItself(file.Get(), folder.Get(), name, std::span(room.get(), kFinalPathRoom))) {
      return std::nullopt;
    }
  }
  return TFileIdentity{
      info.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

WinampLink::WinampLink(Shared<TUnansweredPlayer>& unanswered) : unanswered_(unanswered) {}

std::uintptr_t WinampLink::FindWinampWindow() {
  const auto window = reinterpret_cast<std::uintptr_t>(FindWindowA(kWinampWindowClass, nullptr));
  if (window == 0) return 0;
  const bool leftAlone = unanswered_.Change([window](TUnansweredPlayer& unanswered) {
    if (window != unanswered.window) return false;
    if (GetTickCount() - unanswered.since < kUnansweredSpanMs) return true;
    unanswered = {};
    return false;
  });
  return leftAlone ? 0 : window;
}

// The reply to a query; 0 when there is no window or it did not answer within what is left of
// the call's budget. A player that spent the whole budget on earlier answers is not asked again.
std::int32_t WinampLink::Query(std::int32_t code) {
  const std::uintptr_t window = FindWinampWindow();
  if (window == 0) return 0;
  const std::uint32_t left = waitedMs_ < kCallBudgetMs ? kCallBudgetMs - waitedMs_ : 0;
  DWORD_PTR reply = 0;
  const std::uint32_t sent = GetTickCount();
  const bool answered =
      left > 0 && SendMessageTimeoutA(AsWindow(window), WM_USER, 0, static_cast<LPARAM>(code),
                                      SMTO_ABORTIFHUNG | SMTO_BLOCK, left, &reply) != 0;
  const std::uint32_t now = GetTickCount();
  waitedMs_ += now - sent;
  if (!answered) {
    unanswered_.Store({window, now});
    return 0;
  }
  return static_cast<std::int32_t>(reply);
}

void WinampLink::Post(TWinampButton button) {
  const std::uintptr_t window = FindWinampWindow();
  if (window != 0) PostMessageA(AsWindow(window), WM_COMMAND, static_cast<WPARAM>(button), 0);
}

bool WinampLink::IsWinampRunning() {
  return FindWinampWindow() != 0;
}

std::int32_t WinampLink::GetWinampStatus() {
  return Query(kQueryStatus);
}

std::int32_t WinampLink::GetWinampListLength() {
  return Query(kQueryListLength);
}

std::int32_t WinampLink::GetWinampListPos() {
  return Query(kQueryListPos) + 1;
}

void WinampLink::WriteWinampPlaylist() {
  Query(kQueryWritePlaylist);
}

void WinampLink::WinampPlay() {
  const auto button = ChoosePlayButton(GetWinampListLength(), [this] { return GetWinampStatus(); });
  if (button) Post(*button);
}

void WinampLink::WinampPause() {
  const auto button = ChoosePauseButton(GetWinampStatus());
  if (button) Post(*button);
}

void WinampLink::WinampStop() {
  Post(wbStop);
}

TWinampRow WinampLink::GetWinampStatusRow() {
  const TWinampRow row = RowForState(GetWinampStatus());
  return IsWinampRunning() ? row : TWinampRow::NotRunning;
}

std::string GetWinampFolder() {
  const bool is64 = sizeof(void*) == 8;
  const std::span<const TRegistryView> views =
      is64 ? std::span<const TRegistryView>(kUninstallViews64) : kUninstallViews32;
  for (const TRegistryView view : views) {
    std::optional<std::string> uninstall;
    {
      // Read access is all that is needed; asking for more would fail for a non-administrator.
      // The key is closed before the folder is built (no allocation while it is open).
      const auto key = RegistryKey::Open(TRegistryRoot::LocalMachine, kWinampUninstallKey,
                                         TRegistryAccess::Read, view);
      if (key) uninstall = key->ReadText(kWinampUninstallValue);
    }
    if (uninstall) return FolderFromUninstallString(*uninstall);
  }
  return {};
}

std::string GetPlaylistTitle(WinampLink& link, std::int32_t position) {
  link.WriteWinampPlaylist();
  const auto path = PlaylistPathToRead(link);
  if (!path) return {};
  PlaylistFile file(*path);
  return PlaylistTitle(file, position);
}

std::optional<std::string> GetPlaylistFileName(WinampLink& link, std::int32_t position) {
  if (position < 1) return std::nullopt;
  const auto path = PlaylistPathToRead(link);
  if (!path) return std::nullopt;
  PlaylistFile file(*path);
  return PlaylistFileName(file, position);
}

std::string PlaylistAttributesPath() {
  const std::string folder = GetWinampFolder();
  return folder.empty() ? std::string() : PlaylistPath(folder);
}

TSavedPlaylistAttributes ClearPlaylistAttributes(const std::string& path) {
  if (path.empty()) return {path, kUnreadPlaylistAttributes, {}};
  const std::optional<TFileIdentity> file = OrdinaryFileIdentity(path);
  if (!file) return {path, kUnreadPlaylistAttributes, {}};
  TSavedPlaylistAttributes saved{path, GetFileAttributesA(path.c_str()), *file};
  // Clears every attribute that can be set.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return saved;
}

void RestorePlaylistAttributes(const TSavedPlaylistAttributes& saved) {
  if (saved.path.empty() || saved.attributes == kUnreadPlaylistAttributes) return;
  if (OrdinaryFileIdentity(saved.path) != saved.file) return;
  SetFileAttributesA(saved.path.c_str(), saved.attributes);
}

}  // namespace tbp
