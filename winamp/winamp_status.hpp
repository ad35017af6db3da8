// What the plug-in asks of Winamp's window and tells it, and the status phrase of the WINAMP
// macro, apart from the window messages themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/language.hpp"

namespace tbp {

// Winamp's main window.
inline constexpr char kWinampWindowClass[] = "Winamp v1.x";

// Queries: message WM_USER, wParam 0, the code in lParam.
inline constexpr std::int32_t kQueryStatus = 104;         // 1 playing, 3 paused, else stopped
inline constexpr std::int32_t kQueryListLength = 124;     // entries in the playlist
inline constexpr std::int32_t kQueryListPos = 125;        // current entry, counted from 0
inline constexpr std::int32_t kQueryWritePlaylist = 120;  // writes Winamp.m3u, then replies

// Button commands: message WM_COMMAND, the button in wParam, 0 in lParam.
enum TWinampButton : std::uint16_t { wbPlay = 40045, wbPause = 40046, wbStop = 40047 };

enum class TWinampRow : std::uint8_t { Playing, Paused, Stopped, NotRunning };

// 1 playing, 3 paused, any other state stopped.
TWinampRow RowForState(std::int32_t state);

// The phrase of the row in the language, as exact Windows-1251 bytes. A value outside the
// three languages reads as English.
std::string_view WinampStatusPhrase(TWinampRow row, TPluginLanguage language);

// The WINAMP text: the row's phrase, followed directly by the title unless the player is not
// running (the not-running phrase always stands alone).
std::string WinampAnswer(TWinampRow row, TPluginLanguage language, std::string_view title);

// Play: nothing for an empty playlist (the state is then not asked); Play for a stopped
// player, Pause (which plays on) for a paused one, nothing otherwise.
std::optional<TWinampButton> ChoosePlayButton(std::int32_t listLength,
                                              const std::function<std::int32_t()>& askState);

// Pause: only a playing player is paused.
std::optional<TWinampButton> ChoosePauseButton(std::int32_t state);

}  // namespace tbp
