// Every allocation of a call failed in turn: the plug-in's imports of the C heap (malloc, calloc,
// realloc) and of the process heap (HeapAlloc, HeapReAlloc) are pointed at a counting failer
// that fails the N-th allocation only, or every one from the N-th on, for N = 1, 2, ... until a
// call makes fewer than N. Each call must then answer as the unfailed call does or end with the
// unexpected-failure error, give back every reference, leave the float state and the priorities
// as they were and no handle open (the user's MP3 file can be renamed); the next unfailed call
// answers as before. With nothing failed, the same imports count the plug-in's heap blocks: every
// call, and every thread's record, gives back what it took.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calendar/lyric.hpp"
#include "e2e.hpp"
#include "import_entry.hpp"
#include "tests/common/host_float_state.hpp"
#include "tests/common/id3_tag_bytes.hpp"
#include "tests/common/verse_shape.hpp"
#include "winamp_fixtures.hpp"

using namespace tbp::e2e;
using tbp::host::PluginLibrary;
using tbp::host::TMacroOutcome;
using tbp::testing::FloatState;
using tbp::testing::HostFloatState;
using tbp::testing::ObservedFloatState;
using tbp::testing::ObserveFloatState;

namespace {

// The failer's count, shared by the replacements (which take no context) and by the one
// AllocationFailer that installed them. Allocations of any thread of the plug-in count.
struct TFailerCount {
  std::atomic<bool> armed{false};
  std::atomic<long> made{0};  // allocations asked for since armed
  long failAt = 0;
  bool onward = false;  // every allocation from failAt on fails, not only that one
  // Handles and registry keys the plug-in opened less those it closed, armed or not.
  std::atomic<long> open{0};
  // Heap blocks the plug-in allocated less those it freed, armed or not.
  std::atomic<long> blocks{0};
};
TFailerCount failerCount;

bool FailsNow() {
  if (!failerCount.armed.load()) return false;
  const long made = ++failerCount.made;
  return failerCount.onward ? made >= failerCount.failAt : made == failerCount.failAt;
}

using TMalloc = void*(__cdecl*)(std::size_t);
using TCalloc = void*(__cdecl*)(std::size_t, std::size_t);
using TRealloc = void*(__cdecl*)(void*, std::size_t);
using THeapAlloc = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using THeapReAlloc = LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T);
using TFree = void(__cdecl*)(void*);
using THeapFree = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
TMalloc realMalloc = nullptr;
TCalloc realCalloc = nullptr;
TRealloc realRealloc = nullptr;
THeapAlloc realHeapAlloc = nullptr;
THeapReAlloc realHeapReAlloc = nullptr;
TFree realFree = nullptr;
THeapFree realHeapFree = nullptr;

// A block handed out, counted.
void* Counted(void* block) {
  if (block != nullptr) ++failerCount.blocks;
  return block;
}

void* __cdecl FailingMalloc(std::size_t size) {
  return FailsNow() ? nullptr : Counted(realMalloc(size));
}
void* __cdecl FailingCalloc(std::size_t count, std::size_t size) {
  return FailsNow() ? nullptr : Counted(realCalloc(count, size));
}
// realloc(p, 0) frees p: not an allocation. realloc(null, n) makes a block; otherwise the block
// moves or grows, and the count stays.
void* __cdecl FailingRealloc(void* memory, std::size_t size) {
  if (size != 0 && FailsNow()) return nullptr;
  void* const block = realRealloc(memory, size);
  if (memory == nullptr) return Counted(block);
  if (size == 0) --failerCount.blocks;
  return block;
}
void __cdecl CountingFree(void* memory) {
  if (memory != nullptr) --failerCount.blocks;
  realFree(memory);
}
// A heap that raises on failure would raise STATUS_NO_MEMORY instead.
LPVOID WINAPI FailingHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  if (!FailsNow()) return Counted(realHeapAlloc(heap, flags, size));
  if ((flags & HEAP_GENERATE_EXCEPTIONS) != 0) RaiseException(STATUS_NO_MEMORY, 0, 0, nullptr);
  return nullptr;
}
BOOL WINAPI CountingHeapFree(HANDLE heap, DWORD flags, LPVOID memory) {
  const BOOL freed = realHeapFree(heap, flags, memory);
  if (freed && memory != nullptr) --failerCount.blocks;
  return freed;
}
LPVOID WINAPI FailingHeapReAlloc(HANDLE heap, DWORD flags, LPVOID memory, SIZE_T size) {
  if (!FailsNow()) return realHeapReAlloc(heap, flags, memory, size);
  if ((flags & HEAP_GENERATE_EXCEPTIONS) != 0) RaiseException(STATUS_NO_MEMORY, 0, 0, nullptr);
  return nullptr;
}

