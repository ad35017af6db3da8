// The TAGINFO macro through the real Plugin.TBP, with files named by their path.
#include "id3/id3.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/win32_helpers.hpp"
#include "e2e.hpp"
#include "tests/common/id3_tag_bytes.hpp"
#include "tests/kit/player.hpp"

using namespace tbp::e2e;
using tbp::host::PluginLibrary;
using tbp::host::TMacroOutcome;
using tbp::testing::TextFrame;
using tbp::testing::V11Comment;
using tbp::testing::V1Tag;
using tbp::testing::V2Tag;

namespace {

// An ID3v2.3 tag with a Windows-1251 title, an artist and a track number.
std::string V23Tag() {
  return V2Tag(3, TextFrame("TIT2", "\xCF\xE5\xF1\xED\xFF") + TextFrame("TPE1", "Band") +
                      TextFrame("TRCK", "3/12"));
}

// An ID3v1.1 tag: title Old, artist Singer, track 7, genre 17.
std::string V11Tag() {
  return V1Tag("Old", "Singer", "Album", "1999", V11Comment("Note", 7), 17);
}

class TagInfo : public ::testing::Test {
 protected:
  TagInfo() : song_(folder_.File("song with blanks.mp3")), plain_(folder_.File("plain.mp3")) {
    WriteBytes(song_, V23Tag() + std::string(2000, '\xFF') + V11Tag());
    WriteBytes(plain_, std::string(300, '\xFF'));
  }

  std::string Tag(std::string version, std::string track, std::string element) {
    const TMacroOutcome outcome = plugin_.Exec("TAGINFO", {version, track, element});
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
  EXPECT_EQ(Tag("2", missing, "Title"), tbp::kTagFileFailure);
  EXPECT_EQ(Tag("1", missing, "Foo"), tbp::kTagFileFailure);
  EXPECT_EQ(Tag("1", "", "Title"), tbp::kTagFileFailure);
  EXPECT_EQ(Tag("3", song_, "Title"), tbp::kTagVersionFailure);
  EXPECT_EQ(Tag("0", missing, "Title"), tbp::kTagVersionFailure);
  EXPECT_EQ(Tag("1", song_, "Composer"), tbp::kTagV1ElementFailure);
  EXPECT_EQ(Tag("1", plain_, "Foo"), tbp::kTagV1ElementFailure);
  EXPECT_EQ(Tag("2", song_, ""), tbp::kTagV2ElementFailure);
  // No playlist entry 7: the number is taken as a file name.
  EXPECT_EQ(Tag("2", "7", "Title"), tbp::kTagFileFailure);
}

// A pipe, a device or a folder is no tag file: the answer comes at once, and never waits for a
// read that a pipe's other end would have to answer.
TEST_F(TagInfo, OnlyFilesOnADiskAreRead) {
  const std::string pipe = "\\\\.\\pipe\\tbp-e2e-tag-" + std::to_string(GetCurrentProcessId());
  const tbp::UniqueHandle server(CreateNamedPipeA(
      pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 4, 4096, 4096, 0, nullptr));
  ASSERT_TRUE(server.IsValid());
  for (const std::string& path :
       {pipe, std::string("NUL"), WithoutTrailingBackslash(folder_.path())}) {
    for (const char* version : {"2", "1"}) {
      EXPECT_EQ(Tag(version, path, "Title"), tbp::kTagFileFailure) << version << " " << path;
    }
  }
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
