// POSIX file access for the native build (tests, fuzzing, benchmarks).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

#include "id3/read_only_file.hpp"

namespace tbp {

ReadOnlyFile::ReadOnlyFile(std::string_view fileName) {
  // A zero byte cannot be part of a path, and no path is PATH_MAX bytes long: such a name names
  // no file. The others are terminated on the stack.
  std::array<char, PATH_MAX> path;
  if (fileName.empty() || fileName.size() >= path.size() ||
      fileName.find('\0') != std::string_view::npos) {
    return;
  }
  *std::copy(fileName.begin(), fileName.end(), path.begin()) = '\0';
  handle_ = ::open(path.data(), O_RDONLY | O_CLOEXEC);
}

ReadOnlyFile::~ReadOnlyFile() {
  Close();
}

void ReadOnlyFile::Close() {
  if (IsOpen()) ::close(static_cast<int>(handle_));
  handle_ = kClosed;
}

// The offset of the file's end: one call that fills no status record. What cannot seek (a pipe)
// counts as empty; a folder's reads fail whatever its size says.
std::uint64_t ReadOnlyFile::Size() {
  if (!size_) {
    const off_t end = ::lseek(static_cast<int>(handle_), 0, SEEK_END);
    size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
  }
  return *size_;
}

// A regular file's read comes back short only at its end; a folder's read fails.
std::size_t ReadOnlyFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  if (buffer.empty()) return 0;
  ssize_t got = 0;
  do {
    got = ::pread(static_cast<int>(handle_), buffer.data(), buffer.size(),
                  static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

}  // namespace tbp
