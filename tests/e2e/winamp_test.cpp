// Winamp control and the playlist file through the real Plugin.TBP, against fakeamp.exe.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e.hpp"

using namespace tbp::e2e;
using tbp::host::MacroOutcome;
using tbp::host::PluginLibrary;

namespace {

constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp";
constexpr char kWindowClass[] = "Winamp v1.x";
constexpr char kLanguages[][10] = {"Ukrainian", "English", "Russian"};

// Status phrases by language (Ukrainian, English, Russian), Windows-1251 bytes.
struct Phrases {
  std::string playing, paused, stopped, notRunning;
};
const Phrases kPhrases[3] = {
    {"Winamp \xE3\xF0\xE0\xBA ",
     "Winamp \xED\xE0 \xEF\xE0\xF3\xE7\xB3, \xE0\xEB\xE5 \xEC\xE0\xE2 \xE1\xE8 "
     "\xE3\xF0\xE0\xF2\xE8 ",
     "Winamp \xE7\xF3\xEF\xE8\xED\xE5\xED\xE8\xE9 \xED\xE0 \xEF\xB3\xF1\xED\xB3 ",
     "Winamp \xED\xE5 \xE7\xE0\xEF\xF3\xF9\xE5\xED\xE8\xE9"},
    {"Winamp is playing ", "Winamp paused, but it should play ", "Winamp is stopped at ",
     "Winamp is not currently running"},
    {"Winamp \xE8\xE3\xF0\xE0\xE5\xF2 ",
     "Winamp \xED\xE0 \xEF\xE0\xF3\xE7\xE5, \xED\xEE \xE4\xEE\xEB\xE6\xE5\xED "
     "\xE8\xE3\xF0\xE0\xF2\xFC ",
     "\xC2\xE8\xED\xE0\xEC\xEF\xE0 \xE7\xF3\xEF\xE8\xED\xE5\xED\xE0 \xED\xE0 \xEF\xB3\xF1\xED\xB3 ",
     "Winamp \xED\xE5 \xE7\xE0\xEF\xF3\xF9\xE5\xED"},
};
const Phrases& kEnglish = kPhrases[1];

const std::string kIncorrectTrack = "Incorrect Track Number or File Name";

std::string WithoutTrailingBackslash(std::string path) {
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

// One command-line argument, quoted so that the C run-time reads it back unchanged.
std::string Quoted(const std::string& argument) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  return lines;
}

// Winamp's uninstall value for one test (none: no key at all); what was there is put back.
class ScopedUninstall {
 public:
  explicit ScopedUninstall(const std::optional<std::string>& value)
      : saved_(ReadRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString")) {
    Set(value);
  }
  ~ScopedUninstall() { Set(saved_); }
  ScopedUninstall(const ScopedUninstall&) = delete;
  ScopedUninstall& operator=(const ScopedUninstall&) = delete;

  void Set(const std::optional<std::string>& value) {
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    if (value) SetRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", *value);
  }

 private:
  std::optional<std::string> saved_;
};

// Points the uninstall value at the folder, as a quoted uninstaller path.
std::string UninstallerIn(const std::string& folder) {
  return "\"" + folder + "UninstWA.exe\"";
}

// The stored language for one test; what was there is put back.
class ScopedLanguage {
 public:
  ScopedLanguage()
      : saved_(ReadRegistryString(HKEY_CURRENT_USER, kLanguageKey, "OVPluginLanguage")) {}
  ~ScopedLanguage() {
    if (saved_) {
      SetRegistryString(HKEY_CURRENT_USER, kLanguageKey, "OVPluginLanguage", *saved_);
    } else {
      DeleteRegistryTree(HKEY_CURRENT_USER, kLanguageKey);
    }
  }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;

  // Stores the language and has the plug-in read it (WA_TRACK reads the setting anew).
  static void Use(PluginLibrary& plugin, const char* language) {
    SetRegistryString(HKEY_CURRENT_USER, kLanguageKey, "OVPluginLanguage", language);
    ASSERT_EQ(plugin.Exec("WA_TRACK", {}).text, language);
  }

