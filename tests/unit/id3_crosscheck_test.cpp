// Cross-check against a real tagger: files written by mutagen (scripts/make_tagged_mp3.py) must
// read back with the texts the tagger put in. Skipped where /usr/bin/python3 lacks mutagen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "id3/id3v1.hpp"
#include "id3/id3v2.hpp"

using namespace tbp;

namespace {

// Turns two hex digits at a time into one byte. The test i + 1 < size drops an odd last digit and
// copes with an empty text, and std::stoi throws if a pair does not start with a hex digit.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

struct Expected {
  std::string file;
  int version = 0;
  std::string title, artist, album, year;
};

// Reads one row per line: file name, version, then four texts in hex, separated by tabs. Hex keeps
// tabs, line breaks and zero bytes inside a text from splitting the row. A file that cannot be
// opened gives no rows, which the caller has to check for.
std::vector<Expected> ReadManifest(const std::filesystem::path& path) {
  std::vector<Expected> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Expected row;
    std::string version, title, artist, album, year;
    std::getline(fields, row.file, '\t');
    std::getline(fields, version, '\t');
    std::getline(fields, title, '\t');
    std::getline(fields, artist, '\t');
    std::getline(fields, album, '\t');
    std::getline(fields, year, '\t');
    // A missing or non-numeric version makes std::stoi throw, so a blank line ends the test with
    // an exception instead of being passed over.
    row.version = std::stoi(version);
    row.title = FromHex(title);
    row.artist = FromHex(artist);
    row.album = FromHex(album);
    row.year = FromHex(year);
    rows.push_back(row);
  }
  return rows;
}

// A fresh folder, removed with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tbp_tagged_XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string,
    // and it holds the real folder name only after the call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  // A copy would remove the same folder a second time, possibly while the other object still uses
  // it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

TEST(ID3CrossCheck, ReadsWhatMutagenWrote) {
  // The shell returns a nonzero status both when the interpreter is absent and when the import
  // fails, so either one skips the test.
  if (std::system("/usr/bin/python3 -c 'import mutagen' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "/usr/bin/python3 has no mutagen";
  }
  const TempFolder folder;
  const std::string command = "/usr/bin/python3 '" TBP_SOURCE_DIR "/scripts/make_tagged_mp3.py' '" +
                              folder.Path().string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const std::vector<Expected> rows = ReadManifest(folder.Path() / "manifest.tsv");
  // Without this check an empty or unreadable manifest would let the loop below pass without
  // comparing anything.
  ASSERT_FALSE(rows.empty());
  for (const Expected& row : rows) {
    const std::string path = (folder.Path() / row.file).string();
    SCOPED_TRACE(row.file + " version " + std::to_string(row.version));
    // The row's version picks the reader: 2 goes to TID3v2, and any other number goes to TID3v1.
    if (row.version == 2) {
      TID3v2 tag;
      ASSERT_TRUE(tag.ReadTag(path));
      EXPECT_TRUE(tag.HasTag);
      EXPECT_EQ(tag.MajorVersion, 3);
      EXPECT_EQ(tag.Title, row.title.substr(0, 249));  // 250 data bytes less the encoding byte
      EXPECT_EQ(tag.Artist, row.artist);
      EXPECT_EQ(tag.Album, row.album);
      EXPECT_EQ(tag.Year, row.year);
    } else {
      TID3v1 tag;
      ASSERT_TRUE(tag.ReadTag(path));
      EXPECT_TRUE(tag.HasTag);
      EXPECT_EQ(tag.Title, row.title);
      EXPECT_EQ(tag.Artist, row.artist);
      EXPECT_EQ(tag.Album, row.album);
      EXPECT_EQ(tag.Year, row.year);
    }
  }
}
