// Win32 file access for the DLL: read-only, sharing read and write access with other programs,
// so a player or tagger that has the file open is never disturbed.
#include <windows.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "common/win32_helpers.hpp"
#include "id3/read_only_file.hpp"

namespace tbp {

namespace {

class Win32ReadOnlyFile final : public IReadOnlyFile {
 public:
  explicit Win32ReadOnlyFile(UniqueHandle handle) : handle_(std::move(handle)) {}

  std::uint64_t Size() override {
    if (!size_) {
      LARGE_INTEGER size;
      const bool known = GetFileSizeEx(handle_.Get(), &size) && size.QuadPart >= 0;
      size_ = known ? static_cast<std::uint64_t>(size.QuadPart) : 0;
    }
    return *size_;
  }

  // One read at the offset, which the OVERLAPPED record carries (no separate seek). A disk
  // file's read comes back short only at its end. The tag readers' reads are small; a larger
  // one is cut at what one read can take.
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    if (buffer.empty()) return 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const auto wanted =
        static_cast<DWORD>(std::min<std::size_t>(buffer.size(), std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    if (!ReadFile(handle_.Get(), buffer.data(), wanted, &got, &at)) return 0;
    return got;
  }

 private:
  UniqueHandle handle_;
  std::optional<std::uint64_t> size_;
};

}  // namespace

std::unique_ptr<IReadOnlyFile> OpenReadOnlyFile(std::string_view fileName) {
  // A zero byte cannot be part of a path: such a name names no file.
  if (fileName.empty() || fileName.find('\0') != std::string_view::npos) return nullptr;
  UniqueHandle handle(CreateFileA(std::string(fileName).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.IsValid()) return nullptr;
  // A pipe, a console or a serial port opens too, but its read may wait for ever.
  if (GetFileType(handle.Get()) != FILE_TYPE_DISK) return nullptr;
  return std::make_unique<Win32ReadOnlyFile>(std::move(handle));
}

}  // namespace tbp
