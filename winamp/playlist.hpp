// Winamp's playlist file: its line rules, the title and the file name of an entry, and
// Winamp's folder taken from its uninstall command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/find_byte.hpp"

namespace tbp {

// The playlist file, in Winamp's folder.
inline constexpr std::string_view kPlaylistFileName = "Winamp.m3u";

// The playlist file's bytes, read in order from its start.
class IPlaylistSource {
 public:
  virtual ~IPlaylistSource() = default;
  // Fills up to size bytes and returns how many; 0 only at the end of the file.
  // A read failure throws.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

// Splits the playlist file into lines:
// - the first Ctrl-Z (26) ends the file;
// - before each line every byte of value 32 or less is skipped; when only such bytes remain,
//   the file is at its end;
// - a line ends at a line feed (or at the end of the file).
// The source is read in large chunks, and only as far as the lines asked for.
class PlaylistLineReader {
 public:
  static constexpr std::size_t kChunkSize = 64 * 1024;

  explicit PlaylistLineReader(IPlaylistSource& source, std::size_t chunkSize = kChunkSize);

  // The next line as it stands in the file, carriage returns still in it (LineText drops
  // them); it starts with a byte above 32. Valid until the next call. None at the end.
  std::optional<std::string_view> NextLine() {
    // Most lines start right after the previous line feed and end inside the bytes held.
    if (begin_ < end_ && !IsSkipped(buffer_[begin_])) {
      const char* const start = buffer_.get() + begin_;
      const char* const limit = buffer_.get() + end_;
      if (const char* feed = FindByte(start, limit, '\n'); feed != limit) {
        const auto length = static_cast<std::size_t>(feed - start);
        begin_ += length + 1;
        return std::string_view(start, length);
      }
    }
    return NextLineSlow();
  }

  // Keeps the bytes of `line`, a line this reader returned, valid across the reads that follow,
  // until another line is kept; Kept() gives them (empty before any line was kept).
  void Keep(std::string_view line) {
    keptFrom_ = static_cast<std::size_t>(line.data() - buffer_.get());
    keptLength_ = line.size();
    keeping_ = true;
  }
  std::string_view Kept() const {
    return keeping_ ? std::string_view(buffer_.get() + keptFrom_, keptLength_) : std::string_view();
  }

 private:
  // Bytes of value 32 or less, skipped before each line.
  static bool IsSkipped(char byte) { return static_cast<unsigned char>(byte) <= 32; }

  std::optional<std::string_view> NextLineSlow();

  // Keeps the unread bytes, moved to the front, and reads one more chunk after them.
  // False when nothing more could be added.
  bool Fill();

  IPlaylistSource& source_;
  std::size_t chunkSize_;
  std::size_t capacity_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // first unread byte
  std::size_t end_ = 0;    // end of the bytes read so far
  bool sourceDone_ = false;
  bool keeping_ = false;  // a kept line lies before begin_, from keptFrom_
  std::size_t keptFrom_ = 0;
  std::size_t keptLength_ = 0;
};

// A line whose first byte is "#".
inline bool IsCommentLine(std::string_view line) {
  return !line.empty() && line.front() == '#';
}

// The line's text: carriage returns dropped, everything else as it stands.
std::string LineText(std::string_view line);

// The display title held by a comment line: everything after its first comma; a line without
// a comma is returned whole.
std::string TitleFromCommentLine(std::string_view line);

// The title of the entry at the 1-based position: from the last comment line read before that
// entry line (or before the end, for a position past the last entry). Empty for positions
// below 1 and when no comment line came first.
std::string PlaylistTitle(IPlaylistSource& source, std::int32_t position);

// The entry line at the 1-based position, or none when there is no such entry.
std::optional<std::string> PlaylistFileName(IPlaylistSource& source, std::int32_t position);

// Winamp's folder from its uninstall command line: one leading double quote removed, then cut
// back to the last backslash (kept). Empty when no backslash is left.
std::string FolderFromUninstallString(std::string_view uninstall);

}  // namespace tbp
