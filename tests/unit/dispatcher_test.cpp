/*
 * Tests ExecMacro and the parameter fetching beneath it with fakes on both sides: RecordingSystem
 * logs the handler calls and gives fixed answers, while the FakeProviders log their calls, count
 * references and can be made to raise. A call queries the playlist first, fetches its parameters,
 * runs the handler for the name and hands the text to the result provider through SetText. It ends
 * in one of the TExecEnding alternatives, which the small helpers take apart. Host exceptions are
 * played by throwing Raised, and CatchRaised is passed in as the guard that catches them. Many
 * tests also check that both reference counts are back at 0, since a failed call must give back
 * what it took.
 */
#include "plugin/dispatcher.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "fake_provider.hpp"

using namespace tbp;
using tbp::testing::FakeProvider;

namespace {

// What the host's code raised, or an allocation failure, as the fakes here raise it: a C++
// exception that the tests' guard catches where the product's catches a structured exception.
struct Raised {
  // The brace lists below fill it in the order code, flags, number of arguments, arguments:
  // {0x0EEDFADE, 1, 1, {42}} has one argument, 42.
  TStructuredException raised;
};

// Runs call(context) and returns false when it ends normally, or true with the exception copied
// into caught. C++ exceptions of other types pass through, so a real error in a test is not taken
// for one of the host's.
bool CatchRaised(void (*call)(void*), void* context, TStructuredException& caught,
                 std::uint32_t onlyCode) {
  try {
    call(context);
    return false;
  } catch (const Raised& r) {
    // An onlyCode of 0 catches every Raised. Any other value catches just that code and sends the
    // rest on unchanged to an outer guard, leaving caught as it was.
    if (onlyCode != 0 && r.raised.code != onlyCode) throw;
    caught = r.raised;
    return true;
  }
}

bool Completed(const TExecEnding& ending) {
  return std::holds_alternative<TExecCompleted>(ending);
}

// The error text a call ended with; null when it ended otherwise.
const std::string* ErrorText(const TExecEnding& ending) {
  // The pointer goes into ending itself, so for a temporary ending it may only be tested for null
  // within the same statement.
  const auto* error = std::get_if<TMacroError>(&ending);
  return error != nullptr ? &error->message : nullptr;
}

// The host's exception a call ended with; null when it ended otherwise.
const TStructuredException* ProviderException(const TExecEnding& ending) {
  const auto* exception = std::get_if<TProviderException>(&ending);
  return exception != nullptr ? &exception->raised : nullptr;
}

// A fetched parameter's text, or a mark for a failure.
std::string TextOf(const MacroResult<std::string>& param) {
  // The mark differs from the texts expected below, so a failed fetch shows up as a mismatch
  // instead of reading a value that is not there.
  return param ? *param : std::string("<failure>");
}

// Records every handler call with its arguments.
class RecordingSystem final : public MacroSystem {
 public:
  // In call order, with the arguments written into the text. Three queries are not logged
  // (CurrentLanguage, RegionalDateSettings and CurrentYear), so they do not disturb tests that
  // count calls.
  std::vector<std::string> calls;
  bool winampRunning = true;
  std::string title = "Song";
  TPluginLanguage language = lgEnglish;
  TWinampRow row = TWinampRow::Playing;
  bool failPlaylist = false;  // an allocation fails in the playlist query

