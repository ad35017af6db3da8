// An open registry key that closes itself; reads texts the way the plug-in needs them.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace tbp {

class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey();
  RegistryKey(RegistryKey&& other) noexcept;
  RegistryKey& operator=(RegistryKey&& other) noexcept;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Opens an existing key (never creates it). A leading backslash only says that the path
  // starts at the root key; a trailing one is dropped. Fails when the key is missing or the
  // access is refused.
  static std::optional<RegistryKey> Open(HKEY root, std::string_view path, REGSAM access);

  // Opens the key, creating it when it is missing, as a non-volatile key.
  static std::optional<RegistryKey> Create(HKEY root, std::string_view path, REGSAM access);

  // A value of type REG_SZ or REG_EXPAND_SZ (taken as stored, not expanded), up to its first
  // zero byte. No value for a missing value, another type, or a failure while reading.
  std::optional<std::string> ReadText(const char* valueName) const;

  // Stores a REG_SZ value: the text's bytes and one zero byte.
  bool WriteText(const char* valueName, std::string_view text) const;

 private:
  explicit RegistryKey(HKEY key) : key_(key) {}
  HKEY key_ = nullptr;
};

}  // namespace tbp
