// Winamp's playlist file and window when things go wrong, through the real Plugin.TBP: the
// playlist's attributes when Winamp's folder changes while the plug-in is loaded, playlists too
// large or unreadable, and a player that goes away in the middle of a call.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e.hpp"
#include "import_entry.hpp"
#include "sysinfo/resources.hpp"
#include "system_reference.hpp"
#include "winamp_fixtures.hpp"

using namespace tbp::e2e;
using tbp::host::PluginLibrary;
using tbp::host::TMacroOutcome;

namespace {

const std::string kIncorrectTrack = "Incorrect Track Number or File Name";
const std::string kPlaying = "Winamp is playing ";
const std::string kNotRunning = "Winamp is not currently running";

constexpr DWORD kProtective =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Winamp's folder switched from A to B while the plug-in is loaded: A's playlist is read-only,
// hidden and system, B's is plain.
class WinampPlaylistAttributes : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(playlistA_, "#EXTM3U\r\n");
    WriteBytes(playlistB_, "#EXTM3U\r\n");
    ASSERT_TRUE(SetFileAttributesA(playlistA_.c_str(), kProtective));
    originalA_ = GetFileAttributesA(playlistA_.c_str());
    originalB_ = GetFileAttributesA(playlistB_.c_str());
    ASSERT_EQ(originalA_ & kProtective, kProtective) << std::hex << originalA_;
    ASSERT_EQ(originalB_ & kProtective, 0u) << std::hex << originalB_;
  }

  DWORD AttributesA() const { return GetFileAttributesA(playlistA_.c_str()); }
  DWORD AttributesB() const { return GetFileAttributesA(playlistB_.c_str()); }
  void UseFolderB() { uninstall_.Set(UninstallerIn(folderB_.path())); }

  TempFolder folderA_, folderB_;
  const std::string playlistA_ = folderA_.File("Winamp.m3u");
  const std::string playlistB_ = folderB_.File("Winamp.m3u");
  ScopedUninstall uninstall_{UninstallerIn(folderA_.path())};
  DWORD originalA_ = 0;
  DWORD originalB_ = 0;
};

TEST_F(WinampPlaylistAttributes, PutBackOnTheFileTheyWereReadFrom) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  EXPECT_EQ(AttributesA() & kProtective, 0u) << std::hex << AttributesA();
  UseFolderB();
  plugin.Finalize();
  EXPECT_EQ(AttributesA(), originalA_) << std::hex << AttributesA();
  EXPECT_EQ(AttributesB(), originalB_) << std::hex << AttributesB();
}

TEST_F(WinampPlaylistAttributes, SecondStartKeepsWhatTheFirstRemembered) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  plugin.Initialize();  // finds the attributes already cleared
  EXPECT_EQ(AttributesA() & kProtective, 0u) << std::hex << AttributesA();
  plugin.Finalize();
  EXPECT_EQ(AttributesA(), originalA_) << std::hex << AttributesA();
  // Put back once: a second stop leaves what the user set since.
  ASSERT_TRUE(SetFileAttributesA(playlistA_.c_str(), FILE_ATTRIBUTE_NORMAL));
  const DWORD userSet = AttributesA();
  plugin.Finalize();
  EXPECT_EQ(AttributesA(), userSet) << std::hex << AttributesA();
}

TEST_F(WinampPlaylistAttributes, UnloadingWithoutFinalizePutsThemBack) {
  std::optional<PluginLibrary> plugin(std::in_place, PluginPath());
  plugin->Initialize();
  EXPECT_EQ(AttributesA() & kProtective, 0u) << std::hex << AttributesA();
  UseFolderB();
  plugin.reset();  // FreeLibrary without TBP_Finalize
  EXPECT_EQ(AttributesA(), originalA_) << std::hex << AttributesA();
  EXPECT_EQ(AttributesB(), originalB_) << std::hex << AttributesB();
}