  // The comma logs first and then yields the answer, a form many handlers here share. The 4 comes
  // back as the argument in "GetPlaylistTitle(4)".
  std::int32_t GetWinampListPos() override { return Log("GetWinampListPos"), 4; }
  std::string GetPlaylistTitle(std::int32_t p) override {
    // Raised before logging, so a failed query leaves no entry. This code is what makes ExecMacro
    // end in TExecOutOfMemory and not in TProviderException.
    if (failPlaylist) throw Raised{{kOutOfMemoryCode, 1, 0, {}}};
    return Log("GetPlaylistTitle(" + std::to_string(p) + ")"), title;
  }
  bool IsWinampRunning() override { return Log("IsWinampRunning"), winampRunning; }
  TWinampRow GetWinampStatusRow() override { return Log("GetWinampStatusRow"), row; }
  TPluginLanguage CurrentLanguage() override { return language; }
  void WinampPlay() override { Log("WinampPlay"); }
  void WinampPause() override { Log("WinampPause"); }
  void WinampStop() override { Log("WinampStop"); }
  TPluginLanguage GetPluginLanguage() override { return Log("GetPluginLanguage"), language; }
  std::string DaysToNewYear() override { return Log("DaysToNewYear"), "15"; }
  std::string DaysToDate(const TCivilDate& d) override {
    return Log("DaysToDate(" + std::to_string(d.year) + "-" + std::to_string(d.month) + "-" +
               std::to_string(d.day) + ")"),
           "3";
  }
  // The parameter is one byte wide, so the log shows the number after it was cut down to 0 to 255.
  std::string MakeLyric(std::uint8_t c) override {
    return Log("MakeLyric(" + std::to_string(c) + ")"), "verse.";
  }
  // The trailing space must reach the result unchanged.
  std::string GetWindowsName() override { return Log("GetWindowsName"), "Windows XP "; }
  std::string GetVideoAdapterName() override { return Log("GetVideoAdapterName"), "VGA"; }
  std::string GetCPUFrequency() override { return Log("GetCPUFrequency"), "1000"; }
  std::string GetCPUName() override { return Log("GetCPUName"), "CPU"; }
  std::string GetRAMSize() override { return Log("GetRAMSize"), "256 MB"; }
  std::string GetDiskSpace(std::string_view letter, bool total) override {
    return Log("GetDiskSpace(" + std::string(letter) + "," + (total ? "true" : "false") + ")"),
           "1 GB";
  }
  // Logged in the order of this function's arguments, which is not the order of the macro's
  // parameters: the element is the macro's third parameter but the second argument here.
  std::string GetTagElement(std::int32_t v, std::string_view e, std::string_view t) override {
    return Log("GetTagElement(" + std::to_string(v) + "," + std::string(e) + "," + std::string(t) +
               ")"),
           "tag";
  }
  // Fixed date order, separator and year keep the DAYSTO rows independent of the machine's
  // settings and clock: "7.01" is read as 7 January and gets the year 2026.
  TDateSettings RegionalDateSettings() override { return {TDateOrder::DMY, '.'}; }
  int CurrentYear() override { return 2026; }

 private:
  void Log(std::string call) { calls.push_back(std::move(call)); }
};

// Runs one complete ExecMacro call in its constructor and keeps the fakes for inspection. The
// system cannot be changed before the call, so tests that need other answers build the fakes
// themselves.
struct Call {
  FakeProvider result;
  FakeProvider params;
  RecordingSystem system;
  TExecEnding outcome;

  explicit Call(std::string_view name, std::vector<std::string> parameters = {})
      : params(std::move(parameters)) {
    outcome = ExecMacro(name.data(), static_cast<std::int32_t>(name.size()), &result, &params,
                        system, CatchRaised);
  }
  // Compares whole log entries, arguments included, at any position.
  bool Called(std::string_view what) const {
    return std::find(system.calls.begin(), system.calls.end(), what) != system.calls.end();
  }
};

}  // namespace

