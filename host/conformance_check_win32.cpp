// The check's side that asks the system: loading, the exports, calls on a thread of their own
// under a given floating-point state and priority, the structured exceptions that leave them,
// the handles and memory of the process.
#include "host/conformance_check_win32.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/structured_exception.hpp"
#include "common/tbp_interface.hpp"
#include "common/win32_helpers.hpp"
#include "host/host_provider.hpp"
#include "host/pe_header.hpp"
#include "host/plugin_library_win32.hpp"

namespace tbp::host {

namespace {

constexpr int kHostBits = sizeof(void*) * 8;

// A loaded library, freed when the object goes (unless abandoned).
class Module {
 public:
  explicit Module(const std::string& path) : module_(LoadLibraryA(path.c_str())) {}
  ~Module() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  HMODULE Get() const { return module_; }
  // Leaves the library loaded for good (a thread of ours is still inside it).
  void Abandon() { module_ = nullptr; }

 private:
  HMODULE module_;
};

template <typename T>
T ExportByName(HMODULE module, std::string_view name) {
  const std::string text(name);
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, text.c_str())));
}

std::string Utf8(std::string_view ansi) {
  return AnsiToUtf8(ansi);
}

std::string ExceptionFigure(const TStructuredException& caught) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(caught.code));
  const std::string_view name = ExceptionName(caught.code);
  return std::string("exception ") + code + (name.empty() ? "" : " (" + std::string(name) + ")");
}

// Runs `work` and turns a structured exception that leaves it into a failed point.
template <typename Work>
TCheckPoint Guarded(const std::string& id, const std::string& title, Work work) {
  TCheckPoint point;
  if (const auto caught = CatchStructuredException([&] { point = work(); })) {
    return {id, title, TVerdict::Fail, ExceptionFigure(*caught) + " left the plug-in"};
  }
  return point;
}

TCheckPoint Skipped(std::string id, std::string title, std::string reason) {
  return {std::move(id), std::move(title), TVerdict::Skip, std::move(reason)};
}

// ---- The process's handles and memory -------------------------------------------------------

// ---- Reading what an exception points at ---------------------------------------------------

// The bytes at `address`, when every page of them can be read.
std::optional<std::string> ReadableBytes(std::uintptr_t address, std::uintptr_t length) {
  constexpr std::uintptr_t kMostBytes = 1024 * 1024;
  if (length > kMostBytes || (length > 0 && address == 0)) return std::nullopt;
  const auto* start = reinterpret_cast<const char*>(address);
  for (const char* at = start; at < start + length;) {
    MEMORY_BASIC_INFORMATION region = {};
    if (VirtualQuery(at, &region, sizeof region) == 0 || region.State != MEM_COMMIT) {
      return std::nullopt;
    }
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if ((region.Protect & readable) == 0 || (region.Protect & PAGE_GUARD) != 0) {
      return std::nullopt;
    }
    at = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
  }
  return std::string(start, length);
}

// ---- One macro call on a thread of its own --------------------------------------------------

struct TFloatWords {
  std::uint16_t x87 = 0;
  std::uint32_t mxcsr = 0;
};

TFloatWords ReadFloatWords() {
  TFloatWords words;
  asm volatile("fnstcw %0" : "=m"(words.x87) : : "memory");
  asm volatile("stmxcsr %0" : "=m"(words.mxcsr) : : "memory");
  return words;
}

// The host's state: no flags pending (an unmasked one would trap at once), then the words.
void SetFloatWords(const THostFloatWords& words) {
  asm volatile("fnclex" : : : "memory");
  asm volatile("fldcw %0" : : "m"(words.x87Control) : "memory");
  asm volatile("ldmxcsr %0" : : "m"(words.mxcsr) : "memory");
}

struct TCallJob {
  TBP_ExecMacroFunction exec = nullptr;
  std::string name;  // ANSI
  std::vector<std::string> params;
  THostFloatWords words{};
  TCallSeen seen;
};

