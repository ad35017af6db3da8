// The check's worker: every call into the plug-in is a step announced to the parent before it
// starts and closed when it returns, with the host's state recorded around it and put back
// after it, so that a plug-in that changes it does not change how the check itself runs.
#include "host/check_worker_win32.hpp"

#include <windows.h>
// After windows.h, which they need.
#include <tlhelp32.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/structured_exception.hpp"
#include "common/tbp_interface.hpp"
#include "common/win32_helpers.hpp"
#include "host/check_protocol.hpp"
#include "host/conformance.hpp"
#include "host/host_provider.hpp"
#include "host/plugin_library_win32.hpp"

namespace tbp::host {

namespace {

HANDLE reportPipe = nullptr;

// Writes one record to the parent; a parent that is gone ends the worker.
void Send(const std::vector<std::string>& fields) {
  const std::string line = EncodeRecord(fields);
  DWORD written = 0;
  for (std::size_t at = 0; at < line.size(); at += written) {
    if (!WriteFile(reportPipe, line.data() + at, static_cast<DWORD>(line.size() - at), &written,
                   nullptr) ||
        written == 0) {
      TerminateProcess(GetCurrentProcess(), 1);
    }
  }
}

// An exception nobody handled (a C++ exception of the plug-in's, a fault on a thread of its
// own): the parent learns its code, then the worker ends at once.
LONG WINAPI ReportDeath(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  char line[32];
  const int length =
      std::snprintf(line, sizeof line, "died\t%lu\n", static_cast<unsigned long>(code));
  DWORD written = 0;
  WriteFile(reportPipe, line, static_cast<DWORD>(length), &written, nullptr);
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

std::string Utf8(std::string_view ansi) {
  return AnsiToUtf8(ansi);
}

std::string WideUtf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}

// ---- The host's state -----------------------------------------------------------------------

struct TFullState {
  THostState seen;
  std::wstring directory;
};

// The process's error mode. GetErrorMode is newer than the tools' oldest Windows; SetErrorMode
// answers with the mode it replaces, which is put straight back.
UINT ErrorMode() {
  const UINT mode = SetErrorMode(0);
  SetErrorMode(mode);
  return mode;
}

TFullState CaptureState() {
  TFullState state;
  asm volatile("fnstcw %0" : "=m"(state.seen.x87) : : "memory");
  asm volatile("stmxcsr %0" : "=m"(state.seen.mxcsr) : : "memory");
  state.seen.threadPriority = GetThreadPriority(GetCurrentThread());
  state.seen.priorityClass = GetPriorityClass(GetCurrentProcess());
  wchar_t directory[MAX_PATH * 4] = {};
  const DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, directory);
  state.directory.assign(directory, length < MAX_PATH * 4 ? length : 0);
  state.seen.directory = WideUtf8(state.directory);
  state.seen.errorMode = ErrorMode();
  return state;
}

// The floating-point words with no exception flag pending (an unmasked one would trap at once).
void SetFloatWords(std::uint16_t x87, std::uint32_t mxcsr) {
  asm volatile("fnclex" : : : "memory");
  asm volatile("fldcw %0" : : "m"(x87) : "memory");
  asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}

// What the whole process shares: priority class, current directory, error mode.
void RestoreProcessState(const TFullState& state) {
  if (GetPriorityClass(GetCurrentProcess()) != state.seen.priorityClass) {
    SetPriorityClass(GetCurrentProcess(), state.seen.priorityClass);
  }
  if (ErrorMode() != state.seen.errorMode) SetErrorMode(state.seen.errorMode);
  if (!state.directory.empty()) SetCurrentDirectoryW(state.directory.c_str());
}

void RestoreState(const TFullState& state) {
  SetFloatWords(state.seen.x87, state.seen.mxcsr);
  SetThreadPriority(GetCurrentThread(), state.seen.threadPriority);
  RestoreProcessState(state);
}

// Runs `call` on this thread as one export call: the state around it is reported and put back.
// The structured exception that left it, if one did.
template <typename Call>
std::optional<TStructuredException> Observed(const std::string& label, Call call) {
  const TFullState before = CaptureState();
  const auto raised = CatchStructuredException([&] { call(); });
  const TFullState after = CaptureState();
  RestoreState(before);
  Send(StateRecord({label, before.seen, after.seen}));
  return raised;
}

void Step(const std::string& point, const std::string& what) {
  Send({"step", point, what});
}
void Done() {
  Send({"done"});
}
void Raised(const std::string& point, const std::string& what, const TStructuredException& e) {
  Send({"raised", point, what, std::to_string(e.code)});
}

int CountThreads() {
  const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot.IsValid()) return 0;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot.Get(), &entry); more;
       more = Thread32Next(snapshot.Get(), &entry)) {
    count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
  }
  return count;
}

