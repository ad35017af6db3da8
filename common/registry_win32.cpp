#include <windows.h>

#include <utility>
#include <vector>

#include "common/registry.hpp"
#include "common/structured_exception.hpp"

namespace tbp {

namespace {

HKEY RootKey(TRegistryRoot root) {
  return root == TRegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

REGSAM AccessMask(TRegistryAccess access, TRegistryView view) {
  REGSAM mask = access == TRegistryAccess::ReadWrite ? KEY_READ | KEY_WRITE : KEY_READ;
  if (view == TRegistryView::Registry32) mask |= KEY_WOW64_32KEY;
  if (view == TRegistryView::Registry64) mask |= KEY_WOW64_64KEY;
  return mask;
}

// Whole runs of backslashes go from both ends; inner ones stay. The copy also supplies the
// terminating zero that a string_view need not have.
std::string SubKeyPath(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

HKEY Handle(void* key) {
  return static_cast<HKEY>(key);
}

}  // namespace

RegistryKey::~RegistryKey() {
  if (key_ != nullptr) RegCloseKey(Handle(key_));
}

RegistryKey::RegistryKey(RegistryKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
  // Without this test a self-move would close the key and then keep the closed handle.
  if (this != &other) {
    if (key_ != nullptr) RegCloseKey(Handle(key_));
    key_ = std::exchange(other.key_, nullptr);
  }
  return *this;
}

std::optional<RegistryKey> RegistryKey::Open(TRegistryRoot root, std::string_view path,
                                             TRegistryAccess access, TRegistryView view) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(RootKey(root), SubKeyPath(path).c_str(), 0, AccessMask(access, view), &key) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The temporary is left with null once moved into the optional, so its destructor does not close
  // the key just opened.
  return RegistryKey(key);
}

std::optional<RegistryKey> RegistryKey::Create(TRegistryRoot root, std::string_view path,
                                               TRegistryAccess access) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(RootKey(root), SubKeyPath(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      AccessMask(access, TRegistryView::Native), nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return RegistryKey(key);
}

template <typename F>
auto RegistryKey::ClosingOnFailure(F&& body) const {
  std::optional<decltype(body())> result;
  const std::optional<TStructuredException> failed =
      CatchStructuredException([&] { result.emplace(body()); }, kOutOfMemoryCode);
  if (failed) {
    if (key_ != nullptr) RegCloseKey(Handle(key_));
    key_ = nullptr;
    RaiseStructuredException(*failed);
  }
  return std::move(*result);
}

std::optional<std::string> RegistryKey::ReadText(std::string_view valueName) const {
  return ClosingOnFailure([&] { return ReadTextOpen(valueName); });
}

bool RegistryKey::WriteText(std::string_view valueName, std::string_view text) const {
  return ClosingOnFailure([&] { return WriteTextOpen(valueName, text); });
}

std::optional<std::string> RegistryKey::ReadTextOpen(std::string_view valueName) const {
  const std::string name(valueName);
  // The value may change size between the two calls; retry a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(Handle(key_), name.c_str(), nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
      return std::nullopt;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    std::vector<char> data(size + 1, '\0');
    DWORD read = size;
    const LONG status = RegQueryValueExA(Handle(key_), name.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(data.data()), &read);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    std::string text(data.data(), read < data.size() ? read : data.size());
    const auto zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
  }
  return std::nullopt;
}

bool RegistryKey::WriteTextOpen(std::string_view valueName, std::string_view text) const {
  const std::string name(valueName);
  const std::string data(text);  // c_str() supplies the terminating zero byte
  return RegSetValueExA(Handle(key_), name.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS;
}

}  // namespace tbp