 private:
  std::optional<std::string> saved_;
};

// A running fakeamp.exe, closed (or killed) when the object goes, on every path.
class FakeAmp {
 public:
  // Writes its playlist into `folder` and logs into a file there.
  FakeAmp(const std::string& folder, const std::vector<std::string>& options)
      : logPath_(folder + "fakeamp.log") {
    DeleteFileA(logPath_.c_str());  // a log of an earlier player in the same folder
    std::string line = Quoted(ToolPath("fakeamp.exe")) + " --folder " +
                       Quoted(WithoutTrailingBackslash(folder)) + " --log " + Quoted(logPath_);
    for (const std::string& option : options) {
      line += ' ';
      line += Quoted(option);
      if (option == "--hang") hangs_ = true;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_)) {
      throw std::runtime_error("cannot start " + line);
    }
    const DWORD start = GetTickCount();
    while ((window_ = OwnWindow()) == nullptr) {
      if (WaitForSingleObject(process_.hProcess, 50) == WAIT_OBJECT_0 ||
          GetTickCount() - start > 30000) {
        Stop();
        throw std::runtime_error("fakeamp did not start: " + line);
      }
    }
  }
  ~FakeAmp() { Stop(); }
  FakeAmp(const FakeAmp&) = delete;
  FakeAmp& operator=(const FakeAmp&) = delete;

  HWND window() const { return window_; }

  // The messages received since the last call, once every message posted before this call
  // has been handled: a marker command is posted last and waited for.
  std::vector<std::string> NewLog() {
    PostMessageA(window_, WM_COMMAND, 1, 0);
    const DWORD start = GetTickCount();
    std::vector<std::string> lines;
    for (;;) {
      lines = SplitLines(ReadBytes(logPath_).value_or(""));
      if (lines.size() > seen_ && lines.back() == "WM_COMMAND 1 0") break;
      if (GetTickCount() - start > 10000) throw std::runtime_error("fakeamp log stalled");
      Sleep(20);
    }
    std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(seen_),
                                   lines.end() - 1);
    seen_ = lines.size();
    return fresh;
  }

  // Sets the current entry, counted from 0, as Winamp's own message does.
  void SetPosition(int position) {
    SendMessageA(window_, WM_USER, static_cast<WPARAM>(position), 121);
  }

  // Brings the player into a state with its own buttons: 0 stopped, 1 playing, 3 paused.
  void SetState(int state) {
    PostMessageA(window_, WM_COMMAND, 40047, 0);
    if (state == 1 || state == 3) PostMessageA(window_, WM_COMMAND, 40045, 0);
    if (state == 3) PostMessageA(window_, WM_COMMAND, 40046, 0);
    NewLog();
  }

 private:
  HWND OwnWindow() const {
    for (HWND window = FindWindowExA(nullptr, nullptr, kWindowClass, nullptr); window != nullptr;
         window = FindWindowExA(nullptr, window, kWindowClass, nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == process_.dwProcessId) return window;
    }
    return nullptr;
  }

  void Stop() {
    if (process_.hProcess == nullptr) return;
    if (window_ != nullptr && !hangs_) PostMessageA(window_, WM_CLOSE, 0, 0);
    if (hangs_ || WaitForSingleObject(process_.hProcess, 5000) != WAIT_OBJECT_0) {
      TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    process_ = {};
  }

  std::string logPath_;
  PROCESS_INFORMATION process_ = {};
  HWND window_ = nullptr;
  bool hangs_ = false;
  std::size_t seen_ = 0;
};

// A small MP3 file: an ID3v2.3 tag holding only a title, then a few bytes of audio.
std::string TaggedMp3(const std::string& title) {
  const std::size_t frameSize = 1 + title.size();
  std::string frame = "TIT2";
  for (int shift = 24; shift >= 0; shift -= 8) frame += static_cast<char>(frameSize >> shift);
  frame += std::string("\0\0", 2);  // flags
  frame += '\0';                    // Latin-1
  frame += title;
  std::string tag = "ID3\x03";
  tag += std::string("\0\0", 2);  // revision, flags
  for (int shift = 21; shift >= 0; shift -= 7)
    tag += static_cast<char>((frame.size() >> shift) & 0x7F);
  return tag + frame + std::string(256, '\xFF');
}

