#include "id3/read_only_file.hpp"

#include <algorithm>

namespace tbp {

std::size_t WindowedFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  if (buffer.size() > window_.size()) return file_.ReadAt(offset, buffer);
  const bool inside = offset >= windowStart_ && offset - windowStart_ <= windowLength_ &&
                      buffer.size() <= windowLength_ - (offset - windowStart_);
  if (!inside) {
    // Fetch a window at the read itself; a short fetch means the file ends inside it.
    windowStart_ = offset;
    windowLength_ = file_.ReadAt(offset, window_);
  }
  const auto skip = static_cast<std::size_t>(offset - windowStart_);
  const std::size_t count = std::min(buffer.size(), windowLength_ - skip);
  std::copy_n(window_.begin() + static_cast<std::ptrdiff_t>(skip), count, buffer.begin());
  return count;
}

std::uint64_t WindowedFile::SizeUpTo(std::uint64_t limit) {
  if (windowLength_ > 0 && windowStart_ + windowLength_ >= limit) return limit;
  return std::min(Size(), limit);
}

}  // namespace tbp
