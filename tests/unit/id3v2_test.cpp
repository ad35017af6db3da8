#include "id3/id3v2.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "id3_test_files.hpp"
#include "tests/common/id3_tag_bytes.hpp"

using namespace tbp;
using tbp::testing::Frame;
using tbp::testing::MemoryFile;
using tbp::testing::MemoryFiles;
using tbp::testing::Size32;
using tbp::testing::TempFile;
using tbp::testing::TextFrame;
using tbp::testing::V2Tag;
using namespace std::string_literals;

namespace {

TID3v2 Read(std::string_view bytes) {
  const TempFile file(bytes);
  TID3v2 tag;
  EXPECT_TRUE(tag.ReadTag(file.Path()));
  return tag;
}

void ExpectNoTexts(const TID3v2& tag) {
  for (const std::string* text :
       {&tag.Title, &tag.Artist, &tag.Album, &tag.Year, &tag.Genre, &tag.Comment, &tag.Composer,
        &tag.OrigArtist, &tag.Copyright, &tag.URL, &tag.EncodedBy}) {
    EXPECT_EQ(*text, "");
  }
  EXPECT_EQ(tag.Track, 0);
}

}  // namespace

TEST(ID3v2, ReadsTheTwelveFramesOfAVersion3Tag) {
  const std::string file = "ID3"s +               // marker
                           "\x03\x00"s +          // version 3.0
                           "\x00"s +              // flags
                           "\x00\x00\x01\x45"s +  // size: 1 * 128 + 69 = 197 bytes after the header
                           "TIT2"                 // frame ID
                           "\x00\x00\x00\x05"s +  // frame size
                           "\x00\x00"s +          // frame flags
                           "\x00"s +              // encoding 0
                           "Song" +               // text
                           "TRCK"                 // frame ID
                           "\x00\x00\x00\x05"s +  // frame size
                           "\x00\x00"s +          // frame flags
                           "\x00"s +              // encoding 0
                           "3/12" +               // track of tracks
                           "TCON"                 // frame ID
                           "\x00\x00\x00\x09"s +  // frame size
                           "\x00\x00"s +          // frame flags
                           "\x00"s +              // encoding 0
                           "(17)Rock" +           // genre reference and name
                           "COMM"                 // frame ID
                           "\x00\x00\x00\x09"s +  // frame size
                           "\x00\x00"s +          // frame flags
                           "\x00"s +              // encoding 0
                           "eng"                  // language
                           "\x00"s +              // empty description
                           "Nice" +               // comment text
                           TextFrame("TPE1", "Band") +
                           TextFrame("TALB", "Record") + TextFrame("TYER", "1999") +
                           TextFrame("TCOM", "Writer") + TextFrame("TOPE", "Origin") +
                           TextFrame("TCOP", "(c)") + Frame("WXXX", "\0\0http://x"s) +
                           TextFrame("TENC", "Enc") + std::string(1000, '\xFF');  // audio
  ASSERT_EQ(file.size(), 10 + 197 + 1000u);
  const TID3v2 tag = Read(file);
  EXPECT_TRUE(tag.HasTag);
  EXPECT_EQ(tag.MajorVersion, 3);
  EXPECT_EQ(tag.TagSize, 207);
  EXPECT_EQ(tag.Title, "Song");
  EXPECT_EQ(tag.Artist, "Band");
  EXPECT_EQ(tag.Album, "Record");
  EXPECT_EQ(tag.Track, 3);
  EXPECT_EQ(tag.Year, "1999");
  EXPECT_EQ(tag.Genre, "Rock");
  EXPECT_EQ(tag.Comment, "Nice");
  EXPECT_EQ(tag.Composer, "Writer");
  EXPECT_EQ(tag.OrigArtist, "Origin");
  EXPECT_EQ(tag.Copyright, "(c)");
  EXPECT_EQ(tag.URL, "http://x");
  EXPECT_EQ(tag.EncodedBy, "Enc");
}