// The plug-in's opens and closes of files, handles and registry keys, counted.
using TCreateFileA = HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                     HANDLE);
using TCreateFileW = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                     HANDLE);
using TDuplicateHandle = BOOL(WINAPI*)(HANDLE, HANDLE, HANDLE, LPHANDLE, DWORD, BOOL, DWORD);
using TCloseHandle = BOOL(WINAPI*)(HANDLE);
using TRegOpenKeyExA = LSTATUS(WINAPI*)(HKEY, LPCSTR, DWORD, REGSAM, PHKEY);
using TRegCreateKeyExA = LSTATUS(WINAPI*)(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM,
                                          LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD);
using TRegCloseKey = LSTATUS(WINAPI*)(HKEY);
TCreateFileA realCreateFileA = nullptr;
TCreateFileW realCreateFileW = nullptr;
TDuplicateHandle realDuplicateHandle = nullptr;
TCloseHandle realCloseHandle = nullptr;
TRegOpenKeyExA realRegOpenKeyExA = nullptr;
TRegCreateKeyExA realRegCreateKeyExA = nullptr;
TRegCloseKey realRegCloseKey = nullptr;

HANDLE WINAPI CountingCreateFileA(LPCSTR name, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                  HANDLE model) {
  const HANDLE file = realCreateFileA(name, access, share, security, disposition, flags, model);
  if (file != INVALID_HANDLE_VALUE) ++failerCount.open;
  return file;
}
HANDLE WINAPI CountingCreateFileW(LPCWSTR name, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                  HANDLE model) {
  const HANDLE file = realCreateFileW(name, access, share, security, disposition, flags, model);
  if (file != INVALID_HANDLE_VALUE) ++failerCount.open;
  return file;
}
BOOL WINAPI CountingDuplicateHandle(HANDLE fromProcess, HANDLE from, HANDLE toProcess, LPHANDLE to,
                                    DWORD access, BOOL inherit, DWORD options) {
  const BOOL made = realDuplicateHandle(fromProcess, from, toProcess, to, access, inherit, options);
  if (made && to != nullptr && toProcess == GetCurrentProcess()) ++failerCount.open;
  return made;
}
BOOL WINAPI CountingCloseHandle(HANDLE handle) {
  const BOOL closed = realCloseHandle(handle);
  if (closed) --failerCount.open;
  return closed;
}
LSTATUS WINAPI CountingRegOpenKeyExA(HKEY root, LPCSTR path, DWORD options, REGSAM access,
                                     PHKEY key) {
  const LSTATUS status = realRegOpenKeyExA(root, path, options, access, key);
  if (status == ERROR_SUCCESS) ++failerCount.open;
  return status;
}
LSTATUS WINAPI CountingRegCreateKeyExA(HKEY root, LPCSTR path, DWORD reserved, LPSTR keyClass,
                                       DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                                       PHKEY key, LPDWORD disposition) {
  const LSTATUS status = realRegCreateKeyExA(root, path, reserved, keyClass, options, access,
                                             security, key, disposition);
  if (status == ERROR_SUCCESS) ++failerCount.open;
  return status;
}
LSTATUS WINAPI CountingRegCloseKey(HKEY key) {
  const LSTATUS status = realRegCloseKey(key);
  if (status == ERROR_SUCCESS) --failerCount.open;
  return status;
}

