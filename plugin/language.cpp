/*
 * Turns the language setting into text and back, and a setup answer into a language. What
 * LanguageName returns reads back through LanguageFromStoredText as the same language, because the
 * comparison is made in upper case.
 */
#include "plugin/language.hpp"

#include "common/text.hpp"

namespace tbp {

TPluginLanguage LanguageFromStoredText(std::string_view stored) {
  const std::string upper = UpperAscii(stored);
  if (upper == "UKRAINIAN") return lgUkrainian;
  if (upper == "RUSSIAN") return lgRussian;
  return lgEnglish;
}

std::string_view LanguageName(TPluginLanguage language) {
  switch (language) {
    case lgUkrainian:
      return "Ukrainian";
    case lgRussian:
      return "Russian";
    case lgEnglish:
      break;
  }
  // Placed after the switch so that a value outside the enumerators is named English too.
  return "English";
}

std::optional<TPluginLanguage> LanguageForSetupAnswer(TSetupAnswer answer) {
  switch (answer) {
    case TSetupAnswer::Yes:
      return lgUkrainian;
    case TSetupAnswer::No:
      return lgRussian;
    case TSetupAnswer::Cancel:
      return lgEnglish;
    case TSetupAnswer::Other:
      break;
  }
  return std::nullopt;
}

}  // namespace tbp