TEST(ID3v2, AHeaderOnlyFileHasAnEmptyTag) {
  const TID3v2 tag = Read("ID3"s +               // marker
                          "\x03\x00\x00"s +      // version 3.0, flags
                          "\x00\x00\x00\x00"s);  // size 0
  EXPECT_TRUE(tag.HasTag);
  EXPECT_EQ(tag.TagSize, 10);
  ExpectNoTexts(tag);
}

TEST(ID3v2, UnreadableFilesFail) {
  const TempFile eightBytes("ID3\x03\x00\x00\x00\x00"s);
  const TempFile empty("");
  const std::string missing = empty.Path() + ".missing";
  const std::string directory = std::filesystem::temp_directory_path().string();
  // A name is taken whole: cut at a zero byte, or shortened, it would name a readable file.
  const TempFile tagged(V2Tag(3, TextFrame("TIT2", "Cut")));
  const std::string cutAtZero = tagged.Path() + "\0.mp3"s;
  std::string tooLong;
  while (tooLong.size() < PATH_MAX) tooLong += "/.";
  tooLong += tagged.Path();
  for (const std::string& name :
       {eightBytes.Path(), empty.Path(), missing, directory, ""s, cutAtZero, tooLong}) {
    TID3v2 tag = Read(V2Tag(3, TextFrame("TIT2", "Earlier")));
    ASSERT_EQ(tag.Title, "Earlier");
    EXPECT_FALSE(tag.ReadTag(name)) << name;
    EXPECT_FALSE(tag.HasTag);
    EXPECT_EQ(tag.MajorVersion, 0);
    EXPECT_EQ(tag.TagSize, 0);
    ExpectNoTexts(tag);
  }
}

TEST(ID3v2, WithoutTheMarkerThereIsNoTag) {
  for (const std::string& marker : {"id3"s, "ID2"s, "TAG"s, "\0\0\0"s}) {
    const TID3v2 tag = Read(marker + V2Tag(3, TextFrame("TIT2", "Song")).substr(3));
    EXPECT_FALSE(tag.HasTag) << marker;
    EXPECT_EQ(tag.MajorVersion, 0);
    ExpectNoTexts(tag);
  }
}

TEST(ID3v2, OnlyMajorVersion3IsWalked) {
  for (const int version : {2, 4, 0, 255}) {
    const std::string body =
        TextFrame("TIT2", "Song") + TextFrame("TYER", "2001") + TextFrame("TRCK", "5");
    const TID3v2 tag = Read(V2Tag(static_cast<std::uint8_t>(version), body));
    EXPECT_TRUE(tag.HasTag);
    EXPECT_EQ(tag.MajorVersion, version);
    ExpectNoTexts(tag);
  }
}

struct SizeCase {
  std::array<std::uint8_t, 4> bytes;
  std::int32_t fileSize;
  std::int32_t tagSize;
};

TEST(ID3v2, TagSizeCountsFullByteValues) {
  const SizeCase cases[] = {
      {{0, 0, 0, 0}, 10, 10},
      {{0, 0, 2, 1}, 267, 267},
      {{0, 0, 2, 1}, 266, 0},            // more than the file has
      {{0, 0, 0, 0x80}, 1000, 138},      // bit 7 counts
      {{0, 0, 0x80, 0}, 100000, 16394},  // 128 * 128 + 10
      {{0, 0, 0, 0}, 9, 0},
      {{0xFF, 0xFF, 0xFF, 0xFF}, INT32_MAX, 255 * ((1 << 21) + (1 << 14) + (1 << 7) + 1) + 10},
  };
  for (const SizeCase& c : cases) {
    TagInfo info;
    info.SizeBytes = c.bytes;
    info.FileSize = c.fileSize;
    EXPECT_EQ(V2TagSize(info), c.tagSize) << int(c.bytes[2]) << " " << c.fileSize;
  }
}

