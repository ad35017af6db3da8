// One host process makes 10,000 macro calls mixing every macro name but CPU_FQ, with the player
// stand-in running and then gone, with good and bad parameters. Afterwards the process holds no
// more handles or memory than a small bound above what it held after the first 100 calls, and
// the playlist file has its attributes back.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "common/date_convert.hpp"
#include "common/text.hpp"
#include "e2e.hpp"
#include "host/conformance.hpp"
#include "id3/id3.hpp"
#include "winamp_fixtures.hpp"

using namespace tbp::e2e;
using tbp::InvalidDateMessage;
using tbp::InvalidIntegerMessage;
using tbp::host::PluginLibrary;
using tbp::host::TMacroOutcome;

namespace {

// One row of the mix. The loop looks at error first and calls textIsRight only when error is
// empty, so each row must fill exactly one of the two: an empty std::function throws when called.
struct SoakCall {
  const char* name;
  std::vector<std::string> params;
  // Checks a completed call's text; no check means the call must end with this error instead.
  std::function<bool(const std::string&)> textIsRight;
  std::optional<std::string> error = std::nullopt;
};

}  // namespace

TEST(Soak, TenThousandCallsLeakNothing) {
  TempFolder folder;
  const std::string song = folder.File("one.mp3");
  WriteBytes(song, TaggedMp3("Soak One"));
  const ScopedUninstall uninstall(UninstallerIn(folder.path()));
  const ScopedLanguage language;
  ScopedLanguage::Store("English");

  // Held in an optional so that the loop can end the player halfway while the test goes on.
  std::optional<FakeAmp> player;
  player.emplace(folder.path(),
                 std::vector<std::string>{"--state", "1", "--entry", "Soak One|" + song});
  // The playlist exists, read-only and hidden, before the plug-in starts.
  SendMessageA(player->window(), WM_USER, 0, tbp::kQueryWritePlaylist);
  const std::string playlist = folder.File("Winamp.m3u");
  // The call fails for a file that does not exist, so this also proves that the player has written
  // the playlist.
  ASSERT_TRUE(
      SetFileAttributesA(playlist.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

  const auto any = [](const std::string&) { return true; };
  const auto empty = [](const std::string& t) { return t.empty(); };
  // Twenty rows, so 10,000 calls are 500 rounds. The player goes at call 5,000, on a round
  // boundary: each row runs 250 times with it and 250 times without, and its check must hold in
  // both halves.
  const std::vector<SoakCall> calls = {
      {"WINAMP", {}, [](const std::string& t) { return StartsWith(t, "Winamp "); }},
      {"NEWYEAR", {}, AllDigits},
      {"WINDOWS", {}, [](const std::string& t) { return StartsWith(t, "Win"); }},
      {"VIDEO", {}, any},
      {"CPU_NAME", {}, any},
      {"RAM",
       {},
       [](const std::string& t) { return t.size() > 3 && t.substr(t.size() - 3) == " MB"; }},
      {"WA_PLAY", {}, empty},
      {"WA_PAUSE", {}, empty},
      {"WA_STOP", {}, empty},
      {"WA_TRACK", {}, [](const std::string& t) { return t == "English"; }},
      {"DISKSPACE", {"C"}, [](const std::string& t) { return !t.empty() && t != "ERROR!"; }},
      {"DISKSPACE", {"Q", "true"}, [](const std::string& t) { return t == "ERROR!"; }},
      {"LYRIC", {"1"}, [](const std::string& t) { return t.size() > 20 && t.back() == '.'; }},
      {"LYRIC", {"x"}, nullptr, InvalidIntegerMessage("x")},
      {"DAYSTO", {"1/7/2030"}, AllDigits},
      {"DAYSTO", {"2/30/2030"}, nullptr, InvalidDateMessage("2/30/2030")},
      {"TAGINFO", {"2", song, "Title"}, [](const std::string& t) { return t == "Soak One"; }},
      {"TAGINFO",
       {"1", folder.File("missing.mp3"), "Title"},
       [](const std::string& t) { return t == tbp::kTagFileFailure; }},
      {"TAGINFO", {"two", "1", "Title"}, nullptr, InvalidIntegerMessage("two")},
      {"NO_SUCH_MACRO", {"1"}, empty},
  };

  std::set<std::string> called;
  for (const SoakCall& call : calls) called.insert(call.name);
  // A macro added to the plug-in without a row here should fail this comparison, which keeps the
  // mix complete.
  EXPECT_EQ(MacrosLeftOut(called), std::vector<std::string>{"CPU_FQ"});

  constexpr int kCalls = 10000;
  constexpr DWORD kHandleSlack = 8;
  // Spread over the 9,900 calls after the baseline, 4 MiB is about 424 bytes a call; one handle
  // lost per round would make 495, far above the slack of 8.
  constexpr SIZE_T kMemorySlack = 4 * 1024 * 1024;
  std::optional<tbp::host::TProcessUse> baseline;
  int wrong = 0;
  {
    // The plug-in lives in this inner block so that it is both finalized and unloaded before the
    // playlist's attributes are read again below.
    PluginLibrary plugin(PluginPath());
    plugin.Initialize();
    EXPECT_EQ(
        GetFileAttributesA(playlist.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
        0u);
    for (int i = 0; i < kCalls; ++i) {
      if (i == kCalls / 2) player.reset();  // the second half runs without a player
      const SoakCall& call = calls[static_cast<std::size_t>(i) % calls.size()];
      const TMacroOutcome outcome = plugin.Exec(call.name, call.params);
      // An error row needs the exact message; any other row needs completion, the macro result
      // code and a text that passes its check.
      const bool right = call.error
                             ? (!outcome.completed && outcome.error == call.error)
                             : (outcome.completed && outcome.returned == tbp::MacroResultCode &&
                                call.textIsRight(outcome.text));
      // Every wrong answer is counted, but details are printed only while the count is at most
      // five, so that a broken macro does not flood the log.
      if (!right && ++wrong <= 5) {
        ADD_FAILURE() << "call " << i << " " << call.name << " gave '" << outcome.text << "' "
                      << outcome.error.value_or("");
      }
      // A provider reference still held after the call counts as wrong too, even when the answer
      // was right; it shows only in the final count.
      if (outcome.resultReferences != 0 || outcome.paramReferences != 0) ++wrong;
      // Call 99 ends the fifth full round, so every row has already run five times and one-time
      // allocations are in the baseline.
      if (i == 99) baseline = tbp::host::CurrentProcessUse();
    }
    // Taken before Finalize, with the plug-in still loaded as it was for the baseline, so that
    // unloading cannot hide growth.
    const tbp::host::TProcessUse after = tbp::host::CurrentProcessUse();
    ASSERT_TRUE(baseline);
    // A count of 0 would mean that handles are not being counted, and the next comparison would
    // prove nothing.
    EXPECT_GT(baseline->handles, 0u);
    EXPECT_LE(after.handles, baseline->handles + kHandleSlack);
    EXPECT_LE(after.privateBytes, baseline->privateBytes + kMemorySlack)
        << "grew from " << baseline->privateBytes << " to " << after.privateBytes;
    plugin.Finalize();
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(
      GetFileAttributesA(playlist.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
      static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  // Windows refuses to delete a read-only file, so the attributes are cleared before the folder
  // goes.
  SetFileAttributesA(playlist.c_str(), FILE_ATTRIBUTE_NORMAL);
}
