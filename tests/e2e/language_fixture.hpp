// The plug-in's stored language for end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "e2e.hpp"

namespace tbp::e2e {

// The stored language for one test; what was there is put back. The one way the tests change
// the plug-in's setting.
class ScopedLanguage {
 public:
  ScopedLanguage()
      : saved_(ReadRegistryString(HKEY_CURRENT_USER, kLanguageKeyPath, kLanguageValueName)) {}
  ~ScopedLanguage() {
    if (saved_) {
      SetRegistryString(HKEY_CURRENT_USER, kLanguageKeyPath, kLanguageValueName, *saved_);
    } else {
      DeleteRegistryTree(HKEY_CURRENT_USER, kLanguageKeyPath);
    }
  }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;

  // Stores the language; the plug-in reads it when it starts and at WA_TRACK.
  static void Store(std::string_view language, DWORD type = REG_SZ) {
    SetRegistryString(HKEY_CURRENT_USER, kLanguageKeyPath, kLanguageValueName,
                      std::string(language), type);
  }

  // Removes the stored language (and the key it is kept in).
  static void Clear() { DeleteRegistryTree(HKEY_CURRENT_USER, kLanguageKeyPath); }

  // Stores the language and has the plug-in read it (WA_TRACK reads the setting anew).
  static void Use(tbp::host::PluginLibrary& plugin, const char* language) {
    Store(language);
    ASSERT_EQ(plugin.Exec("WA_TRACK", {}).text, language);
  }

 private:
  std::optional<std::string> saved_;
};

}  // namespace tbp::e2e