TEST(ExecMacro, EveryNameReachesItsHandler) {
  // The LYRIC rows show the number cut to its low byte: 258 - 256 = 2, -1 becomes 255, and $101 is
  // hexadecimal for 257, which gives 1. The second DISKSPACE parameter matches "true" in any case
  // but is not trimmed, so " true" counts as false, as does a missing one. TAGINFO does trim all
  // three of its parameters.
  const struct {
    const char* name;
    std::vector<std::string> params;
    const char* handlerCall;
    const char* text;
  } rows[] = {
      {"WINAMP", {}, "GetWinampStatusRow", "Winamp is playing Song"},
      {"NEWYEAR", {}, "DaysToNewYear", "15"},
      {"WINDOWS", {}, "GetWindowsName", "Windows XP "},
      {"VIDEO", {}, "GetVideoAdapterName", "VGA"},
      {"CPU_FQ", {}, "GetCPUFrequency", "1000"},
      {"CPU_NAME", {}, "GetCPUName", "CPU"},
      {"RAM", {}, "GetRAMSize", "256 MB"},
      {"WA_PLAY", {}, "WinampPlay", ""},
      {"WA_PAUSE", {}, "WinampPause", ""},
      {"WA_STOP", {}, "WinampStop", ""},
      {"WA_TRACK", {}, "GetPluginLanguage", "English"},
      {"DISKSPACE", {"C", "true"}, "GetDiskSpace(C,true)", "1 GB"},
      {"DISKSPACE", {"C", "TrUe"}, "GetDiskSpace(C,true)", "1 GB"},
      {"DISKSPACE", {"C"}, "GetDiskSpace(C,false)", "1 GB"},
      {"DISKSPACE", {"C", " true"}, "GetDiskSpace(C,false)", "1 GB"},
      {"DISKSPACE", {" c: "}, "GetDiskSpace( c: ,false)", "1 GB"},  // letter as fetched
      {"LYRIC", {"2"}, "MakeLyric(2)", "verse."},
      {"LYRIC", {" 2"}, "MakeLyric(2)", "verse."},
      {"LYRIC", {"258"}, "MakeLyric(2)", "verse."},
      {"LYRIC", {"0"}, "MakeLyric(0)", "verse."},
      {"LYRIC", {"-1"}, "MakeLyric(255)", "verse."},
      {"LYRIC", {"$101"}, "MakeLyric(1)", "verse."},
      {"DAYSTO", {"7.01.2005"}, "DaysToDate(2005-1-7)", "3"},
      {"DAYSTO", {"7.01"}, "DaysToDate(2026-1-7)", "3"},
      {"TAGINFO", {" 2 ", " 3 ", " Title "}, "GetTagElement(2,Title,3)", "tag"},
      {"TAGINFO", {"\t1\r", "C:\\a b.mp3", "artist"}, "GetTagElement(1,artist,C:\\a b.mp3)", "tag"},
  };
  for (const auto& row : rows) {
    Call call(row.name, row.params);
    EXPECT_TRUE(Completed(call.outcome)) << row.name;
    // Looked up anywhere in the log, because the playlist query comes before the handler's own
    // call.
    EXPECT_TRUE(call.Called(row.handlerCall)) << row.name << " did not call " << row.handlerCall;
    EXPECT_EQ(call.result.result, row.text) << row.name;
    EXPECT_EQ(call.result.resultCode, MacroResultCode);
    // SetText is called exactly once even for macros such as WA_PLAY that only carry out a
    // command.
    EXPECT_EQ(call.result.setTextCalls, 1);
  }
}

TEST(ExecMacro, WinampWithoutPlayerGivesThePhraseAlone) {
  // Not running when first asked, or gone by the time the state was asked: the not-running
  // phrase stands alone, never followed by a title.
  const struct {
    bool running;
    TWinampRow row;
    const char* text;
  } cases[] = {
      {false, TWinampRow::Playing, "Winamp is not currently running"},
      {true, TWinampRow::NotRunning, "Winamp is not currently running"},
      {true, TWinampRow::Stopped, "Winamp is stopped at Song"},
  };
  for (const auto& c : cases) {
    // Built by hand because Call would already have run the macro before running and row could be
    // set.
    FakeProvider result, params;
    RecordingSystem system;
    system.winampRunning = c.running;
    system.row = c.row;
    EXPECT_TRUE(Completed(ExecMacro("WINAMP", 6, &result, &params, system, CatchRaised)));
    EXPECT_EQ(result.result, c.text);
  }
}

