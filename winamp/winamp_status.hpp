// What the plug-in asks of Winamp's window and tells it, and the status phrase of the WINAMP
// macro, apart from the window messages themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/plugin_language.hpp"
#include "common/winamp_protocol.hpp"

namespace tbp {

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
