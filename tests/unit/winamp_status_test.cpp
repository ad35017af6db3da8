/*
 * Checks the status phrases and the choice of player button against tables of expected values,
 * with no player involved. A numeric player state selects a phrase row, and the same numbers
 * decide whether a button is to be pressed. The play choice receives its state through a callback,
 * so the test can also see whether the state was asked for at all.
 */
#include "winamp/winamp_status.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace tbp;

TEST(WinampStatusPhrase, ExactWindows1251Bytes) {
  // Non-ASCII letters are written as hex bytes, so the expected text does not depend on this
  // source file's encoding. The NotRunning phrases end without a blank, while those of the other
  // rows end with one.
  const struct {
    TWinampRow row;
    TPluginLanguage language;
    std::string bytes;
  } cases[] = {
      {TWinampRow::Playing, lgUkrainian, "Winamp \xE3\xF0\xE0\xBA "},
      {TWinampRow::Playing, lgEnglish, "Winamp is playing "},
      {TWinampRow::Playing, lgRussian, "Winamp \xE8\xE3\xF0\xE0\xE5\xF2 "},
      {TWinampRow::Paused, lgUkrainian,
       "Winamp \xED\xE0 \xEF\xE0\xF3\xE7\xB3, \xE0\xEB\xE5 \xEC\xE0\xE2 \xE1\xE8 "
       "\xE3\xF0\xE0\xF2\xE8 "},
      {TWinampRow::Paused, lgEnglish, "Winamp paused, but it should play "},
      {TWinampRow::Paused, lgRussian,
       "Winamp \xED\xE0 \xEF\xE0\xF3\xE7\xE5, \xED\xEE \xE4\xEE\xEB\xE6\xE5\xED "
       "\xE8\xE3\xF0\xE0\xF2\xFC "},
      {TWinampRow::Stopped, lgUkrainian,
       "Winamp \xE7\xF3\xEF\xE8\xED\xE5\xED\xE8\xE9 \xED\xE0 \xEF\xB3\xF1\xED\xB3 "},
      {TWinampRow::Stopped, lgEnglish, "Winamp is stopped at "},
      {TWinampRow::Stopped, lgRussian,
       "\xC2\xE8\xED\xE0\xEC\xEF\xE0 \xE7\xF3\xEF\xE8\xED\xE5\xED\xE0 \xED\xE0 "
       "\xEF\xB3\xF1\xED\xB3 "},
      {TWinampRow::NotRunning, lgUkrainian, "Winamp \xED\xE5 \xE7\xE0\xEF\xF3\xF9\xE5\xED\xE8\xE9"},
      {TWinampRow::NotRunning, lgEnglish, "Winamp is not currently running"},
      {TWinampRow::NotRunning, lgRussian, "Winamp \xED\xE5 \xE7\xE0\xEF\xF3\xF9\xE5\xED"},
  };
  // Indexed by the numeric values of row and language, so reordering either enum breaks the
  // lookup. Trailing blanks count: "Winamp is playing " is 18.
  const std::size_t lengths[4][3] = {{12, 18, 14}, {34, 34, 34}, {26, 21, 26}, {19, 31, 17}};
  for (const auto& c : cases) {
    const std::string_view phrase = WinampStatusPhrase(c.row, c.language);
    EXPECT_EQ(phrase, c.bytes) << int(c.row) << "/" << int(c.language);
    EXPECT_EQ(phrase.size(), lengths[static_cast<int>(c.row)][static_cast<int>(c.language)]);
  }
  // A language byte outside the three reads as English.
  EXPECT_EQ(WinampStatusPhrase(TWinampRow::Playing, static_cast<TPluginLanguage>(7)),
            "Winamp is playing ");
}

TEST(RowForState, OneIsPlayingThreeIsPausedAnythingElseStopped) {
  // Negative and unknown states must fall back to Stopped.
  const struct {
    std::int32_t state;
    TWinampRow row;
  } cases[] = {{1, TWinampRow::Playing}, {3, TWinampRow::Paused},   {0, TWinampRow::Stopped},
               {2, TWinampRow::Stopped}, {-1, TWinampRow::Stopped}, {4, TWinampRow::Stopped}};
  for (const auto& c : cases) EXPECT_EQ(RowForState(c.state), c.row) << c.state;
}

TEST(ChoosePlayButton, ByListLengthAndState) {
  const struct {
    std::int32_t listLength;
    std::int32_t state;
    std::optional<TWinampButton> button;
    bool stateAsked;
  } cases[] = {
      {0, 0, std::nullopt, false},   // empty playlist, or no player: the state is not asked
      {-1, 0, std::nullopt, false},  // a negative length counts as empty
      {3, 0, wbPlay, true},          // stopped: Play
      {1, 0, wbPlay, true},          // stopped, one entry
      {3, 3, wbPause, true},         // paused: Pause, which plays on
      {3, 1, std::nullopt, true},    // playing
      {3, 2, std::nullopt, true},    // any other state
      {3, -1, std::nullopt, true},   // any other state
  };
  for (const auto& c : cases) {
    // Reset for each case, or a call made in an earlier case would count for the later ones.
    bool asked = false;
    // The callback records that it ran before giving the state. For a list length of 0 or less it
    // must not run.
    const auto button = ChoosePlayButton(c.listLength, [&] {
      asked = true;
      return c.state;
    });
    EXPECT_EQ(button, c.button) << c.listLength << "/" << c.state;
    EXPECT_EQ(asked, c.stateAsked) << c.listLength << "/" << c.state;
  }
}

TEST(ChoosePauseButton, OnlyAPlayingPlayerIsPaused) {
  const struct {
    std::int32_t state;
    std::optional<TWinampButton> button;
  } cases[] = {{1, wbPause}, {3, std::nullopt}, {0, std::nullopt}, {2, std::nullopt}};
  // State 3 must give no button: Pause resumes a paused player, so pressing it would start
  // playback.
  for (const auto& c : cases) EXPECT_EQ(ChoosePauseButton(c.state), c.button) << c.state;
}
