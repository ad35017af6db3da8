// Placeholder until the Winamp control lands: behaves as if Winamp were not installed.
#include "winamp/winamp.hpp"

namespace tbp {

bool IsWinampRunning() { return false; }
std::int32_t GetWinampStatus() { return 0; }
std::int32_t GetWinampListLength() { return 0; }
std::int32_t GetWinampListPos() { return 1; }
void WriteWinampPlaylist() {}
void WinampPlay() {}
void WinampPause() {}
void WinampStop() {}
std::string GetWinampStatusText() { return {}; }
std::string GetWinampFolder() { return {}; }
std::string GetPlaylistTitle(std::int32_t) { return {}; }
bool GetPlaylistFileName(std::int32_t, std::string&) { return false; }
void ClearPlaylistAttributes() {}
void RestorePlaylistAttributes() {}

}  // namespace tbp
