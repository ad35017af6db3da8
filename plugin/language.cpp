#include "plugin/language.hpp"

#include "common/text.hpp"

namespace tbp {

TPluginLanguage CurrentLanguage = lgUkrainian;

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
  return "English";
}

bool LanguageForSetupAnswer(TSetupAnswer answer, TPluginLanguage& language) {
  switch (answer) {
    case TSetupAnswer::Yes:
      language = lgUkrainian;
      return true;
    case TSetupAnswer::No:
      language = lgRussian;
      return true;
    case TSetupAnswer::Cancel:
      language = lgEnglish;
      return true;
    case TSetupAnswer::Other:
      break;
  }
  return false;
}

}  // namespace tbp
