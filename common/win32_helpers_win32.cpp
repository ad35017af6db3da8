#include <windows.h>

#include "common/win32_helpers.hpp"

namespace tbp {

bool UniqueHandle::IsValid() const {
  return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
}

void UniqueHandle::Reset() {
  if (IsValid()) CloseHandle(handle_);
  // Cleared so that a second Reset, or the destructor after it, does not close the handle again.
  handle_ = nullptr;
}

std::wstring CodePageToWide(std::string_view text, unsigned codePage) {
  if (text.empty()) return {};
  const int textLength = static_cast<int>(text.size());
  const int wideLength = MultiByteToWideChar(codePage, 0, text.data(), textLength, nullptr, 0);
  if (wideLength <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), textLength, wide.data(), wideLength);
  return wide;
}

std::string WideToCodePage(std::wstring_view wide, unsigned codePage) {
  if (wide.empty()) return {};
  const int wideLength = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(codePage, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), wideLength, text.data(), length, nullptr, nullptr);
  return text;
}

std::string ConvertCodePage(std::string_view text, unsigned fromCodePage, unsigned toCodePage) {
  return WideToCodePage(CodePageToWide(text, fromCodePage), toCodePage);
}

std::string WideToAnsi(std::wstring_view text) {
  return WideToCodePage(text, CP_ACP);
}

}  // namespace tbp
