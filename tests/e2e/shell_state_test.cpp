// State of the host's process that the plug-in's Win32 shell must leave as it found it, judged
// by reading that state: the thread's last error across every entry point, the memory of the
// per-thread records (at thread end and at unload), the priority class and the handles of
// overlapping clock measurements, the queries a slow player gets in one call, and reads of a
// file beyond 2 and 4 GiB.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e.hpp"
#include "host/process_use.hpp"
#include "language_fixture.hpp"
#include "private_plugin.hpp"
#include "setup_boxes.hpp"
#include "tests/common/id3_tag_bytes.hpp"
#include "winamp_fixtures.hpp"

using namespace tbp::e2e;
using tbp::host::CurrentPrivateBytes;
using tbp::host::CurrentProcessUse;
using tbp::host::HostProvider;
using tbp::host::PluginLibrary;
using tbp::host::TMacroOutcome;
using tbp::testing::V1Tag;

namespace {

constexpr DWORD kHostLastError = 1234;

}  // namespace

// The host's last error is what it was after every entry point, whatever the call did inside:
// answered, raised the plug-in's error, opened files (there and missing), read the registry, asked
// the player, showed the setup boxes. Each row sets the value, makes one call and reads it at
// once, on the calling thread, before anything else of the test runs (an error's exception
// is caught by the kit's guard, which makes no system call that sets it).
TEST(HostLastError, EveryEntryPointLeavesTheHostsLastError) {
  TempFolder folder;
  const std::string song = folder.File("song.mp3");
  WriteBytes(song, TaggedMp3("Tagged") + V1Tag("Old", "", "", "", "", 0));
  const ScopedLanguage language;
  ScopedLanguage::Store("English");
  PlayerScene scene(folder.path(), {"--state", "1", "--entry", "Song|" + song});
  PluginLibrary& plugin = scene.plugin();
  const tbp::host::TPluginExports& exports = plugin.exports();
  // Each row makes its call and reads the last error at once, before anything else runs.
  const auto exec = [&](const char* name, std::vector<std::string> params) {
    return [&plugin, name, params] {
      static_cast<void>(plugin.Exec(name, params));  // only the last error counts here
      return GetLastError();
    };
  };
  const auto copy = [](tbp::host::TPluginExports::Copy function) {
    return [function] {
      const std::int32_t size = function(nullptr, 0);
      const DWORD afterQuery = GetLastError();
      std::string buffer(static_cast<std::size_t>(std::max(size, 1)), '\0');
      SetLastError(kHostLastError);
      function(buffer.data(), size);
      const DWORD afterCopy = GetLastError();
      return afterQuery != kHostLastError ? afterQuery : afterCopy;
    };
  };
  const auto plain = [](auto function) {
    return [function] {
      function();
      return GetLastError();
    };
  };
  const struct {
    const char* what;
    std::function<DWORD()> call;
  } rows[] = {
      {"TBP_Initialize", plain(exports.initialize)},
      {"TBP_GetName", copy(exports.getName)},
      {"TBP_GetVersion", copy(exports.getVersion)},
      {"TBP_GetMacroList", copy(exports.getMacroList)},
      {"TBP_GetInfo", copy(exports.getInfo)},
      {"TBP_GetStatus", plain(exports.getStatus)},
      {"TBP_NeedConfig", plain(exports.needConfig)},
      {"TBP_Setup",
       [&] {
         BoxAnswerer answerer{BoxAnswerer::Action::Cancel, {}, {}, false, {}};
         const HANDLE boxes = CreateThread(nullptr, 0, BoxAnswerer::Run, &answerer, 0, nullptr);
         SetLastError(kHostLastError);
         static_cast<void>(plugin.Setup());  // only the last error counts here
         const DWORD after = GetLastError();
         WaitForSingleObject(boxes, 70000);
         CloseHandle(boxes);
         return answerer.noticeShown ? after : DWORD{0};
       }},
      {"RAM", exec("RAM", {})},
      {"LYRIC with a word for its number (an error)", exec("LYRIC", {"x"})},
      {"an unknown name (an error)", exec("NO_SUCH_MACRO", {})},
      {"TAGINFO of a file", exec("TAGINFO", {"2", song, "Title"})},
      {"TAGINFO of a version-1 tag", exec("TAGINFO", {"1", song, "Title"})},
      {"TAGINFO of a missing file", exec("TAGINFO", {"2", folder.File("none.mp3"), "Title"})},
      {"TAGINFO of the player's entry", exec("TAGINFO", {"2", "1", "Title"})},
      {"TAGINFO with a word for its version (an error)", exec("TAGINFO", {"x", song, "Title"})},
      {"WINAMP", exec("WINAMP", {})},
      {"WA_PLAY", exec("WA_PLAY", {})},
      {"WA_TRACK (the registry)", exec("WA_TRACK", {})},
      {"DISKSPACE", exec("DISKSPACE", {"C"})},
      {"DISKSPACE of a missing drive", exec("DISKSPACE", {"?"})},
      {"WINDOWS", exec("WINDOWS", {})},
      {"VIDEO", exec("VIDEO", {})},
      {"CPU_NAME", exec("CPU_NAME", {})},
      {"CPU_FQ", exec("CPU_FQ", {})},
      {"TBP_Finalize", plain(exports.finalize)},
  };
  for (const auto& row : rows) {
    SetLastError(kHostLastError);
    EXPECT_EQ(row.call(), kHostLastError) << row.what;
  }
}

