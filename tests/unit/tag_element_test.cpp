#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "id3/id3.hpp"
#include "id3_test_files.hpp"
#include "tests/common/id3_tag_bytes.hpp"

using namespace tbp;
using tbp::testing::MemoryFiles;
using tbp::testing::TempFile;
using tbp::testing::TextFrame;
using tbp::testing::V2Tag;
using namespace std::string_literals;

namespace {

constexpr const char* kFileFailure = "Incorrect Track Number or File Name";
constexpr const char* kVersionFailure = "Invalid Tag Version";
constexpr const char* kV1ElementFailure = "ERROR! 2-nd parameter is incorrect for ID3 ver. 1";
constexpr const char* kV2ElementFailure = "Invalid Tag Parameter";

// An ID3v1 tag with the given title, artist Band, album Record and year 1999.
std::string BandV1Tag(std::string_view title, std::string_view trackAndComment, char genre) {
  return tbp::testing::V1Tag(title, "Band", "Record", "1999", trackAndComment, genre);
}

// The playlist of the tests: entry N is the file named "entryN.mp3".
class Playlist {
 public:
  std::vector<std::int32_t> asked;

  PlaylistFileNameLookup Lookup() {
    return [this](std::int32_t position) -> std::optional<std::string> {
      asked.push_back(position);
      if (position < 1 || position > 5) return std::nullopt;
      return "entry" + std::to_string(position) + ".mp3";
    };
  }
};

class TagElementTest : public ::testing::Test {
 protected:
  TagElementTest() {
    const std::string audio(500, '\xFF');
    // Entry 1: no tag at all.
    files_.Add("entry1.mp3", audio);
    // Entry 2: an ID3v2.3 tag with a numeric genre only, and an ID3v1.0 tag without genre.
    files_.Add("entry2.mp3",
               V2Tag(3, TextFrame("TCON", "(17)")) + audio + BandV1Tag("Ten", "", -1));
    // Entry 3: both tags, the ID3v1.1 tag with track 9 and genre 17.
    const std::string v23 = V2Tag(
        3, TextFrame("TIT2", "Song") + TextFrame("TPE1", " Band ") + TextFrame("TRCK", "3/12") +
               TextFrame("TCON", "(17) Rock") + TextFrame("TCOM", "Writer"));
    const std::string v11Comment = "Note" + std::string(24, ' ') + "\0\x09"s;
    files_.Add("entry3.mp3", v23 + audio + BandV1Tag("  Title1  ", v11Comment, 17));
    // Entry 4: an ID3v2.4 tag.
    files_.Add("entry4.mp3", V2Tag(4, TextFrame("TYER", "2004") + TextFrame("TIT2", "Four")));
    // Entry 5 is listed but has no file. A file named by a bare number, a path, and a file
    // too short for an ID3v1 tag.
    files_.Add("7", V2Tag(3, TextFrame("TIT2", "Seven")) + BandV1Tag("SevenV1", "", 0));
    files_.Add(R"(C:\Music\Song.mp3)", BandV1Tag("Path", "", 0));
    files_.Add("short.mp3", V2Tag(3, TextFrame("TIT2", "Short")));
  }

  std::string Get(std::int32_t version, std::string_view element, std::string_view track) {
    return GetTagElement(version, element, track, playlist_.Lookup(), files_.Opener());
  }

  MemoryFiles files_;
  Playlist playlist_;
};

struct Case {
  std::int32_t version;
  const char* element;
  const char* track;
  std::string answer;
};

}  // namespace

TEST(TagElementIndex, NamesAreMatchedAfterUpperCasingAToZ) {
  const std::pair<const char*, int> cases[] = {
      {"TRACKNO", 0},  {"trackno", 0},    {"TrackNo", 0},   {"Title", 1},        {"title", 1},
      {"ARTIST", 2},   {"album", 3},      {"Year", 4},      {"genre", 5},        {"Comment", 6},
      {"composer", 7}, {"OrigArtist", 8}, {"copyright", 9}, {"url", 10},         {"EncodedBy", 11},
      {"", 12},        {"Foo", 12},       {" TITLE", 12},   {"TITLE ", 12},      {"TIT", 12},
      {"TITLES", 12},  {"TRACK", 12},     {"T\xC9TLE", 12}, {"ORIG ARTIST", 12},
  };
  for (const auto& [name, index] : cases) EXPECT_EQ(TagElementIndex(name), index) << name;
  EXPECT_EQ(TagElementIndex("TITLE\0"s), 12);
}

