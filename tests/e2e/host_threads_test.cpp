// Hosts that call from several threads and treat the plug-in roughly: a provider that waits for
// the host's main thread while that thread is in the plug-in itself, threads that leave the
// plug-in without returning, and many threads whose error texts must all stay readable. Every
// case that would hang runs under a watchdog that fails the test instead; each test loads a
// copy of the plug-in of its own, left loaded under the threads that hang, so that they hold up
// no later test.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "abandon_at.hpp"
#include "common/structured_exception.hpp"
#include "e2e.hpp"
#include "private_plugin.hpp"

using namespace tbp::e2e;
using tbp::TStructuredException;
using tbp::host::HostProvider;
using tbp::host::PluginLibrary;
using tbp::host::TMacroOutcome;

namespace {

bool IsVerse(const TMacroOutcome& outcome) {
  return outcome.completed && outcome.text.size() > 20 && outcome.text.back() == '.';
}

// A message-only window whose thread answers kSyncMessage with kSyncAnswer, as a host's main
// thread answers a worker that synchronises with it.
constexpr UINT kSyncMessage = WM_APP + 17;
constexpr LRESULT kSyncAnswer = 4242;

LRESULT CALLBACK SyncWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kSyncMessage) return kSyncAnswer;
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeSyncWindow() {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = SyncWindowProcedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "tbp-e2e-sync";
  RegisterClassA(&windowClass);  // fails harmlessly when registered before
  return CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         windowClass.hInstance, nullptr);
}

}  // namespace

// The worker's GetText sends a message to the main thread while the main thread is in the
// plug-in too; the main thread's own provider handles messages while it waits for its answer.
TEST(HostThreads, WorkerSynchronisingWithTheBusyMainThreadFinishesBothCalls) {
  PrivatePlugin plugin("Plugin-copy.TBP");
  plugin->Initialize();
  Event windowReady, workerInside;
  std::atomic<HWND> window = nullptr;
  std::atomic<bool> answered = false;

  // Handles the messages sent to its thread until the worker's was answered (for 10 s at most).
  struct MainProvider : HostProvider {
    using HostProvider::HostProvider;
    std::atomic<bool>* answered = nullptr;
    std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer, std::int32_t size) override {
      const DWORD start = GetTickCount();
      while (!*answered && GetTickCount() - start < 10000) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      }
      return HostProvider::GetText(index, buffer, size);
    }
  };
  // Sends the main thread a message, and waits for its answer, before it answers.
  struct WorkerProvider : HostProvider {
    using HostProvider::HostProvider;
    std::atomic<HWND>* window = nullptr;
    std::atomic<bool>* answered = nullptr;
    Event* inside = nullptr;
    LRESULT answer = 0;
    std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer, std::int32_t size) override {
      if (!*answered) {
        inside->Set();
        answer = SendMessageA(*window, kSyncMessage, 0, 0);
        *answered = true;
      }
      return HostProvider::GetText(index, buffer, size);
    }
  };

  HostProvider mainResult, workerResult;
  MainProvider mainParams(std::vector<std::string>{"1"});
  mainParams.answered = &answered;
  WorkerProvider workerParams(std::vector<std::string>{"2"});
  workerParams.window = &window;
  workerParams.answered = &answered;
  workerParams.inside = &workerInside;
  TMacroOutcome mainOutcome, workerOutcome;
  const bool finished = AllFinishWithin(
      kWatchdogMs, {[&] {
                      window = MakeSyncWindow();
                      windowReady.Set();
                      // In the plug-in only once the worker's provider runs, and without handling
                      // messages until its own provider does.
                      if (!workerInside.WaitFor(10000)) return;
                      mainOutcome = plugin->ExecWith("LYRIC", 5, &mainResult, &mainParams);
                      DestroyWindow(window);
                    },
                    [&] {
                      if (windowReady.WaitFor(10000)) {
                        workerOutcome = plugin->ExecWith("LYRIC", 5, &workerResult, &workerParams);
                      }
                    }});
  if (!finished) {
    plugin.Leak();
    FAIL() << "the two calls did not finish within " << kWatchdogMs << " ms";
  }
  EXPECT_EQ(workerParams.answer, kSyncAnswer);
  EXPECT_TRUE(IsVerse(mainOutcome)) << mainOutcome.text;
  EXPECT_TRUE(IsVerse(workerOutcome)) << workerOutcome.text;
  EXPECT_EQ(mainOutcome.resultReferences + mainOutcome.paramReferences, 0);
  EXPECT_EQ(workerOutcome.resultReferences + workerOutcome.paramReferences, 0);
  plugin->Finalize();
}