std::string Winamp(PluginLibrary& plugin) {
  return plugin.Exec("WINAMP", {}).text;
}

std::string TitleOfTrack(PluginLibrary& plugin, const std::string& track) {
  return plugin.Exec("TAGINFO", {"2", track, "Title"}).text;
}

bool HasAttributes(const std::string& path, DWORD attributes) {
  const DWORD present = GetFileAttributesA(path.c_str());
  return present != INVALID_FILE_ATTRIBUTES && (present & attributes) == attributes;
}

constexpr DWORD kReadOnlyHidden = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;

}  // namespace

TEST(Winamp, NotRunningInEachLanguage) {
  TempFolder folder;
  // A playlist left from an earlier run: its titles must not follow the phrase.
  WriteBytes(folder.File("Winamp.m3u"),
             "#EXTM3U\r\n#EXTINF:1,Old\r\n" + folder.File("a.mp3") + "\r\n");
  WriteBytes(folder.File("a.mp3"), TaggedMp3("Left over"));
  const ScopedUninstall uninstall(UninstallerIn(folder.path()));
  const ScopedLanguage language;
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  for (int column = 0; column < 3; ++column) {
    ScopedLanguage::Use(plugin, kLanguages[column]);
    EXPECT_EQ(Winamp(plugin), kPhrases[column].notRunning) << kLanguages[column];
  }
  for (const char* command : {"WA_PLAY", "WA_PAUSE", "WA_STOP"}) {
    const MacroOutcome outcome = plugin.Exec(command, {});
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.text, "");
  }
  // The file as it stands still names the tracks.
  EXPECT_EQ(TitleOfTrack(plugin, "1"), "Left over");
  plugin.Finalize();
}

TEST(Winamp, PhraseAndTitleByStateInEachLanguage) {
  const struct {
    int state;
    std::string Phrases::*phrase;
  } rows[] = {{1, &Phrases::playing},
              {3, &Phrases::paused},
              {0, &Phrases::stopped},
              {2, &Phrases::stopped}};  // an odd state reads as stopped
  TempFolder folder;
  const ScopedUninstall uninstall(UninstallerIn(folder.path()));
  const ScopedLanguage language;
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  for (const auto& row : rows) {
    FakeAmp player(
        folder.path(),
        {"--state", std::to_string(row.state), "--pos", "1", "--entry", "One|C:\\a.mp3", "--entry",
         "Artist - Song, Live, 1999|C:\\b.mp3", "--entry", "Three|C:\\c.mp3"});
    for (int column = 0; column < 3; ++column) {
      ScopedLanguage::Use(plugin, kLanguages[column]);
      EXPECT_EQ(Winamp(plugin), kPhrases[column].*row.phrase + "Artist - Song, Live, 1999")
          << "state " << row.state << ", " << kLanguages[column];
    }
  }
  plugin.Finalize();
}

TEST(Winamp, PhraseAloneWhenTheTitleCannotBeFound) {
  TempFolder folder;
  const ScopedUninstall uninstall(UninstallerIn(folder.path()));
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  ScopedLanguage language;
  ScopedLanguage::Use(plugin, "English");
  {
    // No file written: the write request is made twice, then the phrase stands alone.
    FakeAmp player(folder.path(), {"--state", "1", "--no-write", "--entry", "One|C:\\a.mp3"});
    player.NewLog();
    EXPECT_EQ(Winamp(plugin), kEnglish.playing);
    EXPECT_EQ(player.NewLog(), (std::vector<std::string>{"WM_USER 0 125", "WM_USER 0 120",
                                                         "WM_USER 0 120", "WM_USER 0 104"}));
  }
  {
    // A playlist without comment lines.
    const std::string source = folder.File("source.m3u");
    WriteBytes(source, "C:\\a.mp3\r\nC:\\b.mp3\r\n");
    FakeAmp player(folder.path(), {"--state", "3", "--playlist", source});
    EXPECT_EQ(Winamp(plugin), kEnglish.paused);
    EXPECT_EQ(player.NewLog(),
              (std::vector<std::string>{"WM_USER 0 125", "WM_USER 0 120", "WM_USER 0 104"}));
  }
  plugin.Finalize();
}