// The plug-in's allocation imports pointed at the failer for the object's life; unarmed, the
// failer passes every allocation on. The library must stay loaded until the object goes.
class AllocationFailer {
 public:
  explicit AllocationFailer(HMODULE module) {
    Hook(module, "msvcrt.dll", "malloc", &FailingMalloc, realMalloc);
    Hook(module, "msvcrt.dll", "calloc", &FailingCalloc, realCalloc);
    Hook(module, "msvcrt.dll", "realloc", &FailingRealloc, realRealloc);
    Hook(module, "kernel32.dll", "HeapAlloc", &FailingHeapAlloc, realHeapAlloc);
    Hook(module, "kernel32.dll", "HeapReAlloc", &FailingHeapReAlloc, realHeapReAlloc);
    Hook(module, "msvcrt.dll", "free", &CountingFree, realFree);
    Hook(module, "kernel32.dll", "HeapFree", &CountingHeapFree, realHeapFree);
    Hook(module, "kernel32.dll", "CreateFileA", &CountingCreateFileA, realCreateFileA);
    Hook(module, "kernel32.dll", "CreateFileW", &CountingCreateFileW, realCreateFileW);
    Hook(module, "kernel32.dll", "DuplicateHandle", &CountingDuplicateHandle, realDuplicateHandle);
    Hook(module, "kernel32.dll", "CloseHandle", &CountingCloseHandle, realCloseHandle);
    Hook(module, "advapi32.dll", "RegOpenKeyExA", &CountingRegOpenKeyExA, realRegOpenKeyExA);
    Hook(module, "advapi32.dll", "RegCreateKeyExA", &CountingRegCreateKeyExA, realRegCreateKeyExA);
    Hook(module, "advapi32.dll", "RegCloseKey", &CountingRegCloseKey, realRegCloseKey);
  }
  ~AllocationFailer() { Disarm(); }
  AllocationFailer(const AllocationFailer&) = delete;
  AllocationFailer& operator=(const AllocationFailer&) = delete;

  // How many of the imports above the plug-in has.
  std::size_t Hooked() const { return hooked_.size(); }

  // The handles and keys the plug-in holds open now, counting from when the failer was made.
  static long OpenHandles() { return failerCount.open.load(); }
  // The heap blocks the plug-in holds now, counting from when the failer was made.
  static long HeapBlocks() { return failerCount.blocks.load(); }

  void Arm(long failAt, bool onward) {
    failerCount.made = 0;
    failerCount.failAt = failAt;
    failerCount.onward = onward;
    failerCount.armed = true;
  }
  // The allocations asked for since Arm.
  long Disarm() {
    failerCount.armed = false;
    return failerCount.made.load();
  }

 private:
  // A function the plug-in does not import (HeapReAlloc, say) is left alone.
  template <typename F>
  void Hook(HMODULE module, const char* dll, const char* function, F replacement, F& real) {
    if (ImportEntry(module, dll, function) == nullptr) return;
    const auto& replaced = hooked_.emplace_back(std::make_unique<ReplacedImport>(
        module, dll, function, reinterpret_cast<void*>(replacement)));
    real = reinterpret_cast<F>(replaced->original());
  }

  std::vector<std::unique_ptr<ReplacedImport>> hooked_;
};

HMODULE ModuleOf(const void* address) {
  HMODULE module = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      static_cast<const char*>(address), &module);
  return module;
}

// Every x87 and SSE exception masked and every flag raised: a plug-in that clears a flag or
// changes a mode on any path shows.
constexpr FloatState kHostFloatState = {0x027F, 0x3F, 0x193F};

// How long a call under the failer may take before the test gives up on it.
constexpr DWORD kCallLimitMs = 30000;

// Where a sweep gives up on a call that goes on allocating.
constexpr long kMaxFailAt = 1000;

// How a call ends when an allocation failed inside it, as the host reads it.
const std::string kUnexpectedFailure = "error: Unexpected failure in the plug-in";

// What one call answered, as one text (a macro's text or its error), and the references it kept.
struct TAnswer {
  std::string text;
  int references = 0;
};