// Wine's names and programs: Wine makes no symbolic link through CreateSymbolicLink, shows a
// Unix symbolic link as the file it leads to, and deletes that file rather than the link; a
// Unix program does both, and a Wine program starts one as it starts any program.
// CreateSymbolicLinkA is Vista's, above the build's floor: it is looked up too.
template <typename F>
F Kernel32Export(const char* name) {
  return reinterpret_cast<F>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

bool IsWine() {
  return Kernel32Export<void*>("wine_get_unix_file_name") != nullptr;
}

std::string UnixName(const std::string& path) {
  const auto unixName = Kernel32Export<char*(CDECL*)(const WCHAR*)>("wine_get_unix_file_name");
  const std::wstring wide(path.begin(), path.end());  // the test folders' names are ASCII
  char* const name = unixName(wide.c_str());
  if (name == nullptr) throw std::runtime_error("no Unix name for " + path);
  std::string text(name);
  HeapFree(GetProcessHeap(), 0, name);
  return text;
}

bool IsListed(const std::string& path) {
  WIN32_FIND_DATAA entry;
  const HANDLE find = FindFirstFileA(path.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

// Starts the Unix program with the arguments, then waits until `done` holds (10 s at most).
void RunUnixProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::function<bool()>& done) {
  const auto dosName = Kernel32Export<WCHAR*(CDECL*)(const char*)>("wine_get_dos_file_name");
  WCHAR* const wide = dosName(program.c_str());
  ASSERT_NE(wide, nullptr) << program;
  const std::string dosProgram(wide, wide + lstrlenW(wide));  // an ASCII path
  HeapFree(GetProcessHeap(), 0, wide);
  std::string command = Quoted(dosProgram);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process))
      << command;
  if (process.hThread != nullptr) CloseHandle(process.hThread);
  if (process.hProcess != nullptr) CloseHandle(process.hProcess);
  const DWORD start = GetTickCount();
  while (!done()) {
    ASSERT_LT(GetTickCount() - start, 10000u) << command << " did not do its work";
    Sleep(20);
  }
}

// Makes `link` a symbolic link to the file `target`, and removes it again.
void MakeFileLink(const std::string& link, const std::string& target) {
  if (!IsWine()) {
    const auto createLink =
        Kernel32Export<BOOLEAN(WINAPI*)(LPCSTR, LPCSTR, DWORD)>("CreateSymbolicLinkA");
    ASSERT_NE(createLink, nullptr);
    ASSERT_TRUE(createLink(link.c_str(), target.c_str(), 0)) << GetLastError();
    return;
  }
  RunUnixProgram("/bin/ln", {"-s", UnixName(target), UnixName(link)},
                 [&] { return IsListed(link); });
}

void RemoveFileLink(const std::string& link) {
  if (!IsWine()) {
    ASSERT_TRUE(DeleteFileA(link.c_str())) << GetLastError();
    return;
  }
  RunUnixProgram("/bin/rm", {UnixName(link)}, [&] { return !IsListed(link); });
}

// Makes `link` a second name (a hard link) of the file `target`; through the Unix program where
// the system cannot. DeleteFileA removes it like any file.
void MakeHardLink(const std::string& link, const std::string& target) {
  if (CreateHardLinkA(link.c_str(), target.c_str(), nullptr)) return;
  ASSERT_TRUE(IsWine()) << GetLastError();
  RunUnixProgram("/bin/ln", {UnixName(target), UnixName(link)}, [&] { return IsListed(link); });
}