TEST(Winamp, TitlesAndTracksFollowThePlaylistLines) {
  TempFolder folder;
  for (const char* name : {"a", "b", "c"}) {
    WriteBytes(folder.File(std::string(name) + ".mp3"), TaggedMp3(std::string("Tag ") + name));
  }
  const std::string a = folder.File("a.mp3"), b = folder.File("b.mp3"), c = folder.File("c.mp3");
  const std::string source = folder.File("source.m3u");
  const ScopedUninstall uninstall(UninstallerIn(folder.path()));
  ScopedLanguage language;
  WriteBytes(source, "");
  FakeAmp player(folder.path(), {"--state", "1", "--playlist", source});
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  ScopedLanguage::Use(plugin, "English");

  const std::string extended = "#EXTM3U\r\n#EXTINF:10,First, with a comma\r\n" + a +
                               "\r\n#EXTINF:20,Second\r\n" + b + "\r\n#EXTINF:30,Third\r\n" + c +
                               "\r\n";
  const struct {
    const char* what;
    std::string bytes;
    int reply;  // the player's position reply, counted from 0
    std::string title;
    std::vector<std::string> tracks;  // TAGINFO titles of tracks 1, 2, 3, 4
  } rows[] = {
      {"extended playlist, first entry",
       extended,
       0,
       "First, with a comma",
       {"Tag a", "Tag b", "Tag c", kIncorrectTrack}},
      {"extended playlist, last entry", extended, 2, "Third", {}},
      {"past the end: the last information line", extended, 7, "Third", {}},
      {"blank and indented lines, indented comment lines",
       "\r\n  #EXTM3U\r\n\r\n\t#EXTINF:1,One\r\n   " + a + "\r\n\r\n \t \r\n  #EXTINF:2,Two\r\n\t" +
           b + "\r\n",
       1,
       "Two",
       {"Tag a", "Tag b", kIncorrectTrack}},
      {"line feeds only, entries without information lines",
       "#EXTM3U\n" + a + "\n#EXTINF:2,Two\n" + b + "\n" + c + "\n",
       2,
       "Two",
       {"Tag a", "Tag b", "Tag c"}},
      {"the header line, whole", "#EXTM3U\r\n" + a + "\r\n", 0, "#EXTM3U", {"Tag a"}},
      {"Ctrl-Z ends the file",
       "#EXTINF:1,One\r\n" + a + "\r\n\x1A#EXTINF:2,Two\r\n" + b + "\r\n",
       1,
       "One",
       {"Tag a", kIncorrectTrack}},
      {"no comment lines", a + "\r\n" + b + "\r\n", 1, "", {"Tag a", "Tag b", kIncorrectTrack}},
  };
  for (const auto& row : rows) {
    WriteBytes(source, row.bytes);
    player.SetPosition(row.reply);
    EXPECT_EQ(Winamp(plugin), kEnglish.playing + row.title) << row.what;
    for (std::size_t track = 0; track < row.tracks.size(); ++track) {
      EXPECT_EQ(TitleOfTrack(plugin, std::to_string(track + 1)), row.tracks[track])
          << row.what << ", track " << track + 1;
    }
  }
  // Positions below 1 name no entry.
  WriteBytes(source, extended);
  EXPECT_EQ(TitleOfTrack(plugin, "0"), kIncorrectTrack);
  EXPECT_EQ(TitleOfTrack(plugin, "-1"), kIncorrectTrack);
  plugin.Finalize();
}

