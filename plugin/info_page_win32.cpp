// The information page for CurrentLanguage, converted from its UTF-8 texts to the system's
// ANSI code page, whose conversion replaces characters the code page lacks.
#include <windows.h>

#include "plugin/info_page.hpp"
#include "plugin/info_page_texts.hpp"
#include "plugin/language.hpp"

namespace tbp {

namespace {

std::string Utf8ToAnsi(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int utf8Length = static_cast<int>(utf8.size());
  const int wideLength = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), utf8Length, nullptr, 0);
  if (wideLength <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), utf8Length, wide.data(), wideLength);
  const int ansiLength =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (ansiLength <= 0) return {};
  std::string ansi(static_cast<std::size_t>(ansiLength), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, ansi.data(), ansiLength, nullptr,
                      nullptr);
  return ansi;
}

}  // namespace

std::string BuildInfoPage() {
  return Utf8ToAnsi(BuildInfoPageUtf8(CurrentLanguage));
}

}  // namespace tbp
