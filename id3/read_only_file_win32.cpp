// Win32 file access for the DLL: read-only, sharing read and write access with other programs,
// so a player or tagger that has the file open is never disturbed.
#include <windows.h>

#include <limits>
#include <string>
#include <utility>

#include "common/win32_helpers.hpp"
#include "id3/read_only_file.hpp"

namespace tbp {

namespace {

class Win32ReadOnlyFile final : public IReadOnlyFile {
 public:
  Win32ReadOnlyFile(UniqueHandle handle, std::uint64_t size)
      : handle_(std::move(handle)), size_(size) {}

  std::uint64_t Size() const override { return size_; }

  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    if (offset >= size_ || buffer.empty()) return 0;
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle_.Get(), position, nullptr, FILE_BEGIN)) return 0;
    std::size_t done = 0;
    while (done < buffer.size()) {
      const std::size_t wanted = buffer.size() - done;
      const DWORD chunk = wanted > std::numeric_limits<DWORD>::max()
                              ? std::numeric_limits<DWORD>::max()
                              : static_cast<DWORD>(wanted);
      DWORD got = 0;
      if (!ReadFile(handle_.Get(), buffer.data() + done, chunk, &got, nullptr) || got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  UniqueHandle handle_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<IReadOnlyFile> OpenReadOnlyFile(std::string_view fileName) {
  // A zero byte cannot be part of a path: such a name names no file.
  if (fileName.empty() || fileName.find('\0') != std::string_view::npos) return nullptr;
  UniqueHandle handle(CreateFileA(std::string(fileName).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.IsValid()) return nullptr;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle.Get(), &size) || size.QuadPart < 0) return nullptr;
  return std::make_unique<Win32ReadOnlyFile>(std::move(handle),
                                             static_cast<std::uint64_t>(size.QuadPart));
}

}  // namespace tbp