TAnswer AnswerOf(const TMacroOutcome& outcome) {
  const int references = outcome.resultReferences + outcome.paramReferences;
  if (outcome.completed) return {outcome.text, references};
  if (outcome.error) return {"error: " + *outcome.error, references};
  return {"raised", references};
}

// The answer with each figure (digits, with the separators after them) as one '#', for answers
// whose figures move between calls ("62 GB" and "62.02 GB" have one shape).
std::string Shape(const std::string& answer) {
  std::string shape;
  for (const char c : answer) {
    const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
    const bool inFigure = !shape.empty() && shape.back() == '#';
    if (digit || (inFigure && (c == '.' || c == ','))) {
      if (!inFigure) shape += '#';
    } else {
      shape += c;
    }
  }
  return shape;
}

// A verse of LYRIC: the lines of the unfailed one's count, each one word of each table.
bool SameVerseShape(const std::string& answer, const std::string& unfailed) {
  const auto lines = [](std::string verse) {
    // The last word lost its blank to the full stop.
    if (!verse.empty() && verse.back() == '.') verse.back() = ' ';
    std::vector<std::string> split{""};
    for (const char c : verse) {
      if (c == '\n') {
        split.emplace_back();
      } else {
        split.back() += c;
      }
    }
    return split;
  };
  const std::vector<std::string> got = lines(answer);
  const std::vector<std::string> want = lines(unfailed);
  if (got.size() != want.size()) return false;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i].empty() != want[i].empty()) return false;
    if (!got[i].empty() && !tbp::testing::IsOneWordOfEachTable(got[i])) return false;
  }
  return true;
}

enum class TJudge { Exact, Shape, Verse };

bool Matches(TJudge judge, const std::string& answer, const std::string& unfailed) {
  switch (judge) {
    case TJudge::Exact:
      return answer == unfailed;
    case TJudge::Shape:
      return Shape(answer) == Shape(unfailed);
    case TJudge::Verse:
      return answer == unfailed || SameVerseShape(answer, unfailed);
  }
  return false;
}

// What a thread's call left as it was.
struct TThreadSurroundings {
  ObservedFloatState floatState;
  int threadPriority = 0;
  DWORD priorityClass = 0;
  bool operator==(const TThreadSurroundings&) const = default;
};

TThreadSurroundings Surroundings() {
  return {ObserveFloatState(), GetThreadPriority(GetCurrentThread()),
          GetPriorityClass(GetCurrentProcess())};
}

// How one call under the failer went.
struct TFailedCall {
  long allocations = 0;
  std::string answer;
  int references = 0;
  bool surroundingsKept = false;
  long handlesLeft = 0;  // handles and keys the call opened and left open
};

// Runs call on a fresh thread (whose first error also makes the plug-in's record for the thread)
// under the host float state, with the failer armed for that call only.
TFailedCall RunFailing(AllocationFailer& failer, long failAt, bool onward,
                       const std::function<TAnswer()>& call) {
  TFailedCall result;
  const bool ended = AllFinishWithin(kCallLimitMs, {[&] {
                                       const HostFloatState host(kHostFloatState);
                                       const TThreadSurroundings before = Surroundings();
                                       const long open = AllocationFailer::OpenHandles();
                                       failer.Arm(failAt, onward);
                                       const TAnswer answer = call();
                                       result.allocations = failer.Disarm();
                                       result.surroundingsKept = Surroundings() == before;
                                       result.handlesLeft = AllocationFailer::OpenHandles() - open;
                                       result.answer = answer.text;
                                       result.references = answer.references;
                                     }});
  if (!ended) throw std::runtime_error("a call under the failer did not end");
  return result;
}

// A call, judged by its unfailed answer. CPU_FQ, which measures for half a second, is swept over
// its last few allocations only (its first ones are the up-front playlist query's, which every
// other macro's sweep covers).
struct TSweptCall {
  std::string what;
  std::function<TAnswer()> call;
  TJudge judge = TJudge::Exact;
  // Only the last this many allocations of the unfailed call are failed; 0 for all.
  long lastOnes = 0;
  // Checked after every failing call: what it must leave as it was (a file it may not hold open).
  std::function<void()> afterFailed = [] {};
  // How the call ends when an allocation failed.
  std::string failure = kUnexpectedFailure;
  // Run unfailed before every call, and after the unfailed call that follows a failing one.
  std::function<void()> before = [] {};
  std::function<void()> afterNext = [] {};
};