TEST(ID3v2, TagSizeLargerThanTheFileMeansNoTexts) {
  // Size bytes 0 0 2 1: 267 bytes in all.
  const std::string header = "ID3\x03\x00\x00"s + "\x00\x00\x02\x01"s;
  std::string body = TextFrame("TIT2", "Song");
  body.resize(257, '\0');
  const TID3v2 whole = Read(header + body);
  EXPECT_EQ(whole.TagSize, 267);
  EXPECT_EQ(whole.Title, "Song");

  const TID3v2 cut = Read(header + body.substr(0, 256));
  EXPECT_TRUE(cut.HasTag);
  EXPECT_EQ(cut.TagSize, 0);
  ExpectNoTexts(cut);
}

TEST(ID3v2, BigEndian32) {
  const std::uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(BigEndian32(bytes), 0x12345678u);
  const std::uint8_t high[] = {0xFF, 0xFF, 0xFF, 0xFE};
  EXPECT_EQ(BigEndian32(high), 0xFFFFFFFEu);
}

TEST(ID3v2, TheWalkStopsAtTheZeroFill) {
  const std::string body = TextFrame("TIT2", "Song") +   // a frame
                           std::string(20, '\0') +       // padding
                           TextFrame("TPE1", "Hidden");  // never reached
  const TID3v2 tag = Read(V2Tag(3, body));
  EXPECT_EQ(tag.Title, "Song");
  EXPECT_EQ(tag.Artist, "");
}

TEST(ID3v2, TheWalkStopsAtAFrameIDThatIsNotUppercase) {
  for (const char* id : {"tit2", "1IT2", "\xC0IT2", "@IT2", "[IT2"}) {
    const std::string body =
        TextFrame("TALB", "Record") + TextFrame(id, "Low") + TextFrame("TPE1", "Hidden");
    const TID3v2 tag = Read(V2Tag(3, body));
    EXPECT_EQ(tag.Album, "Record") << id;
    EXPECT_EQ(tag.Title, "") << id;
    EXPECT_EQ(tag.Artist, "") << id;
  }
}

TEST(ID3v2, UnknownFramesAreSkipped) {
  const std::string picture(100000, '\x89');
  const std::string body = TextFrame("TIT2", "Song") + Frame("APIC", picture) + Frame("ZZZZ", "x") +
                           TextFrame("TPE1", "Band");
  const TID3v2 tag = Read(V2Tag(3, body));
  EXPECT_EQ(tag.Title, "Song");
  EXPECT_EQ(tag.Artist, "Band");
}

TEST(ID3v2, TheLaterOfTwoFramesWins) {
  const std::string body = Frame("COMM", "\0eng\0First"s) + Frame("COMM", "\0eng\0Second"s) +
                           TextFrame("TIT2", "A") + TextFrame("TIT2", "B");
  const TID3v2 tag = Read(V2Tag(3, body));
  EXPECT_EQ(tag.Comment, "Second");
  EXPECT_EQ(tag.Title, "B");
}

TEST(ID3v2, OnlyThe250FirstDataBytesAreRead) {
  std::string text(299, 'a');
  text.replace(248, 3, "XYZ");  // data bytes 249 to 251, after the encoding byte
  const std::string body = TextFrame("TIT2", text) +   // 300 data bytes
                           TextFrame("TPE1", "Band");  // found 300 bytes after the data start
  const TID3v2 tag = Read(V2Tag(3, body));
  EXPECT_EQ(tag.Title, std::string(248, 'a') + "X");
  EXPECT_EQ(tag.Artist, "Band");
}

TEST(ID3v2, AnEmptyFrameGivesAnEmptyText) {
  const std::string body = Frame("TIT2", "") + TextFrame("TPE1", "Band");
  const TID3v2 tag = Read(V2Tag(3, body));
  EXPECT_EQ(tag.Title, "");
  EXPECT_EQ(tag.Artist, "Band");
}

struct TrackCase {
  std::string text;
  std::int32_t number;
};

