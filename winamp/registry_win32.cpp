/*
 * Wraps an HKEY so that one object at a time owns it and closes it. Open and Create trim the path,
 * call the registry API and hand back an owning object only on success, so a failure leaves
 * nothing to close. ReadText and WriteText then work on that handle, within the access asked for
 * when it was opened.
 */
#include "winamp/registry_win32.hpp"

#include <utility>
#include <vector>

namespace tbp {

namespace {
std::string SubKeyPath(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}
}  // namespace

RegistryKey::~RegistryKey() {
  if (key_ != nullptr) RegCloseKey(key_);
}

RegistryKey::RegistryKey(RegistryKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
  // Without this test, moving an object onto itself would close its key and then keep the dead
  // handle.
  if (this != &other) {
    if (key_ != nullptr) RegCloseKey(key_);
    key_ = std::exchange(other.key_, nullptr);
  }
  return *this;
}

std::optional<RegistryKey> RegistryKey::Open(HKEY root, std::string_view path, REGSAM access) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, SubKeyPath(path).c_str(), 0, access, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return RegistryKey(key);
}

std::optional<RegistryKey> RegistryKey::Create(HKEY root, std::string_view path, REGSAM access) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, SubKeyPath(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return RegistryKey(key);
}

std::optional<std::string> RegistryKey::ReadText(const char* valueName) const {
  // The value may change size between the two calls; retry a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key_, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // The spare byte keeps the buffer pointer non-null even when the stored size is 0; with a null
    // pointer the next call would merely report the size again.
    std::vector<char> data(size + 1, '\0');
    DWORD read = size;
    const LONG status = RegQueryValueExA(key_, valueName, nullptr, &type,
                                         reinterpret_cast<BYTE*>(data.data()), &read);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    std::string text(data.data(), read < data.size() ? read : data.size());
    // The stored size usually counts the terminating zero: "abc" reads as 4 bytes and is cut to 3
    // here. Data stored without a zero is kept whole.
    const auto zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
  }
  return std::nullopt;
}

bool RegistryKey::WriteText(const char* valueName, std::string_view text) const {
  const std::string data(text);  // c_str() supplies the terminating zero byte
  return RegSetValueExA(key_, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS;
}

}  // namespace tbp
