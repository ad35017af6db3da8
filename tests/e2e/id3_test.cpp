// The TAGINFO macro through the real Plugin.TBP, with files named by their path.
#include <gtest/gtest.h>

#include <string>

#include "e2e.hpp"

using namespace tbp::e2e;
using namespace std::string_literals;
using tbp::host::MacroOutcome;
using tbp::host::PluginLibrary;

namespace {


// An ID3v2.3 tag with a Windows-1251 title, an artist and a track number.
std::string V23Tag() {
  return "ID3"s +                  // marker
         "\x03\x00"s +             // version 3.0
         "\x00"s +                 // flags
         "\x00\x00\x00\x2E"s +     // size: 46 bytes after the header
         "TIT2"                    // frame ID
         "\x00\x00\x00\x06"s +     // frame size
         "\x00\x00"s +             // frame flags
         "\x00"s +                 // encoding 0
         "\xCF\xE5\xF1\xED\xFF" +  // title (Windows-1251)
         "TPE1"                    // frame ID
         "\x00\x00\x00\x05"s +     // frame size
         "\x00\x00"s +             // frame flags
         "\x00"s +                 // encoding 0
         "Band" +                  // artist
         "TRCK"                    // frame ID
         "\x00\x00\x00\x05"s +     // frame size
         "\x00\x00"s +             // frame flags
         "\x00"s +                 // encoding 0
         "3/12";                   // track of tracks
}

// An ID3v1.1 tag: title Old, artist Singer, track 7, genre 17.
std::string V11Tag() {
  return "TAG"s +                            // marker
         "Old" + std::string(27, '\0') +     // title
         "Singer" + std::string(24, '\0') +  // artist
         "Album" + std::string(25, '\0') +   // album
         "1999" +                            // year
         "Note" + std::string(24, '\0') +    // comment
         "\x00\x07"s +                       // end byte, track
         "\x11"s;                            // genre 17
}

class TagInfo : public ::testing::Test {
 protected:
  TagInfo() : song_(folder_.File("song with blanks.mp3")), plain_(folder_.File("plain.mp3")) {
    WriteBytes(song_, V23Tag() + std::string(2000, '\xFF') + V11Tag());
    WriteBytes(plain_, std::string(300, '\xFF'));
  }

  std::string Tag(std::string version, std::string track, std::string element) {
    const MacroOutcome outcome = plugin_.Exec("TAGINFO", {version, track, element});
    EXPECT_TRUE(outcome.completed) << version << "," << track << "," << element;
    EXPECT_EQ(outcome.resultCode, tbp::MacroResultCode);
    return outcome.text;
  }

  TempFolder folder_;
  std::string song_;
  std::string plain_;
  PluginLibrary plugin_{PluginPath()};
};

}  // namespace

TEST_F(TagInfo, ReadsElementsByPath) {
  EXPECT_EQ(Tag("2", song_, "Title"), "\xCF\xE5\xF1\xED\xFF");  // bytes as stored
  EXPECT_EQ(Tag("2", song_, "ARTIST"), "Band");
  EXPECT_EQ(Tag("2", song_, "trackno"), "3");
  EXPECT_EQ(Tag("2", song_, "Album"), "");
  EXPECT_EQ(Tag("1", song_, "Title"), "Old");
  EXPECT_EQ(Tag("1", song_, "Artist"), "Singer");
  EXPECT_EQ(Tag("1", song_, "TrackNo"), "7");
  EXPECT_EQ(Tag("1", song_, "Genre"), "Rock");
  EXPECT_EQ(Tag("1", song_, "Comment"), "Note");
  EXPECT_EQ(Tag("1", plain_, "TrackNo"), "0");
  EXPECT_EQ(Tag("2", plain_, "Title"), "");
}

TEST_F(TagInfo, ParametersAreTrimmed) {
  EXPECT_EQ(Tag(" 2 ", "  " + song_ + " \t", "  Artist  "), "Band");
  EXPECT_EQ(Tag("\t1", " " + song_, "title "), "Old");
}

TEST_F(TagInfo, ErrorTexts) {
  const std::string missing = folder_.File("missing.mp3");
  EXPECT_EQ(Tag("2", missing, "Title"), "Incorrect Track Number or File Name");
  EXPECT_EQ(Tag("1", missing, "Foo"), "Incorrect Track Number or File Name");
  EXPECT_EQ(Tag("1", "", "Title"), "Incorrect Track Number or File Name");
  EXPECT_EQ(Tag("3", song_, "Title"), "Invalid Tag Version");
  EXPECT_EQ(Tag("0", missing, "Title"), "Invalid Tag Version");
  EXPECT_EQ(Tag("1", song_, "Composer"), "ERROR! 2-nd parameter is incorrect for ID3 ver. 1");
  EXPECT_EQ(Tag("1", plain_, "Foo"), "ERROR! 2-nd parameter is incorrect for ID3 ver. 1");
  EXPECT_EQ(Tag("2", song_, ""), "Invalid Tag Parameter");
  // No playlist entry 7: the number is taken as a file name.
  EXPECT_EQ(Tag("2", "7", "Title"), "Incorrect Track Number or File Name");
}

TEST_F(TagInfo, ReadsFilesThatOthersHoldOpenAndClosesThem) {
  {
    // Another program writing the file: the plug-in still reads it.
    HANDLE writer =
        CreateFileA(song_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Tag("2", song_, "Artist"), "Band");
    EXPECT_EQ(Tag("1", song_, "Artist"), "Singer");
    CloseHandle(writer);
  }
  // Nothing is left open: the file can be opened without sharing and deleted.
  HANDLE exclusive = CreateFileA(song_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(exclusive, INVALID_HANDLE_VALUE);
  if (exclusive != INVALID_HANDLE_VALUE) CloseHandle(exclusive);
  EXPECT_TRUE(DeleteFileA(song_.c_str()));
}
