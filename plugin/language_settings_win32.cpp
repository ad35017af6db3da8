#include <windows.h>

#include <string>

#include "plugin/language_settings.hpp"
#include "winamp/registry_win32.hpp"

namespace tbp {

TPluginLanguage GetPluginLanguage() {
  std::string stored;
  // Read access suffices to read; a key the user may only read is still read.
  if (const auto key = RegistryKey::Open(HKEY_CURRENT_USER, kLanguageKeyPath, KEY_READ)) {
    stored = key->ReadText(std::string(kLanguageValueName).c_str()).value_or(std::string());
  }
  CurrentLanguage = LanguageFromStoredText(stored);
  return CurrentLanguage;
}

bool SetPluginLanguage(TPluginLanguage language) {
  const auto key = RegistryKey::Create(HKEY_CURRENT_USER, kLanguageKeyPath, KEY_READ | KEY_WRITE);
  return key && key->WriteText(std::string(kLanguageValueName).c_str(), LanguageName(language));
}

}  // namespace tbp