TEST(ExecMacro, UpFrontPlaylistQueryComesFirstForEveryName) {
  for (const char* name : {"RAM", "ram", "NOPE", ""}) {
    Call call(name);
    // Asserted first, since the next two lines index the log. An unknown name makes the query as
    // well: it runs before the name is matched.
    ASSERT_GE(call.system.calls.size(), 2u) << name;
    EXPECT_EQ(call.system.calls[0], "GetWinampListPos");
    EXPECT_EQ(call.system.calls[1], "GetPlaylistTitle(4)");
  }
}

TEST(ExecMacro, NamesMatchWholeAndCaseSensitive) {
  for (const char* name : {"ram", "RAM ", " RAM", "RA", "RAMS", ""}) {
    // A name that matches nothing is not an error: the call completes and hands over an empty
    // result.
    Call call(name);
    EXPECT_TRUE(Completed(call.outcome));
    EXPECT_EQ(call.system.calls.size(), 2u) << name;  // only the up-front query
    EXPECT_EQ(call.result.result, "");
    EXPECT_FALSE(call.result.resultAddressWasNull);  // an empty result has a real address
    EXPECT_EQ(call.result.setTextCalls, 1);
  }
  FakeProvider result, params;
  RecordingSystem system;
  // Only the first 3 of the 4 characters count, so this runs RAM; the name needs no terminating
  // zero.
  EXPECT_TRUE(
      Completed(ExecMacro("RAMX", 3, &result, &params, system, CatchRaised)));  // length decides
  EXPECT_EQ(result.result, "256 MB");
  // A negative length matches no macro, even though the characters spell one. The empty result
  // replaces the text left by the call before.
  EXPECT_TRUE(Completed(ExecMacro("RAM", -1, &result, &params, system, CatchRaised)));
  EXPECT_EQ(result.result, "");
}

TEST(ExecMacro, ParametersAreFetchedInTableOrder) {
  Call disk("DISKSPACE", {"C", "true"});
  // The provider counts parameters from 0, so index 1, the second one, is fetched first. Each
  // fetch is a size query with a null buffer and then a copy with exactly the size it answered, 4
  // for "true" and 1 for "C". The provider is held from before the first fetch until after the
  // last.
  EXPECT_EQ(disk.params.log,
            (std::vector<std::string>{"AddRef", "GetText(1,null,0)", "GetText(1,buf,4)",
                                      "GetText(0,null,0)", "GetText(0,buf,1)", "Release"}));
  Call tag("TAGINFO", {"2", "3", "Title"});
  std::vector<std::string> indexes;
  for (const auto& entry : tag.params.log) {
    // The size queries occur once per parameter, so they alone give the order. The index stands at
    // position 8, right after "GetText(", which works for one-digit indexes only.
    if (entry.find(",null,") != std::string::npos) indexes.push_back(entry.substr(8, 1));
  }
  EXPECT_EQ(indexes, (std::vector<std::string>{"1", "2", "0"}));
}

TEST(ExecMacro, ConversionFailuresEndTheCallWithoutResult) {
  // LYRIC accepts a leading blank but not a trailing one, and its message quotes the text as
  // fetched. TAGINFO trims first, so its message says 'two' without the blanks. 31.02.2005 is well
  // formed but no such day exists. A missing parameter is treated as an empty one and fails in the
  // conversion.
  const struct {
    const char* name;
    std::vector<std::string> params;
    const char* message;
  } rows[] = {
      {"LYRIC", {"2 "}, "'2 ' is not a valid integer value"},
      {"LYRIC", {}, "'' is not a valid integer value"},
      {"TAGINFO", {" two ", "3", "Title"}, "'two' is not a valid integer value"},
      {"DAYSTO", {"31.02.2005"}, "'31.02.2005' is not a valid date"},
      {"DAYSTO", {"7.01.."}, "'7.01..' is not a valid date"},  // two trailing separators
      {"DAYSTO", {}, "'' is not a valid date"},
  };
  for (const auto& row : rows) {
    Call call(row.name, row.params);
    ASSERT_TRUE(ErrorText(call.outcome)) << row.name;
    EXPECT_EQ(*ErrorText(call.outcome), row.message);
    // The failure comes before anything is handed over, so SetText is not called, yet both
    // providers are still released.
    EXPECT_EQ(call.result.setTextCalls, 0);
    EXPECT_EQ(call.result.references, 0);
    EXPECT_EQ(call.params.references, 0);
  }
}

