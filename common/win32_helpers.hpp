// Small Win32 helpers shared by the plug-in and the tools: a handle that closes itself, and
// text conversion between the system's code pages. Declared without <windows.h>; the
// definitions are in win32_helpers_win32.cpp (Win32 builds only).
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace tbp {

// A kernel handle (file, event, process, ...) closed with CloseHandle when the object goes.
// Both null and INVALID_HANDLE_VALUE count as no handle.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(void* handle) : handle_(handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  void* Get() const { return handle_; }
  bool IsValid() const;
  void Reset();
  // The handle, no longer closed by this object.
  void* Release() { return std::exchange(handle_, nullptr); }

 private:
  void* handle_ = nullptr;
};

// Code-page identifiers as Windows numbers them.
inline constexpr unsigned kAnsiCodePage = 0;  // CP_ACP: the system's ANSI code page
inline constexpr unsigned kUtf8CodePage = 65001;

// Text of a code page in UTF-16, and back; characters the target lacks are replaced as the
// system replaces them. Empty for empty or unconvertible input.
std::wstring CodePageToWide(std::string_view text, unsigned codePage);
std::string WideToCodePage(std::wstring_view wide, unsigned codePage);

// Text from one code page to another through UTF-16, as above.
std::string ConvertCodePage(std::string_view text, unsigned fromCodePage, unsigned toCodePage);

inline std::string AnsiToUtf8(std::string_view text) {
  return ConvertCodePage(text, kAnsiCodePage, kUtf8CodePage);
}
inline std::string Utf8ToAnsi(std::string_view text) {
  return ConvertCodePage(text, kUtf8CodePage, kAnsiCodePage);
}

// UTF-16 text (a command-line argument, say) in the ANSI code page.
std::string WideToAnsi(std::wstring_view text);

}  // namespace tbp
