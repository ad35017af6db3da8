// Winamp control and the playlist file through the real Plugin.TBP, against fakeamp.exe.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e.hpp"
#include "id3/id3.hpp"
#include "winamp/winamp_status.hpp"
#include "winamp_fixtures.hpp"

using namespace tbp::e2e;
using tbp::TWinampRow;
using tbp::host::PluginLibrary;
using tbp::host::TMacroOutcome;

namespace {

// Column i holds the name of the language whose value is i.
constexpr char kLanguages[][10] = {"Ukrainian", "English", "Russian"};

// The plug-in's status phrase of the row in the language of a kLanguages column.
std::string Phrase(TWinampRow row, int column) {
  return std::string(tbp::WinampStatusPhrase(row, static_cast<tbp::TPluginLanguage>(column)));
}
std::string English(TWinampRow row) {
  return Phrase(row, tbp::lgEnglish);
}

// The answer TAGINFO gives for a track number that leads to no playlist entry, such as track 4 of
// a three-entry list.
const std::string kIncorrectTrack(tbp::kTagFileFailure);

std::string Winamp(PluginLibrary& plugin) {
  return plugin.Exec("WINAMP", {}).text;
}

// The track travels as text, so a test can also send "0" or "-1". Tracks count from 1 here, while
// the player's position reply counts from 0.
std::string TitleOfTrack(PluginLibrary& plugin, const std::string& track) {
  return plugin.Exec("TAGINFO", {"2", track, "Title"}).text;
}

// True when every bit of the mask is set. The check for INVALID_FILE_ATTRIBUTES has to stay: that
// value has all bits set, so a missing file would otherwise match any mask.
bool HasAttributes(const std::string& path, DWORD attributes) {
  const DWORD present = GetFileAttributesA(path.c_str());
  return present != INVALID_FILE_ATTRIBUTES && (present & attributes) == attributes;
}

constexpr DWORD kReadOnlyHidden = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;

}  // namespace

// With no player window, WINAMP answers the bare phrase and the three commands complete with empty
// text, yet TAGINFO still works from the playlist file on disk.
TEST(Winamp, NotRunningInEachLanguage) {
  // The locals are destroyed in reverse order: the plug-in is unloaded before the uninstall value
  // is put back, and the folder it names is removed last. The other tests keep the same order.
  TempFolder folder;
  // A playlist left from an earlier run: its titles must not follow the phrase.
  WriteBytes(folder.File("Winamp.m3u"),
             "#EXTM3U\r\n#EXTINF:1,Old\r\n" + folder.File("a.mp3") + "\r\n");
  // The tag differs from the playlist title "Old", so the TAGINFO check below shows that the title
  // comes from the mp3 file and not from the #EXTINF line.
  WriteBytes(folder.File("a.mp3"), TaggedMp3("Left over"));
  const ScopedUninstall uninstall(UninstallerIn(folder.path()));
  const ScopedLanguage language;
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  for (int column = 0; column < 3; ++column) {
    ScopedLanguage::Use(plugin, kLanguages[column]);
    EXPECT_EQ(Winamp(plugin), Phrase(TWinampRow::NotRunning, column)) << kLanguages[column];
  }
  for (const char* command : {"WA_PLAY", "WA_PAUSE", "WA_STOP"}) {
    const TMacroOutcome outcome = plugin.Exec(command, {});
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.text, "");
  }
  // The file as it stands still names the tracks.
  EXPECT_EQ(TitleOfTrack(plugin, "1"), "Left over");
  plugin.Finalize();
}