TEST(ExecMacro, ReferencesTakenAndReleasedInOrder) {
  std::vector<std::string> order;
  // Notes each call in a list shared by both providers, then passes it on to FakeProvider so that
  // the counting goes on.
  struct OrderProvider : FakeProvider {
    std::vector<std::string>* order;
    const char* label;
    std::uint32_t TBP_STDCALL AddRef() override {
      order->push_back(std::string("AddRef ") + label);
      return FakeProvider::AddRef();
    }
    std::uint32_t TBP_STDCALL Release() override {
      order->push_back(std::string("Release ") + label);
      return FakeProvider::Release();
    }
  };
  OrderProvider result, params;
  // Both pointers must be set before the first call, since the overrides use them without a check.
  result.order = params.order = &order;
  result.label = "result";
  params.label = "params";
  RecordingSystem system;
  EXPECT_TRUE(Completed(ExecMacro("RAM", 3, &result, &params, system, CatchRaised)));
  // LYRIC without its number fails: the same order.
  EXPECT_TRUE(ErrorText(ExecMacro("LYRIC", 5, &result, &params, system, CatchRaised)));
  const std::vector<std::string> once = {"AddRef result", "AddRef params", "Release result",
                                         "Release params"};
  std::vector<std::string> twice = once;
  // The two calls log into the same list, so the sequence must appear twice: the completed call
  // and the failed one release in the same order.
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(order, twice);
}

TEST(ExecMacro, NullProvidersAreSkipped) {
  RecordingSystem system;
  // With no result provider the text has nowhere to go, and the call still completes.
  EXPECT_TRUE(Completed(ExecMacro("RAM", 3, nullptr, nullptr, system, CatchRaised)));
  // Without a parameter provider each parameter counts as missing, so the message is the same as
  // for LYRIC called with none.
  const auto failed = ExecMacro("LYRIC", 5, nullptr, nullptr, system, CatchRaised);
  ASSERT_TRUE(ErrorText(failed));
  EXPECT_EQ(*ErrorText(failed), "'' is not a valid integer value");
}

TEST(ExecMacro, AllocationFailureEndsTheCallAsUnexpectedFailure) {
  FakeProvider result, params;
  RecordingSystem system;
  // The up-front query fails, so the call ends before RAM can produce a result, although the name
  // is valid.
  system.failPlaylist = true;
  const auto outcome = ExecMacro("RAM", 3, &result, &params, system, CatchRaised);
  EXPECT_TRUE(std::holds_alternative<TExecOutOfMemory>(outcome));
  EXPECT_EQ(result.setTextCalls, 0);
  EXPECT_EQ(result.references, 0);
  EXPECT_EQ(params.references, 0);
}