DWORD WINAPI CallThread(void* context) {
  TCallJob& job = *static_cast<TCallJob*>(context);
  TCallSeen& seen = job.seen;
  HostProvider result;
  HostProvider params(job.params);
  std::int32_t returned = 0;
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  SetFloatWords(job.words);
  const TFloatWords before = ReadFloatWords();
  seen.threadPriorityBefore = GetThreadPriority(GetCurrentThread());
  seen.priorityClassBefore = GetPriorityClass(GetCurrentProcess());
  QueryPerformanceCounter(&start);
  const std::optional<TStructuredException> caught = CatchStructuredException([&] {
    returned =
        job.exec(job.name.data(), static_cast<std::int32_t>(job.name.size()), &result, &params);
  });
  seen.raised = caught.has_value();
  const TFloatWords after = ReadFloatWords();
  QueryPerformanceCounter(&end);
  seen.threadPriorityAfter = GetThreadPriority(GetCurrentThread());
  seen.priorityClassAfter = GetPriorityClass(GetCurrentProcess());
  SetFloatWords(kHostFloatWords[0]);

  seen.seconds =
      static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  seen.x87Before = before.x87;
  seen.x87After = after.x87;
  seen.mxcsrBefore = before.mxcsr;
  seen.mxcsrAfter = after.mxcsr;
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
    if (caught->code == kHostErrorCode && caught->argumentCount >= kHostErrorArgumentCount) {
      // Read before this thread calls into the plug-in again, as the contract allows.
      if (const auto bytes = ReadableBytes(caught->arguments[kHostErrorTextAddress],
                                           caught->arguments[kHostErrorTextLength])) {
        seen.message = Utf8(*bytes);
      }
    }
  }
  return 0;
}

// Runs one call on a new thread and waits at most the bound. On a time-out the job is left to
// the thread (it may still write to it), so it is not freed.
TCallSeen RunCall(TBP_ExecMacroFunction exec, const std::string& name, const TParamSet& set,
                  const THostFloatWords& words, bool& hung) {
  auto job = std::make_unique<TCallJob>();
  job->exec = exec;
  job->name = name;
  job->params = set.params;
  job->words = words;
  job->seen.macro = Utf8(name);
  job->seen.paramLabel = set.label;
  const UniqueHandle thread(CreateThread(nullptr, 0, &CallThread, job.get(), 0, nullptr));
  if (!thread.IsValid()) {
    TCallSeen seen = job->seen;
    seen.returned = true;
    seen.raised = true;
    seen.code = 0;
    return seen;
  }
  const auto boundMs = static_cast<DWORD>(kCallBoundSeconds * 1000);
  if (WaitForSingleObject(thread.Get(), boundMs) != WAIT_OBJECT_0) {
    hung = true;
    TCallSeen seen;
    seen.macro = job->seen.macro;
    seen.paramLabel = job->seen.paramLabel;
    seen.returned = false;
    (void)job.release();  // still in use by the thread
    return seen;
  }
  job->seen.returned = true;
  return job->seen;
}

// ---- The points -----------------------------------------------------------------------------

struct TExports {
  TBP_InitializeFunction initialize = nullptr;
  TBP_GetVersionFunction getVersion = nullptr;
  TBP_GetStatusFunction getStatus = nullptr;
  TBP_GetNameFunction getName = nullptr;
  TBP_GetMacroListFunction getMacroList = nullptr;
  TBP_GetInfoFunction getInfo = nullptr;
  TBP_NeedConfigFunction needConfig = nullptr;
  TBP_FinalizeFunction finalize = nullptr;
  TBP_ExecMacroFunction execMacro = nullptr;
};

