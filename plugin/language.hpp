// The plug-in's one setting: the language of the information page and the status phrase.
#pragma once

#include <optional>
#include <string_view>

#include "common/plugin_language.hpp"

namespace tbp {

// The language a stored text selects: "UKRAINIAN" or "RUSSIAN" after upper-casing,
// anything else English.
TPluginLanguage LanguageFromStoredText(std::string_view stored);

// "Ukrainian", "English" or "Russian": the text stored in the registry and the WA_TRACK answer.
std::string_view LanguageName(TPluginLanguage language);

inline constexpr std::string_view kLanguageKeyPath = "Software\\RIT\\The Bat!\\";
inline constexpr std::string_view kLanguageValueName = "OVPluginLanguage";
inline constexpr std::string_view kRegistryWriteError = "Error creating system registry entry";

// The setup command's two message boxes.
inline constexpr std::string_view kSetupQuestionCaption = "Settings";
inline constexpr std::string_view kSetupQuestionText =
    "Press YES to use Ukrainian language\n\r"
    "Press NO to use Russian language\n\r"
    "Press Cancel to use English language";
inline constexpr unsigned kSetupQuestionStyle = 0x23;  // Yes-No-Cancel, question icon
inline constexpr std::string_view kSetupNoticeCaption = "Information";
inline constexpr std::string_view kSetupNoticeText =
    "Please, restart The Bat! to see Information on this Language";
inline constexpr unsigned kSetupNoticeStyle = 0x40;  // OK, information icon

// The language the first box's answer selects; none when nothing is to be written.
enum class TSetupAnswer { Yes, No, Cancel, Other };
std::optional<TPluginLanguage> LanguageForSetupAnswer(TSetupAnswer answer);

}  // namespace tbp
