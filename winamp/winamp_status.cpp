/*
 * Turns the player's numeric state into a row, a row and a language into a phrase, and a state
 * into the button to press. The functions keep nothing between calls and post nothing themselves:
 * the caller supplies the state, or a way to ask for it, and sends the button if one comes back.
 * Phrases and button rules sit in constant tables.
 */
#include "winamp/winamp_status.hpp"

#include <span>

#include "common/cp1251.hpp"

namespace tbp {

namespace {

// Phrases by row (as TWinampRow) and language (as TPluginLanguage). The three running rows end
// in one blank: the title follows directly.
constexpr auto kUkPlaying = "Winamp грає "_cp1251;
constexpr auto kUkPaused = "Winamp на паузі, але мав би грати "_cp1251;
constexpr auto kUkStopped = "Winamp зупинений на пісні "_cp1251;
constexpr auto kUkNotRunning = "Winamp не запущений"_cp1251;
constexpr auto kRuPlaying = "Winamp играет "_cp1251;
constexpr auto kRuPaused = "Winamp на паузе, но должен играть "_cp1251;
constexpr auto kRuStopped = "Винампа зупинена на пісні "_cp1251;
constexpr auto kRuNotRunning = "Winamp не запущен"_cp1251;

// Indexed by the numeric value of TWinampRow, so reordering that enum or these rows alone would
// pair states with the wrong phrases.
constexpr std::string_view kPhrases[4][3] = {
    {kUkPlaying, "Winamp is playing ", kRuPlaying},
    {kUkPaused, "Winamp paused, but it should play ", kRuPaused},
    {kUkStopped, "Winamp is stopped at ", kRuStopped},
    {kUkNotRunning, "Winamp is not currently running", kRuNotRunning},
};

struct TButtonRule {
  std::int32_t state;
  TWinampButton button;
};

// State 1 has no entry here, so Play leaves a player that is already playing alone.
constexpr TButtonRule kPlayRules[] = {{0, wbPlay}, {3, wbPause}};
constexpr TButtonRule kPauseRules[] = {{1, wbPause}};

std::optional<TWinampButton> ButtonForState(std::span<const TButtonRule> rules,
                                            std::int32_t state) {
  for (const TButtonRule& rule : rules) {
    if (rule.state == state) return rule.button;
  }
  return std::nullopt;
}

}  // namespace

TWinampRow RowForState(std::int32_t state) {
  switch (state) {
    case 1:
      return TWinampRow::Playing;
    case 3:
      return TWinampRow::Paused;
    // The 0 that WinampLink gives for a failed query lands here too, so the not-running row has to
    // come from a separate window check.
    default:
      return TWinampRow::Stopped;
  }
}

std::string_view WinampStatusPhrase(TWinampRow row, TPluginLanguage language) {
  const auto column = language <= lgRussian ? static_cast<std::size_t>(language)
                                            : static_cast<std::size_t>(lgEnglish);
  return kPhrases[static_cast<std::size_t>(row)][column];
}

std::string WinampAnswer(TWinampRow row, TPluginLanguage language, std::string_view title) {
  std::string answer(WinampStatusPhrase(row, language));
  if (row != TWinampRow::NotRunning) answer += title;
  return answer;
}

std::optional<TWinampButton> ChoosePlayButton(std::int32_t listLength,
                                              const std::function<std::int32_t()>& askState) {
  // Returning before askState saves a query, which in WinampLink draws on the call's waiting
  // budget. A failed length query reads as 0 and also stops here.
  if (listLength <= 0) return std::nullopt;
  return ButtonForState(kPlayRules, askState());
}

std::optional<TWinampButton> ChoosePauseButton(std::int32_t state) {
  return ButtonForState(kPauseRules, state);
}

}  // namespace tbp