TEST(ID3v2, TrackFromText) {
  const TrackCase cases[] = {
      {"3/12", 3},
      {"03", 3},
      {"7", 7},
      {"3 /12", 0},
      {"A1", 0},
      {"300", 300},
      {"-1", -1},
      {"", 0},
      {"/12", 0},
      {"\0"
       "5\0\0"s,
       5},
      {"  8  ", 8},
      {"$10", 16},
      {"5/6/7", 5},
      {"2147483648", 0},
      {"1.5", 0},
  };
  for (const TrackCase& c : cases) EXPECT_EQ(TrackFromText(c.text), c.number) << c.text;
}

TEST(ID3v2, TheTrackKeepsItsLow8Bits) {
  const std::pair<const char*, int> cases[] = {{"3/12", 3}, {"03", 3},   {"7", 7},   {"3 /12", 0},
                                               {"A1", 0},   {"300", 44}, {"-1", 255}};
  for (const auto& [text, track] : cases) {
    EXPECT_EQ(Read(V2Tag(3, TextFrame("TRCK", text))).Track, track) << text;
  }
  EXPECT_EQ(Read(V2Tag(3, TextFrame("TIT2", "Song"))).Track, 0);
}

TEST(ID3v2, GenreFromText) {
  const std::pair<std::string, std::string> cases[] = {
      {"(17)Rock", "Rock"},
      {"(17)", ""},
      {"(17)(20)Rock", "Rock"},
      {"Rock", "Rock"},
      {"Rock (live)", ""},
      {"(17) Rock", " Rock"},
      {"\0(17)Rock\0\0"s, "Rock"},
      {"Rock)Pop", "Pop"},
      {"(Pop", "(Pop"},
      {"", ""},
  };
  for (const auto& [text, genre] : cases) EXPECT_EQ(GenreFromText(text), genre) << text;
}

TEST(ID3v2, GenreFramesAsRead) {
  const std::pair<const char*, const char*> cases[] = {{"(17)Rock", "Rock"},
                                                       {"(17)", ""},
                                                       {"(17)(20)Rock", "Rock"},
                                                       {"Rock", "Rock"},
                                                       {"Rock (live)", ""}};
  for (const auto& [text, genre] : cases) {
    EXPECT_EQ(Read(V2Tag(3, TextFrame("TCON", text))).Genre, genre) << text;
  }
}

TEST(ID3v2, SixteenBitTextsComeOutAsRawBytes) {
  const std::string title = "\x01"s +         // encoding 1
                            "\xFF\xFE"s +     // byte-order mark
                            "S\0o\0n\0g\0"s;  // UTF-16LE text
  const TID3v2 tag = Read(V2Tag(3, Frame("TIT2", title)));
  EXPECT_EQ(tag.Title, "\xFF\xFES\0o\0n\0g"s);
}

struct CommentCase {
  const char* name;
  std::string data;
  std::string comment;
};

TEST(ID3v2, CommentAndURLDescriptionsAreKept) {
  const CommentCase comments[] = {
      {"empty description", "\0eng\0Text"s, "Text"},
      {"description", "\0engabc\0Text"s, "abc\0Text"s},
      {"language only", "\0eng"s, ""},
      {"shorter than the language", "\0e"s, ""},
      {"empty frame", "", ""},
  };
  for (const CommentCase& c : comments) {
    EXPECT_EQ(Read(V2Tag(3, Frame("COMM", c.data))).Comment, c.comment) << c.name;
  }
  EXPECT_EQ(Read(V2Tag(3, Frame("COMM", "\0eng\0Text"s))).Comment, "Text");
  EXPECT_EQ(Read(V2Tag(3, Frame("WXXX", "\0\0http://a"s))).URL, "http://a");
  EXPECT_EQ(Read(V2Tag(3, Frame("WXXX", "\0Home\0http://a"s))).URL, "Home\0http://a"s);
}

