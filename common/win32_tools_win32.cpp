/*
 * Reads a whole file in 64 KB pieces and turns system error numbers into text. The file handle
 * closes itself on every return, while the message buffer is freed by hand once copied.
 */
#include <windows.h>

#include "common/win32_helpers.hpp"
#include "common/win32_tools.hpp"

namespace tbp {

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.IsValid()) return std::nullopt;
  std::string bytes;
  char chunk[1 << 16];
  DWORD got = 0;
  while (ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0) {
    bytes.append(chunk, got);
  }
  return bytes;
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

}  // namespace tbp