// ---- Reading what an exception points at ---------------------------------------------------

// The bytes at `address`, when every page of them can be read. The range is walked by what is
// left of it, so that an address near the top of memory cannot wrap around.
std::optional<std::string> ReadableBytes(std::uintptr_t address, std::uintptr_t length) {
  constexpr std::uintptr_t kMostBytes = 1024 * 1024;
  if (length > kMostBytes || (length > 0 && address == 0)) return std::nullopt;
  if (address > UINTPTR_MAX - length) return std::nullopt;
  for (std::uintptr_t at = address, left = length; left > 0;) {
    MEMORY_BASIC_INFORMATION region = {};
    if (VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) == 0 ||
        region.State != MEM_COMMIT) {
      return std::nullopt;
    }
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if ((region.Protect & readable) == 0 || (region.Protect & PAGE_GUARD) != 0) {
      return std::nullopt;
    }
    const auto base = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
    const std::uintptr_t inRegion = region.RegionSize - (at - base);
    if (inRegion == 0 || inRegion >= left) break;
    at += inRegion;
    left -= inRegion;
  }
  return std::string(reinterpret_cast<const char*>(address), length);
}

// This thread's NT_TIB, which every Windows has at the start of the TEB, read through its
// Self field (NtCurrentTeb() as MinGW inlines it trips GCC's array-bounds warning).
const NT_TIB* ThisThreadsTib() {
  const NT_TIB* self = nullptr;
#if defined(__x86_64__)
  asm("movq %%gs:%c1, %0" : "=r"(self) : "i"(offsetof(NT_TIB, Self)));
#else
  asm("movl %%fs:%c1, %0" : "=r"(self) : "i"(offsetof(NT_TIB, Self)));
#endif
  return self;
}

// Whether any of the bytes lies in this thread's stack: from the bottom of its reservation
// (below the pages committed so far, NT_TIB's StackLimit) to StackBase.
bool InThisThreadsStack(std::uintptr_t address, std::uintptr_t length) {
  const NT_TIB* tib = ThisThreadsTib();
  auto low = reinterpret_cast<std::uintptr_t>(tib->StackLimit);
  const auto high = reinterpret_cast<std::uintptr_t>(tib->StackBase);
  MEMORY_BASIC_INFORMATION region = {};
  if (VirtualQuery(tib->StackLimit, &region, sizeof region) != 0) {
    low = std::min(low, reinterpret_cast<std::uintptr_t>(region.AllocationBase));
  }
  return address < high && address + std::max<std::uintptr_t>(length, 1) > low;
}

// What a host's thread does after an error before it calls into the plug-in again: its stack
// used deeply, and heap blocks (of the message's size among others) taken, written and freed,
// from the process heap and from the C runtime's.
__attribute__((noinline)) void UseStack() {
  char frame[64 * 1024];
  std::memset(frame, 0x5A, sizeof frame);
  asm volatile("" : : "r"(frame) : "memory");  // the writes stay
}