TExports FindExports(HMODULE module, std::vector<TExportFound>& found) {
  found.clear();
  for (const TExportName& e : kExportNames) {
    const std::string name(e.name);
    const FARPROC byName = GetProcAddress(module, name.c_str());
    const FARPROC byOrdinal =
        GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(e.ordinal)));
    found.push_back(
        {byName != nullptr, byOrdinal != nullptr, byName != nullptr && byName == byOrdinal});
  }
  TExports exports;
  exports.initialize = ExportByName<TBP_InitializeFunction>(module, "TBP_Initialize");
  exports.getVersion = ExportByName<TBP_GetVersionFunction>(module, "TBP_GetVersion");
  exports.getStatus = ExportByName<TBP_GetStatusFunction>(module, "TBP_GetStatus");
  exports.getName = ExportByName<TBP_GetNameFunction>(module, "TBP_GetName");
  exports.getMacroList = ExportByName<TBP_GetMacroListFunction>(module, "TBP_GetMacroList");
  exports.getInfo = ExportByName<TBP_GetInfoFunction>(module, "TBP_GetInfo");
  exports.needConfig = ExportByName<TBP_NeedConfigFunction>(module, "TBP_NeedConfig");
  exports.finalize = ExportByName<TBP_FinalizeFunction>(module, "TBP_Finalize");
  exports.execMacro = ExportByName<TBP_ExecMacroFunction>(module, "TBP_ExecMacro");
  return exports;
}

TCheckPoint BufferPoint(const char* exportName, TPluginExports::Copy copy, std::string& text) {
  const std::string id = std::string("buffer.") + exportName;
  const std::string title = std::string("buffer ") + exportName;
  if (copy == nullptr) return Skipped(id, title, std::string(exportName) + " is missing");
  return Guarded(id, title, [&] { return CheckBufferRule(exportName, copy, text); });
}

// TBP_Initialize, the two answers without arguments, TBP_Finalize: they return.
TCheckPoint StartPoint(const TExports& exports, bool& started) {
  if (exports.initialize == nullptr || exports.getStatus == nullptr ||
      exports.needConfig == nullptr) {
    return Skipped("start", "start", "TBP_Initialize, TBP_GetStatus or TBP_NeedConfig is missing");
  }
  return Guarded("start", "start", [&] {
    exports.initialize();
    started = true;
    const std::int32_t status = exports.getStatus();
    const std::int32_t needConfig = exports.needConfig();
    return TCheckPoint{"start", "start", TVerdict::Pass,
                       "TBP_Initialize returned; TBP_GetStatus " + std::to_string(status) +
                           ", TBP_NeedConfig " + std::to_string(needConfig)};
  });
}

TCheckPoint StopPoint(const TExports& exports) {
  if (exports.finalize == nullptr) return Skipped("stop", "stop", "TBP_Finalize is missing");
  return Guarded("stop", "stop", [&] {
    exports.finalize();
    return TCheckPoint{"stop", "stop", TVerdict::Pass, "TBP_Finalize returned"};
  });
}

// One cycle of the load/unload point; whether it went through.
bool LoadCallUnload(const std::string& path, const std::string& macro) {
  const Module module(path);
  if (module.Get() == nullptr) return false;
  std::vector<TExportFound> found;
  const TExports exports = FindExports(module.Get(), found);
  if (exports.initialize == nullptr || exports.finalize == nullptr ||
      exports.execMacro == nullptr) {
    return false;
  }
  HostProvider result;
  HostProvider params;
  const auto raised = CatchStructuredException([&] {
    exports.initialize();
    exports.execMacro(macro.data(), static_cast<std::int32_t>(macro.size()), &result, &params);
    exports.finalize();
  });
  return !raised || raised->code == kHostErrorCode;
}

TCheckPoint LoadUnloadPoint(const std::string& path, const std::string& macro) {
  constexpr int kWarmUp = 5;  // the first loads bring in system libraries for good
  int failed = 0;
  for (int i = 0; i < kWarmUp; ++i) failed += LoadCallUnload(path, macro) ? 0 : 1;
  const TProcessUse before = CurrentProcessUse();
  for (int i = 0; i < kLoadCycles; ++i) failed += LoadCallUnload(path, macro) ? 0 : 1;
  const TProcessUse after = CurrentProcessUse();
  return JudgeLoadUnload(before, after, kLoadCycles, failed);
}