TEST_F(TagElementTest, AnswersByVersionElementAndFile) {
  const Case cases[] = {
      // Playlist entry 3, version 2.
      {2, "Title", "3", "Song"},
      {2, "title", "3", "Song"},
      {2, "TITLE", "3", "Song"},
      {2, "Artist", "3", "Band"},  // answers are trimmed
      {2, "TrackNo", "3", "3"},
      {2, "Genre", "3", "Rock"},
      {2, "Composer", "3", "Writer"},
      {2, "Album", "3", ""},  // no such frame
      {2, "URL", "3", ""},
      {2, "", "3", kV2ElementFailure},
      {2, "Foo", "3", kV2ElementFailure},
      // Playlist entry 3, version 1.
      {1, "Title", "3", "Title1"},
      {1, "Artist", "3", "Band"},
      {1, "Album", "3", "Record"},
      {1, "Year", "3", "1999"},
      {1, "Comment", "3", "Note"},
      {1, "TrackNo", "3", "9"},
      {1, "Genre", "3", "Rock"},
      {1, "Composer", "3", kV1ElementFailure},
      {1, "OrigArtist", "3", kV1ElementFailure},
      {1, "Copyright", "3", kV1ElementFailure},
      {1, "URL", "3", kV1ElementFailure},
      {1, "EncodedBy", "3", kV1ElementFailure},
      {1, "Foo", "3", kV1ElementFailure},
      {1, "", "3", kV1ElementFailure},
      // A file without tags: empty values, "0" for the track number.
      {1, "TrackNo", "1", "0"},
      {1, "Genre", "1", ""},
      {1, "Title", "1", ""},
      {1, "Composer", "1", kV1ElementFailure},
      {2, "TrackNo", "1", "0"},
      {2, "Title", "1", ""},
      {2, "Foo", "1", kV2ElementFailure},
      // ID3v1.0 tag: no track; genre 255 has no name. Numeric ID3v2 genres stay untranslated.
      {1, "TrackNo", "2", "0"},
      {1, "Genre", "2", ""},
      {1, "Title", "2", "Ten"},
      {2, "Genre", "2", ""},
      // ID3v2.4: no texts.
      {2, "Year", "4", ""},
      {2, "Title", "4", ""},
      {2, "TrackNo", "4", "0"},
      // Entry 5 is listed but its file cannot be read.
      {1, "Title", "5", kFileFailure},
      {2, "Title", "5", kFileFailure},
      {2, "Foo", "5", kFileFailure},  // file before element
      // No playlist entry: the number itself is the file name.
      {2, "Title", "7", "Seven"},
      {1, "Title", "7", "SevenV1"},
      {2, "Title", "0", kFileFailure},
      {2, "Title", "-2", kFileFailure},
      {1, "Foo", "8", kFileFailure},
      // A path.
      {1, "Title", R"(C:\Music\Song.mp3)", "Path"},
      {1, "Artist", R"(C:\Music\Song.mp3)", "Band"},
      {2, "Title", R"(C:\Music\Song.mp3)", ""},
      {1, "Title", "missing.mp3", kFileFailure},
      {1, "Title", "", kFileFailure},
      // A file too short for version 1 is still read by version 2.
      {1, "Title", "short.mp3", kFileFailure},
      {2, "Title", "short.mp3", "Short"},
      // Other versions, whatever the rest.
      {3, "Title", "3", kVersionFailure},
      {0, "Title", "3", kVersionFailure},
      {-1, "Foo", "missing.mp3", kVersionFailure},
      {INT32_MIN, "", "", kVersionFailure},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Get(c.version, c.element, c.track), c.answer)
        << c.version << " " << c.element << " " << c.track;
  }
}

TEST_F(TagElementTest, OnlyWholeNumbersAskThePlaylist) {
  const std::pair<const char*, std::vector<std::int32_t>> cases[] = {
      {"3", {3}},  {"-2", {-2}},        {"0", {0}}, {"$3", {3}},
      {"+3", {3}}, {"3.0", {}},         {"3a", {}}, {R"(C:\Music\Song.mp3)", {}},
      {"", {}},    {"99999999999", {}},
  };
  for (const auto& [track, asked] : cases) {
    playlist_.asked.clear();
    Get(2, "Title", track);
    EXPECT_EQ(playlist_.asked, asked) << track;
  }
}

TEST_F(TagElementTest, ThePlaylistIsAskedBeforeTheVersionIsChecked) {
  EXPECT_EQ(Get(3, "Title", "4"), kVersionFailure);
  EXPECT_EQ(playlist_.asked, std::vector<std::int32_t>{4});
}

TEST(TTagElement, ReadsRealFilesThroughThePlatformOpener) {
  const TempFile file(V2Tag(3, TextFrame("TIT2", "Song")) + BandV1Tag("Old", "", 17));
  const PlaylistFileNameLookup playlist = [&](std::int32_t position) {
    return position == 2 ? std::optional(file.Path()) : std::nullopt;
  };
  EXPECT_EQ(GetTagElement(2, "Title", "2", playlist), "Song");
  EXPECT_EQ(GetTagElement(1, "Genre", "2", playlist), "Rock");
  EXPECT_EQ(GetTagElement(1, "Title", file.Path(), playlist), "Old");
  EXPECT_EQ(GetTagElement(2, "Title", file.Path() + ".missing", playlist), kFileFailure);
}
