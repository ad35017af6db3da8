// A host that breaks the one-call-at-a-time rule: several threads call TBP_ExecMacro at once with
// every macro, errors and CPU_FQ. Every answer is right, each thread reads its own error texts
// whole, and afterwards the process's priority class and each thread's priority are what they
// were.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e.hpp"
#include "winamp_fixtures.hpp"

using namespace tbp::e2e;
using tbp::host::HostProvider;
using tbp::host::PluginLibrary;
using tbp::host::TMacroOutcome;

namespace {

// A text of thread t: the prefix, the thread's number, then (t + 1) * unit copies of a letter
// of its own.
std::string ThreadText(const char* prefix, int t, std::size_t unit) {
  std::string text(prefix);
  text.append(std::to_string(t));
  text.append(unit * static_cast<std::size_t>(t + 1), static_cast<char>('a' + t));
  return text;
}

// The plug-in's error text for a parameter: the parameter quoted, then what it is not.
std::string NotValid(const std::string& parameter, const char* what) {
  std::string text(1, '\'');
  text.append(parameter).append("' is not a valid ").append(what);
  return text;
}

struct ConcurrentCall {
  const char* name;
  std::vector<std::string> params;
  // Checks a completed call's text; without a check the call must end with `error`.
  std::function<bool(const std::string&)> textIsRight;
  std::string error = {};
};

}  // namespace

TEST(Concurrent, ThreadsCallingAtOnceGetTheirOwnAnswers) {
  TempFolder folder;
  const std::string song = folder.File("one.mp3");
  WriteBytes(song, TaggedMp3("Together"));
  const ScopedLanguage language;
  ScopedLanguage::Store("English");
  PlayerScene scene(folder.path(), {"--state", "1", "--entry", "Together|" + song});
  PluginLibrary& plugin = scene.plugin();
  plugin.Initialize();

  // The calls of thread `t`; its error texts differ from every other thread's, in content and
  // length, so that a text another thread overwrote or cut shows.
  const auto any = [](const std::string&) { return true; };
  const auto empty = [](const std::string& t) { return t.empty(); };
  const auto callsOf = [&](int t) {
    const std::string notANumber = ThreadText("x", t, 500);
    const std::string notADate = ThreadText("bad", t, 300);
    const std::string notAVersion = ThreadText("v", t, 0);
    return std::vector<ConcurrentCall>{
        {"WINAMP", {}, [](const std::string& s) { return StartsWith(s, "Winamp "); }},
        {"LYRIC", {notANumber}, nullptr, NotValid(notANumber, "integer value")},
        {"NEWYEAR", {}, AllDigits},
        {"WINDOWS", {}, [](const std::string& s) { return StartsWith(s, "Win"); }},
        {"DAYSTO", {notADate}, nullptr, NotValid(notADate, "date")},
        {"VIDEO", {}, any},
        {"CPU_FQ", {}, AllDigits},
        {"CPU_NAME", {}, any},
        {"RAM", {}, [](const std::string& s) { return s.size() > 3 && s.ends_with(" MB"); }},
        {"WA_PLAY", {}, empty},
        {"WA_PAUSE", {}, empty},
        {"WA_STOP", {}, empty},
        {"WA_TRACK", {}, [](const std::string& s) { return s == "English"; }},
        {"DISKSPACE", {"C"}, [](const std::string& s) { return !s.empty() && s != "ERROR!"; }},
        {"DISKSPACE", {"Q", "true"}, [](const std::string& s) { return s == "ERROR!"; }},
        {"LYRIC", {"1"}, [](const std::string& s) { return s.size() > 20 && s.back() == '.'; }},
        {"DAYSTO", {"1/7/2030"}, AllDigits},
        {"TAGINFO", {"2", song, "Title"}, [](const std::string& s) { return s == "Together"; }},
        {"TAGINFO",
         {"1", folder.File("missing.mp3"), "Title"},
         [](const std::string& s) { return s == "Incorrect Track Number or File Name"; }},
        {"TAGINFO", {notAVersion, "1", "Title"}, nullptr, NotValid(notAVersion, "integer value")},
        {"NO_SUCH_MACRO", {"1"}, empty},
    };
  };

  std::set<std::string> called;
  for (const ConcurrentCall& call : callsOf(0)) called.insert(call.name);
  EXPECT_EQ(MacrosLeftOut(called), std::vector<std::string>{});

  constexpr int kThreads = 4;
  constexpr int kRounds = 3;
  const int priorities[kThreads] = {THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_BELOW_NORMAL,
                                    THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_LOWEST};
  std::vector<std::string> failures[kThreads];
  const DWORD classBefore = GetPriorityClass(GetCurrentProcess());
  const int mainPriorityBefore = GetThreadPriority(GetCurrentThread());
  {
    std::vector<std::unique_ptr<Thread>> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.push_back(std::make_unique<Thread>([&, t] {
        std::vector<std::string>& failed = failures[t];
        SetThreadPriority(GetCurrentThread(), priorities[t]);
        const int priorityBefore = GetThreadPriority(GetCurrentThread());
        const std::vector<ConcurrentCall> calls = callsOf(t);
        for (int round = 0; round < kRounds; ++round) {
          // Each thread starts the table at another place, so that different macros overlap.
          for (std::size_t i = 0; i < calls.size(); ++i) {
            const ConcurrentCall& call =
                calls[(i + static_cast<std::size_t>(t) * 5) % calls.size()];
            const TMacroOutcome outcome = plugin.Exec(call.name, call.params);
            const bool right = call.textIsRight ? outcome.completed &&
                                                      outcome.returned == tbp::MacroResultCode &&
                                                      call.textIsRight(outcome.text)
                                                : !outcome.completed && outcome.error == call.error;
            if (!right) {
              failed.push_back(std::string(call.name) + " gave '" + outcome.text.substr(0, 80) +
                               "' error '" + outcome.error.value_or("").substr(0, 80) + "'");
            }
            if (outcome.resultReferences != 0 || outcome.paramReferences != 0) {
              failed.push_back(std::string(call.name) + " left references");
            }
          }
        }
        if (GetThreadPriority(GetCurrentThread()) != priorityBefore) {
          failed.push_back("the thread's priority changed");
        }
      }));
    }
  }
  for (int t = 0; t < kThreads; ++t) {
    for (const std::string& failure : failures[t])
      ADD_FAILURE() << "thread " << t << ": " << failure;
  }
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), classBefore);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), mainPriorityBefore);
  plugin.Finalize();
}

// A host whose provider calls back into the plug-in on the same thread, in the middle of a call:
// the inner call runs and the outer one then completes.
TEST(Concurrent, ProviderCallingBackIntoThePluginGoesOn) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  struct CallingBack : HostProvider {
    using HostProvider::HostProvider;
    PluginLibrary* plugin = nullptr;
    std::string inner;
    std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer, std::int32_t size) override {
      if (inner.empty()) inner = plugin->Exec("RAM", {}).text;
      return HostProvider::GetText(index, buffer, size);
    }
  };
  HostProvider result;
  CallingBack params(std::vector<std::string>{"1"});
  params.plugin = &plugin;
  const TMacroOutcome outcome = plugin.ExecWith("LYRIC", 5, &result, &params);
  EXPECT_TRUE(outcome.completed);
  EXPECT_GT(outcome.text.size(), 20u);
  EXPECT_TRUE(params.inner.ends_with(" MB")) << params.inner;
  EXPECT_EQ(result.references, 0);
  EXPECT_EQ(params.references, 0);
  plugin.Finalize();
}
