// Playlist bytes through the line reader, PlaylistTitle and PlaylistFileName, with the source
// handing them out in chunks the input chooses and the scan limit where the input puts it: the
// lines, the title and the file name do not depend on the chunking, agree with the file read in
// one piece and with a plain reference reading of the line rules, a limit before the entry gives
// no title and no file name (never a line cut at the limit, never an earlier entry's title), and
// a read failure part-way gives no title and no file name unless the answer lay before it.
//
// Input: byte 0 the position (127 = INT32_MAX, -128 = INT32_MIN, otherwise as a signed byte);
// byte 1 the reader's chunk size (255 = its default); bytes 2-3 (little-endian) 0 for a source
// that never fails, otherwise 1 + the number of bytes it hands out before its reads fail;
// byte 4: its low 5 bits the number n of read sizes, its top 3 bits k the scan limit (0 = the
// reader's own, otherwise k/7 of the file's size, so 7 = the whole file); then n bytes, the sizes
// the source's successive reads give at most, over and over (0 = as much as asked); the rest is
// the file.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "winamp/playlist.hpp"

namespace {

// The most bytes of one line the reader gives (the rest of the line up to its line feed is
// dropped; a carriage return ending the line is not counted), and the most bytes of the file
// that one reading looks at.
constexpr std::size_t kMaxLineBytes = tbp::PlaylistLineReader::kMaxLineBytes;
constexpr std::uint64_t kMaxScanBytes = tbp::PlaylistLineReader::kMaxScannedBytes;

// ---- Reference reading of the line rules over the whole file. ----

struct ModelLine {
  std::string text;  // at most kMaxLineBytes, and a carriage return that ends the line
  bool cut = false;  // the line was longer
  bool operator==(const ModelLine&) const = default;
};

struct ModelReading {
  std::vector<ModelLine> lines;
  bool capped = false;  // the file goes on past the scan limit
};

ModelReading ModelLines(std::string_view file, std::uint64_t limit) {
  std::string_view seen =
      file.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), limit)));
  ModelReading reading;
  if (const auto stop = seen.find('\x1A'); stop != std::string_view::npos) {
    seen = seen.substr(0, stop);  // the first Ctrl-Z ends the file
  } else {
    reading.capped = file.size() > limit && file[static_cast<std::size_t>(limit)] != '\x1A';
  }
  std::size_t at = 0;
  for (;;) {
    while (at < seen.size() && static_cast<unsigned char>(seen[at]) <= 32) ++at;
    if (at == seen.size()) return reading;
    const std::size_t feed = std::min(seen.find('\n', at), seen.size());
    const std::string_view raw = seen.substr(at, feed - at);
    // A line running into the limit may end anyhow beyond it; only one already too long for
    // any ending is given (cut).
    if (feed == seen.size() && reading.capped && raw.size() <= kMaxLineBytes + 1) return reading;
    const std::size_t counted = !raw.empty() && raw.back() == '\r' ? raw.size() - 1 : raw.size();
    ModelLine line;
    line.cut = counted > kMaxLineBytes;
    line.text = std::string(raw.substr(0, line.cut ? kMaxLineBytes : raw.size()));
    reading.lines.push_back(std::move(line));
    at = feed < seen.size() ? feed + 1 : feed;
  }
}

bool ModelIsComment(const ModelLine& line) {
  return !line.text.empty() && line.text[0] == '#';
}

std::string ModelWithoutReturns(const std::string& line) {
  std::string text;
  for (const char c : line) {
    if (c != '\r') text += c;
  }
  return text;
}

std::string ModelTitle(const ModelReading& reading, std::int32_t position) {
  const std::vector<ModelLine>& lines = reading.lines;
  std::string comment;
  std::int32_t count = 0;
  for (std::size_t i = 0; i < lines.size() && count < position; ++i) {
    if (ModelIsComment(lines[i])) {
      comment = lines[i].text;
    } else {
      ++count;
    }
  }
  if (count < position && reading.capped) return {};  // the entry lies past the limit
  const std::string text = ModelWithoutReturns(comment);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ',') return text.substr(i + 1);
  }
  return text;
}

std::optional<std::string> ModelFileName(const ModelReading& reading, std::int32_t position) {
  std::int32_t count = 0;
  for (const ModelLine& line : reading.lines) {
    if (!ModelIsComment(line) && ++count == position) {
      if (line.cut) return std::nullopt;  // no path the system opens is that long
      return ModelWithoutReturns(line.text);
    }
  }
  return std::nullopt;
}

// ---- The source under test. ----

// Hands out the file in reads of the given sizes, in turn; with failAt, once that many bytes are
// out every read scribbles over the buffer and fails.
class ChunkedSource final : public tbp::IPlaylistSource {
 public:
  ChunkedSource(std::string_view file, std::vector<std::size_t> pieces,
                std::optional<std::size_t> failAt = std::nullopt)
      : file_(file), pieces_(std::move(pieces)), failAt_(failAt) {}

  std::optional<std::size_t> Read(char* buffer, std::size_t size) override {
    if (size == 0) std::abort();  // the reader always asks for at least one byte
    std::size_t count = std::min(size, file_.size() - offset_);
    if (!pieces_.empty()) {
      const std::size_t piece = pieces_[next_++ % pieces_.size()];
      if (piece != 0) count = std::min(count, piece);
    }
    if (failAt_) {
      if (offset_ >= *failAt_) {
        // Line feeds over where the rest of the file would go, which the reader must not take.
        std::memset(buffer, '\n', std::min(size, file_.size() - offset_ + 1));
        return std::nullopt;
      }
      count = std::min(count, *failAt_ - offset_);
    }
    std::memcpy(buffer, file_.data() + offset_, count);
    offset_ += count;
    return count;
  }

