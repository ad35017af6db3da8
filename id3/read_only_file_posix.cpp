// POSIX file access for the native build (tests, fuzzing, benchmarks).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <optional>

#include "id3/read_only_file.hpp"

namespace tbp {

namespace {

class PosixReadOnlyFile final : public IReadOnlyFile {
 public:
  explicit PosixReadOnlyFile(int descriptor) : descriptor_(descriptor) {}
  ~PosixReadOnlyFile() override { ::close(descriptor_); }
  PosixReadOnlyFile(const PosixReadOnlyFile&) = delete;
  PosixReadOnlyFile& operator=(const PosixReadOnlyFile&) = delete;

  // The offset of the file's end: one call that fills no status record. What cannot seek (a
  // pipe) counts as empty; a folder's reads fail whatever its size says.
  std::uint64_t Size() override {
    if (!size_) {
      const off_t end = ::lseek(descriptor_, 0, SEEK_END);
      size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }
    return *size_;
  }

  // A regular file's read comes back short only at its end; a folder's read fails.
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    if (buffer.empty()) return 0;
    ssize_t got = 0;
    do {
      got = ::pread(descriptor_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }

 private:
  int descriptor_;
  std::optional<std::uint64_t> size_;
};

}  // namespace

std::unique_ptr<IReadOnlyFile> OpenReadOnlyFile(std::string_view fileName) {
  // A zero byte cannot be part of a path, and no path is PATH_MAX bytes long: such a name names
  // no file. The others are terminated on the stack.
  std::array<char, PATH_MAX> path;
  if (fileName.empty() || fileName.size() >= path.size() ||
      fileName.find('\0') != std::string_view::npos) {
    return nullptr;
  }
  *std::copy(fileName.begin(), fileName.end(), path.begin()) = '\0';
  const int descriptor = ::open(path.data(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  return std::make_unique<PosixReadOnlyFile>(descriptor);
}

}  // namespace tbp
