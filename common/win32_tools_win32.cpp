#include <windows.h>

#include <vector>

#include "common/file_open.hpp"
#include "common/win32_helpers.hpp"
#include "common/win32_tools.hpp"

namespace tbp {

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  const UniqueHandle file = OpenFileHandle(LongPathForm(FullPath(path)), {.sequentialScan = true});
  if (!file.IsValid()) return std::nullopt;
  std::string bytes;
  char chunk[1 << 16];
  DWORD got = 0;
  while (ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0) {
    bytes.append(chunk, got);
  }
  return bytes;
}

std::optional<std::string> ReadWholeFile(const std::string& ansiPath) {
  return ReadWholeFile(Utf8ToWide(AnsiToUtf8(ansiPath)));
}

std::string DescribeSystemError(unsigned long error) {
  char* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores the address of its own buffer through
  // this argument, hence the cast.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = length > 0 && buffer != nullptr ? std::string(buffer, length) : std::string();
  LocalFree(buffer);
  // System messages usually end in a line break, which would split the text from its number.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  const std::string number = std::to_string(error);
  return text.empty() ? "error " + number : text + " (" + number + ")";
}

std::wstring Utf8ToWide(std::string_view utf8) {
  return CodePageToWide(utf8, kUtf8CodePage);
}

std::string WideToUtf8(std::wstring_view wide) {
  return WideToCodePage(wide, kUtf8CodePage);
}

std::wstring FullPath(const std::wstring& path) {
  if (path.empty()) return path;
  std::vector<wchar_t> full(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return path;
    if (length < full.size()) return std::wstring(full.data(), length);
    full.resize(length + 1);  // the size it needs, with the terminating null
  }
}

std::wstring LongPathForm(const std::wstring& fullPath) {
  // CreateDirectory's limit (a folder leaves room for an 8.3 name), the lowest of them.
  constexpr std::size_t kClassicLimit = MAX_PATH - 12;
  if (fullPath.size() < kClassicLimit) return fullPath;
  const bool drive =
      fullPath.size() >= 3 && fullPath[1] == L':' && (fullPath[2] == L'\\' || fullPath[2] == L'/');
  const bool unc = fullPath.rfind(L"\\\\", 0) == 0 && fullPath.rfind(L"\\\\?\\", 0) != 0 &&
                   fullPath.rfind(L"\\\\.\\", 0) != 0;
  if (drive) return L"\\\\?\\" + fullPath;
  if (unc) return L"\\\\?\\UNC\\" + fullPath.substr(2);
  return fullPath;
}

std::wstring ModulePath(void* module) {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(module), path.data(),
                                            static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A path cut to fit fills the buffer (XP: without the terminating null).
    if (length < path.size() - 1) return std::wstring(path.data(), length);
    if (path.size() >= 32768) return std::wstring(path.data(), length);
    path.resize(path.size() * 2);
  }
}

}  // namespace tbp