void UseHeap(std::size_t messageLength) {
  // Blocks of about the message's size are taken many times over: a heap that hands out the
  // free blocks of one size in random order (as the low-fragmentation heap of Windows 8 and
  // later does) still gives a freed message's block back among them.
  const int ofMessageSize = messageLength <= 4096 ? 256 : 8;
  const struct {
    std::size_t size;
    int count;
  } uses[] = {{messageLength, ofMessageSize},
              {messageLength + 1, ofMessageSize},
              {16, 8},
              {32, 8},
              {64, 8},
              {128, 8},
              {256, 8},
              {1024, 8}};
  std::vector<std::pair<void*, void*>> blocks;  // process heap, C runtime
  blocks.reserve(2 * static_cast<std::size_t>(ofMessageSize) + 6 * 8);
  for (const auto& use : uses) {
    const std::size_t bytes = std::max<std::size_t>(use.size, 1);
    for (int i = 0; i < use.count; ++i) {
      void* fromHeap = HeapAlloc(GetProcessHeap(), 0, bytes);
      void* fromRuntime = std::malloc(bytes);
      if (fromHeap != nullptr) std::memset(fromHeap, 0xA5, bytes);
      if (fromRuntime != nullptr) std::memset(fromRuntime, 0xA5, bytes);
      blocks.emplace_back(fromHeap, fromRuntime);
    }
  }
  for (auto& [fromHeap, fromRuntime] : blocks) {
    if (fromHeap != nullptr) HeapFree(GetProcessHeap(), 0, fromHeap);
    std::free(fromRuntime);
  }
}

// ---- One macro call on a thread of its own --------------------------------------------------

struct TCallJob {
  TBP_ExecMacroFunction exec = nullptr;
  std::string name;  // ANSI
  std::vector<std::string> params;
  bool nullProvider = false;  // hand over no parameter provider
  THostFloatWords words{};
  TCallSeen seen;
  TFullState before, after;
  bool finished = false;  // the thread came back from the plug-in
};

DWORD WINAPI CallThread(void* context) {
  TCallJob& job = *static_cast<TCallJob*>(context);
  TCallSeen& seen = job.seen;
  HostProvider result;
  HostProvider params(job.params);
  std::int32_t returned = 0;
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  SetFloatWords(job.words.x87Control, job.words.mxcsr);
  job.before = CaptureState();
  QueryPerformanceCounter(&start);
  const std::optional<TStructuredException> caught = CatchStructuredException([&] {
    returned = job.exec(job.name.data(), static_cast<std::int32_t>(job.name.size()), &result,
                        job.nullProvider ? nullptr : &params);
  });
  job.after = CaptureState();
  QueryPerformanceCounter(&end);
  SetFloatWords(kHostFloatWords[0].x87Control, kHostFloatWords[0].mxcsr);

  seen.seconds =
      static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  seen.raised = caught.has_value();
  seen.completed = !seen.raised;
  seen.result = returned;
  seen.setTextCalls = result.setTextCalls;
  seen.setTextCode = result.resultCode;
  seen.resultReferences = result.references;
  seen.paramReferences = params.references;
  if (seen.raised) {
    seen.code = caught->code;
    seen.flags = caught->flags;
    seen.argumentCount = caught->argumentCount;
    if (caught->code == kHostErrorCode && caught->argumentCount == kHostErrorArgumentCount) {
      // Read before this thread calls into the plug-in again, as the contract allows, and
      // again once the thread has gone on as a host's does: the text must have lasted.
      const std::uintptr_t address = caught->arguments[kHostErrorTextAddress];
      const std::uintptr_t length = caught->arguments[kHostErrorTextLength];
      if (const auto bytes = ReadableBytes(address, length)) {
        seen.message = Utf8(*bytes);
        seen.messageInStack = InThisThreadsStack(address, length);
        UseStack();
        UseHeap(length);
        if (const auto later = ReadableBytes(address, length)) seen.messageLater = Utf8(*later);
      }
    }
  }
  job.finished = true;
  return 0;
}

