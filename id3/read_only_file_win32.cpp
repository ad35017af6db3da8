// Win32 file access for the DLL: read-only, sharing read and write access with other programs,
// so a player or tagger that has the file open is never disturbed.
#include <windows.h>

#include <algorithm>
#include <limits>
#include <string>

#include "id3/read_only_file.hpp"

namespace tbp {

namespace {

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(std::string_view fileName) {
  // A zero byte cannot be part of a path: such a name names no file.
  if (fileName.empty() || fileName.find('\0') != std::string_view::npos) return;
  const HANDLE handle =
      CreateFileA(std::string(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  // Owned from here on: the destructor closes it.
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  // A pipe, a console or a serial port opens too, but its read may wait for ever.
  if (GetFileType(handle) != FILE_TYPE_DISK) Close();
}

ReadOnlyFile::~ReadOnlyFile() {
  Close();
}

void ReadOnlyFile::Close() {
  if (IsOpen()) CloseHandle(AsHandle(handle_));
  handle_ = kClosed;
}

std::uint64_t ReadOnlyFile::Size() {
  if (!size_) {
    LARGE_INTEGER size;
    const bool known = GetFileSizeEx(AsHandle(handle_), &size) && size.QuadPart >= 0;
    size_ = known ? static_cast<std::uint64_t>(size.QuadPart) : 0;
  }
  return *size_;
}

// One read at the offset, which the OVERLAPPED record carries (no separate seek). A disk file's
// read comes back short only at its end. The tag readers' reads are small; a larger one is cut at
// what one read can take.
std::size_t ReadOnlyFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  if (buffer.empty()) return 0;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const auto wanted =
      static_cast<DWORD>(std::min<std::size_t>(buffer.size(), std::numeric_limits<DWORD>::max()));
  DWORD got = 0;
  if (!ReadFile(AsHandle(handle_), buffer.data(), wanted, &got, &at)) return 0;
  return got;
}

}  // namespace tbp
