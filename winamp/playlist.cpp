#include "winamp/playlist.hpp"

#include <algorithm>
#include <cstring>

namespace tbp {

namespace {
constexpr char kEndOfFile = 26;  // Ctrl-Z
}  // namespace

PlaylistLineReader::PlaylistLineReader(IPlaylistSource& source, std::size_t chunkSize)
    : source_(source), chunkSize_(std::max<std::size_t>(chunkSize, 1)) {}

bool PlaylistLineReader::Fill() {
  if (sourceDone_) return false;
  // Keep the unread bytes and the kept line, moved to the front.
  const std::size_t from = keeping_ ? std::min(keptFrom_, begin_) : begin_;
  if (from > 0) {
    if (end_ > from) std::memmove(buffer_.get(), buffer_.get() + from, end_ - from);
    begin_ -= from;
    end_ -= from;
    if (keeping_) keptFrom_ -= from;
  }
  if (capacity_ - end_ < chunkSize_) {
    // A line longer than what is held: make room for one more chunk.
    const std::size_t grown = std::max(capacity_ * 2, end_ + chunkSize_);
    auto bigger = std::make_unique_for_overwrite<char[]>(grown);
    if (end_ > 0) std::memcpy(bigger.get(), buffer_.get(), end_);
    buffer_ = std::move(bigger);
    capacity_ = grown;
  }
  char* const fresh = buffer_.get() + end_;
  const std::size_t room = capacity_ - end_;
  const std::size_t got = std::min(source_.Read(fresh, room), room);
  if (got == 0) {
    sourceDone_ = true;
    return false;
  }
  if (const char* stop = FindByte(fresh, fresh + got, kEndOfFile); stop != fresh + got) {
    const auto kept = static_cast<std::size_t>(stop - fresh);
    end_ += kept;
    sourceDone_ = true;
    return kept > 0;
  }
  end_ += got;
  return true;
}

std::optional<std::string_view> PlaylistLineReader::NextLineSlow() {
  for (;;) {
    while (begin_ < end_ && IsSkipped(buffer_[begin_])) ++begin_;
    if (begin_ < end_) break;
    if (!Fill()) return std::nullopt;
  }
  std::size_t searched = 0;  // bytes after begin_ known to hold no line feed
  for (;;) {
    const char* const start = buffer_.get() + begin_;
    const char* const limit = buffer_.get() + end_;
    if (const char* feed = FindByte(start + searched, limit, '\n'); feed != limit) {
      const auto length = static_cast<std::size_t>(feed - start);
      begin_ += length + 1;
      return std::string_view(start, length);
    }
    searched = end_ - begin_;
    if (!Fill()) {
      const std::string_view last(buffer_.get() + begin_, end_ - begin_);
      begin_ = end_;
      return last;
    }
  }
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

std::string PlaylistTitle(IPlaylistSource& source, std::int32_t position) {
  PlaylistLineReader reader(source);
  std::int32_t count = 0;
  while (count < position) {
    const auto line = reader.NextLine();
    if (!line) break;
    if (IsCommentLine(*line)) {
      reader.Keep(*line);  // the last comment line read, as it stands
    } else {
      ++count;
    }
  }
  return TitleFromCommentLine(LineText(reader.Kept()));
}

std::optional<std::string> PlaylistFileName(IPlaylistSource& source, std::int32_t position) {
  if (position < 1) return std::nullopt;
  PlaylistLineReader reader(source);
  std::int32_t count = 0;
  while (const auto line = reader.NextLine()) {
    if (IsCommentLine(*line)) continue;
    if (++count == position) return LineText(*line);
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