// Runs one call on a new thread and reports it. A call that does not return is left to the
// parent, which ends this process at its bound; the wait here only keeps this side bounded.
void RunCall(TBP_ExecMacroFunction exec, const std::string& name, const TParamSet& set,
             const THostFloatWords& words) {
  auto job = std::make_unique<TCallJob>();
  job->exec = exec;
  job->name = name;
  job->params = set.params;
  job->nullProvider = set.nullProvider;
  job->words = words;
  job->seen.macro = Utf8(name);
  job->seen.paramLabel = set.label;
  const std::string label = CallName(job->seen);
  const TFullState mine = CaptureState();  // what the process shares, put back after the call
  Step("calls", label);
  const UniqueHandle thread(CreateThread(nullptr, 0, &CallThread, job.get(), 0, nullptr));
  if (!thread.IsValid() ||
      WaitForSingleObject(thread.Get(), static_cast<DWORD>(kCallBoundSeconds * 3000)) !=
          WAIT_OBJECT_0) {
    (void)job.release();  // a thread may still use it
    TerminateProcess(GetCurrentProcess(), 1);
  }
  Done();
  TCallSeen& seen = job->seen;
  seen.returned = true;
  if (!job->finished) {
    DWORD exitCode = 0;
    GetExitCodeThread(thread.Get(), &exitCode);
    seen.threadEnded = true;
    seen.threadExitCode = exitCode;
    seen.completed = false;
    // The thread's own state went with it; what the process shares is seen from here.
    job->after = job->before;
    const TFullState now = CaptureState();
    job->after.seen.priorityClass = now.seen.priorityClass;
    job->after.seen.directory = now.seen.directory;
    job->after.seen.errorMode = now.seen.errorMode;
  }
  RestoreProcessState(mine);
  Send(StateRecord({label, job->before.seen, job->after.seen}));
  Send(CallRecord(seen));
}

// ---- The steps ------------------------------------------------------------------------------

// The buffer rule's calls of one export, each recorded for the parent to judge again.
std::string BufferStep(const char* exportName, TPluginExports::Copy copy) {
  const std::string id = std::string("buffer.") + exportName;
  if (copy == nullptr) {
    Send({"skip", id, std::string(exportName) + " is missing"});
    return {};
  }
  std::vector<TCopySeen> copies;
  std::optional<TStructuredException> raised;
  const TCopyText recorder = [&](char* buffer, std::int32_t size) -> std::int32_t {
    TCopySeen seen{buffer == nullptr, size, 0, {}};
    if (!raised) {
      raised = Observed(exportName, [&] { seen.returned = copy(buffer, size); });
    }
    if (buffer != nullptr && !copies.empty()) {
      const std::size_t extent =
          static_cast<std::size_t>(std::max(copies.front().returned, 0)) + kBufferGuardBytes;
      std::size_t used = extent;
      while (used > 0 && buffer[used - 1] == kBufferUntouched) --used;
      seen.bytes.assign(buffer, used);
    }
    copies.push_back(seen);
    return seen.returned;
  };
  std::string text;
  Step(id, exportName);
  CheckBufferRule(exportName, recorder, text);
  Done();
  if (raised) {
    Raised(id, exportName, *raised);
    return {};
  }
  Send(BufferRecord(exportName, copies));
  return text;
}

// TBP_Initialize, then the two answers without arguments. Why TBP_Finalize is not to be
// called (TBP_Initialize missing or raised), or empty: it returned.
std::string StartStep(const TPluginExports& exports) {
  if (exports.initialize == nullptr || exports.getStatus == nullptr ||
      exports.needConfig == nullptr) {
    Send({"skip", "start", "TBP_Initialize, TBP_GetStatus or TBP_NeedConfig is missing"});
    return "TBP_Initialize did not run";
  }
  std::int32_t status = 0, needConfig = 0;
  const struct {
    const char* what;
    std::function<void()> call;
  } calls[] = {
      {"TBP_Initialize", [&] { exports.initialize(); }},
      {"TBP_GetStatus", [&] { status = exports.getStatus(); }},
      {"TBP_NeedConfig", [&] { needConfig = exports.needConfig(); }},
  };
  for (const auto& c : calls) {
    Step("start", c.what);
    const auto raised = Observed(c.what, c.call);
    Done();
    if (raised) {
      Raised("start", c.what, *raised);
      return std::string(c.what) == "TBP_Initialize"
                 ? "not called, as TBP_Initialize raised an exception"
                 : "";
    }
  }
  Send({"start", std::to_string(status), std::to_string(needConfig)});
  return {};
}

