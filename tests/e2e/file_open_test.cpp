// The file opener (common/file_open.hpp) as this program's own code, through both its entries:
// which kinds of file each set of kinds lets through, and that a refused one is closed.
#include "common/file_open.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/win32_helpers.hpp"
#include "e2e.hpp"
#include "tests/kit/player.hpp"

using namespace tbp::e2e;
using tbp::fkAnyButFolder;
using tbp::fkAnyKind;
using tbp::fkDevice;
using tbp::fkDiskFile;
using tbp::fkFolder;
using tbp::fkPipe;
using tbp::OpenFileHandle;
using tbp::TFileOpen;
using tbp::UniqueHandle;

namespace {

// Whether nothing holds the file open: it opens with no sharing at all.
bool OpenedByNone(const std::string& path) {
  const UniqueHandle alone(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  return alone.IsValid();
}

TEST(FileOpener, OpensTheKindsAcceptedAndClosesTheOthers) {
  const TempFolder folder;
  const std::string file = folder.File("song.mp3");
  WriteBytes(file, "bytes");
  // A pipe instance for each client to take.
  const std::string pipe = "\\\\.\\pipe\\tbp-e2e-opener-" + std::to_string(GetCurrentProcessId());
  std::vector<UniqueHandle> instances;
  const auto newInstance = [&] {
    instances.emplace_back(CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX,
                                            PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                                            4096, 4096, 0, nullptr));
    return instances.back().IsValid();
  };
  const std::string folderPath = WithoutTrailingBackslash(folder.path());
  const struct {
    std::string path;
    unsigned kinds;
    bool opens;
  } cases[] = {
      {file, fkDiskFile, true},
      {file, fkAnyButFolder, true},
      {file, fkPipe | fkDevice, false},
      {folderPath, fkDiskFile, false},
      {folderPath, fkAnyButFolder, false},
      {folderPath, fkFolder, true},
      {folderPath, fkAnyKind, true},
      {pipe, fkDiskFile, false},
      {pipe, fkDiskFile | fkDevice, false},
      {pipe, fkPipe, true},
      {pipe, fkAnyButFolder, true},
      {"NUL", fkDiskFile | fkPipe, false},
      {"NUL", fkDevice, true},
      // A zero byte ends no path: this names no file, not the one before it.
      {file + std::string(1, '\0') + "tail", fkAnyKind, false},
      {"", fkAnyKind, false},
  };
  for (const auto& row : cases) {
    const std::wstring widePath = tbp::CodePageToWide(row.path, tbp::kAnsiCodePage);
    for (const bool wide : {false, true}) {
      if (row.path == pipe) {
        ASSERT_TRUE(newInstance());
      }
      const TFileOpen how = {.kinds = row.kinds};
      const bool opened =
          (wide ? OpenFileHandle(widePath, how) : OpenFileHandle(row.path, how)).IsValid();
      EXPECT_EQ(opened, row.opens) << row.path << " kinds " << row.kinds << (wide ? " wide" : "");
      // Whether it opened or not, nothing holds the file any more.
      if (row.path == file) {
        EXPECT_TRUE(OpenedByNone(file)) << row.kinds;
      }
    }
  }
}

}  // namespace