// The sweep of one call in both modes. Returns the allocations of the unfailed call.
long Sweep(AllocationFailer& failer, const TSweptCall& swept) {
  swept.before();
  const TFailedCall unfailed = RunFailing(failer, 0, false, swept.call);
  swept.afterNext();
  EXPECT_EQ(unfailed.answer.rfind("raised", 0), std::string::npos) << swept.what;
  EXPECT_EQ(unfailed.handlesLeft, 0) << swept.what;
  // A sweep of the last few allocations fails each of them once, and stops at the last.
  const bool partial = swept.lastOnes > 0;
  for (const bool onward : {false, true}) {
    if (partial && onward) break;
    const long first = partial ? unfailed.allocations - swept.lastOnes + 1 : 1;
    for (long failAt = std::max(first, 1L);; ++failAt) {
      if (failAt > kMaxFailAt) {
        ADD_FAILURE() << swept.what << " still allocates after " << kMaxFailAt << " allocations";
        return unfailed.allocations;
      }
      swept.before();
      const TFailedCall failed = RunFailing(failer, failAt, onward, swept.call);
      const std::string where =
          swept.what + (onward ? ", failing from allocation " : ", failing allocation ") +
          std::to_string(failAt) + " of " + std::to_string(failed.allocations);
      SCOPED_TRACE(where);
      EXPECT_TRUE(failed.answer == swept.failure ||
                  Matches(swept.judge, failed.answer, unfailed.answer))
          << where << ": " << failed.answer << "\nunfailed: " << unfailed.answer;
      EXPECT_EQ(failed.references, 0) << where;
      EXPECT_EQ(failed.handlesLeft, 0) << where << ": handles or registry keys left open";
      EXPECT_TRUE(failed.surroundingsKept) << where;
      swept.afterFailed();
      // The call made fewer allocations than failAt: none failed, and the sweep of this mode ends.
      const bool ended = failed.allocations < failAt;
      if (!ended) {
        // The next unfailed call answers as before.
        swept.before();
        const TFailedCall next = RunFailing(failer, 0, false, swept.call);
        EXPECT_TRUE(Matches(swept.judge, next.answer, unfailed.answer))
            << where << ", then unfailed: " << next.answer << "\nunfailed: " << unfailed.answer;
      }
      swept.afterNext();
      // One fault is reported once, not again by every call after it.
      if (::testing::Test::HasFailure()) return unfailed.allocations;
      if (ended || (partial && failAt >= unfailed.allocations)) break;
    }
  }
  return unfailed.allocations;
}

// Whether nothing holds the file open: it can be renamed and back, and opened with no sharing.
bool NothingHoldsOpen(const std::string& path) {
  const std::wstring from(path.begin(), path.end());
  const std::wstring to = from + L".renamed";
  if (!MoveFileW(from.c_str(), to.c_str())) return false;
  const bool back = MoveFileW(to.c_str(), from.c_str()) != 0;
  const HANDLE alone = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (alone == INVALID_HANDLE_VALUE) return false;
  CloseHandle(alone);
  return back;
}

class AllocationFailure : public ::testing::Test {
 protected:
  AllocationFailure()
      : song_(folder_.File("song.mp3")),
        scene_(folder_.path(), {"--state", "1", "--entry", "Listed|" + song_}),
        failer_(ModuleOf(reinterpret_cast<const void*>(scene_.plugin().exports().execMacro))) {
    WriteBytes(
        song_,
        tbp::testing::V2Tag(
            3, tbp::testing::TextFrame("TIT2", "A title of more than fifteen letters") +
                   tbp::testing::TextFrame("TPE1", "An artist of more than fifteen letters")) +
            std::string(300, '\xFF') +
            tbp::testing::V1Tag("Title one", "Artist one", "Album", "1999",
                                tbp::testing::V11Comment("Note", 7), 17));
  }

