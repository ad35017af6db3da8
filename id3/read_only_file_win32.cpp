// Win32 file access for the DLL: read-only, sharing read and write access with other programs,
// so a player or tagger that has the file open is never disturbed.
#include <windows.h>

#include <algorithm>
#include <limits>
#include <string>

#include "common/file_open.hpp"
#include "id3/read_only_file.hpp"

namespace tbp {

namespace {

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

// Files on a disk only: a pipe, a console or a serial port opens too, but its read may wait for
// ever.
ReadOnlyFile::ReadOnlyFile(std::string_view fileName) {
  UniqueHandle file = OpenFileHandle(std::string(fileName),
                                     {.sharing = TFileSharing::ReadWrite, .kinds = fkDiskFile});
  // Owned from here on: the destructor closes it.
  if (file.IsValid()) handle_ = reinterpret_cast<std::intptr_t>(file.Release());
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