std::optional<std::string> FullPath(const std::string& path) {
  char full[MAX_PATH * 4] = {};
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return std::nullopt;
  return std::string(full, length);
}

}  // namespace

TCheckRun RunConformanceCheck(const std::string& givenPath) {
  const std::string path = FullPath(givenPath).value_or(givenPath);
  TCheckRun run;
  TCheckReport& report = run.report;
  report.plugin = Utf8(path);
  auto& points = report.points;

  // The file, before the system is asked to load it.
  const auto facts = ReadPeFacts(path);
  if (!facts) {
    points.push_back({"file", "file", TVerdict::Fail,
                      "cannot be read: " + Utf8(DescribeSystemError(GetLastError()))});
    return run;
  }
  if (const auto why = WhyNotLoadable(*facts, kHostBits)) {
    points.push_back({"file", "file", TVerdict::Fail, Utf8(*why)});
    return run;
  }
  points.push_back({"file", "file", TVerdict::Pass, DescribeFile(*facts)});

  std::optional<Module> module;
  module.emplace(path);
  if (module->Get() == nullptr) {
    points.push_back({"load", "load", TVerdict::Fail,
                      "the system cannot load it: " + Utf8(DescribeSystemError(GetLastError()))});
    return run;
  }
  std::vector<TExportFound> found;
  const TExports exports = FindExports(module->Get(), found);
  points.push_back(JudgeExports(found));

  std::string name, version, list, info;
  points.push_back(BufferPoint("TBP_GetName", exports.getName, name));
  points.push_back(BufferPoint("TBP_GetVersion", exports.getVersion, version));
  points.push_back(BufferPoint("TBP_GetMacroList", exports.getMacroList, list));
  const bool listRead = points.back().verdict == TVerdict::Pass;
  points.push_back(BufferPoint("TBP_GetInfo", exports.getInfo, info));

  std::vector<std::string> macros;
  if (listRead) {
    // Valid names are ASCII, the same bytes in either code page; others show in UTF-8.
    points.push_back(CheckMacroList(Utf8(list), macros));
  } else {
    points.push_back(Skipped("macro-list", "macro list", "the macro list could not be read"));
  }

  bool started = false;
  points.push_back(StartPoint(exports, started));
  if (exports.execMacro == nullptr) {
    for (TCheckPoint& p : SkipCallPoints("TBP_ExecMacro is missing")) points.push_back(p);
  } else if (macros.empty()) {
    for (TCheckPoint& p : SkipCallPoints("no macros to call")) points.push_back(p);
  } else {
    std::vector<TCallSeen> calls;
    bool hung = false;
    const auto& sets = CallParamSets();
    for (std::size_t s = 0; s < sets.size() && !hung; ++s) {
      const THostFloatWords& words = kHostFloatWords[s % std::size(kHostFloatWords)];
      for (const std::string& macro : macros) {
        calls.push_back(RunCall(exports.execMacro, macro, sets[s], words, hung));
        if (hung) break;
      }
    }
    for (TCheckPoint& p : JudgeCalls(calls, kCallBoundSeconds)) points.push_back(p);
    if (hung) {
      // A thread is still inside the plug-in: nothing more may be called, nor unloaded.
      module->Abandon();
      run.abandoned = true;
      points.push_back(Skipped("stop", "stop", "a call did not return"));
      points.push_back(Skipped("load-unload", "load and unload", "a call did not return"));
      return run;
    }
  }
  points.push_back(started ? StopPoint(exports)
                           : Skipped("stop", "stop", "TBP_Initialize did not run"));

  if (exports.initialize == nullptr || exports.finalize == nullptr ||
      exports.execMacro == nullptr || macros.empty()) {
    points.push_back(Skipped("load-unload", "load and unload",
                             "needs TBP_Initialize, TBP_ExecMacro, TBP_Finalize and a macro"));
    return run;
  }
  module.reset();
  points.push_back(LoadUnloadPoint(path, macros.front()));
  return run;
}

}  // namespace tbp::host
