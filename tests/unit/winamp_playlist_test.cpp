/*
 * Runs the playlist reader, and the title and file name lookups built on it, over in-memory
 * sources instead of a file. Most tests repeat each case with several read sizes, because a line's
 * end, a Ctrl-Z or the scan limit may fall anywhere within a read, and the answer must not depend
 * on it. Other sources fail or never end, to show that a cut line is not taken for an entry and
 * that reading stays bounded. Sources only move forward, so each lookup gets a new one. The last
 * test covers the folder taken from an uninstall command.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "winamp/playlist.hpp"

using namespace tbp;
using namespace std::string_literals;

namespace {

// The playlist's bytes, handed out at most `piece` bytes per read so that lines straddle the
// reader's chunks; counts what was read.
class MemorySource final : public IPlaylistSource {
 public:
  // With the default piece only the reader's own request size limits a read.
  explicit MemorySource(std::string bytes, std::size_t piece = SIZE_MAX)
      : bytes_(std::move(bytes)), piece_(piece) {}
  std::optional<std::size_t> Read(char* buffer, std::size_t size) override {
    // Once all bytes are handed out the count is 0, which the reader takes as the end of the file.
    // This source does not report a failure.
    const std::size_t count = std::min({size, piece_, bytes_.size() - offset_});
    std::memcpy(buffer, bytes_.data() + offset_, count);
    offset_ += count;
    return count;
  }
  // Equals the bytes consumed so far, which lets a test check how far the reader went.
  std::size_t offset() const { return offset_; }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t offset_ = 0;
};

// Read sizes that put chunk ends inside lines, at line ends and between CR and LF.
constexpr std::size_t kPieces[] = {1, 2, 3, 7, SIZE_MAX};

// Byte positions in this text matter: the scan limit tests compute their limits from it. The first
// title has commas of its own, to show that only the first comma separates.
const std::string kExtended =
    "#EXTM3U\r\n"
    "#EXTINF:123,Artist - Song, Part 1, Live\r\n"
    "C:\\Music\\a.mp3\r\n"
    "#EXTINF:200,Second\r\n"
    "C:\\Music\\b.mp3\r\n"
    "#EXTINF:-1,Third\r\n"
    "C:\\Music\\c.mp3\r\n";

struct TitleCase {
  const char* what;
  std::string bytes;
  std::int32_t position;
  std::string title;
};

// An empty optional means that no entry is given, which stays distinct from an entry with some
// text.
struct FileCase {
  const char* what;
  std::string bytes;
  std::int32_t position;
  std::optional<std::string> file;
};

}  // namespace

TEST(PlaylistTitle, FollowsTheLineRules) {
  // The expected title comes from the last comment line met before the entry is counted. For
  // position 2 in kExtended the reader keeps the header, then the 123 line, counts a.mp3 as 1,
  // keeps the 200 line and stops at b.mp3, so the title is "Second". Nothing ties a comment line
  // to its entry, which is why an entry without one inherits the earlier title, and a position
  // past the end gets the last.
  const TitleCase cases[] = {
      {"first entry: commas after the first one stay", kExtended, 1, "Artist - Song, Part 1, Live"},
      {"second entry", kExtended, 2, "Second"},
      {"last entry", kExtended, 3, "Third"},
      {"past the end: the last comment line", kExtended, 4, "Third"},
      {"far past the end", kExtended, INT32_MAX, "Third"},
      {"position 0 reads nothing", kExtended, 0, ""},
      {"negative position", kExtended, -1, ""},
      {"lowest position", kExtended, INT32_MIN, ""},
      {"entry without its own line: the header, whole", "#EXTM3U\na.mp3\n", 1, "#EXTM3U"},
      {"entry without its own line: the earlier entry's", "#EXTM3U\n#EXTINF:1,One\na.mp3\nb.mp3\n",
       2, "One"},
      {"header only, past the end", "#EXTM3U", 1, "#EXTM3U"},
      {"blank and indented lines do not shift positions",
       "#EXTM3U\n\n \t#EXTINF:1,One\n\t  a.mp3\n\n\n   \n\r\n#EXTINF:2,Two\n b.mp3\n", 2, "Two"},
      {"an indented # line is a comment line", "  \t#EXTINF:1,One\n  #x,Two\na.mp3\n", 1, "Two"},
      {"# later in a line makes no comment", "#EXTINF:1,One\na#b.mp3\n#EXTINF:2,Two\nc\n", 1,
       "One"},
      {"no comment lines", "a.mp3\nb.mp3\nc.mp3", 2, ""},
      {"empty file", "", 1, ""},
      {"only blanks and control bytes", " \r\n\t\n\x01\x1F ", 1, ""},
      {"zero bytes are skipped like blanks", "\0\0#EXTINF:1,Z\n\0a.mp3\n"s, 1, "Z"},
      {"carriage returns are dropped anywhere", "#EXTINF:1,O\rne\r\r\na.mp3\r\n", 1, "One"},
      {"a carriage return alone ends no line", "#EXTINF:1,One\ra.mp3\r#EXTINF:2,Two\r", 1,
       "Onea.mp3#EXTINF:2,Two"},
      {"Ctrl-Z ends the file", "#EXTINF:1,One\na.mp3\n\x1A#EXTINF:2,Two\nb.mp3\n", 2, "One"},
      {"Ctrl-Z ends the file inside a line", "#EXTINF:1,One\na.mp3\n#EXTINF:2,Tw\x1Ao\nb.mp3\n", 2,
       "Tw"},
      {"trailing blanks and inner control bytes stay", "#EXTINF:1,A\tB  \na.mp3\n", 1, "A\tB  "},
      {"a comma at the end leaves nothing", "#EXTINF:1,\na.mp3\n", 1, ""},
      {"Windows-1251 bytes stay", "#EXTINF:1,\xC8\xE3\xF0\xE0, \xFF\na.mp3\n", 1,
       "\xC8\xE3\xF0\xE0, \xFF"},
      {"no final line feed", "#EXTINF:1,One\na.mp3\n#EXTINF:2,Two\nb.mp3", 2, "Two"},
  };
  for (const TitleCase& c : cases) {
    for (const std::size_t piece : kPieces) {
      // Built inside the inner loop because a source cannot be rewound; a shared one would start
      // the next lookup at the end of the file.
      MemorySource source(c.bytes, piece);
      EXPECT_EQ(PlaylistTitle(source, c.position), c.title) << c.what << ", piece " << piece;
    }
  }
}

TEST(PlaylistFileName, FollowsTheLineRules) {
  // Comment lines are passed over and do not count as positions. Some literals are split right
  // after \x1A because a hex escape takes every hex digit that follows: joined to "b.mp3" or
  // "a.mp3", the letter would become part of the escape.
  const FileCase cases[] = {
      {"first entry", kExtended, 1, "C:\\Music\\a.mp3"},
      {"second entry", kExtended, 2, "C:\\Music\\b.mp3"},
      {"last entry", kExtended, 3, "C:\\Music\\c.mp3"},
      {"past the end", kExtended, 4, std::nullopt},
      {"position 0", kExtended, 0, std::nullopt},
      {"negative position", kExtended, -2, std::nullopt},
      {"no comment lines", "a.mp3\nb.mp3\nc.mp3", 3, "c.mp3"},
      {"no comment lines, past the end", "a.mp3\nb.mp3\nc.mp3", 4, std::nullopt},
      {"leading blanks skipped, trailing kept, relative path as it is",
       "#EXTM3U\n\n\t  ..\\a b.mp3 \t\r\n", 1, "..\\a b.mp3 \t"},
      {"blank and indented lines do not shift positions",
       "\n  a.mp3\n\n\t#EXTINF:1,x\n\n   b.mp3\n", 2, "b.mp3"},
      {"carriage returns are dropped anywhere", "a\r.mp3\r\r\n", 1, "a.mp3"},
      {"Ctrl-Z ends the file",
       "a.mp3\n\x1A"
       "b.mp3\n",
       2, std::nullopt},
      {"Ctrl-Z ends the entry line", "a.mp3\nb.m\x1Ap3\n", 2, "b.m"},
      {"Ctrl-Z first",
       "\x1A"
       "a.mp3\n",
       1, std::nullopt},
      {"empty file", "", 1, std::nullopt},
      {"zero bytes inside the line stay", "a\0b.mp3\n"s, 1, "a\0b.mp3"s},
  };
  for (const FileCase& c : cases) {
    for (const std::size_t piece : kPieces) {
      MemorySource source(c.bytes, piece);
      EXPECT_EQ(PlaylistFileName(source, c.position), c.file) << c.what << ", piece " << piece;
    }
  }
}

TEST(PlaylistLineReader, LinesAcrossChunksOfAnySize) {
  // Holds a carriage return before a line feed, empty and blank-only lines, an indented comment
  // and a last line of only a blank. NextLine leaves the carriage return in, so the first expected
  // line still ends with it.
  const std::string bytes = "  first line\r\n\n\t#second\nthird, longer than a chunk\n \n";
  const std::vector<std::string> expected = {"first line\r", "#second",
                                             "third, longer than a chunk"};
  // Goes one past the text's length, so the sizes run from one byte per fill to the whole text in
  // a single fill.
  for (std::size_t chunk = 1; chunk <= bytes.size() + 1; ++chunk) {
    MemorySource source(bytes);
    PlaylistLineReader reader(source, chunk);
    // The lines are copied into strings because a returned view is valid only until the next call,
    // which may move the buffer's bytes.
    std::vector<std::string> lines;
    while (const auto line = reader.NextLine()) lines.emplace_back(*line);
    EXPECT_EQ(lines, expected) << "chunk " << chunk;
    // Asking again after the end must still give none.
    EXPECT_FALSE(reader.NextLine());
  }
}

TEST(PlaylistLineReader, ReadsOnlyAsFarAsTheEntryAsked) {
  std::string bytes = "#EXTM3U\r\n";
  // Each entry takes 43 bytes, 24 for the comment line and 19 for the path, so the text comes to
  // 860,009 bytes, well over the 262,144 asserted below. Without that margin the offset checks
  // would prove little.
  for (int i = 0; i < 20000; ++i) bytes += "#EXTINF:100,Some title\r\nC:\\Music\\song.mp3\r\n";
  ASSERT_GT(bytes.size(), 4 * PlaylistLineReader::kChunkSize);
  MemorySource near(bytes);
  EXPECT_EQ(PlaylistTitle(near, 2), "Some title");
  // The entry lies within the first chunk, so a second read would mean that the reader went on
  // past the line it needed.
  EXPECT_LE(near.offset(), PlaylistLineReader::kChunkSize);
  MemorySource file(bytes);
  EXPECT_EQ(PlaylistFileName(file, 3), "C:\\Music\\song.mp3");
  EXPECT_LE(file.offset(), PlaylistLineReader::kChunkSize);
}

TEST(PlaylistLineReader, AFailedReadGivesNoTitleAndNoFileName) {
  // The bytes before the failure hold the entry asked for, up to its last byte: a cut line must
  // not pass for the entry.
  struct FailingSource final : IPlaylistSource {
    std::string bytes;
    explicit FailingSource(std::string b) : bytes(std::move(b)) {}
    std::optional<std::size_t> Read(char* buffer, std::size_t size) override {
      // Gives a failure where an ordinary source would give 0, so the reader has to tell a broken
      // read from the end of the file.
      if (bytes.empty()) return std::nullopt;
      const std::size_t count = std::min(size, bytes.size());
      std::memcpy(buffer, bytes.data(), count);
      bytes.erase(0, count);
      return count;
    }
  };
  // Failing before the entry is complete gives nothing; an entry read whole before the failure
  // is answered, since the failure lies beyond what the call reads.
  const struct {
    const char* before;
    const char* title;
    std::optional<std::string> file;
  } cases[] = {
      {"", "", std::nullopt},
      {"#EXTINF:1,One\nC:\\a.mp", "", std::nullopt},
      {"#EXTINF:1,One\nC:\\a.mp3\n#EXTINF:2,Two", "One", "C:\\a.mp3"},
  };
  // In the second case "C:\a.mp" has no line feed, so the reader asks for more and the read fails;
  // the text looks like a last line, and only the failure flag keeps it from being returned. In
  // the third case the line feed after a.mp3 is already held, so the failing read is not reached.
  for (const auto& c : cases) {
    FailingSource title(c.before);
    EXPECT_EQ(PlaylistTitle(title, 1), c.title) << c.before;
    FailingSource file(c.before);
    EXPECT_EQ(PlaylistFileName(file, 1), c.file) << c.before;
  }
  FailingSource nothingRead("");
  EXPECT_EQ(PlaylistTitle(nothingRead, 0), "");  // nothing is read for position 0
}

TEST(PlaylistLineReader, MemoryAndScanStayBoundedWhateverTheFileHolds) {
  // A source of endless bytes that counts what it handed out.
  struct EndlessSource final : IPlaylistSource {
    char fill;
    std::uint64_t handed = 0;
    explicit EndlessSource(char f) : fill(f) {}
    // Fills every request completely and reports neither an end nor a failure, so only the
    // reader's own limit can stop the loop.
    std::optional<std::size_t> Read(char* buffer, std::size_t size) override {
      std::memset(buffer, fill, size);
      handed += size;
      return size;
    }
  };
  // The scanned bytes, and one more that tells whether the file goes on.
  constexpr std::uint64_t kBound = PlaylistLineReader::kMaxScannedBytes + 1;
  // The fills take different paths: zero bytes and line feeds are skipped as blanks before a line,
  // 'x' makes one entry line that is cut and then passed over, and '#' does the same as a comment
  // line. None can reach position 1000000, so each lookup runs into the limit.
  for (const char fill : {'\0', 'x', '\n', '#'}) {
    EndlessSource title(fill);
    EXPECT_EQ(PlaylistTitle(title, 1000000), "") << int(fill);
    EXPECT_LE(title.handed, kBound) << int(fill);
    EndlessSource file(fill);
    EXPECT_EQ(PlaylistFileName(file, 1000000), std::nullopt) << int(fill);
    EXPECT_LE(file.handed, kBound) << int(fill);
  }
  // One endless comment line: the limit comes before any entry.
  EndlessSource longTitle('#');
  // The cut comment line is kept as a candidate title, but the search for the entry after it hits
  // the limit, and a capped reader gives an empty title.
  EXPECT_EQ(PlaylistTitle(longTitle, 1), "");
}

TEST(PlaylistLineReader, TheScanLimitBeforeTheEntryGivesNoTitleAndNoFileName) {
  // Gives the number of bytes up to and including the first occurrence of text. For
  // "#EXTINF:200,Sec" that is 66 bytes before it plus its own 15, so 81. The text must occur in
  // kExtended, or the sum is meaningless.
  const auto after = [](std::string_view text) { return kExtended.find(text) + text.size(); };
  // The first line takes 14 bytes and a.mp3 takes 5, so a limit of 19 ends just before the Ctrl-Z.
  // The one extra byte read there is the Ctrl-Z, which counts as the end of the file, so a.mp3 is
  // a complete line and not a capped one.
  const std::string endsAtLimit = "#EXTINF:1,One\na.mp3\x1A#EXTINF:2,Two\nb.mp3\n";
  const struct {
    const char* what;
    std::string bytes;
    std::uint64_t limit;
    std::int32_t position;
    std::string title;
    std::optional<std::string> file;
  } cases[] = {
      {"limit inside the title line", kExtended, after("#EXTINF:200,Sec"), 2, "", std::nullopt},
      {"limit inside the path line", kExtended, after("C:\\Music\\b.m"), 2, "", std::nullopt},
      {"limit before the path line's CR LF", kExtended, after("C:\\Music\\b.mp3"), 2, "",
       std::nullopt},
      {"limit between the path line's CR and LF", kExtended, after("C:\\Music\\b.mp3\r"), 2, "",
       std::nullopt},
      {"limit right after the entry", kExtended, after("C:\\Music\\b.mp3\r\n"), 2, "Second",
       "C:\\Music\\b.mp3"},
      {"entry before the limit, asked past it", kExtended, after("C:\\Music\\b.mp3\r\n"), 3, "",
       std::nullopt},
      {"far past the limit: no earlier entry's title", kExtended, after("Third\r\n"), INT32_MAX, "",
       std::nullopt},
      {"the file ends at the limit", kExtended, kExtended.size(), 4, "Third", std::nullopt},
      {"the file ends at the limit, entry without line end", "#EXTINF:1,One\na.mp3", 19, 1, "One",
       "a.mp3"},
      {"a Ctrl-Z right after the limit ends the file there", endsAtLimit, 19, 1, "One", "a.mp3"},
      {"a Ctrl-Z right after the limit, asked past it", endsAtLimit, 19, 2, "One", std::nullopt},
      {"limit 0", kExtended, 0, 1, "", std::nullopt},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : kPieces) {
      MemorySource title(c.bytes, piece);
      // Small limits are passed in so that the cap can be placed at an exact byte; with the
      // default these short texts would end long before it.
      EXPECT_EQ(PlaylistTitle(title, c.position, c.limit), c.title) << c.what << ", " << piece;
      MemorySource file(c.bytes, piece);
      EXPECT_EQ(PlaylistFileName(file, c.position, c.limit), c.file) << c.what << ", " << piece;
    }
  }
}

TEST(PlaylistLineReader, TheCarriageReturnEndingALineCountsNotAgainstItsLength) {
  const std::size_t max = PlaylistLineReader::kMaxLineBytes;
  // With a maximum of 4096, this text plus a carriage return and line feed is a line of 4097
  // bytes, of which 4096 count, so it is kept. A second carriage return makes 4097 count, and the
  // line is cut.
  const std::string exact(max, 'e');
  const struct {
    const char* what;
    std::string path;  // the path line as it ends the file
    bool kept;
  } cases[] = {
      {"line feed", exact + "\n", true},
      {"carriage return, line feed", exact + "\r\n", true},
      {"carriage return at the end of the file", exact + "\r", true},
      {"two carriage returns", exact + "\r\r\n", false},
      {"one byte more", exact + "x\r\n", false},
      {"one byte more at the end of the file", exact + "x", false},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : kPieces) {
      MemorySource file("#EXTINF:1,One\n" + c.path, piece);
      EXPECT_EQ(PlaylistFileName(file, 1), c.kept ? std::optional(exact) : std::nullopt)
          << c.what << ", " << piece;
      // The added line feed either ends the path line or, where it already had one, makes an empty
      // line that is skipped. Either way b.mp3 must be the second entry, even after a cut line.
      MemorySource next("#EXTINF:1,One\n" + c.path + "\nb.mp3\n", piece);
      EXPECT_EQ(PlaylistFileName(next, 2), "b.mp3") << c.what << ", " << piece;
    }
  }
}

TEST(PlaylistLineReader, LongLinesAreCutNotKeptWhole) {
  const std::string longPath(PlaylistLineReader::kMaxLineBytes + 1, 'p');
  // With the ten bytes of "#EXTINF:1," the comment line is 4116 bytes long. It is cut to 4096, and
  // dropping the ten bytes up to the comma leaves a title of 4086.
  const std::string longTitle(PlaylistLineReader::kMaxLineBytes + 10, 't');
  const std::string exact(PlaylistLineReader::kMaxLineBytes, 'e');
  const std::string bytes = "#EXTINF:1," + longTitle + "\n" + longPath + "\n#EXTINF:2,Two\n" +
                            exact + "\n#EXTINF:3,Three\nc.mp3\n";
  for (const std::size_t piece : kPieces) {
    MemorySource first(bytes, piece);
    // The title keeps the first kMaxLineBytes bytes of its comment line.
    EXPECT_EQ(PlaylistTitle(first, 1),
              ("#EXTINF:1," + longTitle).substr(10, PlaylistLineReader::kMaxLineBytes - 10));
    MemorySource cutEntry(bytes, piece);
    EXPECT_EQ(PlaylistFileName(cutEntry, 1), std::nullopt) << piece;  // no path is that long
    MemorySource exactEntry(bytes, piece);
    // This path has exactly the maximum length, the longest that is still given whole.
    EXPECT_EQ(PlaylistFileName(exactEntry, 2), exact) << piece;
    MemorySource after(bytes, piece);
    EXPECT_EQ(PlaylistFileName(after, 3), "c.mp3") << piece;  // positions do not shift
    MemorySource afterTitle(bytes, piece);
    // The rest of a cut line is passed over up to its line feed; were it read as lines of its own,
    // the leftover would count as entries and a different title would be found.
    EXPECT_EQ(PlaylistTitle(afterTitle, 3), "Three") << piece;
  }
}

TEST(FolderFromUninstallString, CutsBackToTheLastBackslash) {
  // Everything after the last backslash falls away, including a closing quote and arguments such
  // as /S. The opening quote lies before the cut, so it has to be removed separately.
  const struct {
    std::string uninstall;
    std::string folder;
  } cases[] = {
      {"\"C:\\Program Files\\Winamp\\UninstWA.exe\"", "C:\\Program Files\\Winamp\\"},
      {"C:\\Program Files\\Winamp\\UninstWA.exe", "C:\\Program Files\\Winamp\\"},
      {"\"C:\\Winamp\\UninstWA.exe\" /S", "C:\\Winamp\\"},
      {"C:\\Winamp\\", "C:\\Winamp\\"},
      {"\\", "\\"},
      {"UninstWA.exe", ""},
      {"\"UninstWA.exe\"", ""},
      {"\"", ""},
      {"", ""},
      {"\"\"C:\\x\\y.exe", "\"C:\\x\\"},    // only one leading quote is removed
      {" \"C:\\x\\y.exe\"", " \"C:\\x\\"},  // a quote that is not first stays
      {"C:/Winamp/UninstWA.exe", ""},       // only backslashes count
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderFromUninstallString(c.uninstall), c.folder) << c.uninstall;
  }
}
