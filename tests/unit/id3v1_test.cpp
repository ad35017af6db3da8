/*
 * Checks the reading of the 128-byte ID3v1 block at the end of a file: its marker, its two
 * layouts, the trimming of its texts and its genre names. Most tests build a block with V1Tag and
 * pass it to Read, which goes through a real temporary file; others call V1Revision, GenreName or
 * ReadV1Block directly, without a file on disk. ExpectCleared describes the state a TID3v1 must
 * have whenever no tag was found.
 */
#include "id3/id3v1.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "id3_test_files.hpp"
#include "tests/common/id3_tag_bytes.hpp"

using namespace tbp;
using tbp::testing::TempFile;
using tbp::testing::V1Tag;
using namespace std::string_literals;

namespace {

// The temporary file is removed on return, while the tag is returned by value. EXPECT_TRUE is used
// because the ASSERT macros need a function that returns void; after a failed read the tag is
// still handed back.
TID3v1 Read(std::string_view bytes) {
  const TempFile file(bytes);
  TID3v1 tag;
  EXPECT_TRUE(tag.ReadTag(file.Path()));
  return tag;
}

// The cleared genre is 255, not 0, because 0 is a real genre (Blues). The cleared revision is 1.
void ExpectCleared(const TID3v1& tag) {
  EXPECT_FALSE(tag.HasTag);
  EXPECT_EQ(tag.Revision, 1);
  EXPECT_EQ(tag.Title, "");
  EXPECT_EQ(tag.Artist, "");
  EXPECT_EQ(tag.Album, "");
  EXPECT_EQ(tag.Year, "");
  EXPECT_EQ(tag.Comment, "");
  EXPECT_EQ(tag.Track, 0);
  EXPECT_EQ(tag.GenreCode, 255);
  EXPECT_EQ(tag.GenreName(), "");
}

}  // namespace

TEST(ID3v1, ReadsTheLast128BytesOfAFile) {
  const std::string audio(1000, '\xFF');
  const TID3v1 tag = Read(audio + V1Tag("Song", "Band", "Record", "1999", "Fine", 17));
  EXPECT_TRUE(tag.HasTag);
  EXPECT_EQ(tag.Revision, 1);
  EXPECT_EQ(tag.Title, "Song");
  EXPECT_EQ(tag.Artist, "Band");
  EXPECT_EQ(tag.Album, "Record");
  EXPECT_EQ(tag.Year, "1999");
  EXPECT_EQ(tag.Comment, "Fine");
  EXPECT_EQ(tag.Track, 0);
  EXPECT_EQ(tag.GenreCode, 17);
  EXPECT_EQ(tag.GenreName(), "Rock");
}

TEST(ID3v1, AFileThatIsOnlyTheTagIsRead) {
  EXPECT_EQ(Read(V1Tag("Only", "", "", "", "", 0)).Title, "Only");
}

// A false result covers a file one byte too short, an empty file, a missing one, a directory and
// an empty name.
TEST(ID3v1, UnreadableFilesFailAndLeaveTheObjectCleared) {
  const TempFile tooShort(V1Tag("Song", "", "", "", "", 0).substr(1));  // 127 bytes
  const TempFile empty("");
  const std::string missing = tooShort.Path() + ".missing";
  const std::string directory = std::filesystem::temp_directory_path().string();
  for (const std::string& name : {tooShort.Path(), empty.Path(), missing, directory, ""s}) {
    // The object is filled by a good read in each round, so the check afterwards proves that the
    // failed read wiped the earlier values.
    TID3v1 tag = Read(V1Tag("Earlier", "Read", "", "2000", "", 3));
    EXPECT_FALSE(tag.ReadTag(name)) << name;
    ExpectCleared(tag);
  }
}

// The part before the zero byte is the path of an existing file with a tag. If the name were cut
// there, as a C string would be, the read would succeed.
TEST(ID3v1, AFileNameWithAZeroByteNamesNoFile) {
  const TempFile file(V1Tag("Song", "", "", "", "", 0));
  TID3v1 tag;
  EXPECT_FALSE(tag.ReadTag(file.Path() + "\0junk"s));
}

TEST(ID3v1, TheMarkerIsCaseSensitive) {
  std::string block = V1Tag("Song", "", "", "", "", 17);
  for (const char* marker : {"tag", "Tag", "TAg", "TA\0"}) {
    // The length 3 is given explicitly so that the zero byte in "TA\0" is copied too.
    block.replace(0, 3, marker, 3);
    // Read also expects ReadTag to return true here: a long enough file without a marker is read
    // successfully, and only HasTag tells that there is no tag.
    const TID3v1 tag = Read(block);
    ExpectCleared(tag);
  }
}

// The byte numbers are offsets in the 128-byte block. The comment field starts at 97, so its last
// three bytes are 124 to 126, and the genre follows at 127.
struct LayoutCase {
  const char* name;
  char byte124, byte125, byte126;
  int revision;
  std::string comment;
  int track;
};