// A thread leaves the plug-in without returning: it ends inside a provider, or the host catches
// an exception of its own outside the plug-in. Another thread's call afterwards answers as
// usual.
TEST(HostThreads, ThreadLeavingThePluginWithoutReturningHoldsUpNoOther) {
  // The exception a Delphi host raises, and the one an MSVC-built host throws for C++.
  constexpr DWORD kHostCode = 0x0EEDFADE;
  constexpr DWORD kForeignCxxCode = 0xE06D7363;
  enum class Leaves { ExitThreadInGetText, HostExceptionFromAddRef, ForeignCxxFromGetText };
  struct LeavingProvider : HostProvider {
    using HostProvider::HostProvider;
    Leaves leaves = Leaves::ExitThreadInGetText;
    std::uint32_t TBP_STDCALL AddRef() override {
      if (leaves == Leaves::HostExceptionFromAddRef) {
        const ULONG_PTR arguments[] = {1, 2, 3};
        RaiseException(kHostCode, EXCEPTION_NONCONTINUABLE, 3, arguments);
      }
      return HostProvider::AddRef();
    }
    std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer, std::int32_t size) override {
      if (leaves == Leaves::ExitThreadInGetText) ExitThread(7);
      if (leaves == Leaves::ForeignCxxFromGetText) {
        // MSVC's C++ exception: its magic number, the thrown object, its type information.
        static int thrown = 42;
        const ULONG_PTR arguments[] = {0x19930520, reinterpret_cast<ULONG_PTR>(&thrown), 0};
        RaiseException(kForeignCxxCode, EXCEPTION_NONCONTINUABLE, 3, arguments);
      }
      return HostProvider::GetText(index, buffer, size);
    }
  };
  const struct {
    const char* what;
    Leaves leaves;
  } cases[] = {
      {"ExitThread in GetText", Leaves::ExitThreadInGetText},
      {"the host's exception from AddRef, caught outside", Leaves::HostExceptionFromAddRef},
      {"a C++ exception of another compiler from GetText, caught outside",
       Leaves::ForeignCxxFromGetText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PrivatePlugin plugin("Plugin-copy.TBP");
    plugin->Initialize();
    TMacroOutcome left;
    std::optional<TStructuredException> abandoned;
    const bool leavingEnded = AllFinishWithin(
        kWatchdogMs, {[&] {
          HostProvider result;
          LeavingProvider params(std::vector<std::string>{"1"});
          params.leaves = c.leaves;
          abandoned = AbandonAt(kForeignCxxCode,
                                [&] { left = plugin->ExecWith("LYRIC", 5, &result, &params); });
        }});
    TMacroOutcome after;
    const bool afterEnded =
        leavingEnded &&
        AllFinishWithin(kWatchdogMs, {[&] { after = plugin->Exec("LYRIC", {"1"}); }});
    if (!afterEnded) {
      plugin.Leak();
      ADD_FAILURE() << (leavingEnded ? "the call after it" : "the leaving call")
                    << " did not finish within " << kWatchdogMs << " ms";
      continue;
    }
    EXPECT_TRUE(IsVerse(after)) << after.text;
    EXPECT_EQ(after.resultReferences + after.paramReferences, 0);
    if (c.leaves == Leaves::HostExceptionFromAddRef) {
      ASSERT_TRUE(left.raised);
      EXPECT_EQ(left.raised->code, kHostCode);
      EXPECT_EQ(left.resultReferences, 0);  // the reference taken before it was given back
    }
    if (c.leaves == Leaves::ForeignCxxFromGetText) {
      ASSERT_TRUE(abandoned);
      EXPECT_EQ(abandoned->code, kForeignCxxCode);
    }
    plugin->Finalize();
  }
}

// 64 threads each end a call with an error and stay alive; once all have, each reads the text
// its own exception points at, whole.
TEST(HostThreads, EveryThreadReadsItsOwnErrorTextAfterManyThreadsHadOne) {
  constexpr int kThreads = 64;
  PrivatePlugin plugin("Plugin-copy.TBP");
  plugin->Initialize();
  const auto exec = plugin->exports().execMacro;
  Event allFailed;
  std::atomic<int> failedCount = 0;
  std::string wrong[kThreads];
  std::vector<std::function<void()>> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back([&, t] {
      // A parameter of the thread's own, long enough to live on the heap.
      const std::string parameter =
          "x" + std::to_string(t) +
          std::string(static_cast<std::size_t>(40 + t), static_cast<char>('a' + t % 26));
      const std::string expected = "'" + parameter + "' is not a valid integer value";
      HostProvider result, params(std::vector<std::string>{parameter});
      const std::optional<TStructuredException> caught =
          tbp::CatchStructuredException([&] { exec("LYRIC", 5, &result, &params); });
      if (++failedCount == kThreads) allFailed.Set();
      if (!caught || caught->code != tbp::kHostErrorCode) {
        wrong[t] = "no error exception";
        return;
      }
      if (!allFailed.WaitFor(kWatchdogMs)) wrong[t] = "not every thread had its error";
      const std::string text(
          reinterpret_cast<const char*>(caught->arguments[tbp::kHostErrorTextAddress]),
          caught->arguments[tbp::kHostErrorTextLength]);
      if (text != expected) wrong[t] = "read '" + text.substr(0, 80) + "'";
    });
  }
  if (!AllFinishWithin(kWatchdogMs, std::move(threads))) {
    plugin.Leak();
    FAIL() << "the threads did not finish within " << kWatchdogMs << " ms";
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], "") << "thread " << t;
  plugin->Finalize();
}