TEST(ID3v2, FlagsAreIgnored) {
  // Extended header flag set: the extended header is taken for a frame and its zero byte ends
  // the walk at once.
  const std::string extended = "ID3\x03\x00"s + "\x40"s +     // flags: extended header
                               "\x00\x00\x00\x1A"s +          // size
                               "\x00\x00\x00\x06"s +          // extended header size
                               "\x00\x00\x00\x00\x00\x00"s +  // its flags and padding size
                               TextFrame("TIT2", "Song");
  EXPECT_EQ(Read(extended).Title, "");

  // Frame flags (compression, encryption) do not change how the data is read.
  const std::string compressed =
      "TIT2"
      "\x00\x00\x00\x05"s +  // frame size
      "\x00\x80"s +          // flags: compressed
      "\x00Song"s;
  EXPECT_EQ(Read(V2Tag(3, compressed)).Title, "Song");
}

TEST(ID3v2, TheLastFrameMayRunPastTheTagsEnd) {
  // The tag claims 15 bytes after the header; the frame is 15 + 6 bytes long.
  const std::string file = "ID3\x03\x00\x00"s + "\x00\x00\x00\x0F"s + TextFrame("TIT2", "Longer") +
                           TextFrame("TPE1", "After");
  const TID3v2 tag = Read(file);
  EXPECT_EQ(tag.Title, "Longer");
  EXPECT_EQ(tag.Artist, "");  // the tag's end is tested before every frame header
}

TEST(ID3v2, FramesAfterTheTagsEndAreNotRead) {
  const std::string tag = V2Tag(3, TextFrame("TIT2", "Song"));
  EXPECT_EQ(Read(tag + TextFrame("TPE1", "Audio")).Artist, "");
}

TEST(ID3v2, AFrameRunningPastTheFileEndsTheWalkKeepingEarlierFrames) {
  const std::pair<const char*, std::string> tails[] = {
      {"data cut short", "TPE1"s + Size32(40) + "\0\0"s + "\0Band"s},  // 40 bytes claimed, 5 there
      {"header cut short", "TPE1\x00\x00"s},                           // 6 of 10 header bytes
  };
  for (const auto& [name, tail] : tails) {
    // The tag ends exactly where the file ends.
    const std::string body = TextFrame("TIT2", "Song") + tail;
    const TID3v2 tag = Read(V2Tag(3, body));
    EXPECT_EQ(tag.TagSize, static_cast<std::int32_t>(10 + body.size())) << name;
    EXPECT_EQ(tag.Title, "Song") << name;
    EXPECT_EQ(tag.Artist, "") << name;
  }
}

TEST(ID3v2, AHugeFrameSizeOnlyMovesForward) {
  const std::string body = TextFrame("TIT2", "Song") + "TPE1"s + Size32(0xFFFFFFFF) + "\0\0"s +
                           "\0Band"s + std::string(300, '\0');
  const TID3v2 tag = Read(V2Tag(3, body));
  EXPECT_EQ(tag.Title, "Song");
  EXPECT_EQ(tag.Artist, "Band");  // 250 bytes were there to read
}

TEST(ID3v2, ReadingAgainStartsFromTheClearedState) {
  const TempFile full(V2Tag(3, TextFrame("TIT2", "Song") + TextFrame("TRCK", "4")));
  const TempFile version4(V2Tag(4, TextFrame("TIT2", "Other")));
  TID3v2 tag;
  ASSERT_TRUE(tag.ReadTag(full.Path()));
  EXPECT_EQ(tag.Track, 4);
  ASSERT_TRUE(tag.ReadTag(version4.Path()));
  EXPECT_EQ(tag.MajorVersion, 4);
  ExpectNoTexts(tag);
  ASSERT_TRUE(tag.ReadTag(full.Path()));
  tag.Clear();
  EXPECT_TRUE(tag == TID3v2());
}