namespace {

// Each record holds its thread's error texts until the thread's next call: an erroring call
// whose message repeats a parameter of kKeptTextBytes leaves a record of more than that. The
// record itself is a few pointers (a list link and the text list); the text makes a leak of
// records plain in the process's private memory.
constexpr std::size_t kKeptTextBytes = 32 * 1024;
// Room for what the system and the test's own threads leave behind (a few pages of heap that a
// thread's start grows and keeps): well below a leak of 30 records.
constexpr std::uint64_t kMemorySlack = 1024 * 1024;

bool ErroringCall(PluginLibrary& plugin) {
  const TMacroOutcome outcome = plugin.Exec("LYRIC", {std::string(kKeptTextBytes, 'x')});
  return outcome.error && outcome.error->size() > kKeptTextBytes;
}

}  // namespace

// A thread's record goes when the thread ends: 1,000 threads, one after the other, each ending
// after one erroring call, leave the private memory where it was. A record kept until the unload
// would hold 1,000 texts of 32 KB.
TEST(ThreadRecords, ThousandShortLivedThreadsLeaveNoRecordBehind) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  int wrong = 0;
  const auto threads = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const Thread thread([&] { wrong += ErroringCall(plugin) ? 0 : 1; }, 10000);
    }
  };
  threads(50);  // the heap grows to what one such call needs
  const std::uint64_t before = CurrentPrivateBytes();
  threads(1000);
  const std::uint64_t after = CurrentPrivateBytes();
  std::printf("1,000 threads: private memory %.2f MB -> %.2f MB\n", before / 1048576.0,
              after / 1048576.0);
  EXPECT_EQ(wrong, 0);
  EXPECT_LT(after, before + kMemorySlack);
  plugin.Finalize();
}

// At the unload the records of threads that still run are freed, every one: 100 cycles of a
// load, one erroring call on each of two threads that stay, and the unload leave the private
// memory where it was. The threads end only after the unload, so the library never sees them go.
TEST(ThreadRecords, UnloadFreesTheRecordsOfThreadsStillRunning) {
  const std::string path = PluginPath();
  std::atomic<int> wrong = 0;
  const auto cycles = [&](int count) {
    for (int i = 0; i < count; ++i) {
      Event called[2], unloaded;
      auto plugin = std::make_unique<PluginLibrary>(path);
      plugin->Initialize();
      std::vector<std::unique_ptr<Thread>> threads;
      for (Event& done : called) {
        threads.push_back(std::make_unique<Thread>(
            [&] {
              wrong += ErroringCall(*plugin) ? 0 : 1;
              done.Set();
              unloaded.WaitFor(10000);
            },
            10000));
      }
      for (Event& done : called) {
        if (!done.WaitFor(10000)) ++wrong;
      }
      plugin->Finalize();
      plugin.reset();
      unloaded.Set();
    }
  };
  cycles(5);
  const std::uint64_t before = CurrentPrivateBytes();
  cycles(100);
  const std::uint64_t after = CurrentPrivateBytes();
  std::printf("100 unloads under two threads: private memory %.2f MB -> %.2f MB\n",
              before / 1048576.0, after / 1048576.0);
  EXPECT_EQ(wrong, 0);
  EXPECT_LT(after, before + kMemorySlack);
}

namespace {

// A thread measures once its own priority is raised: that comes after the class, outside the
// plug-in's lock, and goes back first thing when its measurement ends.
bool IsMeasuring(HANDLE thread) {
  return GetThreadPriority(thread) == THREAD_PRIORITY_TIME_CRITICAL;
}

}  // namespace