TEST(ExecMacro, ProviderExceptionPassesAfterTheProvidersAreReleased) {
  // A provider whose GetText (or SetText) hands the dispatcher the host's own exception.
  struct ThrowingProvider : FakeProvider {
    using FakeProvider::FakeProvider;
    // Chooses which of the two methods raises; the other one works normally.
    bool fromGetText = true;
    std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer, std::int32_t size) override {
      // The size query, which has a null buffer, still succeeds. The exception comes in the second
      // GetText, when the dispatcher has already made its buffer.
      if (fromGetText && buffer != nullptr) throw Raised{{0x0EEDFADE, 1, 1, {42}}};
      return FakeProvider::GetText(index, buffer, size);
    }
    std::int32_t TBP_STDCALL SetText(std::int32_t code, const char* text,
                                     std::int32_t length) override {
      if (!fromGetText) throw Raised{{0x0EEDFADE, 0, 0, {}}};
      return FakeProvider::SetText(code, text, length);
    }
  };
  // The flags differ between the rows to show that they reach the host unchanged, like the code.
  // "2" is a valid number for LYRIC, so with fromGetText false that row gets as far as SetText.
  const struct {
    const char* name;
    bool fromGetText;
    std::uint32_t flags;
  } rows[] = {{"LYRIC", true, 1}, {"DAYSTO", true, 1}, {"RAM", false, 0}, {"LYRIC", false, 0}};
  for (const auto& row : rows) {
    ThrowingProvider result, params(std::vector<std::string>{"2"});
    result.fromGetText = params.fromGetText = row.fromGetText;
    RecordingSystem system;
    const auto outcome =
        ExecMacro(row.name, static_cast<std::int32_t>(std::string_view(row.name).size()), &result,
                  &params, system, CatchRaised);
    ASSERT_TRUE(ProviderException(outcome)) << row.name << ": the exception did not pass";
    EXPECT_EQ(ProviderException(outcome)->code, 0x0EEDFADEu);
    EXPECT_EQ(ProviderException(outcome)->flags, row.flags);
    EXPECT_EQ(result.references, 0) << row.name;
    EXPECT_EQ(params.references, 0) << row.name;
    EXPECT_EQ(result.result, "") << row.name;
  }
}

TEST(ExecMacro, ProviderExceptionFromAddRefOrReleaseGivesBackWhatWasTaken) {
  // A provider whose AddRef, Release or GetText hands the dispatcher the host's own exception,
  // with the provider's code; its Release counts the reference as given back first.
  struct RaisingProvider : FakeProvider {
    using FakeProvider::FakeProvider;
    std::uint32_t code = 0;
    // The name of the one method that raises; a provider left at the default raises nowhere.
    const char* raises = "";
    int addRefCalls = 0;  // raising ones included
    std::uint32_t TBP_STDCALL AddRef() override {
      ++addRefCalls;
      // A raising AddRef has taken no reference. The dispatcher must not release that provider, or
      // its count would end below 0.
      if (std::string_view(raises) == "AddRef") throw Raised{{code, 1, 0, {}}};
      return FakeProvider::AddRef();
    }
    std::uint32_t TBP_STDCALL Release() override {
      // The count goes down before the raise, so a reference is not still owed when Release fails.
      const std::uint32_t left = FakeProvider::Release();
      if (std::string_view(raises) == "Release") throw Raised{{code, 1, 0, {}}};
      return left;
    }
    std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer, std::int32_t size) override {
      if (std::string_view(raises) == "GetText") throw Raised{{code, 1, 0, {}}};
      return FakeProvider::GetText(index, buffer, size);
    }
  };
  // When the result provider's AddRef raises, the other provider is not touched at all. When the
  // second AddRef raises, the first provider is still released. A raising Release does not keep
  // the other provider from being released, and where two exceptions meet, the earlier one reaches
  // the host.
  const struct {
    const char* what;
    const char* resultRaises;
    const char* paramsRaises;
    std::uint32_t passed;  // the code that reaches the host: 1 the result provider's, 2 the other
    int paramAddRefCalls;
    int setTextCalls;
  } rows[] = {
      {"result AddRef", "AddRef", "", 1, 0, 0},
      {"params AddRef", "", "AddRef", 2, 1, 0},
      {"result Release", "Release", "", 1, 1, 1},
      {"params Release", "", "Release", 2, 1, 1},
      {"both Release: the first passes", "Release", "Release", 1, 1, 1},
      {"GetText, then Release: the one on its way passes", "Release", "GetText", 2, 1, 0},
  };
  for (const auto& row : rows) {
    RaisingProvider result, params(std::vector<std::string>{"2"});
    // Different codes tell in the outcome which provider's exception got through.
    result.code = 1;
    params.code = 2;
    result.raises = row.resultRaises;
    params.raises = row.paramsRaises;
    RecordingSystem system;
    const auto outcome = ExecMacro("LYRIC", 5, &result, &params, system, CatchRaised);
    ASSERT_TRUE(ProviderException(outcome)) << row.what << ": the exception did not pass";
    EXPECT_EQ(ProviderException(outcome)->code, row.passed) << row.what;
    EXPECT_EQ(result.references, 0) << row.what;
    EXPECT_EQ(params.references, 0) << row.what;
    EXPECT_EQ(params.addRefCalls, row.paramAddRefCalls) << row.what;
    EXPECT_EQ(result.setTextCalls, row.setTextCalls) << row.what;
  }
}

