// Hosts that treat the plug-in roughly at its edges: a thread killed in the middle of the clock
// measurement, a priority class the host sets while it runs, error texts of nested calls, a
// process whose TLS slots are all taken, and a thread that makes very many erroring calls.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/structured_exception.hpp"
#include "common/tbp_interface.hpp"
#include "common/text.hpp"
#include "e2e.hpp"
#include "host/conformance.hpp"
#include "private_plugin.hpp"

using namespace tbp::e2e;
using tbp::InvalidIntegerMessage;
using tbp::TStructuredException;
using tbp::host::HostProvider;
using tbp::host::PluginLibrary;
using tbp::host::TMacroOutcome;

namespace {

// Waits until the thread runs its measurement: its priority is raised only after the process's
// class, outside the plug-in's lock.
bool IsMeasuring(HANDLE thread) {
  return WaitUntil([&] { return GetThreadPriority(thread) == THREAD_PRIORITY_TIME_CRITICAL; });
}

}  // namespace

// A thread killed in the middle of CPU_FQ never ends its measurement: the class it raised goes
// back when a later measurement ends, at TBP_Finalize, and at the unload.
TEST(PriorityRaise, ThreadKilledWhileMeasuringLeavesTheClassRaisedNoLonger) {
  enum class Then { LaterMeasurement, Finalize, Unload };
  const struct {
    const char* what;
    Then then;
  } rows[] = {
      {"a later CPU_FQ on another thread", Then::LaterMeasurement},
      {"TBP_Finalize", Then::Finalize},
      {"the unload", Then::Unload},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const ClassKeeper keeper;
    PrivatePlugin plugin("Plugin-edges.TBP");
    plugin->Initialize();
    {
      // The thread is killed inside the call: it has no answer to look at.
      Thread measuring([&] { static_cast<void>(plugin->Exec("CPU_FQ", {})); }, 10000);
      ASSERT_TRUE(IsMeasuring(measuring.handle()));
      ASSERT_EQ(GetPriorityClass(GetCurrentProcess()), DWORD{REALTIME_PRIORITY_CLASS});
      ASSERT_TRUE(TerminateThread(measuring.handle(), 1));
      ASSERT_EQ(WaitForSingleObject(measuring.handle(), 10000), WAIT_OBJECT_0);
    }
    TMacroOutcome later;
    const bool ended = AllFinishWithin(kWatchdogMs, {[&] {
                                         switch (row.then) {
                                           case Then::LaterMeasurement:
                                             later = plugin->Exec("CPU_FQ", {});
                                             break;
                                           case Then::Finalize:
                                             plugin->Finalize();
                                             break;
                                           case Then::Unload:
                                             plugin.Unload();
                                             break;
                                         }
                                       }});
    if (!ended) {
      plugin.Leak();
      FAIL() << "did not end within " << kWatchdogMs << " ms";
    }
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), keeper.before());
    if (row.then == Then::LaterMeasurement) {
      EXPECT_TRUE(later.completed && AllDigits(later.text)) << later.text;
    }
  }
}

// The host sets a class of its own while CPU_FQ measures: that class stays after it.
TEST(PriorityRaise, ClassTheHostSetsWhileMeasuringStays) {
  const ClassKeeper keeper;
  PrivatePlugin plugin("Plugin-edges.TBP");
  plugin->Initialize();
  TMacroOutcome outcome;
  {
    Thread measuring([&] { outcome = plugin->Exec("CPU_FQ", {}); }, 10000);
    ASSERT_TRUE(IsMeasuring(measuring.handle()));
    ASSERT_TRUE(SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS));
    ASSERT_EQ(WaitForSingleObject(measuring.handle(), kWatchdogMs), WAIT_OBJECT_0);
  }
  EXPECT_TRUE(outcome.completed && AllDigits(outcome.text)) << outcome.text;
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), DWORD{IDLE_PRIORITY_CLASS});
  plugin->Finalize();
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), DWORD{IDLE_PRIORITY_CLASS});
}

