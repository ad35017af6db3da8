// Read-only access to a file for the tag readers. A file is opened for reading only while other
// programs keep full read and write access to it; it is closed when the object is destroyed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace tbp {

class IReadOnlyFile {
 public:
  virtual ~IReadOnlyFile() = default;

  // Size of the file in bytes. A platform file asks the system on the first call only, so a
  // reader that never needs the size pays nothing for it.
  virtual std::uint64_t Size() = 0;

  // Reads up to buffer.size() bytes starting at offset and returns how many were read; fewer
  // than asked only at the end of the file or on a read error. Never reads outside the file. A
  // platform file makes one read call of the system for it.
  [[nodiscard]] virtual std::size_t ReadAt(std::uint64_t offset,
                                           std::span<std::uint8_t> buffer) = 0;
};

// The platform's file (POSIX natively, Win32 in the DLL), opened in place, so a reader that
// opens one file per call keeps it on its stack. A name that cannot be opened (missing, not
// accessible, empty; in the DLL also anything but a file on a disk, such as a pipe or a device,
// whose reads could wait for ever) leaves it closed.
class ReadOnlyFile final : public IReadOnlyFile {
 public:
  explicit ReadOnlyFile(std::string_view fileName);
  ~ReadOnlyFile() override;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool IsOpen() const { return handle_ != kClosed; }
  std::uint64_t Size() override;
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;

 private:
  void Close();

  // The descriptor or handle; -1 is what both platforms' failed opens give.
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  std::optional<std::uint64_t> size_;
};

// Opens the named file, or returns nullptr when it cannot be opened. Tests and fuzzers give the
// readers their own; an empty opener stands for the platform's files, opened in place.
using FileOpener = std::function<std::unique_ptr<IReadOnlyFile>(std::string_view fileName)>;

// read(file) with the named file, opened by open or, when open is empty, by the platform in
// place; false when the file cannot be opened. The file is closed when it returns.
template <typename Read>
[[nodiscard]] bool ReadOpenedFile(std::string_view fileName, const FileOpener& open, Read&& read) {
  if (!open) {
    ReadOnlyFile file(fileName);
    return file.IsOpen() && read(file);
  }
  const std::unique_ptr<IReadOnlyFile> file = open(fileName);
  return file && read(*file);
}

// Serves small views of a file from one window of up to kWindowSize bytes fetched from it, so a
// run of nearby small views (a tag header, frame headers, short frame data) costs one read of the
// file. A view outside the window fetches a new window starting at that view. A fetch reaches up to
// the fetch end the reader gives (always covering the read itself, never more than kWindowSize):
// the page cache's bytes are copied only as far as the reader will look. What the fetches showed of
// the file's extent answers SizeUpTo where it can.
class WindowedFile {
 public:
  static constexpr std::size_t kWindowSize = 4096;

  WindowedFile(IReadOnlyFile& file, std::uint64_t fetchEnd) : file_(file), fetchEnd_(fetchEnd) {}

  // The length bytes at offset (fewer only where the file ends or a read fails) as they lie in
  // the window, which is fetched at offset when it does not hold them; valid until the next call.
  // length is at most kWindowSize. A reader that only looks at the bytes needs no copy of them.
  std::span<const std::uint8_t> View(std::uint64_t offset, std::size_t length) {
    // Most views of a tag lie in the window already: that test is all they cost.
    if (offset >= windowStart_ && offset - windowStart_ <= windowLength_ &&
        length <= windowLength_ - (offset - windowStart_)) {
      return std::span(window_).subspan(static_cast<std::size_t>(offset - windowStart_), length);
    }
    return Fetch(offset, length);
  }

  // Where later fetches stop, once the reader knows where the bytes it wants end.
  void SetFetchEnd(std::uint64_t fetchEnd) { fetchEnd_ = fetchEnd; }

  // The smaller of the file's size and limit, for a reader that only needs to know whether the
  // file holds limit bytes. The file's size is asked only when no fetch so far reached limit or
  // came back short.
  std::uint64_t SizeUpTo(std::uint64_t limit);

 private:
  // View's bytes from a window fetched at offset.
  std::span<const std::uint8_t> Fetch(std::uint64_t offset, std::size_t length);

  IReadOnlyFile& file_;
  std::uint64_t fetchEnd_;
  std::array<std::uint8_t, kWindowSize> window_;
  std::uint64_t windowStart_ = 0;
  std::size_t windowLength_ = 0;
  // The file holds at least seenEnd_ bytes; exactly that many once a fetch came back short.
  std::uint64_t seenEnd_ = 0;
  bool endSeen_ = false;
};

}  // namespace tbp