TEST(Winamp, CommandsPostedByStateAndPlaylistLength) {
  TempFolder folder;
  const std::string source = folder.File("source.m3u");
  const std::string threeEntries = "#EXTM3U\r\nC:\\a.mp3\r\nC:\\b.mp3\r\nC:\\c.mp3\r\n";
  const ScopedUninstall uninstall(UninstallerIn(folder.path()));
  WriteBytes(source, threeEntries);
  FakeAmp player(folder.path(), {"--playlist", source});
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  player.NewLog();

  const std::string upFront[] = {"WM_USER 0 125", "WM_USER 0 120"};
  const struct {
    const char* macro;
    int state;
    bool empty;
    std::vector<std::string> messages;  // after the up-front queries
  } rows[] = {
      {"WA_PLAY", 0, false, {"WM_USER 0 124", "WM_USER 0 104", "WM_COMMAND 40045 0"}},
      {"WA_PLAY", 0, true, {"WM_USER 0 124"}},
      {"WA_PLAY", 3, false, {"WM_USER 0 124", "WM_USER 0 104", "WM_COMMAND 40046 0"}},
      {"WA_PLAY", 1, false, {"WM_USER 0 124", "WM_USER 0 104"}},
      {"WA_PAUSE", 1, false, {"WM_USER 0 104", "WM_COMMAND 40046 0"}},
      {"WA_PAUSE", 3, false, {"WM_USER 0 104"}},
      {"WA_PAUSE", 0, false, {"WM_USER 0 104"}},
      {"WA_STOP", 0, false, {"WM_COMMAND 40047 0"}},
      {"WA_STOP", 1, false, {"WM_COMMAND 40047 0"}},
      {"RAM", 1, false, {}},
      {"NOPE", 1, false, {}},
  };
  for (const auto& row : rows) {
    WriteBytes(source, row.empty ? "#EXTM3U\r\n" : threeEntries);
    player.SetState(row.state);
    EXPECT_TRUE(plugin.Exec(row.macro, {}).completed);
    std::vector<std::string> expected(std::begin(upFront), std::end(upFront));
    expected.insert(expected.end(), row.messages.begin(), row.messages.end());
    EXPECT_EQ(player.NewLog(), expected)
        << row.macro << ", state " << row.state << (row.empty ? ", empty playlist" : "");
  }
  plugin.Finalize();
}

TEST(Winamp, OddStateGetsNoPlayCommand) {
  TempFolder folder;
  const ScopedUninstall uninstall(UninstallerIn(folder.path()));
  FakeAmp player(folder.path(), {"--state", "2", "--entry", "One|C:\\a.mp3"});
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  EXPECT_EQ(plugin.Exec("WA_PLAY", {}).text, "");
  EXPECT_EQ(player.NewLog(), (std::vector<std::string>{"WM_USER 0 125", "WM_USER 0 120",
                                                       "WM_USER 0 124", "WM_USER 0 104"}));
  plugin.Finalize();
}

