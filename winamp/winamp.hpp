// The Winamp player beside the mail client: its window, queries and commands, its folder,
// its playlist file and the guard over that file's attributes (Win32 build).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/state_lock.hpp"
#include "winamp/winamp_status.hpp"

namespace tbp {

// The player window that last let a query run out of time, and since when (the system's
// millisecond tick count). It outlives calls: the plug-in keeps one, shared by the links of all
// threads.
struct TUnansweredPlayer {
  std::uintptr_t window = 0;
  std::uint32_t since = 0;
};

// One macro call's link to the player. The window is looked up afresh for every routine and
// every query. The waits for the player's answers share one time budget per link, so a slow
// player costs a call about a second at most; a player that does not answer within it counts as
// not running, for this call and for the calls of the next seconds. Only the waits count: the
// call's own work, such as reading a long playlist on a slow disk, takes nothing from the
// player's time.
class WinampLink {
 public:
  static constexpr std::uint32_t kCallBudgetMs = 1000;
  static constexpr std::uint32_t kUnansweredSpanMs = 5000;

  explicit WinampLink(Shared<TUnansweredPlayer>& unanswered);

  bool IsWinampRunning();
  std::int32_t GetWinampStatus();
  std::int32_t GetWinampListLength();
  std::int32_t GetWinampListPos();
  void WriteWinampPlaylist();
  void WinampPlay();
  void WinampPause();
  void WinampStop();
  // The row of the status phrase: the state asked, then the not-running row when the window is
  // gone by then.
  TWinampRow GetWinampStatusRow();

 private:
  std::uintptr_t FindWinampWindow();
  std::int32_t Query(std::int32_t code);
  void Post(TWinampButton button);

  Shared<TUnansweredPlayer>& unanswered_;
  std::uint32_t waitedMs_ = 0;  // spent waiting for the player's answers
};

// Winamp's folder, ending in a backslash, from its uninstall entry; empty when not found.
std::string GetWinampFolder();

// The title of the playlist entry at the position, after asking Winamp to write the file.
std::string GetPlaylistTitle(WinampLink& link, std::int32_t position);

// The path of the playlist entry at the position; none when there is no such entry.
std::optional<std::string> GetPlaylistFileName(WinampLink& link, std::int32_t position);

// Which file a name leads to: its volume's serial number and its index on that volume. Two names
// of one file (hard links) give the same identity; a file made anew under the same name gives
// another.
struct TFileIdentity {
  std::uint32_t volumeSerial = 0;
  std::uint64_t fileIndex = 0;
  bool operator==(const TFileIdentity&) const = default;
};

// The playlist file's attributes as they were at start, and the file they belong to.
inline constexpr std::uint32_t kUnreadPlaylistAttributes = 0xFFFFFFFFu;  // could not be read
struct TSavedPlaylistAttributes {
  std::string path;  // empty when Winamp's folder was not found
  std::uint32_t attributes = kUnreadPlaylistAttributes;
  TFileIdentity file;  // the file the attributes were read from
};

// The playlist file whose attributes are guarded: Winamp's folder and "Winamp.m3u"; empty when
// Winamp's folder is not found.
std::string PlaylistAttributesPath();

// Remembers the attributes of the file at the path and clears them. Remembers nothing and
// touches nothing when the path names no ordinary file: nothing there, a folder, or a symbolic
// link or junction, whose attributes belong to something else.
[[nodiscard]] TSavedPlaylistAttributes ClearPlaylistAttributes(const std::string& path);

// Puts the remembered attributes back on the file they were read from, when its path still
// names that very file (the player may have written it over); not on a file made anew under its
// name, a hard link to another file, a folder, a symbolic link or a junction that took its place.
void RestorePlaylistAttributes(const TSavedPlaylistAttributes& saved);

}  // namespace tbp
