// POSIX file access for the native build (tests, fuzzing, benchmarks).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "id3/read_only_file.hpp"

namespace tbp {

namespace {

class PosixReadOnlyFile final : public IReadOnlyFile {
 public:
  PosixReadOnlyFile(int descriptor, std::uint64_t size) : descriptor_(descriptor), size_(size) {}
  ~PosixReadOnlyFile() override { ::close(descriptor_); }
  PosixReadOnlyFile(const PosixReadOnlyFile&) = delete;
  PosixReadOnlyFile& operator=(const PosixReadOnlyFile&) = delete;

  std::uint64_t Size() const override { return size_; }

  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    std::size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t got = ::pread(descriptor_, buffer.data() + done, buffer.size() - done,
                                  static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

 private:
  int descriptor_;
  std::uint64_t size_;
};

// Closes a descriptor unless ownership was handed on.
struct DescriptorGuard {
  int descriptor;
  ~DescriptorGuard() {
    if (descriptor >= 0) ::close(descriptor);
  }
  int Release() { return std::exchange(descriptor, -1); }
};

}  // namespace

std::unique_ptr<IReadOnlyFile> OpenReadOnlyFile(std::string_view fileName) {
  // A zero byte cannot be part of a path: such a name names no file.
  if (fileName.empty() || fileName.find('\0') != std::string_view::npos) return nullptr;
  DescriptorGuard guard{::open(std::string(fileName).c_str(), O_RDONLY | O_CLOEXEC)};
  if (guard.descriptor < 0) return nullptr;
  struct stat status {};
  if (::fstat(guard.descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  auto file = std::make_unique<PosixReadOnlyFile>(guard.descriptor,
                                                  static_cast<std::uint64_t>(status.st_size));
  guard.Release();
  return file;
}

}  // namespace tbp
