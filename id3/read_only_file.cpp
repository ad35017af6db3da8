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
    const std::uint64_t fetchedEnd = offset + windowLength_;
    // A short fetch that starts within what is known to exist and reaches at least as far
    // marks the file's end; one that does not (a failed read) proves nothing.
    if (windowLength_ < window_.size() && offset <= seenEnd_ && fetchedEnd >= seenEnd_) {
      endSeen_ = true;
    }
    if (windowLength_ > 0) seenEnd_ = std::max(seenEnd_, fetchedEnd);
  }
  const auto skip = static_cast<std::size_t>(offset - windowStart_);
  const std::size_t count = std::min(buffer.size(), windowLength_ - skip);
  std::copy_n(window_.begin() + static_cast<std::ptrdiff_t>(skip), count, buffer.begin());
  return count;
}

std::uint64_t WindowedFile::SizeUpTo(std::uint64_t limit) {
  if (seenEnd_ >= limit) return limit;
  if (endSeen_) return seenEnd_;
  return std::min(Size(), limit);
}

}  // namespace tbp