void CallsStep(const TPluginExports& exports, const std::vector<std::string>& macros) {
  if (exports.execMacro == nullptr || macros.empty()) {
    for (const TCheckPoint& p : SkipCallPoints(
             exports.execMacro == nullptr ? "TBP_ExecMacro is missing" : "no macros to call")) {
      Send({"skip", p.id, p.figure});
    }
    return;
  }
  const auto& sets = CallParamSets();
  for (std::size_t s = 0; s < sets.size(); ++s) {
    const THostFloatWords& words = kHostFloatWords[s % std::size(kHostFloatWords)];
    for (const std::string& macro : macros) RunCall(exports.execMacro, macro, sets[s], words);
  }
  Send({"calls-end"});
}

// One call of `macro` with no parameters on this thread; whether it returned or raised the
// plug-in's error.
bool PlainCall(const TPluginExports& exports, const std::string& macro, const std::string& label) {
  HostProvider result;
  HostProvider params;
  const auto raised = Observed(label, [&] {
    exports.execMacro(macro.data(), static_cast<std::int32_t>(macro.size()), &result, &params);
  });
  return !raised || raised->code == kHostErrorCode;
}

void MemoryStep(const TPluginExports& exports, const std::string& macro) {
  constexpr int kWarmUp = 5;
  const std::string label = "%" + Utf8(macro) + " (no parameters)";
  int failed = 0;
  TProcessUse before;
  for (int i = 0; i < kWarmUp + kMemoryCalls; ++i) {
    if (i == kWarmUp) {
      failed = 0;
      before = {0, CurrentPrivateBytes()};
    }
    Step("memory-per-call", label + ", call " + std::to_string(i + 1));
    failed += PlainCall(exports, macro, label) ? 0 : 1;
    Done();
  }
  const TProcessUse after = {0, CurrentPrivateBytes()};
  Send({"memory", label, std::to_string(failed), std::to_string(kMemoryCalls),
        std::to_string(before.handles), std::to_string(before.privateBytes),
        std::to_string(after.handles), std::to_string(after.privateBytes)});
}

// One cycle of the load/unload point; whether it went through.
bool LoadCallUnload(const std::wstring& path, const std::string& macro) {
  HMODULE module = nullptr;
  Observed("loading the plug-in", [&] { module = static_cast<HMODULE>(LoadNamedFile(path)); });
  if (module == nullptr) return false;
  const TPluginExports exports = BindExports(module);
  bool went =
      exports.initialize != nullptr && exports.finalize != nullptr && exports.execMacro != nullptr;
  // As in the check's first run: no TBP_Finalize after a TBP_Initialize that raised.
  if (went) went = !Observed("TBP_Initialize", [&] { exports.initialize(); });
  if (went) {
    went = PlainCall(exports, macro, "%" + Utf8(macro) + " (no parameters)");
    went = !Observed("TBP_Finalize", [&] { exports.finalize(); }) && went;
  }
  Observed("unloading the plug-in", [&] { FreeLibrary(module); });
  return went;
}

// The process's handles and memory. Counting them takes seconds under Wine (which answers one
// handle value at a time), so the check is told first.
TProcessUse CountProcessUse() {
  Send({"note", "counting the handles and memory of the check's process"});
  return CurrentProcessUse();
}

