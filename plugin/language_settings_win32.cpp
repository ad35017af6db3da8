#include <string>

#include "common/registry.hpp"
#include "plugin/language.hpp"
#include "plugin/language_settings.hpp"

namespace tbp {

TPluginLanguage ReadPluginLanguage() {
  std::string stored;
  // Read access suffices to read; a key the user may only read is still read.
  if (const auto key =
          RegistryKey::Open(TRegistryRoot::CurrentUser, kLanguageKeyPath, TRegistryAccess::Read)) {
    stored = key->ReadText(kLanguageValueName).value_or(std::string());
  }
  return LanguageFromStoredText(stored);
}

bool StorePluginLanguage(TPluginLanguage language) {
  const auto key =
      RegistryKey::Create(TRegistryRoot::CurrentUser, kLanguageKeyPath, TRegistryAccess::ReadWrite);
  return key && key->WriteText(kLanguageValueName, LanguageName(language));
}

}  // namespace tbp