TEST(ID3v2, StoreFrameMatchesExactIDs) {
  TagInfo info;
  StoreFrame("TIT2", "one", info);
  StoreFrame("tit2", "two", info);
  StoreFrame("TIT", "three", info);
  StoreFrame("TENC", "enc", info);
  EXPECT_EQ(info.Frames[0].Text(), "one");
  EXPECT_EQ(info.Frames[11].Text(), "enc");
  for (std::size_t slot = 1; slot < 11; ++slot) EXPECT_EQ(info.Frames[slot].Text(), "") << slot;
}

TEST(ID3v2, SlotsHoldExactly250Bytes) {
  const std::string bytes =
      V2Tag(3, TextFrame("TIT2", "Song") + Frame("TALB", std::string(400, 'x')));
  MemoryFile memory(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  WindowedFile file(memory, kV2FirstReadSize);
  TagInfo info;
  ASSERT_TRUE(ReadV2Header(file, info));
  WalkV2Frames(file, info);
  EXPECT_EQ(info.Frames[0].Text(), "\0Song"s + std::string(245, '\0'));
  EXPECT_EQ(info.Frames[2].Text(), std::string(250, 'x'));
  EXPECT_EQ(info.Frames[1].Text(), "");
}

namespace {

struct Requests {
  std::size_t reads = 0;
  std::size_t bytes = 0;
  std::size_t sizes = 0;
};

// Counts the reads and bytes a reader asks of a file.
class CountingFile final : public IReadOnlyFile {
 public:
  CountingFile(std::string_view bytes, Requests& requests)
      : file_(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())),
        requests_(requests) {}
  std::uint64_t Size() override {
    ++requests_.sizes;
    return file_.Size();
  }
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;

 private:
  MemoryFile file_;
  Requests& requests_;
};

std::size_t CountingFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  ++requests_.reads;
  requests_.bytes += buffer.size();
  return file_.ReadAt(offset, buffer);
}

// What reading the title of a tagged file asks of the file, for a given picture and padding size.
Requests RequestsFor(std::size_t pictureSize, std::size_t paddingSize) {
  const std::string body = TextFrame("TIT2", "Song") +                        // before the picture
                           Frame("APIC", std::string(pictureSize, '\x89')) +  // passed over
                           TextFrame("TPE1", "Band") +                        // after the picture
                           std::string(paddingSize, '\0');                    // padding
  const std::string file = V2Tag(3, body) + std::string(100000, '\xFF');
  Requests requests;
  const FileOpener open = [&](std::string_view) {
    return std::make_unique<CountingFile>(file, requests);
  };
  TID3v2 tag;
  EXPECT_TRUE(tag.ReadTag("f", open));
  EXPECT_EQ(tag.Title, "Song");
  EXPECT_EQ(tag.Artist, "Band");
  return requests;
}

}  // namespace

TEST(ID3v2, PicturesAndPaddingAreMovedOverNotRead) {
  const Requests small = RequestsFor(5000, 20000);
  const Requests large = RequestsFor(5000000, 3000000);
  EXPECT_EQ(large.reads, small.reads);
  EXPECT_EQ(large.bytes, small.bytes);
  // One window for the header and the first frames, one after the picture.
  EXPECT_EQ(large.reads, 2u);
  EXPECT_LE(large.bytes, 2 * WindowedFile::kWindowSize);
}

// The file's size is asked only when the reads the walk made do not show that the file holds the
// whole claimed tag: a tag that the first read holds, or whose walk reads past its end, costs no
// such question; one that ends in padding beyond the first read costs one. After the header, no
// read copies more than the claimed tag holds.
TEST(ID3v2, TheSizeIsAskedOnlyWhenTheReadsLeaveItOpen) {
  constexpr std::size_t kAfterPicture = 15;  // the TPE1 frame
  const struct {
    std::size_t picture, padding, reads, sizes, bytes;
  } cases[] = {
      {1000, 500, 1, 0, kV2FirstReadSize},    // the whole tag in the first read
      {1000, 20000, 1, 1, kV2FirstReadSize},  // the walk ends in the first read, the padding beyond
      {5000000, 0, 2, 0, kV2FirstReadSize + kAfterPicture},  // the read after the picture holds
                                                             // the rest of the tag
      {5000000, 20000, 2, 1, kV2FirstReadSize + WindowedFile::kWindowSize},  // ... but not its
                                                                             // padding
  };
  for (const auto& c : cases) {
    const Requests requests = RequestsFor(c.picture, c.padding);
    EXPECT_EQ(requests.reads, c.reads) << c.picture << " " << c.padding;
    EXPECT_EQ(requests.sizes, c.sizes) << c.picture << " " << c.padding;
    EXPECT_EQ(requests.bytes, c.bytes) << c.picture << " " << c.padding;
  }
}

