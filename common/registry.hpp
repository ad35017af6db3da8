// An open registry key that closes itself, and the text values the plug-in reads and writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tbp {

enum class TRegistryRoot { CurrentUser, LocalMachine };

enum class TRegistryAccess { Read, ReadWrite };

// Which view of the registry a 64-bit process opens: its own, or the one that 32-bit programs
// see. A 32-bit process on 64-bit Windows sees the 32-bit view whatever it asks for.
enum class TRegistryView { Native, Registry32, Registry64 };

class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey();
  RegistryKey(RegistryKey&& other) noexcept;
  RegistryKey& operator=(RegistryKey&& other) noexcept;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Opens an existing key (never creates it). A leading backslash only says that the path
  // starts at the root key; a trailing one is dropped. None when the key is missing or the
  // access is refused.
  [[nodiscard]] static std::optional<RegistryKey> Open(TRegistryRoot root, std::string_view path,
                                                       TRegistryAccess access,
                                                       TRegistryView view = TRegistryView::Native);

  // Opens the key, creating it when it is missing, as a non-volatile key.
  [[nodiscard]] static std::optional<RegistryKey> Create(TRegistryRoot root, std::string_view path,
                                                         TRegistryAccess access);

  // A value of type REG_SZ or REG_EXPAND_SZ (taken as stored, not expanded), up to its first
  // zero byte. None for a missing value, another type, or a failure while reading.
  std::optional<std::string> ReadText(std::string_view valueName) const;

  // Stores a REG_SZ value: the text's bytes and one zero byte. False when it was not stored.
  [[nodiscard]] bool WriteText(std::string_view valueName, std::string_view text) const;

  // An allocation that fails inside ReadText or WriteText leaves the caller's frames, this
  // object's owner among them, without running their destructors: the key is closed first, and
  // the failure raised again. A caller allocates nothing else while it holds the key.

 private:
  explicit RegistryKey(void* key) : key_(key) {}
  // body() with the key closed should an allocation fail inside it.
  template <typename F>
  auto ClosingOnFailure(F&& body) const;
  std::optional<std::string> ReadTextOpen(std::string_view valueName) const;
  [[nodiscard]] bool WriteTextOpen(std::string_view valueName, std::string_view text) const;
  mutable void* key_ = nullptr;  // the HKEY; closed early by a failed allocation
};

}  // namespace tbp