// Between start and stop the playlist's path comes to name something else: the attributes go
// back only onto the very file they were read from (written over by the player included), never
// onto a file made anew under its name, another file linked there, or a folder.
TEST_F(WinampPlaylistAttributes, PutBackOnlyOntoTheFileTheyWereReadFrom) {
  enum class AtPath { WrittenOver, MovedOver, HardLink, SymbolicLink, Folder };
  const std::string other = folderA_.File("other.m3u");
  const struct {
    const char* what;
    AtPath atPath;
    bool putBack;
  } rows[] = {
      {"the file written over", AtPath::WrittenOver, true},
      {"a file made anew and moved over it", AtPath::MovedOver, false},
      {"a hard link to another file", AtPath::HardLink, false},
      {"a symbolic link to another file", AtPath::SymbolicLink, false},
      {"a folder", AtPath::Folder, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    WriteBytes(other, "#EXTM3U\r\n");
    const DWORD otherBefore = GetFileAttributesA(other.c_str());
    PluginLibrary plugin(PluginPath());
    plugin.Initialize();
    // (A file made anew after the old one was deleted may get the old one's index again where
    // the file system reuses them, as Unix inode numbers are: the new one is made first.)
    if (row.atPath != AtPath::WrittenOver && row.atPath != AtPath::MovedOver) {
      ASSERT_TRUE(DeleteFileA(playlistA_.c_str()));
    }
    const std::string written = "#EXTM3U\r\n#EXTINF:1,Song\r\nC:\\a.mp3\r\n";
    switch (row.atPath) {
      case AtPath::WrittenOver:
        WriteBytes(playlistA_, written);
        break;
      case AtPath::MovedOver: {
        const std::string fresh = folderA_.File("fresh.m3u");
        WriteBytes(fresh, written);
        ASSERT_TRUE(MoveFileExA(fresh.c_str(), playlistA_.c_str(), MOVEFILE_REPLACE_EXISTING))
            << GetLastError();
        break;
      }
      case AtPath::HardLink:
        ASSERT_NO_FATAL_FAILURE(MakeHardLink(playlistA_, other));
        break;
      case AtPath::SymbolicLink:
        ASSERT_NO_FATAL_FAILURE(MakeFileLink(playlistA_, other));
        break;
      case AtPath::Folder:
        ASSERT_TRUE(CreateDirectoryA(playlistA_.c_str(), nullptr));
        break;
    }
    const DWORD atPathBefore = GetFileAttributesA(playlistA_.c_str());
    plugin.Finalize();
    const DWORD atPath = GetFileAttributesA(playlistA_.c_str());
    if (row.putBack) {
      EXPECT_EQ(atPath, originalA_) << std::hex << atPath;
    } else {
      EXPECT_EQ(atPath, atPathBefore) << std::hex << atPath;
      EXPECT_EQ(GetFileAttributesA(other.c_str()), otherBefore) << std::hex << otherBefore;
    }
    // The playlist as the next row starts with it.
    SetFileAttributesA(other.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (row.atPath == AtPath::SymbolicLink) {
      ASSERT_NO_FATAL_FAILURE(RemoveFileLink(playlistA_));
    } else {
      SetFileAttributesA(playlistA_.c_str(), FILE_ATTRIBUTE_NORMAL);
      ASSERT_TRUE(row.atPath == AtPath::Folder ? RemoveDirectoryA(playlistA_.c_str())
                                               : DeleteFileA(playlistA_.c_str()))
          << GetLastError();
    }
    ASSERT_FALSE(IsListed(playlistA_));
    WriteBytes(playlistA_, "#EXTM3U\r\n");
    ASSERT_TRUE(SetFileAttributesA(playlistA_.c_str(), kProtective));
  }
}

// The first start finds no player installed, so it takes no attributes; a later start, with the
// player's entry and its read-only hidden playlist there by then, takes and clears them, and the
// stop puts them back.
TEST_F(WinampPlaylistAttributes, LaterStartTakesThemWhenTheFirstFoundNoPlayer) {
  uninstall_.Set(std::nullopt);
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  EXPECT_EQ(AttributesA(), originalA_) << std::hex << AttributesA();
  uninstall_.Set(UninstallerIn(folderA_.path()));
  plugin.Initialize();
  EXPECT_EQ(AttributesA() & kProtective, 0u) << std::hex << AttributesA();
  plugin.Finalize();
  EXPECT_EQ(AttributesA(), originalA_) << std::hex << AttributesA();
}

// Writes `tail` after `zeros` zero bytes, leaving them as a hole where the file system can.
void WriteAfterZeros(const std::string& path, std::uint64_t zeros, const std::string& tail) {
  const tbp::UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file.IsValid()) << path;
  DWORD returned = 0;
  DeviceIoControl(file.Get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER offset{};
  offset.QuadPart = static_cast<LONGLONG>(zeros);
  ASSERT_TRUE(SetFilePointerEx(file.Get(), offset, nullptr, FILE_BEGIN));
  DWORD written = 0;
  ASSERT_TRUE(
      WriteFile(file.Get(), tail.data(), static_cast<DWORD>(tail.size()), &written, nullptr));
  ASSERT_EQ(written, tail.size());
}

// A playlist that opens but fails while being read: a named pipe whose every reader gets
// `bytes` (after `pauseMs`: a slow read), then a broken pipe. Each of a few threads keeps an
// instance of its own listening and serves the reader that connects to it, so a reader that
// only opens and closes the path (the plug-in's check of the playlist's attributes does) never
// keeps the next reader out while it is served.
class BreakingPipe {
 public:
  BreakingPipe(std::string folder, std::string bytes, DWORD pauseMs = 0)
      : folder_(std::move(folder)),
        path_(folder_ + "Winamp.m3u"),
        bytes_(std::move(bytes)),
        pauseMs_(pauseMs) {
    // Every instance listens before the constructor returns: the path opens at once.
    for (TServer& server : servers_) {
      server = {this, tbp::UniqueHandle(NewInstance())};
      if (!server.instance.IsValid()) throw std::runtime_error("cannot create " + path_);
    }
    for (std::size_t i = 0; i < kServers; ++i) {
      threads_[i] = tbp::UniqueHandle(
          CreateThread(nullptr, 0, &BreakingPipe::Serve, &servers_[i], 0, nullptr));
      if (!threads_[i].IsValid()) {
        Stop();
        throw std::runtime_error("cannot start the pipe's threads");
      }
    }
  }
  ~BreakingPipe() { Stop(); }
  BreakingPipe(const BreakingPipe&) = delete;
  BreakingPipe& operator=(const BreakingPipe&) = delete;

  const std::string& folder() const { return folder_; }

 private:
  static constexpr std::size_t kServers = 4;

  // A thread's first instance, handed over to the thread when it starts.
  struct TServer {
    BreakingPipe* pipe = nullptr;
    tbp::UniqueHandle instance;
  };

  HANDLE NewInstance() const {
    return CreateNamedPipeA(path_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                            PIPE_UNLIMITED_INSTANCES, 64 * 1024, 0, 0, nullptr);
  }

  static DWORD WINAPI Serve(void* server) {
    auto* const self = static_cast<TServer*>(server);
    self->pipe->ServeReaders(std::move(self->instance));
    return 0;
  }

  void ServeReaders(tbp::UniqueHandle instance) const {
    while (instance.IsValid()) {
      // Fails with ERROR_NO_DATA when the reader has already gone.
      const bool connected =
          ConnectNamedPipe(instance.Get(), nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
      if (connected && !stopping_) {
        if (pauseMs_ > 0) Sleep(pauseMs_);
        DWORD written = 0;
        WriteFile(instance.Get(), bytes_.data(), static_cast<DWORD>(bytes_.size()), &written,
                  nullptr);
      }
      instance.Reset();  // the reader's next read fails
      if (!stopping_) instance = tbp::UniqueHandle(NewInstance());
    }
  }

  // Wakes each thread that waits for a reader by connecting one, until every thread has ended;
  // a thread that serves a reader ends after its pause.
  void Stop() {
    stopping_ = true;
    std::vector<HANDLE> running;
    for (const tbp::UniqueHandle& thread : threads_) {
      if (thread.IsValid()) running.push_back(thread.Get());
    }
    const auto allEndedWithin = [&running](DWORD ms) {
      return running.empty() || WaitForMultipleObjects(static_cast<DWORD>(running.size()),
                                                       running.data(), TRUE, ms) != WAIT_TIMEOUT;
    };
    while (!allEndedWithin(0)) {
      const tbp::UniqueHandle reader(
          CreateFileA(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      allEndedWithin(20);
    }
  }

  std::string folder_;
  std::string path_;
  std::string bytes_;
  DWORD pauseMs_;
  TServer servers_[kServers];
  tbp::UniqueHandle threads_[kServers];
  std::atomic<bool> stopping_ = false;
};

std::uint64_t LocalTicks() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  FILETIME file{};
  SystemTimeToFileTime(&now, &file);
  return (static_cast<std::uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

// Whole days from the local time `ticks` until the next New Year.
std::string DaysToNewYearAt(std::uint64_t ticks) {
  const FILETIME file{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME now{};
  FileTimeToSystemTime(&file, &now);
  SYSTEMTIME newYear{};
  newYear.wYear = static_cast<WORD>(now.wYear + 1);
  newYear.wMonth = 1;
  newYear.wDay = 1;
  FILETIME target{};
  SystemTimeToFileTime(&newYear, &target);
  const std::uint64_t targetTicks =
      (static_cast<std::uint64_t>(target.dwHighDateTime) << 32) | target.dwLowDateTime;
  return std::to_string((targetTicks - ticks) / 864'000'000'000u);
}

TMacroOutcome ExpectCompleted(PluginLibrary& plugin, std::string_view name,
                              std::vector<std::string> params = {}) {
  TMacroOutcome outcome = plugin.Exec(name, std::move(params));
  EXPECT_TRUE(outcome.completed) << name;
  EXPECT_EQ(outcome.error, std::nullopt) << name;
  return outcome;
}

}  // namespace

TEST(WinampPlaylistLimits, OversizedOrUnreadablePlaylistBreaksNoMacro) {
  TempFolder folder;
  const std::string song = folder.File("song.mp3");
  WriteBytes(song, TaggedMp3("Tagged"));
  const std::string lastEntry = "#EXTINF:1,Song\r\n" + song;  // without a line end
  const std::string entry = lastEntry + "\r\n";
  constexpr std::uint64_t kScanBound = 32u << 20;  // bytes the reader scans at most per call
  const std::string longTitle(5000, 'T');
  const std::string titleLine = "#EXTINF:1,Song\r\n";
  // 300,000 entries of 117 bytes, as Winamp writes them for a music folder: about 35 MB; the
  // scanned bytes end in entry 286,791, so entry 290,000 lies past them.
  std::string manyEntries;
  manyEntries.reserve(300000 * 117);
  for (int i = 1; i <= 300000; ++i) {
    const std::string number = std::to_string(1000000 + i).substr(1);
    manyEntries += "#EXTINF:215,Artist of the Collection - Entry " + number + "\r\n";
    manyEntries += "C:\\Music\\Artist of the Collection\\Album Title\\" + number + " Entry.mp3\r\n";
  }

  const struct {
    const char* what;
    std::uint64_t zeros;  // zero bytes before the bytes, left as a hole
    std::string bytes;
    bool pipe;  // a pipe that breaks after the bytes, instead of a file
    int reply;  // the player's position, counted from 0
    int track;  // the TAGINFO position asked for
    std::string title;
    std::string tag;  // the answer of TAGINFO(2,track,Title)
  } rows[] = {
      {"a plain playlist", 0, entry, false, 0, 1, "Song", "Tagged"},
      {"a title line longer than 4,096 bytes is cut there", 0,
       "#EXTINF:1," + longTitle + "\r\n" + song + "\r\n", false, 0, 1,
       longTitle.substr(0, 4096 - std::strlen("#EXTINF:1,")), "Tagged"},
      {"one line of 64 MB before the entries: the next entry lies past the scanned bytes", 0,
       std::string(64u << 20, 'A') + "\r\n" + entry, false, 1, 2, "", kIncorrectTrack},
      {"the entry's last byte is the last byte scanned", kScanBound - lastEntry.size(), lastEntry,
       false, 0, 1, "Song", "Tagged"},
      {"the entry starts where the scanned bytes end", kScanBound, entry, false, 0, 1, "",
       kIncorrectTrack},
      {"100 MB of zero bytes before the entries", 100u << 20, entry, false, 0, 1, "",
       kIncorrectTrack},
      {"a read that fails after the title line", 0, "#EXTINF:1,Song\r\n", true, 0, 1, "",
       kIncorrectTrack},
      {"the scanned bytes end inside the title line: no title cut there",
       kScanBound - std::strlen("#EXTINF:1,So"), entry, false, 0, 1, "", kIncorrectTrack},
      {"the scanned bytes end inside the path line: no path cut there (one that names a file)",
       kScanBound - titleLine.size() - song.size(), titleLine + song + ".old\r\n", false, 0, 1, "",
       kIncorrectTrack},
      {"the player at entry 290,000 of 300,000, past the scanned bytes: no earlier entry's title",
       0, manyEntries, false, 289999, 290000, "", kIncorrectTrack},
      {"a path line of 4,096 bytes ending in CR LF is kept (the path, then carriage returns)", 0,
       titleLine + song + std::string(4096 - song.size(), '\r') + "\r\n", false, 0, 1, "Song",
       "Tagged"},
  };

  ScopedUninstall uninstall(UninstallerIn(folder.path()));
  const ScopedLanguage language;
  ScopedLanguage::Store("English");
  FakeAmp player(folder.path(), {"--state", "1", "--no-write", "--entry", "Song|C:\\a.mp3"});
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  const std::string ram = PhysicalMemoryText();
  const std::string pipeFolder =
      "\\\\.\\pipe\\tbp-e2e-" + std::to_string(GetCurrentProcessId()) + "\\";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::optional<BreakingPipe> pipe;
    if (row.pipe) {
      pipe.emplace(pipeFolder, row.bytes);
      uninstall.Set(UninstallerIn(pipe->folder()));
    } else {
      ASSERT_NO_FATAL_FAILURE(WriteAfterZeros(folder.File("Winamp.m3u"), row.zeros, row.bytes));
      uninstall.Set(UninstallerIn(folder.path()));
    }
    player.SetPosition(row.reply);

    EXPECT_EQ(ExpectCompleted(plugin, "RAM").text, ram);
    const std::uint64_t before = LocalTicks();
    const std::string days = ExpectCompleted(plugin, "NEWYEAR").text;
    const std::uint64_t after = LocalTicks();
    EXPECT_TRUE(days == DaysToNewYearAt(before) || days == DaysToNewYearAt(after)) << days;
    EXPECT_EQ(ExpectCompleted(plugin, "WINAMP").text, kPlaying + row.title);
    EXPECT_EQ(ExpectCompleted(plugin, "TAGINFO", {"2", std::to_string(row.track), "Title"}).text,
              row.tag);
  }
  uninstall.Set(UninstallerIn(folder.path()));
  plugin.Finalize();
}

// The player answers the position and the write request, then stops answering or closes before
// the status query: the title was already read, yet the not-running phrase stands alone.
TEST(WinampAnswer, NotRunningPhraseStandsAloneWhenThePlayerGoesMidCall) {
  const struct {
    const char* option;
    std::vector<std::string> log;  // what the player received
  } rows[] = {
      {"--hang-after", {"WM_USER 0 125", "WM_USER 0 120", "WM_USER 0 104"}},
      {"--close-after", {"WM_USER 0 125", "WM_USER 0 120"}},
  };
  const ScopedLanguage language;
  ScopedLanguage::Store("English");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.option);
    TempFolder folder;
    PlayerScene scene(folder.path(),
                      {row.option, "2", "--state", "1", "--entry", "Song One|C:\\a.mp3"});
    PluginLibrary& plugin = scene.plugin();
    plugin.Initialize();
    EXPECT_EQ(ExpectCompleted(plugin, "WINAMP").text, kNotRunning);
    // The playlist holding the title was written when asked.
    EXPECT_NE(ReadWholeFile(folder.File("Winamp.m3u")).value_or("").find("Song One"),
              std::string::npos);
    EXPECT_EQ(SplitLines(ReadWholeFile(folder.File("fakeamp.log")).value_or("")), row.log);
    plugin.Finalize();
  }
}

// The longest time-out the plug-in has asked SendMessageTimeoutA for since the recorder was put
// in its import table. Wine takes a time-out of 2^31 ms or more as none at all and returns at
// once, so a time-out that wrapped around (about 49 days on Windows) shows only in what the
// plug-in asks for.
class QueryTimeoutRecorder {
 public:
  explicit QueryTimeoutRecorder(HMODULE plugin)
      : entry_(plugin, "user32.dll", "SendMessageTimeoutA", reinterpret_cast<void*>(&Recording)) {
    real_ = reinterpret_cast<TSend>(entry_.original());
    longest_ = 0;
  }
  QueryTimeoutRecorder(const QueryTimeoutRecorder&) = delete;
  QueryTimeoutRecorder& operator=(const QueryTimeoutRecorder&) = delete;

  static UINT Longest() { return longest_; }

 private:
  using TSend = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR);

  static LRESULT WINAPI Recording(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT flags, UINT timeout, PDWORD_PTR result) {
    for (UINT seen = longest_; timeout > seen && !longest_.compare_exchange_weak(seen, timeout);) {
    }
    return real_(window, message, wParam, lParam, flags, timeout, result);
  }

  ReplacedImport entry_;
  static inline TSend real_ = nullptr;
  static inline std::atomic<UINT> longest_ = 0;
};

// Reading the playlist takes longer than the call's budget for the player (Wine shows no pipe's
// attributes, so the plug-in asks for the playlist twice; the pipe breaks after its bytes, and
// the entry is read before it breaks). The read takes nothing from the player's time: a player
// that answers is still running, and one that stops answering after the read is waited for no
// longer than what is left of the budget. The call ends soon after the read either way.
TEST(WinampAnswer, ASlowPlaylistReadTakesNothingFromThePlayersBudget) {
  constexpr DWORD kReadPauseMs = 1500;  // the read alone outlasts the 1 s budget
  const struct {
    const char* what;
    std::vector<std::string> playerOptions;
    std::string text;
  } rows[] = {
      {"a player that answers at once", {}, kPlaying + "Song"},
      {"a player that answers the position and the write requests 200 ms late, then hangs",
       {"--delay", "200", "--hang-after", "3"},
       kNotRunning},
  };
  const ScopedLanguage language;
  ScopedLanguage::Store("English");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempFolder folder;
    const std::string pipeFolder =
        "\\\\.\\pipe\\tbp-e2e-budget-" + std::to_string(GetCurrentProcessId()) + "\\";
    const BreakingPipe pipe(pipeFolder, "#EXTM3U\r\n#EXTINF:1,Song\r\nC:\\a.mp3\r\n", kReadPauseMs);
    const ScopedUninstall uninstall(UninstallerIn(pipe.folder()));
    std::vector<std::string> options = row.playerOptions;
    options.insert(options.end(), {"--no-write", "--state", "1", "--entry", "Song|C:\\a.mp3"});
    FakeAmp player(folder.path(), options);
    // Shared with the call, which may outlive the test when it hangs; the library then stays.
    const auto plugin = std::make_shared<PluginLibrary>(PluginPath());
    const auto outcome = std::make_shared<TMacroOutcome>();
    plugin->Initialize();
    std::optional<QueryTimeoutRecorder> recorder(std::in_place,
                                                 GetModuleHandleA(PluginPath().c_str()));
    const DWORD start = GetTickCount();
    const bool ended =
        AllFinishWithin(30000, {[plugin, outcome] { *outcome = plugin->Exec("WINAMP", {}); }});
    const DWORD took = GetTickCount() - start;
    ASSERT_TRUE(ended) << "the call still waits after 30 s";
    recorder.reset();
    EXPECT_LE(QueryTimeoutRecorder::Longest(), 1000u);
    EXPECT_LT(took, 10000u);  // a guard against a wait that never ends, not a timing
    EXPECT_TRUE(outcome->completed);
    EXPECT_EQ(outcome->text, row.text);
    const std::vector<std::string> log =
        SplitLines(ReadWholeFile(folder.File("fakeamp.log")).value_or(""));
    // The position first; after the read, the state is still asked.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "WM_USER 0 125");
    EXPECT_EQ(log.back(), "WM_USER 0 104");
    plugin->Finalize();
  }
}
