// What the plug-in, the player stand-in and the tests agree on about the Winamp player: its
// window class, its uninstall entry, the queries (message WM_USER, wParam 0, the code in
// lParam), the button commands (message WM_COMMAND, the button in wParam, 0 in lParam) and the
// name of its playlist file.
#pragma once

#include <cstdint>
#include <string_view>

namespace tbp {

// Winamp's main window.
inline constexpr char kWinampWindowClass[] = "Winamp v1.x";

inline constexpr std::int32_t kQueryStatus = 104;         // 1 playing, 3 paused, else stopped
inline constexpr std::int32_t kQueryListLength = 124;     // entries in the playlist
inline constexpr std::int32_t kQueryListPos = 125;        // current entry, counted from 0
inline constexpr std::int32_t kQueryWritePlaylist = 120;  // writes Winamp.m3u, then replies
// Makes the entry in wParam, counted from 0, the current one (the tests' way to move the player).
inline constexpr std::int32_t kQuerySetListPos = 121;

enum TWinampButton : std::uint16_t { wbPlay = 40045, wbPause = 40046, wbStop = 40047 };

// Where the uninstaller's path names Winamp's folder (HKEY_LOCAL_MACHINE, read only).
inline constexpr std::string_view kWinampUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp";
inline constexpr std::string_view kWinampUninstallValue = "UninstallString";

// The playlist file, in Winamp's folder.
inline constexpr std::string_view kPlaylistFileName = "Winamp.m3u";

}  // namespace tbp
