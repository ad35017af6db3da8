// Winamp's playlist file: its line rules, the title and the file name of an entry, and
// Winamp's folder taken from its uninstall command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/find_byte.hpp"
#include "common/winamp_protocol.hpp"

namespace tbp {

// The playlist file's bytes, read in order from its start.
class IPlaylistSource {
 public:
  virtual ~IPlaylistSource() = default;
  // Fills up to size bytes and returns how many; 0 only at the end of the file; none when the
  // read failed.
  [[nodiscard]] virtual std::optional<std::size_t> Read(char* buffer, std::size_t size) = 0;
  // Called once the reader holds all it needs, before the answer is built from its bytes: a
  // file can be closed here, so that no allocation is made while it is open.
  virtual void Finished() {}
};

// Splits the playlist file into lines:
// - the first Ctrl-Z (26) ends the file;
// - before each line every byte of value 32 or less is skipped; when only such bytes remain,
//   the file is at its end;
// - a line ends at a line feed (or at the end of the file).
// The source is read in chunks, and only as far as the lines asked for. Whatever the file
// holds, the reader's memory is fixed (one chunk and one line's worth): of a line longer than
// kMaxLineBytes, not counting the carriage return that ends it, only the first kMaxLineBytes
// are given, marked as cut. That memory is one block, allocated when the reader is made. It reads
// at most scanLimit bytes of the file (and one more, to tell whether the file goes on): a file that
// goes on past them is capped there, and the line that runs into the cap is not given (unless it is
// already known to be cut), as nothing after it is. A failed read ends the file too, and is
// reported by Failed().
class PlaylistLineReader {
 public:
  static constexpr std::size_t kChunkSize = 64 * 1024;
  // Titles and paths are short: a path the system can open has at most 260 characters.
  static constexpr std::size_t kMaxLineBytes = 4096;
  // About 200,000 entries of a playlist as Winamp writes it; under Wine reading and scanning
  // this much takes some tens of milliseconds.
  static constexpr std::uint64_t kMaxScannedBytes = 32u * 1024 * 1024;

  explicit PlaylistLineReader(IPlaylistSource& source, std::size_t chunkSize = kChunkSize,
                              std::uint64_t scanLimit = kMaxScannedBytes);

  // The next line as it stands in the file, carriage returns still in it (LineText drops
  // them); it starts with a byte above 32. Valid until the next call. None at the end.
  std::optional<std::string_view> NextLine() {
    // Most lines start right after the previous line feed and end inside the bytes held.
    if (!skippingRest_ && begin_ < end_ && !IsSkipped(buffer_[begin_])) {
      const char* const start = buffer_.get() + begin_;
      if (const char* feed = FindLineFeed(start); feed != buffer_.get() + end_) {
        const auto length = static_cast<std::size_t>(feed - start);
        if (length <= kMaxLineBytes) {
          lastStart_ = begin_;
          lastLength_ = length;
          begin_ += length + 1;
          lastLineCut_ = false;
          return std::string_view(start, length);
        }
      }
    }
    return NextLineSlow();
  }

  // Reads lines until `entries` entry lines (lines not starting with "#") were read or the lines
  // end, and keeps the last comment line read (KeptLine). Returns the entry lines read.
  std::int32_t SkipEntries(std::int32_t entries);

  // The last comment line SkipEntries read, as it stands; empty when it read none. It is copied
  // only when the bytes it stands in are about to be reused, so passing many comment lines costs
  // no copies.
  std::string_view KeptLine() const {
    return std::string_view(buffer_.get() + (keptInBuffer_ ? keptStart_ : kKeptCopyStart),
                            keptLength_);
  }

  // Whether the line NextLine gave last was longer than kMaxLineBytes (and so was cut).
  bool LastLineCut() const { return lastLineCut_; }

  // Whether a read of the source failed; the lines before the failure were given.
  bool Failed() const { return failed_; }

  // Whether the reading stopped at the scan limit with more of the file after it.
  bool Capped() const { return capped_; }

