// POSIX file access for the native build (tests, fuzzing, benchmarks).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "id3/read_only_file.hpp"

namespace tbp {

namespace {

class PosixReadOnlyFile final : public IReadOnlyFile {
 public:
  explicit PosixReadOnlyFile(int descriptor) : descriptor_(descriptor) {}
  ~PosixReadOnlyFile() override { ::close(descriptor_); }
  PosixReadOnlyFile(const PosixReadOnlyFile&) = delete;
  PosixReadOnlyFile& operator=(const PosixReadOnlyFile&) = delete;

  // Anything but a regular file (a folder, a device) counts as empty.
  std::uint64_t Size() override {
    if (!size_) {
      struct stat status {};
      const bool regular = ::fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode);
      size_ = regular ? static_cast<std::uint64_t>(status.st_size) : 0;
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
  // A zero byte cannot be part of a path: such a name names no file.
  if (fileName.empty() || fileName.find('\0') != std::string_view::npos) return nullptr;
  const int descriptor = ::open(std::string(fileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  return std::make_unique<PosixReadOnlyFile>(descriptor);
}

}  // namespace tbp