// Revision 2 needs a zero at 125 with a nonzero byte at 126, or a space at 125 with anything but a
// space at 126. So ' ' and 'x' give track 120, the code of 'x', and a zero then a space gives
// track 32. With 'z' at 125 the comment runs on, and the byte 7 after it is trimmed away.
TEST(ID3v1, TheCommentEndAndTrackBytesChooseTheLayout) {
  const std::string comment28 = "Comment of twenty-eight byte";  // 28 bytes
  ASSERT_EQ(comment28.size(), 28u);
  const LayoutCase cases[] = {
      {"both zero", 'e', '\0', '\0', 1, comment28, 0},
      {"zero then track", 'e', '\0', '\x07', 2, comment28, 7},
      {"space then letter", 'e', ' ', 'x', 2, comment28, 120},
      {"both spaces", 'e', ' ', ' ', 1, comment28, 0},
      {"space then zero", 'e', ' ', '\0', 2, comment28, 0},
      {"zero then space", 'e', '\0', ' ', 2, comment28, 32},
      {"letter then track byte", 'e', 'z', '\x07', 1, comment28 + "z", 0},
      {"letter at 124, zeros after", 'Q', '\0', '\0', 1, "Comment of twenty-eight bytQ", 0},
  };
  for (const LayoutCase& c : cases) {
    std::string comment = comment28;
    // Index 27 of the comment is block offset 97 + 27 = 124; the two appended bytes land at 125
    // and 126 and fill the 30-byte field.
    comment[27] = c.byte124;
    comment += c.byte125;
    comment += c.byte126;
    const TID3v1 tag = Read(V1Tag("", "", "", "", comment, 0));
    EXPECT_EQ(tag.Revision, c.revision) << c.name;
    EXPECT_EQ(tag.Comment, c.comment) << c.name;
    EXPECT_EQ(tag.Track, c.track) << c.name;
  }
}

// The block has no marker, which shows that the revision is decided without one. Each step changes
// one byte and keeps the other, so the order of the assignments matters.
TEST(ID3v1, V1RevisionLooksOnlyAtBytes125And126) {
  TV1Block block{};
  EXPECT_EQ(V1Revision(block), 1);
  block[126] = 1;
  EXPECT_EQ(V1Revision(block), 2);
  block[125] = 'a';
  EXPECT_EQ(V1Revision(block), 1);
  block[125] = ' ';
  EXPECT_EQ(V1Revision(block), 2);
  block[126] = ' ';
  EXPECT_EQ(V1Revision(block), 1);
}

// The texts are std::string because a field may hold a zero byte, where a plain C string would
// end.
struct TextCase {
  const char* name;
  std::string field;
  std::string text;
};

// Trimming works from the end and stops at the first byte above 32. Bytes have to be compared as
// unsigned: as a signed char, 0xFF would be -1 and would be cut off.
TEST(ID3v1, TextsLoseOnlyTrailingBytesUpTo32) {
  const TextCase cases[] = {
      {"inner zero byte stays", "AB\0CD"s, "AB\0CD"s},
      {"all spaces", std::string(30, ' '), ""},
      {"leading spaces stay", "  Song  ", "  Song"},
      {"control bytes after", "Song\t\r\n\x01", "Song"},
      {"full width", std::string(30, 'x'), std::string(30, 'x')},
      {"high bytes stay", "\xC8\xE3\xF0\xE0\xFF", "\xC8\xE3\xF0\xE0\xFF"},
  };
  for (const TextCase& c : cases) {
    const TID3v1 tag = Read(V1Tag(c.field, c.field, c.field, "", c.field, 0));
    EXPECT_EQ(tag.Title, c.text) << c.name;
    EXPECT_EQ(tag.Artist, c.text) << c.name;
    EXPECT_EQ(tag.Album, c.text) << c.name;
  }
  EXPECT_EQ(Read(V1Tag("", "", "", "99\0\0"s, "", 0)).Year, "99");
  EXPECT_EQ(Read(V1Tag("", "", "", "2001", "", 0)).Year, "2001");
}

// The odd spellings are the expected values, so correcting one here breaks the match with the
// table. Codes from 148 up have no name and give an empty text.
TEST(ID3v1, GenreNamesByNumber) {
  const std::pair<int, const char*> names[] = {
      {0, "Blues"},
      {17, "Rock"},
      {29, "Jazz+Funk"},
      {40, "AlternRock"},
      {62, "Pop/Funk"},
      {64, "Native American"},
      {67, "Psychadelic"},
      {71, "Lo-Fi"},
      {78, "Rock & Roll"},
      {79, "Hard Rock"},
      {80, "Folk"},
      {81, "Folk-Rock"},
      {85, "Bebob"},
      {90, "Avantgarde"},
      {92, "Progessive Rock"},
      {93, "Psychedelic Rock"},
      {100, "Humour"},
      {123, "A capella"},
      {125, "Dance Hall"},
      {127, "Drum & Bass"},
      {128, "Club-House"},
      {129, "Hardcore"},
      {132, "BritPop"},
      {136, "Christian Gangsta Rap"},
      {144, "Trash Metal"},
      {146, "JPop"},
      {147, "Synthpop"},
      {148, ""},
      {200, ""},
      {255, ""},
  };
  for (const auto& [code, name] : names) {
    TID3v1 tag;
    tag.GenreCode = static_cast<std::uint8_t>(code);
    EXPECT_EQ(tag.GenreName(), name) << code;
  }
}

