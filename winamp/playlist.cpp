#include "winamp/playlist.hpp"

#include <algorithm>
#include <cstring>

namespace tbp {

PlaylistLineReader::PlaylistLineReader(IPlaylistSource& source, std::size_t chunkSize,
                                       std::uint64_t scanLimit)
    : source_(source),
      chunkSize_(std::clamp<std::size_t>(chunkSize, 1, kChunkSize)),
      scanLimit_(std::min(scanLimit, kMaxScannedBytes)),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

bool PlaylistLineReader::Fill() {
  if (sourceDone_) return false;
  // The bytes before begin_ are reused from here on.
  if (keptInBuffer_) {
    std::memcpy(buffer_.get() + kKeptCopyStart, buffer_.get() + keptStart_, keptLength_);
    keptInBuffer_ = false;
  }
  // Keep the unread bytes (never more than one line's worth), moved to the front.
  if (begin_ > 0) {
    if (end_ > begin_) std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  const std::uint64_t budget = scanLimit_ - scanned_;
  const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize_, budget));
  if (room == 0) {
    sourceDone_ = true;
    capped_ = GoesOnPastTheLimit(buffer_.get() + end_);
    return false;
  }
  char* const fresh = buffer_.get() + end_;
  const std::optional<std::size_t> read = source_.Read(fresh, room);
  if (!read) failed_ = true;
  const std::size_t got = read ? std::min(*read, room) : 0;
  if (got == 0) {
    sourceDone_ = true;
    return false;
  }
  // A Ctrl-Z among these bytes is found by the line search, which passes over every byte held
  // before the next fill.
  scanned_ += got;
  end_ += got;
  return true;
}

void PlaylistLineReader::EndFileAt(const char* endOfFile) {
  end_ = static_cast<std::size_t>(endOfFile - buffer_.get());
  sourceDone_ = true;
}

bool PlaylistLineReader::GoesOnPastTheLimit(char* spare) {
  const std::optional<std::size_t> read = source_.Read(spare, 1);
  if (!read) {
    failed_ = true;
    return false;
  }
  return *read > 0 && *spare != kEndOfFile;
}

bool PlaylistLineReader::SkipRestOfLine() {
  for (;;) {
    const char* const start = buffer_.get() + begin_;
    if (const char* feed = FindLineFeed(start); feed != buffer_.get() + end_) {
      begin_ += static_cast<std::size_t>(feed - start) + 1;
      skippingRest_ = false;
      return true;
    }
    begin_ = end_;
    if (!Fill()) return false;
  }
}

std::string_view PlaylistLineReader::TakeLine(std::size_t length, std::size_t consumed) {
  const char* const start = buffer_.get() + begin_;
  const std::size_t counted = length > 0 && start[length - 1] == '\r' ? length - 1 : length;
  lastLineCut_ = counted > kMaxLineBytes;
  lastStart_ = begin_;
  lastLength_ = lastLineCut_ ? kMaxLineBytes : length;
  begin_ += consumed;
  return std::string_view(start, lastLength_);
}

std::optional<std::string_view> PlaylistLineReader::NextLineSlow() {
  if (skippingRest_ && !SkipRestOfLine()) return std::nullopt;
  for (;;) {
    while (begin_ < end_ && IsSkipped(buffer_[begin_])) {
      if (buffer_[begin_] == kEndOfFile)
        EndFileAt(buffer_.get() + begin_);
      else
        ++begin_;
    }
    if (begin_ < end_) break;
    if (!Fill()) return std::nullopt;
  }
  std::size_t searched = 0;  // bytes after begin_ known to hold no line feed
  for (;;) {
    const char* const start = buffer_.get() + begin_;
    if (const char* feed = FindLineFeed(start + searched); feed != buffer_.get() + end_) {
      const auto length = static_cast<std::size_t>(feed - start);
      return TakeLine(length, length + 1);
    }
    searched = end_ - begin_;
    if (searched > kMaxLineBytes + 1) {
      // Longer than any line is kept, even without the carriage return that may end it: give
      // its start, pass over the rest on the next call.
      skippingRest_ = true;
      return TakeLine(searched, 0);
    }
    if (!Fill()) {
      // A line that runs into the scan limit may end anyhow beyond it: it is not given.
      if (capped_) return std::nullopt;
      return TakeLine(end_ - begin_, end_ - begin_);
    }
  }
}

std::int32_t PlaylistLineReader::SkipEntries(std::int32_t entries) {
  std::int32_t count = 0;
  while (count < entries) {
    const auto line = NextLine();
    if (!line) break;
    if (IsCommentLine(*line)) {
      KeepLastLine();
    } else {
      ++count;
    }
  }
  return count;
}

std::string LineText(std::string_view line) {
  std::string text(line);
  if (text.find('\r') != std::string::npos) std::erase(text, '\r');
  return text;
}

std::string TitleFromCommentLine(std::string_view line) {
  const auto comma = line.find(',');
  if (comma == std::string_view::npos) return std::string(line);
  return std::string(line.substr(comma + 1));
}

std::string PlaylistTitle(IPlaylistSource& source, std::int32_t position, std::uint64_t scanLimit) {
  PlaylistLineReader reader(source, PlaylistLineReader::kChunkSize, scanLimit);
  // The reader keeps the last comment line read, as it stands.
  reader.SkipEntries(position);
  // Stopped before the entry by a failure or by the scan limit: the entry, and so its title,
  // is unknown.
  if (reader.Failed() || reader.Capped()) return {};
  source.Finished();
  return TitleFromCommentLine(LineText(reader.KeptLine()));
}

std::optional<std::string> PlaylistFileName(IPlaylistSource& source, std::int32_t position,
                                            std::uint64_t scanLimit) {
  if (position < 1) return std::nullopt;
  PlaylistLineReader reader(source, PlaylistLineReader::kChunkSize, scanLimit);
  std::int32_t count = 0;
  while (const auto line = reader.NextLine()) {
    if (IsCommentLine(*line)) continue;
    if (++count == position) {
      if (reader.LastLineCut() || reader.Failed()) return std::nullopt;
      source.Finished();
      return LineText(*line);
    }
  }
  return std::nullopt;
}

std::string FolderFromUninstallString(std::string_view uninstall) {
  if (!uninstall.empty() && uninstall.front() == '"') uninstall.remove_prefix(1);
  const auto backslash = uninstall.rfind('\\');
  if (backslash == std::string_view::npos) return {};
  return std::string(uninstall.substr(0, backslash + 1));
}

}  // namespace tbp