void LoadUnloadStep(const std::wstring& path, const std::string& macro) {
  constexpr int kWarmUp = kLoadWarmUpCycles;  // the first loads bring in system libraries for good
  int failed = 0;                             // over every cycle, the warm-up too
  TProcessUse before;
  for (int i = 0; i < kWarmUp + kLoadCycles; ++i) {
    if (i == kWarmUp) before = CountProcessUse();
    Step("load-unload", "load and unload cycle " + std::to_string(i + 1));
    failed += LoadCallUnload(path, macro) ? 0 : 1;
    Done();
  }
  const TProcessUse after = CountProcessUse();
  Send({"cycles", std::to_string(kLoadCycles), std::to_string(failed),
        std::to_string(before.handles), std::to_string(before.privateBytes),
        std::to_string(after.handles), std::to_string(after.privateBytes)});
}

// Threads the plug-in started get a few seconds to end after its last unload.
void ThreadsStep(int threadsBefore) {
  constexpr int kWaitSteps = 30;
  int threads = CountThreads();
  if (threads > threadsBefore) {
    Step("threads", "waiting for the threads the plug-in started to end");
    for (int i = 0; i < kWaitSteps && threads > threadsBefore; ++i) {
      Sleep(100);
      threads = CountThreads();
    }
    Done();
  }
  Send({"threads", std::to_string(threadsBefore), std::to_string(threads)});
}

void RunSteps(const std::wstring& path) {
  const int threadsBefore = CountThreads();
  HMODULE module = nullptr;
  Step("load", "loading the plug-in");
  DWORD loadError = 0;
  Observed("loading the plug-in", [&] {
    module = static_cast<HMODULE>(LoadNamedFile(path));
    loadError = GetLastError();  // before the state around the call is read and put back
  });
  Done();
  if (module == nullptr) {
    Send({"load-failed", Utf8(DescribeSystemError(loadError))});
    return;
  }
  if (const auto other = OtherFileLoaded(module, path)) {
    Send({"load-failed", *other});
    return;
  }
  std::vector<TExportFound> found;
  const TPluginExports exports = BindExports(module, &found);
  std::vector<std::string> flags = {"exports"};
  for (const TExportFound& f : found) {
    flags.insert(flags.end(), {f.byName ? "1" : "0", f.byOrdinal ? "1" : "0", f.same ? "1" : "0"});
  }
  Send(flags);

  BufferStep("TBP_GetName", exports.getName);
  BufferStep("TBP_GetVersion", exports.getVersion);
  const std::string list = BufferStep("TBP_GetMacroList", exports.getMacroList);
  BufferStep("TBP_GetInfo", exports.getInfo);
  std::vector<std::string> macros;
  if (!list.empty()) CheckMacroList(list, macros);

  const std::string noStop = StartStep(exports);
  CallsStep(exports, macros);
  const bool canCall = exports.execMacro != nullptr && !macros.empty();
  if (canCall) {
    MemoryStep(exports, macros.front());
  } else {
    Send({"skip", "memory-per-call", "needs TBP_ExecMacro and a macro"});
  }
  if (!noStop.empty()) {
    Send({"skip", "stop", noStop});
  } else if (exports.finalize == nullptr) {
    Send({"skip", "stop", "TBP_Finalize is missing"});
  } else {
    Step("stop", "TBP_Finalize");
    const auto raised = Observed("TBP_Finalize", [&] { exports.finalize(); });
    Done();
    if (raised) {
      Raised("stop", "TBP_Finalize", *raised);
    } else {
      Send({"stop"});
    }
  }
  Step("load-unload", "unloading the plug-in");
  Observed("unloading the plug-in", [&] { FreeLibrary(module); });
  Done();

  if (exports.initialize == nullptr || exports.finalize == nullptr || !canCall) {
    Send({"skip", "load-unload", "needs TBP_Initialize, TBP_ExecMacro, TBP_Finalize and a macro"});
  } else {
    LoadUnloadStep(path, macros.front());
  }
  ThreadsStep(threadsBefore);
}

}  // namespace

int RunCheckWorker(std::uintptr_t pipe, const std::wstring& plugin) {
  reportPipe = reinterpret_cast<HANDLE>(pipe);
  // No error boxes and no debugger: a fault is the parent's to report.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(&ReportDeath);
  RunSteps(plugin);
  Send({"end"});
  return 0;
}

}  // namespace tbp::host