 private:
  static constexpr char kEndOfFile = 26;  // Ctrl-Z
  // The buffer: chunk + one line with its carriage return + a byte, where a line is decided;
  // then the kept line's copy (a line given is at most kMaxLineBytes and its carriage return).
  static constexpr std::size_t kKeptCopyStart = kChunkSize + kMaxLineBytes + 2;
  static constexpr std::size_t kBufferSize = kKeptCopyStart + kMaxLineBytes + 1;

  // Marks the line NextLine gave last as the kept line.
  void KeepLastLine() {
    keptStart_ = lastStart_;
    keptLength_ = lastLength_;
    keptInBuffer_ = true;
  }

  // Bytes of value 32 or less, skipped before each line.
  static bool IsSkipped(char byte) { return static_cast<unsigned char>(byte) <= 32; }

  // The first line feed from `from` on among the bytes held, or their end. A Ctrl-Z met first
  // ends the file there: the bytes held are cut before it and nothing more is read. (The search
  // for the one and the other is one pass over the bytes.)
  const char* FindLineFeed(const char* from) {
    const char* const end = buffer_.get() + end_;
    const char* const found = FindEitherByte(from, end, '\n', kEndOfFile, sse2_);
    if (found == end || *found == '\n') return found;
    EndFileAt(found);
    return found;
  }
  void EndFileAt(const char* endOfFile);

  std::optional<std::string_view> NextLineSlow();
  // Passes over the rest of a cut line, up to and including its line feed.
  bool SkipRestOfLine();
  // Gives the line from begin_ of `length` bytes (cut to kMaxLineBytes when it is longer, its
  // ending carriage return not counted) and moves `consumed` bytes on.
  std::string_view TakeLine(std::size_t length, std::size_t consumed);

  // Moves the unread bytes to the front and reads one more chunk after them. False when
  // nothing more could be added.
  bool Fill();
  // At the scan limit: whether the file goes on (a byte other than Ctrl-Z follows).
  bool GoesOnPastTheLimit(char* spare);

  IPlaylistSource& source_;
  std::size_t chunkSize_;
  std::uint64_t scanLimit_;
  std::unique_ptr<char[]> buffer_;  // kBufferSize bytes
  std::size_t begin_ = 0;           // first unread byte
  std::size_t end_ = 0;             // end of the bytes read so far
  std::uint64_t scanned_ = 0;       // bytes read from the source
  bool sourceDone_ = false;
  bool failed_ = false;
  bool capped_ = false;
  bool lastLineCut_ = false;
  bool skippingRest_ = false;  // the bytes up to the next line feed belong to a cut line
  std::size_t lastStart_ = 0;  // the line NextLine gave last, in the buffer
  std::size_t lastLength_ = 0;
  std::size_t keptStart_ = 0;  // the kept line while it is still in the buffer
  std::size_t keptLength_ = 0;
  bool keptInBuffer_ = false;             // else the kept line is at kKeptCopyStart
  const bool sse2_ = ProcessorHasSse2();  // asked once per reader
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
// below 1, when no comment line came first, when the file failed while being read, and when
// the scan limit came before the entry: what lies beyond is unknown, so no line before the limit
// is taken for the title. The source is Finished before the title is built.
std::string PlaylistTitle(IPlaylistSource& source, std::int32_t position,
                          std::uint64_t scanLimit = PlaylistLineReader::kMaxScannedBytes);

// The entry line at the 1-based position; none when there is no such entry before the scan
// limit, when the entry line was cut (no path the system opens is that long), or when the file
// failed while being read. The source is Finished before the name is built.
std::optional<std::string> PlaylistFileName(
    IPlaylistSource& source, std::int32_t position,
    std::uint64_t scanLimit = PlaylistLineReader::kMaxScannedBytes);

// Winamp's folder from its uninstall command line: one leading double quote removed, then cut
// back to the last backslash (kept). Empty when no backslash is left.
std::string FolderFromUninstallString(std::string_view uninstall);

}  // namespace tbp