// A tag that claims more than the file holds gives no texts, whether the walk saw the file end or
// the size had to be asked.
TEST(ID3v2, ClaimBeyondTheFileDropsTheWalkedFrames) {
  for (const std::size_t padding : {std::size_t{100}, std::size_t{6000}}) {
    std::string file = V2Tag(3, TextFrame("TIT2", "Song") + std::string(padding, '\0'));
    file.resize(file.size() - 1);
    Requests requests;
    const FileOpener open = [&](std::string_view) {
      return std::make_unique<CountingFile>(file, requests);
    };
    TID3v2 tag;
    EXPECT_TRUE(tag.ReadTag("f", open));
    EXPECT_TRUE(tag.HasTag);
    EXPECT_EQ(tag.TagSize, 0) << padding;
    EXPECT_EQ(tag.Title, "") << padding;
  }
}

// SizeUpTo answers from the fetches where they settle it: a short fetch that continues what is
// known marks the end; a full one, or one past the known bytes, only says "at least".
TEST(WindowedFile, SizeUpToAsksTheFileOnlyWhenTheFetchesLeaveItOpen) {
  constexpr std::size_t kWindow = WindowedFile::kWindowSize;
  constexpr std::uint64_t kWhole = UINT64_MAX;  // a fetch end that never cuts a window short
  const struct {
    std::size_t fileSize;
    std::uint64_t fetchEnd;
    std::vector<std::uint64_t> fetchesAt;
    std::uint64_t limit, expected;
    std::size_t sizes;
  } cases[] = {
      {3000, kWhole, {0}, 2000, 2000, 0},
      {3000, kWhole, {0}, 5000, 3000, 0},
      {3000, kWhole, {}, 5000, 3000, 1},
      {3 * kWindow, kWhole, {0}, kWindow, kWindow, 0},
      {3 * kWindow, kWhole, {0}, kWindow + 1, kWindow + 1, 1},
      {3 * kWindow, kWhole, {0, kWindow}, 2 * kWindow, 2 * kWindow, 0},
      {3 * kWindow, kWhole, {0, 2 * kWindow + 100}, 3 * kWindow, 3 * kWindow, 0},
      {3 * kWindow, kWhole, {0, 2 * kWindow + 100}, 4 * kWindow, 3 * kWindow, 1},  // a gap
      {2 * kWindow, kWhole, {0, kWindow + 10, 2 * kWindow}, 3 * kWindow, 2 * kWindow, 0},
      // A fetch stops at the fetch end: reaching it shows no more, falling short shows the end.
      {3000, 1000, {0}, 1000, 1000, 0},
      {3000, 1000, {0}, 1001, 1001, 1},
      {1000, 1000, {0}, 2000, 1000, 1},
      {500, 1000, {0}, 2000, 500, 0},
      {3000, 1000, {0, 1500}, 3000, 3000, 1},  // the second fetch takes only the byte read
      // A fetch past the end reads nothing, which shows no bytes there: neither after a fetch
      // that saw the end nor after one that did not.
      {3000, kWhole, {0, 5000}, 5000, 3000, 0},
      {3 * kWindow, kWhole, {0, 4 * kWindow}, 4 * kWindow, 3 * kWindow, 1},
  };
  for (const auto& c : cases) {
    const std::string bytes(c.fileSize, 'x');
    Requests requests;
    CountingFile file(bytes, requests);
    WindowedFile windowed(file, c.fetchEnd);
    for (const std::uint64_t at : c.fetchesAt) windowed.View(at, 1);
    EXPECT_EQ(windowed.SizeUpTo(c.limit), c.expected) << c.fileSize << " " << c.limit;
    EXPECT_EQ(requests.sizes, c.sizes) << c.fileSize << " " << c.limit;
  }
}