  // A call of every macro, and of the ways a macro ends otherwise.
  std::vector<TSweptCall> MacroCalls() {
    return {
        {"TAGINFO v2 by path", Macro("TAGINFO", {"2", song_, "Title"})},
        {"TAGINFO v2 artist", Macro("TAGINFO", {"2", song_, "Artist"})},
        {"TAGINFO v1 by path", Macro("TAGINFO", {"1", song_, "Title"})},
        {"TAGINFO v1 genre", Macro("TAGINFO", {"1", song_, "Genre"})},
        {"WINAMP", Macro("WINAMP", {})},
        {"TAGINFO by position", Macro("TAGINFO", {"2", "1", "Title"})},
        {"TAGINFO missing file", Macro("TAGINFO", {"2", folder_.File("none.mp3"), "Title"})},
        {"WINDOWS", Macro("WINDOWS", {})},
        {"VIDEO", Macro("VIDEO", {})},
        {"CPU_NAME", Macro("CPU_NAME", {})},
        {"CPU_FQ", Macro("CPU_FQ", {}), TJudge::Shape, 2},
        {"RAM", Macro("RAM", {}), TJudge::Shape},
        {"DISKSPACE", Macro("DISKSPACE", {"C", "FALSE"}), TJudge::Shape},
        {"NEWYEAR", Macro("NEWYEAR", {})},
        {"DAYSTO", Macro("DAYSTO", {"7.01"})},
        {"LYRIC", Macro("LYRIC", {"2"}), TJudge::Verse},
        {"LYRIC erring", Macro("LYRIC", {"x"})},
        {"unknown macro", Macro("NOSUCH", {})},
        {"WA_TRACK", Macro("WA_TRACK", {})},
        // Last: these change the player's state, which WINAMP reports.
        {"WA_PLAY", Macro("WA_PLAY", {})},
        {"WA_PAUSE", Macro("WA_PAUSE", {})},
        {"WA_STOP", Macro("WA_STOP", {})},
    };
  }

  std::function<TAnswer()> Macro(std::string name, std::vector<std::string> params) {
    return [this, name, params] { return AnswerOf(plugin().Exec(name, params)); };
  }
  PluginLibrary& plugin() { return scene_.plugin(); }

  // The song and the playlist file are held by nobody.
  std::function<void()> FilesFree() {
    return [this] {
      EXPECT_TRUE(NothingHoldsOpen(song_)) << "the MP3 is held open";
      EXPECT_TRUE(NothingHoldsOpen(folder_.File("Winamp.m3u"))) << "the playlist is held open";
    };
  }

  TempFolder folder_;
  std::string song_;
  PlayerScene scene_;
  AllocationFailer failer_;
};

}  // namespace

TEST_F(AllocationFailure, EveryMacroAnswersOrEndsWithTheUnexpectedFailure) {
  ASSERT_GE(failer_.Hooked(), 2u) << "the plug-in's allocation imports were not found";
  plugin().Initialize();
  const std::vector<TSweptCall> calls = MacroCalls();
  long allocations = 0;
  for (TSweptCall call : calls) {
    // No call leaves the song or the playlist file open.
    call.afterFailed = FilesFree();
    allocations += Sweep(failer_, call);
    if (HasFailure()) break;
  }
  // The sweep failed allocations at all.
  EXPECT_GT(allocations, 0);
  // Every listed macro was swept; each label starts with its macro's name.
  std::set<std::string> called;
  for (const TSweptCall& call : calls) called.insert(call.what.substr(0, call.what.find(' ')));
  EXPECT_EQ(MacrosLeftOut(called), std::vector<std::string>{});
  plugin().Finalize();
}

// The plug-in's heap blocks, counted exactly through the same imports with nothing failed: what
// a call or a thread takes must all come back, a record of a few bytes as much as a long text.
using HeapBlocks = AllocationFailure;

