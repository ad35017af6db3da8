// The Winamp player beside the mail client: its window, queries, commands, status phrase and
// playlist file (Win32 build).
#pragma once

#include <cstdint>
#include <string>

namespace tbp {

bool IsWinampRunning();
std::int32_t GetWinampStatus();
std::int32_t GetWinampListLength();
std::int32_t GetWinampListPos();
void WriteWinampPlaylist();
void WinampPlay();
void WinampPause();
void WinampStop();
std::string GetWinampStatusText();

std::string GetWinampFolder();
std::string GetPlaylistTitle(std::int32_t position);
bool GetPlaylistFileName(std::int32_t position, std::string& fileName);
void ClearPlaylistAttributes();
void RestorePlaylistAttributes();

// The playlist file's attributes as they were when the plug-in started; all ones when they
// could not be read (no folder, no file).
extern std::uint32_t SavedPlaylistAttributes;

}  // namespace tbp