namespace {

// A file whose read at one offset fails (reads nothing), as a disk error or a file cut short
// under the reader does.
class FailingReadFile final : public IReadOnlyFile {
 public:
  FailingReadFile(std::string_view bytes, std::uint64_t failAt, Requests& requests)
      : file_(bytes, requests), failAt_(failAt) {}
  std::uint64_t Size() override { return file_.Size(); }
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    if (offset == failAt_) return 0;
    return file_.ReadAt(offset, buffer);
  }

 private:
  CountingFile file_;
  std::uint64_t failAt_;
};

}  // namespace

// A read that fails at an offset inside the bytes a fetch already showed is no sign of the
// file's end: the walk stops there, the size is asked, and the frames read before it stay.
TEST(WindowedFile, AReadFailingInsideTheSeenBytesIsNoEndOfTheFile) {
  // The second frame's header straddles the first window's end: viewing it fetches anew at an
  // offset the first window covered.
  constexpr std::size_t kSecondHeaderAt = kV2FirstReadSize - 4;
  const std::string first = TextFrame("TIT2", "Song");
  const std::string skipped =
      Frame("PRIV", std::string(kSecondHeaderAt - 10 - first.size() - 10, 'p'));
  const std::string body = first + skipped + TextFrame("TPE1", "Band") + std::string(3000, '\0');
  const std::string file = V2Tag(3, body) + std::string(1000, '\xFF');
  ASSERT_EQ(10 + first.size() + skipped.size(), kSecondHeaderAt);
  Requests requests;
  const FileOpener open = [&](std::string_view) {
    return std::make_unique<FailingReadFile>(file, kSecondHeaderAt, requests);
  };
  TID3v2 tag;
  EXPECT_TRUE(tag.ReadTag("f", open));
  EXPECT_EQ(requests.sizes, 1u);
  EXPECT_EQ(tag.TagSize, static_cast<std::int32_t>(10 + body.size()));
  EXPECT_EQ(tag.Title, "Song");
  EXPECT_EQ(tag.Artist, "");  // behind the failed read
}

// Whatever the fetch end, every view shows exactly the bytes the file holds there.
TEST(WindowedFile, ViewsExactlyWhatTheFileHolds) {
  std::string bytes(3000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  MemoryFile plain(std::span(data, bytes.size()));
  for (const std::uint64_t fetchEnd : {UINT64_MAX, std::uint64_t{0}, std::uint64_t{1500}}) {
    MemoryFile inner(std::span(data, bytes.size()));
    WindowedFile windowed(inner, fetchEnd);
    // Offsets and lengths inside, across and past the window and the file's end, in an order
    // that moves the window forward and back.
    const std::pair<std::uint64_t, std::size_t> views[] = {
        {0, 10},     {10, 250},    {1000, 24}, {1014, 10},           {1020, 10}, {5, 1},
        {2990, 20},  {3000, 1},    {2999, 1},  {4000, 10},           {0, 2000},  {100, 1024},
        {100, 1025}, {2500, 1024}, {1, 0},     {UINT64_MAX - 5, 10},
    };
    for (const auto& [offset, length] : views) {
      std::vector<std::uint8_t> expected(length, 0xAA);
      expected.resize(plain.ReadAt(offset, expected));
      const std::span<const std::uint8_t> got = windowed.View(offset, length);
      EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), expected)
          << fetchEnd << ": " << offset << "+" << length;
    }
  }
}
