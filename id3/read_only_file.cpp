#include "id3/read_only_file.hpp"

#include <algorithm>

namespace tbp {

std::span<const std::uint8_t> WindowedFile::Fetch(std::uint64_t offset, std::size_t length) {
  // The window starts at the read and reaches the fetch end; a short fetch means the file ends
  // inside it.
  const std::uint64_t wanted = fetchEnd_ > offset ? fetchEnd_ - offset : 0;
  const auto fetchLength = static_cast<std::size_t>(
      std::min<std::uint64_t>(std::max<std::uint64_t>(wanted, length), window_.size()));
  windowStart_ = offset;
  windowLength_ = file_.ReadAt(offset, std::span(window_).first(fetchLength));
  const std::uint64_t fetchedEnd = offset + windowLength_;
  // A short fetch that starts within what is known to exist and reaches at least as far marks
  // the file's end; one that does not (a failed read) proves nothing.
  if (windowLength_ < fetchLength && offset <= seenEnd_ && fetchedEnd >= seenEnd_) {
    endSeen_ = true;
  }
  if (windowLength_ > 0) seenEnd_ = std::max(seenEnd_, fetchedEnd);
  return std::span(window_).first(std::min(length, windowLength_));
}

std::uint64_t WindowedFile::SizeUpTo(std::uint64_t limit) {
  if (seenEnd_ >= limit) return limit;
  if (endSeen_) return seenEnd_;
  return std::min(file_.Size(), limit);
}

}  // namespace tbp