TEST(Winamp, FolderFromTheUninstallString) {
  TempFolder base;
  const std::string folder = base.File("Win amp\\");  // a blank inside the path
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ScopedUninstall uninstall(std::nullopt);
  ScopedLanguage language;
  FakeAmp player(folder, {"--state", "1", "--entry", "Song|C:\\a.mp3"});
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  ScopedLanguage::Use(plugin, "English");
  const struct {
    std::optional<std::string> value;
    bool found;
  } rows[] = {
      {"\"" + folder + "UninstWA.exe\"", true},
      {folder + "UninstWA.exe", true},
      {"\"" + folder + "UninstWA.exe\" /S", true},
      {folder, true},
      {"UninstWA.exe", false},
      {"\"UninstWA.exe\"", false},
      {"", false},
      {std::nullopt, false},
  };
  for (const auto& row : rows) {
    uninstall.Set(row.value);
    EXPECT_EQ(Winamp(plugin), kEnglish.playing + (row.found ? "Song" : ""))
        << row.value.value_or("(no key)");
  }
  // A value that is not a text.
  uninstall.Set(std::nullopt);
  SetRegistryDword(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", 7);
  EXPECT_EQ(Winamp(plugin), kEnglish.playing);
  plugin.Finalize();
}

TEST(Winamp, PlaylistAttributesClearedAtStartRestoredAtStop) {
  TempFolder folder;
  const std::string playlist = folder.File("Winamp.m3u");
  const ScopedUninstall uninstall(UninstallerIn(folder.path()));
  {
    WriteBytes(playlist, "#EXTM3U\r\n");
    ASSERT_TRUE(SetFileAttributesA(playlist.c_str(), kReadOnlyHidden));
    ASSERT_TRUE(HasAttributes(playlist, kReadOnlyHidden));
    PluginLibrary plugin(PluginPath());
    plugin.Initialize();
    const DWORD cleared = GetFileAttributesA(playlist.c_str());
    EXPECT_EQ(cleared & (kReadOnlyHidden | FILE_ATTRIBUTE_SYSTEM), 0u) << cleared;
    {
      // Now the player can write its playlist.
      FakeAmp player(folder.path(), {"--state", "1", "--entry", "Fresh|C:\\a.mp3"});
      EXPECT_EQ(Winamp(plugin), "Winamp is playing Fresh");
    }
    plugin.Finalize();
    EXPECT_TRUE(HasAttributes(playlist, kReadOnlyHidden));
  }
  {
    // Missing at start, made read-only later: left alone at stop.
    SetFileAttributesA(playlist.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(DeleteFileA(playlist.c_str()));
    PluginLibrary plugin(PluginPath());
    plugin.Initialize();
    WriteBytes(playlist, "#EXTM3U\r\n");
    ASSERT_TRUE(SetFileAttributesA(playlist.c_str(), FILE_ATTRIBUTE_READONLY));
    plugin.Finalize();
    const DWORD after = GetFileAttributesA(playlist.c_str());
    EXPECT_EQ(after & kReadOnlyHidden, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) << after;
  }
  {
    // No folder known: the file is not touched.
    const ScopedUninstall none(std::nullopt);
    PluginLibrary plugin(PluginPath());
    plugin.Initialize();
    EXPECT_TRUE(HasAttributes(playlist, FILE_ATTRIBUTE_READONLY));
    plugin.Finalize();
    EXPECT_TRUE(HasAttributes(playlist, FILE_ATTRIBUTE_READONLY));
  }
  SetFileAttributesA(playlist.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Winamp, HungPlayerCountsAsNotRunningWithinFiveSeconds) {
  TempFolder folder;
  WriteBytes(folder.File("Winamp.m3u"), "#EXTM3U\r\n#EXTINF:1,Stale\r\nC:\\a.mp3\r\n");
  const ScopedUninstall uninstall(UninstallerIn(folder.path()));
  const ScopedLanguage language;
  SetRegistryString(HKEY_CURRENT_USER, kLanguageKey, "OVPluginLanguage", "English");
  FakeAmp player(folder.path(), {"--hang", "--state", "1", "--entry", "Song|C:\\a.mp3"});
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  for (const char* macro : {"WINAMP", "WA_PLAY", "WA_PAUSE", "WA_STOP", "WINAMP"}) {
    const DWORD start = GetTickCount();
    const MacroOutcome outcome = plugin.Exec(macro, {});
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_TRUE(outcome.completed) << macro;
    EXPECT_LT(elapsed, 5000u) << macro;
    if (std::string(macro) == "WINAMP") {
      EXPECT_EQ(outcome.text, kEnglish.notRunning);
    }
  }
  plugin.Finalize();
}

TEST(RuWinamp, PhrasesAndCyrillicTitlesAsWindows1251Bytes) {
  TempFolder folder;
  const std::string source = folder.File("source.m3u");
  const std::string title =
      "\xC3\xF3\xF0\xF2 \xAB\xCA\xE8\xBF\xE2\xBB, \xB9 1";  // Гурт «Київ», № 1
  WriteBytes(source, "#EXTM3U\r\n#EXTINF:100," + title + "\r\nC:\\a.mp3\r\n");
  const ScopedUninstall uninstall(UninstallerIn(folder.path()));
  ScopedLanguage language;
  FakeAmp player(folder.path(), {"--state", "1", "--playlist", source});
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  for (const int column : {2, 0}) {
    ScopedLanguage::Use(plugin, kLanguages[column]);
    EXPECT_EQ(Winamp(plugin), kPhrases[column].playing + title);
    player.SetState(3);
    EXPECT_EQ(Winamp(plugin), kPhrases[column].paused + title);
    player.SetState(0);
    EXPECT_EQ(Winamp(plugin), kPhrases[column].stopped + title);
    player.SetState(1);
  }
  plugin.Finalize();
}