// The host's exception from the last Release goes to the host in place of the call's own ending:
// an error, or an allocation that failed.
TEST(ExecMacro, ProviderExceptionFromReleaseGoesBeforeTheCallsOwnEnding) {
  struct ReleaseRaises : FakeProvider {
    using FakeProvider::FakeProvider;
    std::uint32_t TBP_STDCALL Release() override {
      // Gives the reference back first, so the count must still end at 0 although Release raises.
      FakeProvider::Release();
      throw Raised{{0x0EEDFADE, 1, 0, {}}};
    }
  };
  // Without the raise in Release the first row would end in a TMacroError, since "x" is no number,
  // and the second in TExecOutOfMemory from the playlist query.
  const struct {
    const char* what;
    const char* name;
    bool failPlaylist;
  } rows[] = {{"error", "LYRIC", false}, {"out of memory", "RAM", true}};
  for (const auto& row : rows) {
    FakeProvider result;
    ReleaseRaises params(std::vector<std::string>{"x"});
    RecordingSystem system;
    system.failPlaylist = row.failPlaylist;
    const auto outcome =
        ExecMacro(row.name, static_cast<std::int32_t>(std::string_view(row.name).size()), &result,
                  &params, system, CatchRaised);
    ASSERT_TRUE(ProviderException(outcome)) << row.what << ": the exception did not pass";
    EXPECT_EQ(ProviderException(outcome)->code, 0x0EEDFADEu) << row.what;
    EXPECT_EQ(result.references, 0) << row.what;
    EXPECT_EQ(params.references, 0) << row.what;
  }
}

TEST(GetMacroParam, FollowsTheScratchBufferRules) {
  FakeProvider provider({"0123456789", "abcd", std::string("a\0b", 3)});
  // GetMacroParam counts from 1 and the provider from 0, so parameter 4 shows up in the log as
  // index 3. All fetches share this object because its scratch buffer lives on between them.
  MacroParams params(&provider, CatchRaised);
  EXPECT_EQ(TextOf(params.GetMacroParam(1)), "0123456789");
  EXPECT_EQ(TextOf(params.GetMacroParam(2)), "abcd");
  EXPECT_EQ(TextOf(params.GetMacroParam(3)), std::string("a\0b", 3));  // zero bytes stay
  EXPECT_EQ(TextOf(params.GetMacroParam(0)), "");
  EXPECT_EQ(TextOf(params.GetMacroParam(4)), "");
  // A missing parameter reuses the scratch buffer with size 0.
  EXPECT_EQ(provider.log.back(), "GetText(3,buf,0)");

  FakeProvider fresh({"x"});
  MacroParams first(&fresh, CatchRaised);
  EXPECT_EQ(TextOf(first.GetMacroParam(2)), "");
  EXPECT_EQ(fresh.log.back(), "GetText(1,null,0)");  // nothing allocated yet: null address
}