// All 148 names against mutagen's list, read from /usr/bin/python3 at test time. mutagen spells
// eight names as they are spelled today; the table keeps the names the players of the time
// showed, which these rows pin. mutagen's list goes on past 147 (later extensions): only its
// first 148 are compared.
TEST(ID3v1, GenreTableMatchesMutagensListSaveTheOldSpellings) {
  // Keyed by genre code; each pair holds the table's spelling first and mutagen's second.
  const std::map<std::size_t, std::pair<std::string, std::string>> oldSpellings = {
      {40, {"AlternRock", "Alt. Rock"}},
      {59, {"Gangsta", "Gangsta Rap"}},
      {67, {"Psychadelic", "Psychedelic"}},
      {84, {"Fast Fusion", "Fast-Fusion"}},
      {85, {"Bebob", "Bebop"}},
      {92, {"Progessive Rock", "Progressive Rock"}},
      {123, {"A capella", "A Cappella"}},
      {144, {"Trash Metal", "Thrash Metal"}},
  };
  FILE* const python = ::popen(
      "/usr/bin/python3 -c 'from mutagen._constants import GENRES; print(\"\\n\".join(GENRES))' "
      "2>/dev/null",
      "r");
  // popen starts a shell, so it can succeed even where Python is absent; that case shows up later,
  // in the exit status.
  ASSERT_NE(python, nullptr);
  std::string text;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, python)) > 0;) {
    text.append(chunk, got);
  }
  const int status = ::pclose(python);
  // The test is skipped only if the command failed and printed nothing. Partial output goes on to
  // the comparison.
  if (status != 0 && text.empty()) GTEST_SKIP() << "/usr/bin/python3 has no mutagen";
  std::vector<std::string> mutagen;
  // Without a final newline, end is npos and the count wraps to a huge value, which substr limits
  // to the rest of the text. With one, the loop ends without adding an empty name.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    mutagen.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  // Stops the test here if the list is too short, since the loop below indexes it by every code in
  // the table.
  ASSERT_GE(mutagen.size(), GenreNames.size());
  for (std::size_t code = 0; code < GenreNames.size(); ++code) {
    const auto old = oldSpellings.find(code);
    if (old != oldSpellings.end()) {
      // Both spellings are checked, so the row also fails if mutagen changes its own.
      EXPECT_EQ(mutagen[code], old->second.second) << code;
      EXPECT_EQ(GenreNames[code], old->second.first) << code;
    } else {
      EXPECT_EQ(GenreNames[code], mutagen[code]) << code;
    }
  }
}

// The same object is used twice. The first file has a zero and then 5 at the end of its comment,
// giving track 5; the second is long enough to be read but has no marker, so nothing of the first
// may remain.
TEST(ID3v1, ReadingAgainStartsFromTheClearedState) {
  const TempFile tagged(V1Tag("Song", "Band", "", "", std::string(28, 'c') + "\0\x05"s, 5));
  const TempFile untagged(std::string(200, 'x'));
  TID3v1 tag;
  ASSERT_TRUE(tag.ReadTag(tagged.Path()));
  EXPECT_EQ(tag.Track, 5);
  ASSERT_TRUE(tag.ReadTag(untagged.Path()));
  ExpectCleared(tag);
}

TEST(ID3v1, ReadV1BlockNeedsAtLeast128Bytes) {
  for (std::size_t size : {0u, 1u, 127u}) {
    const std::string bytes(size, 'x');
    // The opener ignores the name and refers to the local string, so it must not be called after
    // that string is gone.
    const FileOpener open = [&](std::string_view) {
      return std::make_unique<tbp::testing::MemoryFile>(
          std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    };
    EXPECT_FALSE(ReadV1Block("any", open)) << size;
  }
  // Of these 133 bytes the block must start at offset 5. A 'b' at its front shows that none of the
  // leading 'a' bytes were taken.
  const std::string bytes = std::string(5, 'a') + std::string(128, 'b');
  const FileOpener open = [&](std::string_view) {
    return std::make_unique<tbp::testing::MemoryFile>(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  };
  const std::optional<TV1Block> block = ReadV1Block("any", open);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->front(), 'b');
  EXPECT_EQ(block->back(), 'b');
}