// A nested call made from the outer call's GetText or Release ends with an error that the host
// handles there, and the host calls the plug-in once more from there; the outer call then ends
// with its own error. Both texts stay readable at the addresses their exceptions gave until the
// thread's next outermost call.
TEST(HostErrorTexts, NestedCallsTextOutlivesTheOuterCallsError) {
  enum class From { GetText, Release };
  // A provider that makes one erroring call into the plug-in from inside the outer call.
  struct NestingProvider : HostProvider {
    using HostProvider::HostProvider;
    From from = From::GetText;
    const tbp::host::TPluginExports* exports = nullptr;
    std::optional<TStructuredException> nested;
    void CallInto() {
      if (nested) return;
      HostProvider result;
      HostProvider params(std::vector<std::string>{"ab"});
      nested =
          tbp::CatchStructuredException([&] { exports->execMacro("LYRIC", 5, &result, &params); });
      exports->getStatus();
    }
    std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer, std::int32_t size) override {
      if (from == From::GetText) CallInto();
      return HostProvider::GetText(index, buffer, size);
    }
    std::uint32_t TBP_STDCALL Release() override {
      if (from == From::Release) CallInto();
      return HostProvider::Release();
    }
  };
  const std::string nestedText = InvalidIntegerMessage("ab");
  const std::string outerText = InvalidIntegerMessage("cd");  // as long: its block fits
  for (const From from : {From::GetText, From::Release}) {
    SCOPED_TRACE(from == From::GetText ? "from GetText" : "from Release");
    PluginLibrary plugin(PluginPath());
    plugin.Initialize();
    HostProvider result;
    NestingProvider params(std::vector<std::string>{"cd"});
    params.from = from;
    params.exports = &plugin.exports();
    std::optional<TStructuredException> outer = tbp::CatchStructuredException(
        [&] { plugin.exports().execMacro("LYRIC", 5, &result, &params); });
    ASSERT_TRUE(params.nested);
    ASSERT_TRUE(outer);
    ASSERT_EQ(params.nested->code, tbp::kHostErrorCode);
    ASSERT_EQ(outer->code, tbp::kHostErrorCode);
    // Read only now, after the outer call's end.
    EXPECT_EQ(tbp::host::PluginErrorText(*params.nested), nestedText);
    EXPECT_EQ(tbp::host::PluginErrorText(*outer), outerText);
    plugin.Finalize();
  }
}

// With every TLS slot of the process taken, the plug-in cannot keep its per-thread state: its
// load is refused (or, loaded, it still gives each error its own text). The slots are given back
// before anything else runs.
TEST(HostErrorTexts, NoTlsSlotLeftAtLoadRefusesTheLoad) {
  {
    // Whatever the test program's own code makes lazily on first use is made now (its C++
    // runtime's per-thread exception state among it).
    PluginLibrary warm(PluginPath());
    EXPECT_EQ(warm.Exec("LYRIC", {"x"}).error, InvalidIntegerMessage("x"));
    try {
      throw std::runtime_error("warm");
    } catch (const std::runtime_error&) {
    }
  }
  TempFolder folder;
  const std::string copy = folder.File("Plugin-tls.TBP");
  ASSERT_TRUE(CopyFileA(PluginPath().c_str(), copy.c_str(), FALSE));
  std::vector<DWORD> slots;
  for (DWORD slot; slots.size() < 100000 && (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES;) {
    slots.push_back(slot);
  }
  // Without a slot the plug-in must not load; should it load, each error keeps its own text.
  const HMODULE loaded = LoadLibraryA(copy.c_str());
  std::optional<std::string> text;
  if (loaded != nullptr) {
    PluginLibrary plugin(copy);
    text = plugin.Exec("LYRIC", {"x"}).error.value_or("(no error)");
    FreeLibrary(loaded);
  }
  for (const DWORD slot : slots) TlsFree(slot);
  ASSERT_FALSE(slots.empty());
  if (loaded != nullptr) {
    EXPECT_EQ(text, InvalidIntegerMessage("x")) << "loaded without a slot";
  }
  // With the slots back, the same file loads and answers.
  PluginLibrary plugin(copy);
  EXPECT_EQ(plugin.Exec("LYRIC", {"y"}).error, InvalidIntegerMessage("y"));
}

// One thread makes very many erroring calls: each call's text is freed when the next begins, so
// the process's private memory stays where it was after the first calls. A text left behind per
// call is tens of bytes plus the heap's overhead: megabytes over these calls (20,000 of them, not
// more: an error exception costs the 64-bit build under Wine about half a millisecond).
TEST(HostErrorTexts, ManyErroringCallsOnOneThreadKeepMemoryFlat) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  HostProvider result;
  HostProvider params(std::vector<std::string>{"not a number"});
  const auto erroringCalls = [&](int count) {
    int wrong = 0;
    for (int i = 0; i < count; ++i) {
      const TMacroOutcome outcome = plugin.ExecWith("LYRIC", 5, &result, &params);
      if (!outcome.error) ++wrong;
    }
    return wrong;
  };
  EXPECT_EQ(erroringCalls(1000), 0);
  const std::uint64_t before = tbp::host::CurrentProcessUse().privateBytes;
  constexpr int kCalls = 20000;
  EXPECT_EQ(erroringCalls(kCalls), 0);
  const std::uint64_t after = tbp::host::CurrentProcessUse().privateBytes;
  constexpr std::uint64_t kBound = 512 * 1024;
  EXPECT_LE(after, before + kBound) << "grew from " << before << " to " << after;
  plugin.Finalize();
}