// After a round of every call to settle what the plug-in keeps for good, each call made again
// three times leaves it holding as many blocks as after its first, and another round as many as
// the round before. (An erroring call's text stays in the thread's record until the thread's
// next call, which frees it: so each count is taken after the same call.)
TEST_F(HeapBlocks, EveryCallGivesBackWhatItTakes) {
  plugin().Initialize();
  const std::vector<TSweptCall> calls = MacroCalls();
  const auto round = [&] {
    for (const TSweptCall& call : calls) static_cast<void>(call.call());
  };
  round();
  for (const TSweptCall& call : calls) {
    static_cast<void>(call.call());
    const long before = AllocationFailer::HeapBlocks();
    for (int i = 0; i < 3; ++i) static_cast<void>(call.call());
    EXPECT_EQ(AllocationFailer::HeapBlocks(), before) << call.what;
  }
  const long before = AllocationFailer::HeapBlocks();
  round();
  EXPECT_EQ(AllocationFailer::HeapBlocks(), before) << "a round of every call";
  plugin().Finalize();
}

// A thread's record goes with the thread, every block of it: 200 threads, one after the other,
// each ending after one erroring call, leave the plug-in holding as many blocks as before.
TEST_F(HeapBlocks, AThreadsRecordGoesWithTheThread) {
  plugin().Initialize();
  int wrong = 0;
  const auto threads = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const Thread thread([&] { wrong += plugin().Exec("LYRIC", {"x"}).error ? 0 : 1; }, 10000);
    }
  };
  threads(5);
  const long before = AllocationFailer::HeapBlocks();
  threads(200);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(AllocationFailer::HeapBlocks(), before);
  plugin().Finalize();
}

TEST_F(AllocationFailure, InformationPageIsWholeOrNothing) {
  const auto& exports = plugin().exports();
  const std::string page = plugin().Info();
  ASSERT_FALSE(page.empty());
  const auto size = static_cast<std::int32_t>(page.size());
  const TSweptCall calls[] = {
      {"TBP_GetInfo size query",
       [&] { return TAnswer{std::to_string(exports.getInfo(nullptr, 0))}; }, TJudge::Exact, 0,
       [] {}, "0"},
      {"TBP_GetInfo copy",
       [&] {
         std::string copy(page.size(), '\0');
         copy.resize(static_cast<std::size_t>(std::max(0, exports.getInfo(copy.data(), size))));
         return TAnswer{copy};
       },
       TJudge::Exact, 0, [] {}, ""},
  };
  for (const TSweptCall& call : calls) {
    EXPECT_GT(Sweep(failer_, call), 0) << call.what;
    if (HasFailure()) break;
  }
}

// TBP_Initialize clears the playlist file's attributes and TBP_Finalize puts them back: a failure
// in either may leave them cleared for a while, but the next start and stop put them back.
TEST_F(AllocationFailure, StartAndStopPutThePlaylistAttributesBack) {
  constexpr DWORD kReadOnlyHidden = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  const std::string playlist = folder_.File("Winamp.m3u");
  WriteBytes(playlist, "#EXTM3U\r\n" + song_ + "\r\n");
  ASSERT_TRUE(SetFileAttributesA(playlist.c_str(), kReadOnlyHidden));
  const DWORD original = GetFileAttributesA(playlist.c_str());
  ASSERT_EQ(original & kReadOnlyHidden, kReadOnlyHidden);
  const auto attributesBack = [&] {
    EXPECT_EQ(GetFileAttributesA(playlist.c_str()), original);
    EXPECT_TRUE(NothingHoldsOpen(playlist));
  };
  const TSweptCall calls[] = {
      {"TBP_Initialize",
       [&] {
         plugin().Initialize();
         return TAnswer{};
       },
       TJudge::Exact, 0, [] {}, "", [] {},
       [&] {
         plugin().Finalize();
         attributesBack();
       }},
      {"TBP_Finalize",
       [&] {
         plugin().Finalize();
         return TAnswer{};
       },
       TJudge::Exact, 0, [] {}, "", [&] { plugin().Initialize(); }, attributesBack},
  };
  for (const TSweptCall& call : calls) {
    EXPECT_GT(Sweep(failer_, call), 0) << call.what;
    if (HasFailure()) break;
  }
  SetFileAttributesA(playlist.c_str(), FILE_ATTRIBUTE_NORMAL);
}