 private:
  std::string_view file_;
  std::vector<std::size_t> pieces_;
  std::optional<std::size_t> failAt_;
  std::size_t offset_ = 0;
  std::size_t next_ = 0;
};

// Every line of the file through one reader, as ModelLines gives them; after a read failure
// the reader says so, and its last line may be the part of a line read before the failure.
std::vector<ModelLine> ReadLines(tbp::IPlaylistSource& source, std::size_t chunkSize,
                                 std::uint64_t limit, bool& failed, bool& capped) {
  tbp::PlaylistLineReader reader(source, chunkSize, limit);
  std::vector<ModelLine> lines;
  while (const auto line = reader.NextLine()) {
    if (line->empty() || static_cast<unsigned char>(line->front()) <= 32) std::abort();
    if (line->find('\n') != std::string_view::npos) std::abort();
    if (line->find('\x1A') != std::string_view::npos) std::abort();
    if (line->size() > kMaxLineBytes + 1) std::abort();
    if (line->size() == kMaxLineBytes + 1 && line->back() != '\r') std::abort();
    if (reader.LastLineCut() && line->size() != kMaxLineBytes) std::abort();
    lines.push_back({std::string(*line), reader.LastLineCut()});
  }
  // The end stays the end.
  if (reader.NextLine() || reader.NextLine()) std::abort();
  failed = reader.Failed();
  capped = reader.Capped();
  return lines;
}

// Lines read up to a failure: the lines before it whole, the last one perhaps in part.
bool IsReadBeforeFailure(const std::vector<ModelLine>& head, const std::vector<ModelLine>& whole) {
  if (head.size() > whole.size()) return false;
  for (std::size_t i = 0; i + 1 < head.size(); ++i) {
    if (!(head[i] == whole[i])) return false;
  }
  if (head.empty()) return true;
  // The part read of the last line agrees with the whole line as far as both go (the part may
  // hold the carriage return after the bytes kept of a line that turned out longer).
  const std::string& last = head.back().text;
  const std::string& full = whole[head.size() - 1].text;
  const std::size_t common = std::min(last.size(), full.size());
  return last.compare(0, common, full, 0, common) == 0;
}

std::int32_t PositionFrom(std::uint8_t byte) {
  const auto value = static_cast<std::int8_t>(byte);
  if (value == INT8_MAX) return INT32_MAX;
  if (value == INT8_MIN) return INT32_MIN;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::int32_t position = PositionFrom(data[0]);
  const std::size_t chunkSize = data[1] == 255 ? tbp::PlaylistLineReader::kChunkSize : data[1];
  const std::size_t failCode = data[2] | (static_cast<std::size_t>(data[3]) << 8);
  const std::optional<std::size_t> failAt =
      failCode == 0 ? std::nullopt : std::optional<std::size_t>(failCode - 1);
  const unsigned limitSevenths = data[4] >> 5;
  std::size_t at = 5;
  std::vector<std::size_t> pieces;
  for (std::size_t n = data[4] % 32; n > 0 && at < size; --n) pieces.push_back(data[at++]);
  const std::string_view file(reinterpret_cast<const char*>(data + at), size - at);
  const std::uint64_t limit = limitSevenths == 0 ? kMaxScanBytes : file.size() * limitSevenths / 7;

  const ModelReading expected = ModelLines(file, limit);

  // The line reader, in the chosen chunks and in one piece.
  {
    bool failed = true, capped = false;
    ChunkedSource chunked(file, pieces);
    if (ReadLines(chunked, chunkSize, limit, failed, capped) != expected.lines || failed ||
        capped != expected.capped) {
      std::abort();
    }
    ChunkedSource whole(file, {});
    if (ReadLines(whole, tbp::PlaylistLineReader::kChunkSize, limit, failed, capped) !=
            expected.lines ||
        failed || capped != expected.capped) {
      std::abort();
    }
  }

  // Title and file name, in the chosen chunks and in one piece.
  const std::string title = ModelTitle(expected, position);
  const std::optional<std::string> fileName = ModelFileName(expected, position);
  {
    ChunkedSource chunked(file, pieces), whole(file, {});
    if (tbp::PlaylistTitle(chunked, position, limit) != title) std::abort();
    if (tbp::PlaylistTitle(whole, position, limit) != title) std::abort();
  }
  {
    ChunkedSource chunked(file, pieces), whole(file, {});
    if (tbp::PlaylistFileName(chunked, position, limit) != fileName) std::abort();
    if (tbp::PlaylistFileName(whole, position, limit) != fileName) std::abort();
  }

  // A read failure: the lines before it (as the whole file has them, whatever the limit), then
  // the end. A title or file name that lay before the failure is answered as above; one that
  // did not is no answer at all.
  if (failAt) {
    bool failed = false, capped = false;
    ChunkedSource failingLines(file, pieces, failAt);
    const std::vector<ModelLine> lines = ReadLines(failingLines, chunkSize, limit, failed, capped);
    if (failed ? !IsReadBeforeFailure(lines, ModelLines(file, kMaxScanBytes).lines)
               : lines != expected.lines) {
      std::abort();
    }
    ChunkedSource failingTitle(file, pieces, failAt);
    const std::string gotTitle = tbp::PlaylistTitle(failingTitle, position, limit);
    if (gotTitle != title && !gotTitle.empty()) std::abort();
    ChunkedSource failingFile(file, pieces, failAt);
    const auto gotFile = tbp::PlaylistFileName(failingFile, position, limit);
    if (gotFile != fileName && gotFile) std::abort();
  }
  return 0;
}