TEST(GetMacroParam, ToleratesProvidersThatMisreport) {
  using Mode = FakeProvider::Mode;
  // Each mode gives one wrong answer about the 5 bytes of "hello", and what the fetch returns must
  // stay within what was asked for. CopiesFewer reports 4 bytes and yields 4; ClaimsMore is cut
  // back to 5.
  const struct {
    Mode mode;
    const char* param;
  } cases[] = {
      {Mode::CopiesFewer, "hell"},  // takes what the provider says it copied
      {Mode::ClaimsMore, "hello"},  // never more than it asked for
      {Mode::ClaimsNegative, ""},   // a negative count copies nothing
      {Mode::CopiesNothing, ""},    // nothing copied
      {Mode::ReportsNegative, ""},  // a negative size is no text
  };
  for (const auto& c : cases) {
    // Every mode gets a new provider and a new MacroParams, so no buffer is left over from the
    // case before.
    FakeProvider provider({"hello"}, c.mode);
    EXPECT_EQ(TextOf(MacroParams(&provider, CatchRaised).GetMacroParam(1)), c.param)
        << static_cast<int>(c.mode);
  }
}

// The largest parameter taken is exactly kMaxParamBytes: a size query that answers it gets a
// buffer of that size (the provider writes its last byte: the sanitizer sees a smaller one), one
// byte more ends the call as an unexpected failure without a second GetText.
TEST(GetMacroParam, TakesExactlyTheLargestSizeAndNotOneByteMore) {
  struct SizedProvider : FakeProvider {
    explicit SizedProvider(std::size_t reported) : reported(reported) {}
    std::int32_t TBP_STDCALL GetText(std::int32_t, char* buffer, std::int32_t size) override {
      sizes.push_back(buffer == nullptr ? -1 : size);
      if (buffer == nullptr) return static_cast<std::int32_t>(reported);
      buffer[0] = 'a';
      buffer[size - 1] = 'z';
      // Claims a single byte, so the returned text is just "a" however large the buffer was.
      return 1;
    }
    std::size_t reported;
    std::vector<std::int32_t> sizes;  // -1 for a size query
  };
  constexpr std::size_t kLimit = MacroParams::kMaxParamBytes;
  {
    SizedProvider largest(kLimit);
    EXPECT_EQ(TextOf(MacroParams(&largest, CatchRaised).GetMacroParam(1)), "a");
    EXPECT_EQ(largest.sizes, (std::vector<std::int32_t>{-1, static_cast<std::int32_t>(kLimit)}));
  }
  // One byte over the limit is refused on the answer to the size query alone, so the log holds a
  // single -1.
  SizedProvider beyond(kLimit + 1);
  const auto param = MacroParams(&beyond, CatchRaised).GetMacroParam(1);
  ASSERT_FALSE(param);
  ASSERT_TRUE(std::holds_alternative<TMacroError>(param.Error()));
  EXPECT_EQ(std::get<TMacroError>(param.Error()).message, "Unexpected failure in the plug-in");
  EXPECT_EQ(beyond.sizes, std::vector<std::int32_t>{-1});
}

TEST(GetMacroParam, AHugeReportedSizeEndsTheCallWithoutTakingTheMemory) {
  // The same refusal seen through a whole ExecMacro call: the error ends it, nothing is handed
  // over, and both providers are released.
  FakeProvider huge({"2"}, FakeProvider::Mode::ReportsHuge);
  FakeProvider result;
  RecordingSystem system;
  const auto outcome = ExecMacro("LYRIC", 5, &result, &huge, system, CatchRaised);
  ASSERT_TRUE(ErrorText(outcome));
  // Only the start of the message is compared; whatever follows it is left open.
  EXPECT_EQ(ErrorText(outcome)->rfind("Unexpected failure in the plug-in", 0), 0u)
      << *ErrorText(outcome);
  EXPECT_EQ(result.setTextCalls, 0);
  EXPECT_EQ(result.references, 0);
  EXPECT_EQ(huge.references, 0);
}