// Two overlapping clock measurements: the first to end leaves the class raised for the second,
// which puts it back. The second is held inside its measurement (suspended while its priority
// is raised, so it holds no lock) until the first has returned: the order is certain whatever
// the scheduling. A second one that had begun to end before it was held proves nothing; the
// overlap is then made again.
TEST(ClockMeasurement, TheFirstOfTwoOverlappingToEndLeavesTheClassRaised) {
  const ClassKeeper keeper;
  PrivatePlugin plugin("Plugin-clock.TBP");
  plugin->Initialize();
  bool held = false;
  for (int attempt = 0; attempt < 5 && !held; ++attempt) {
    TMacroOutcome first, second;
    DWORD classAfterFirst = 0;
    {
      Thread firstThread([&] { first = plugin->Exec("CPU_FQ", {}); }, kWatchdogMs);
      ASSERT_TRUE(WaitUntil([&] { return IsMeasuring(firstThread.handle()); }));
      Thread secondThread([&] { second = plugin->Exec("CPU_FQ", {}); }, kWatchdogMs);
      ASSERT_TRUE(WaitUntil([&] { return IsMeasuring(secondThread.handle()); }));
      ASSERT_NE(SuspendThread(secondThread.handle()), static_cast<DWORD>(-1));
      held = IsMeasuring(secondThread.handle());
      if (held) {
        EXPECT_EQ(WaitForSingleObject(firstThread.handle(), kWatchdogMs), WAIT_OBJECT_0);
        classAfterFirst = GetPriorityClass(GetCurrentProcess());
      }
      ResumeThread(secondThread.handle());
      ASSERT_EQ(WaitForSingleObject(firstThread.handle(), kWatchdogMs), WAIT_OBJECT_0);
      ASSERT_EQ(WaitForSingleObject(secondThread.handle(), kWatchdogMs), WAIT_OBJECT_0);
    }
    EXPECT_TRUE(first.completed && IsPlausibleClock(first.text)) << first.text;
    EXPECT_TRUE(second.completed && IsPlausibleClock(second.text)) << second.text;
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), keeper.before());
    if (held) {
      EXPECT_EQ(classAfterFirst, DWORD{REALTIME_PRIORITY_CLASS});
    }
  }
  EXPECT_TRUE(held) << "the second measurement was never held inside";
  plugin->Finalize();
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), keeper.before());
}

// Every measurement closes the handle it takes of its thread: ten leave the process's handle
// count where it was (a measurement made before settles the handles the system makes once).
TEST(ClockMeasurement, TenMeasurementsLeaveNoHandle) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  static_cast<void>(plugin.Exec("CPU_FQ", {}));  // the handles made once, not its answer
  const std::uint64_t before = CurrentProcessUse().handles;
  int wrong = 0;
  for (int i = 0; i < 10; ++i) wrong += IsPlausibleClock(plugin.Exec("CPU_FQ", {}).text) ? 0 : 1;
  const std::uint64_t after = CurrentProcessUse().handles;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(after, before);
  plugin.Finalize();
}

// One call's waits for the player share one budget: a player that takes 600 ms for each answer
// gets at most two queries in a %WINAMP (the second cut short by what is left of the budget),
// counted in its log. (A player that let a query go unanswered is left alone for a while after,
// so one call shows it.)
TEST(PlayerBudget, ASlowPlayerIsAskedAtMostTwicePerCall) {
  TempFolder folder;
  const ScopedLanguage language;
  ScopedLanguage::Store("English");
  PlayerScene scene(folder.path(),
                    {"--delay", "600", "--state", "1", "--entry", "Song|C:\\a.mp3", "--no-write"});
  PluginLibrary& plugin = scene.plugin();
  plugin.Initialize();
  scene.player().NewLog();
  EXPECT_TRUE(plugin.Exec("WINAMP", {}).completed);
  const std::vector<std::string> log = scene.player().NewLog();
  const auto queries = std::count_if(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("WM_USER ", 0) == 0;
  });
  EXPECT_GE(queries, 1);
  EXPECT_LE(queries, 2);
  plugin.Finalize();
}

// A file of 3 GiB and one of 5 GiB (sparse: only the tag takes room) with an ID3v1 tag in its
// last 128 bytes: the offsets of the reads lie past 2^31 and past 2^32.
TEST(LargeFile, TheTagAtTheEndOfAFileBeyondTwoAndFourGibIsRead) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  for (const std::uint64_t size : {3 * kGiB, 5 * kGiB}) {
    SCOPED_TRACE(size);
    TempFolder folder;
    const std::string path = folder.File("large.mp3");
    {
      const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
      DWORD returned = 0;
      // Where the system cannot mark it, the file system makes the gap a hole anyway (Wine's
      // files on Linux).
      DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
      LARGE_INTEGER tagAt;
      tagAt.QuadPart = static_cast<LONGLONG>(size - 128);
      const std::string tag = V1Tag("Far Title", "Band", "", "", "", 0);
      DWORD written = 0;
      const bool made =
          SetFilePointerEx(file, tagAt, nullptr, FILE_BEGIN) &&
          WriteFile(file, tag.data(), static_cast<DWORD>(tag.size()), &written, nullptr) &&
          written == tag.size();
      CloseHandle(file);
      ASSERT_TRUE(made) << GetLastError();
    }
    PluginLibrary plugin(PluginPath());
    const TMacroOutcome outcome = plugin.Exec("TAGINFO", {"1", path, "Title"});
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.text, "Far Title");
    EXPECT_EQ(plugin.Exec("TAGINFO", {"1", path, "Artist"}).text, "Band");
  }
}