// Position 1 counts from 0 and so names the second entry. Its title holds commas and a dash, and
// has to come back whole after the phrase.
TEST(Winamp, PhraseAndTitleByStateInEachLanguage) {
  const struct {
    int state;
    TWinampRow row;
  } rows[] = {{1, TWinampRow::Playing},
              {3, TWinampRow::Paused},
              {0, TWinampRow::Stopped},
              {2, TWinampRow::Stopped}};  // an odd state reads as stopped
  TempFolder folder;
  const ScopedUninstall uninstall(UninstallerIn(folder.path()));
  const ScopedLanguage language;
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  for (const auto& row : rows) {
    // Each state gets a player of its own, closed at the end of the round, while the plug-in stays
    // loaded. It therefore has to find a new window for each of the four players.
    FakeAmp player(
        folder.path(),
        {"--state", std::to_string(row.state), "--pos", "1", "--entry", "One|C:\\a.mp3", "--entry",
         "Artist - Song, Live, 1999|C:\\b.mp3", "--entry", "Three|C:\\c.mp3"});
    for (int column = 0; column < 3; ++column) {
      ScopedLanguage::Use(plugin, kLanguages[column]);
      EXPECT_EQ(Winamp(plugin), Phrase(row.row, column) + "Artist - Song, Live, 1999")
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
    // Drops whatever was logged since the player started, so that the comparison below covers the
    // one WINAMP call.
    player.NewLog();
    EXPECT_EQ(Winamp(plugin), English(TWinampRow::Playing));
    // Each log line is the message name, wParam and lParam. The repeated 120 is the second write
    // request, made because no file appeared after the first; the state query 104 still follows,
    // so the phrase is known without a title.
    EXPECT_EQ(player.NewLog(), (std::vector<std::string>{"WM_USER 0 125", "WM_USER 0 120",
                                                         "WM_USER 0 120", "WM_USER 0 104"}));
  }
  {
    // A playlist without comment lines.
    const std::string source = folder.File("source.m3u");
    WriteBytes(source, "C:\\a.mp3\r\nC:\\b.mp3\r\n");
    FakeAmp player(folder.path(), {"--state", "3", "--playlist", source});
    EXPECT_EQ(Winamp(plugin), English(TWinampRow::Paused));
    // One write request is enough here because the file does appear. The title is missing for
    // another reason: the playlist has no comment line to take it from.
    EXPECT_EQ(player.NewLog(),
              (std::vector<std::string>{"WM_USER 0 125", "WM_USER 0 120", "WM_USER 0 104"}));
  }
  plugin.Finalize();
}

// Titles and tracks are looked up separately in the same file: WINAMP takes its title from the
// comment lines, TAGINFO takes its track from the entry lines. A row can therefore expect a title
// that belongs to another entry than the one at the position.
TEST(Winamp, TitlesAndTracksFollowThePlaylistLines) {
  TempFolder folder;
  // Tags read "Tag a" and so on, unlike any title in the playlists below, so an answer shows
  // whether it came from an mp3 file or from a comment line.
  for (const char* name : {"a", "b", "c"}) {
    WriteBytes(folder.File(std::string(name) + ".mp3"), TaggedMp3(std::string("Tag ") + name));
  }
  const std::string a = folder.File("a.mp3"), b = folder.File("b.mp3"), c = folder.File("c.mp3");
  const std::string source = folder.File("source.m3u");
  ScopedLanguage language;
  WriteBytes(source, "");
  PlayerScene scene(folder.path(), {"--state", "1", "--playlist", source});
  FakeAmp& player = scene.player();
  PluginLibrary& plugin = scene.plugin();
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
  // One player serves all rows: the source is rewritten and the position set before each query. In
  // the line-feed row, position 2 points at c, which has no information line, and the last one
  // present, "Two", is expected; position 7 of three entries gives "Third" in the same way.
  for (const auto& row : rows) {
    WriteBytes(source, row.bytes);
    player.SetPosition(row.reply);
    EXPECT_EQ(Winamp(plugin), English(TWinampRow::Playing) + row.title) << row.what;
    // A row with an empty track list checks the title alone. The index counts from 0 and TAGINFO
    // from 1, hence the + 1.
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

// Compares the exact message sequence for each macro, so an extra, missing or reordered query
// fails the test as much as a wrong command does.
TEST(Winamp, CommandsPostedByStateAndPlaylistLength) {
  TempFolder folder;
  const std::string source = folder.File("source.m3u");
  const std::string threeEntries = "#EXTM3U\r\nC:\\a.mp3\r\nC:\\b.mp3\r\nC:\\c.mp3\r\n";
  WriteBytes(source, threeEntries);
  PlayerScene scene(folder.path(), {"--playlist", source});
  FakeAmp& player = scene.player();
  PluginLibrary& plugin = scene.plugin();
  plugin.Initialize();
  // Discards what the start of the player and Initialize caused, so the first row begins with an
  // empty log.
  player.NewLog();

  // Expected for every row, even RAM, which needs no player, and the unknown macro NOPE: these two
  // queries go out before the macro itself is looked at.
  const std::string upFront[] = {"WM_USER 0 125", "WM_USER 0 120"};
  // WA_PLAY stops after 124 when the playlist is empty; otherwise it asks for the state and posts
  // 40045 when stopped, 40046 when paused and nothing when already playing. WA_PAUSE posts 40046
  // while playing and nothing else. WA_STOP posts 40047 without asking for the state.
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
    // SetState presses the player's own buttons, which are logged too, but it ends by reading the
    // log, so those messages do not reach the comparison below. For state 3 that is stop, play and
    // pause.
    player.SetState(row.state);
    EXPECT_TRUE(plugin.Exec(row.macro, {}).completed);
    std::vector<std::string> expected(std::begin(upFront), std::end(upFront));
    expected.insert(expected.end(), row.messages.begin(), row.messages.end());
    EXPECT_EQ(player.NewLog(), expected)
        << row.macro << ", state " << row.state << (row.empty ? ", empty playlist" : "");
  }
  plugin.Finalize();
}

// State 2 has to be given at the start, because SetState can reach 0, 1 and 3 only. Both the
// length and the state are queried, and no WM_COMMAND may follow.
TEST(Winamp, OddStateGetsNoPlayCommand) {
  TempFolder folder;
  PlayerScene scene(folder.path(), {"--state", "2", "--entry", "One|C:\\a.mp3"});
  PluginLibrary& plugin = scene.plugin();
  plugin.Initialize();
  EXPECT_EQ(plugin.Exec("WA_PLAY", {}).text, "");
  EXPECT_EQ(scene.player().NewLog(), (std::vector<std::string>{"WM_USER 0 125", "WM_USER 0 120",
                                                               "WM_USER 0 124", "WM_USER 0 104"}));
  plugin.Finalize();
}

TEST(Winamp, FolderFromTheUninstallString) {
  TempFolder base;
  // The trailing backslash is needed: FakeAmp and the rows below append file names directly to
  // this path.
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
  // The player runs on in the same folder throughout, so the uninstall value is the only thing
  // that changes. An unusable value costs the title but not the phrase, since the state comes from
  // the window.
  for (const auto& row : rows) {
    uninstall.Set(row.value);
    EXPECT_EQ(Winamp(plugin), English(TWinampRow::Playing) + (row.found ? "Song" : ""))
        << row.value.value_or("(no key)");
  }
  // A value that is not a text.
  uninstall.Set(std::nullopt);
  // Set(std::nullopt) has just deleted the whole key, so this number is the only value under it.
  // The destructor of uninstall deletes the key again before putting back what was saved.
  SetRegistryDword(HKEY_LOCAL_MACHINE, tbp::kWinampUninstallKey, tbp::kWinampUninstallValue, 7);
  EXPECT_EQ(Winamp(plugin), English(TWinampRow::Playing));
  plugin.Finalize();
}

// Initialize clears the attributes so that the player can write the file, and Finalize puts them
// back. What is restored depends on what Initialize found, as the second and third blocks check.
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
      EXPECT_EQ(Winamp(plugin), English(TWinampRow::Playing) + "Fresh");
    }
    // The player is already closed here, so nothing rewrites the file between the restore and the
    // check.
    plugin.Finalize();
    EXPECT_TRUE(HasAttributes(playlist, kReadOnlyHidden));
  }
  {
    // Missing at start, made read-only later: left alone at stop.
    SetFileAttributesA(playlist.c_str(), FILE_ATTRIBUTE_NORMAL);
    // DeleteFileA refuses a read-only file, and the first block left this one read-only and
    // hidden, so the attributes are reset first.
    ASSERT_TRUE(DeleteFileA(playlist.c_str()));
    PluginLibrary plugin(PluginPath());
    plugin.Initialize();
    WriteBytes(playlist, "#EXTM3U\r\n");
    ASSERT_TRUE(SetFileAttributesA(playlist.c_str(), FILE_ATTRIBUTE_READONLY));
    plugin.Finalize();
    const DWORD after = GetFileAttributesA(playlist.c_str());
    // The mask leaves out bits such as the archive bit, which Windows may set by itself. A hidden
    // bit here would mean that attributes from the earlier run had been put back.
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
  // Makes the file deletable again, so that TempFolder can remove it with the folder.
  SetFileAttributesA(playlist.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The window exists but answers nothing. Each macro has to complete in under five seconds, and the
// title "Stale" from the old playlist must not follow the phrase.
TEST(Winamp, HungPlayerCountsAsNotRunningWithinFiveSeconds) {
  TempFolder folder;
  WriteBytes(folder.File("Winamp.m3u"), "#EXTM3U\r\n#EXTINF:1,Stale\r\nC:\\a.mp3\r\n");
  const ScopedLanguage language;
  ScopedLanguage::Store("English");
  // With --hang, FakeAmp kills the process at the end instead of asking it to close. NewLog must
  // not be used here, because it waits for the player to handle a marker message.
  PlayerScene scene(folder.path(), {"--hang", "--state", "1", "--entry", "Song|C:\\a.mp3"});
  PluginLibrary& plugin = scene.plugin();
  plugin.Initialize();
  // WINAMP comes first and last, so its answer is also checked after the commands have met the
  // hung player.
  for (const char* macro : {"WINAMP", "WA_PLAY", "WA_PAUSE", "WA_STOP", "WINAMP"}) {
    const DWORD start = GetTickCount();
    const TMacroOutcome outcome = plugin.Exec(macro, {});
    // Unsigned subtraction keeps the difference right even when the tick count wraps to zero in
    // between.
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_TRUE(outcome.completed) << macro;
    EXPECT_LT(elapsed, 5000u) << macro;
    if (std::string(macro) == "WINAMP") {
      EXPECT_EQ(outcome.text, English(TWinampRow::NotRunning));
    }
  }
  plugin.Finalize();
}

TEST(Winamp, ASlowPlayerCostsATemplateAboutOneSecond) {
  // Every query answered after 950 ms: no single query runs out of time, but the queries of one
  // call share one budget of a second, and a player that ran out of it is left alone for the
  // next seconds. Six macros in a template take about a second, and each answer is whole. The
  // bound lies seconds from both sides: about 1 s when the budget holds, at least 5.7 s (six
  // answers of 950 ms) when it does not.
  TempFolder folder;
  WriteBytes(folder.File("a.mp3"), TaggedMp3("Tagged"));
  const ScopedLanguage language;
  ScopedLanguage::Store("English");
  PlayerScene scene(folder.path(), {"--delay", "950", "--state", "1", "--entry",
                                    "Song One|" + folder.File("a.mp3")});
  PluginLibrary& plugin = scene.plugin();
  plugin.Initialize();
  const struct {
    const char* name;
    std::vector<std::string> params;
  } macros[] = {{"WINAMP", {}},  {"WA_PLAY", {}},  {"RAM", {}},
                {"NEWYEAR", {}}, {"WA_TRACK", {}}, {"TAGINFO", {"2", "1", "Title"}}};
  std::vector<TMacroOutcome> outcomes;
  const DWORD start = GetTickCount();
  for (const auto& macro : macros) outcomes.push_back(plugin.Exec(macro.name, macro.params));
  // Taken before Finalize, and started after Initialize, so the time covers the six macros alone.
  const DWORD elapsed = GetTickCount() - start;
  plugin.Finalize();

  EXPECT_LE(elapsed, 3500u);
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    EXPECT_TRUE(outcomes[i].completed) << macros[i].name;
    EXPECT_FALSE(outcomes[i].error) << macros[i].name;
  }
  const std::string& winamp = outcomes[0].text;
  const std::string playing = English(TWinampRow::Playing);
  // Which query runs out of the budget depends on timing, so three answers are allowed: no state
  // in time, a state without a title, or both. A cut-off title would fail.
  EXPECT_TRUE(winamp == English(TWinampRow::NotRunning) || winamp == playing ||
              winamp == playing + "Song One")
      << winamp;
  EXPECT_EQ(outcomes[1].text, "");
  // RAM, NEWYEAR and WA_TRACK do not depend on the player's answers and have to be right however
  // slow it is. For WA_TRACK the expected text is the name of the language stored above.
  EXPECT_TRUE(outcomes[2].text.ends_with(" MB")) << outcomes[2].text;
  EXPECT_FALSE(outcomes[3].text.empty());
  EXPECT_EQ(outcomes[4].text, "English");
  // The tag is found if the player wrote its playlist in time; without that file the track leads
  // nowhere and the failure text is the right answer.
  EXPECT_TRUE(outcomes[5].text == "Tagged" || outcomes[5].text == kIncorrectTrack)
      << outcomes[5].text;
}

TEST(Winamp, A32BitPlayerAnswersEitherBuild) {
  // Winamp is a 32-bit program. The 32-bit stand-in of the win32 build folder beside this one
  // answers whichever plug-in these tests load: the queries and commands cross the bitnesses.
  const std::string player32 = BuildFolder() + "..\\..\\win32\\bin\\fakeamp.exe";
  if (GetFileAttributesA(player32.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no 32-bit stand-in built at " << player32;
  }
  TempFolder folder;
  const ScopedUninstall uninstall(UninstallerIn(folder.path()));
  const ScopedLanguage language;
  ScopedLanguage::Store("English");
  // An optional lets the player be built inside the try block and live on to the end of the test.
  // It is declared before the plug-in, so the plug-in is unloaded first.
  std::optional<FakeAmp> player;
  try {
    player.emplace(folder.path(),
                   std::vector<std::string>{"--state", "0", "--entry", "Cross|C:\\a.mp3"},
                   player32);
  } catch (const std::runtime_error& failure) {
    // A 64-bit Wine on a kernel that runs no 32-bit programs cannot start it.
    GTEST_SKIP() << "the 32-bit stand-in cannot run here: " << failure.what();
  }
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  EXPECT_EQ(plugin.Exec("WINAMP", {}).text, English(TWinampRow::Stopped) + "Cross");
  player->NewLog();
  EXPECT_TRUE(plugin.Exec("WA_PLAY", {}).completed);
  const std::vector<std::string> log = player->NewLog();
  // Looks for the play command alone; the exact sequence of queries around it is checked in
  // CommandsPostedByStateAndPlaylistLength.
  EXPECT_NE(std::find(log.begin(), log.end(), "WM_COMMAND 40045 0"), log.end());
  plugin.Finalize();
}

TEST(RuWinamp, PhrasesAndCyrillicTitlesAsWindows1251Bytes) {
  TempFolder folder;
  const std::string source = folder.File("source.m3u");
  // Written as byte escapes, so the test does not depend on the encoding of this source file. The
  // title contains a comma itself, so it must be cut from the information line at the first comma,
  // the one after 100.
  const std::string title =
      "\xC3\xF3\xF0\xF2 \xAB\xCA\xE8\xBF\xE2\xBB, \xB9 1";  // Гурт «Київ», № 1
  WriteBytes(source, "#EXTM3U\r\n#EXTINF:100," + title + "\r\nC:\\a.mp3\r\n");
  ScopedLanguage language;
  PlayerScene scene(folder.path(), {"--state", "1", "--playlist", source});
  FakeAmp& player = scene.player();
  PluginLibrary& plugin = scene.plugin();
  plugin.Initialize();
  // Russian first, then Ukrainian: the phrase changes with the language while the title bytes have
  // to stay the same.
  for (const int column : {2, 0}) {
    ScopedLanguage::Use(plugin, kLanguages[column]);
    EXPECT_EQ(Winamp(plugin), Phrase(TWinampRow::Playing, column) + title);
    player.SetState(3);
    EXPECT_EQ(Winamp(plugin), Phrase(TWinampRow::Paused, column) + title);
    player.SetState(0);
    EXPECT_EQ(Winamp(plugin), Phrase(TWinampRow::Stopped, column) + title);
    // Back to playing, because the round for the next language begins by expecting that phrase.
    player.SetState(1);
  }
  plugin.Finalize();
}
