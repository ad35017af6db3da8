// The check's parent side: reads the file's header, starts the worker (this same program with
// the hidden worker option) with a pipe for its records, and watches it: no step may take longer
// than the bound, and a worker that dies, hangs or ends early fails the point of its step.
#include "host/conformance_check_win32.hpp"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/file_open.hpp"
#include "common/win32_helpers.hpp"
#include "common/win32_tools.hpp"
#include "host/check_judge.hpp"
#include "host/check_protocol.hpp"
#include "host/check_worker_win32.hpp"
#include "host/pe_header.hpp"
#include "host/plugin_library_win32.hpp"

namespace tbp::host {

namespace {

constexpr int kHostBits = sizeof(void*) * 8;
constexpr DWORD kPollMs = 20;
// Between steps the worker runs only its own code (measuring, reporting): a longer bound, there
// only so that a worker stuck there (a lock a thread of the plug-in's holds) cannot hold us.
constexpr ULONGLONG kBetweenStepsMs = 60000;
constexpr DWORD kExitWaitMs = 10000;

std::string Utf8(std::string_view ansi) {
  return AnsiToUtf8(ansi);
}

// One argument of a command line as CommandLineToArgvW and the C runtime read it back: in
// quotes, with each run of backslashes before a quote (and before the closing one) doubled.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// A program path CreateProcessW takes: it starts no program whose path is MAX_PATH or longer
// (neither Windows nor Wine), so a longer one is given by its short (8.3) form, when the volume
// has short names.
std::wstring ProgramPathToStart(const std::wstring& path) {
  if (path.size() < MAX_PATH) return path;
  const std::wstring longForm = LongPathForm(path);
  std::wstring shortForm(longForm.size() + 1, L'\0');
  const DWORD length =
      GetShortPathNameW(longForm.c_str(), shortForm.data(), static_cast<DWORD>(shortForm.size()));
  if (length == 0 || length >= shortForm.size()) return path;
  shortForm.resize(length);
  // Without the prefix again, where it fits.
  if (shortForm.rfind(L"\\\\?\\", 0) == 0 && shortForm.size() - 4 < MAX_PATH &&
      shortForm.rfind(L"\\\\?\\UNC\\", 0) != 0) {
    shortForm.erase(0, 4);
  }
  return shortForm;
}

// How a process ended, from its exit status: an exception's code, or a plain exit code.
std::string DescribeExit(DWORD status) {
  if (status >= 0xC0000000 || !ExceptionName(status).empty()) return ExceptionText(status);
  return "exit code " + std::to_string(status);
}

// A copy of this program in the temporary folder, for when the program's own path is one
// CreateProcessW cannot start (no short form: a volume without 8.3 names, or 32-bit Wine, which
// does not start a program by its short path). Deleted when the object goes, once the worker
// has ended.
class ProgramCopy {
 public:
  ProgramCopy() = default;
  ProgramCopy(ProgramCopy&& other) noexcept
      : path_(std::exchange(other.path_, {})), process_(std::exchange(other.process_, nullptr)) {}
  ProgramCopy& operator=(ProgramCopy&&) = delete;
  ~ProgramCopy() {
    if (path_.empty()) return;
    if (process_ != nullptr) WaitForSingleObject(process_, kExitWaitMs);
    DeleteFileW(path_.c_str());
  }
  // Copies `program`; false when it cannot.
  bool Make(const std::wstring& program) {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return false;
    const std::wstring path = std::wstring(folder, length) + L"tbphost-check-" +
                              std::to_wstring(GetCurrentProcessId()) + L".exe";
    if (!CopyFileW(LongPathForm(program).c_str(), path.c_str(), FALSE)) return false;
    path_ = path;
    return true;
  }
  const std::wstring& path() const { return path_; }
  void StartedAs(HANDLE process) { process_ = process; }

 private:
  std::wstring path_;
  HANDLE process_ = nullptr;  // not owned: TWorker's process
};

// The worker process and the read end of its pipe, and the program copy it runs, if any. The
// members go in reverse order: the pipe, then the copy, which waits on the process handle
// while that is still open, then the process handle.
struct TWorker {
  UniqueHandle process;
  ProgramCopy copy;
  UniqueHandle reports;
};

// Starts `program` with `command` and the standard handles of `startup`; the process, or none
// with the system's error number set.
std::optional<PROCESS_INFORMATION> Start(const std::wstring& program, std::wstring command,
                                         STARTUPINFOW& startup) {
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &info)) {
    return std::nullopt;
  }
  return info;
}

// Starts `tbphost.exe --check-worker PIPE PLUGIN` with no window and no standard streams of
// ours: only the pipe's write end is handed down. The path goes as it is, in UTF-16.
std::optional<TWorker> StartWorker(const std::wstring& plugin, std::string& why) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    why = AnsiToUtf8(DescribeSystemError(GetLastError()));
    return std::nullopt;
  }
  TWorker worker;
  worker.reports = UniqueHandle(readEnd);
  const UniqueHandle writer(writeEnd);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  const UniqueHandle nul = OpenFileHandle(
      std::wstring(L"NUL"), {.access = TFileAccess::ReadWrite, .sharing = TFileSharing::ReadWrite});
  if (nul.IsValid()) SetHandleInformation(nul.Get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  const std::wstring own = ModulePath(nullptr);
  const std::wstring exe = ProgramPathToStart(own);
  const std::wstring arguments = L" " + std::wstring(kCheckWorkerOption) + L" " +
                                 std::to_wstring(reinterpret_cast<std::uintptr_t>(writeEnd)) +
                                 L" " + Quoted(plugin);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nul.Get();
  std::optional<PROCESS_INFORMATION> info = Start(exe, Quoted(exe) + arguments, startup);
  DWORD error = info ? 0 : GetLastError();
  if (!info && own.size() >= MAX_PATH && worker.copy.Make(own)) {
    info = Start(worker.copy.path(), Quoted(worker.copy.path()) + arguments, startup);
    if (!info) error = GetLastError();
  }
  if (!info) {
    why = AnsiToUtf8(DescribeSystemError(error)) + " (" + WideToUtf8(exe) + ")";
    return std::nullopt;
  }
  CloseHandle(info->hThread);
  worker.process = UniqueHandle(info->hProcess);
  worker.copy.StartedAs(info->hProcess);
  return worker;
}

// Reads what the pipe holds now into `pending`; false when the worker's end is closed.
bool ReadAvailable(HANDLE pipe, std::string& pending) {
  DWORD available = 0;
  if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
  while (available > 0) {
    char chunk[65536];
    DWORD got = 0;
    const DWORD want = available < sizeof chunk ? available : sizeof chunk;
    if (!ReadFile(pipe, chunk, want, &got, nullptr) || got == 0) return false;
    pending.append(chunk, got);
    available -= got;
  }
  return true;
}

// Milliseconds on a clock that only goes forward (GetTickCount64 is newer than the tools'
// oldest Windows; the performance counter is there on every one).
ULONGLONG NowMs() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  const auto ticks = static_cast<ULONGLONG>(count.QuadPart);
  const auto perSecond = static_cast<ULONGLONG>(frequency.QuadPart);
  return ticks / perSecond * 1000 + ticks % perSecond * 1000 / perSecond;
}

// Says what the check does before each part that can take over a second (the calls with every
// set of parameters, the memory measures, the load/unload cycles, the wait for the plug-in's
// threads), and within a part at most a second apart: the step it is at, or the step that has
// run for a second without returning.
class ProgressNotes {
 public:
  explicit ProgressNotes(const std::function<void(const std::string&)>& say)
      : say_(say), lastSaid_(NowMs()), lastRecord_(lastSaid_) {}

  // A record of the worker's.
  void Record(std::string_view line) {
    lastRecord_ = NowMs();
    quietNamed_ = false;
    const std::vector<std::string> fields = DecodeRecord(line);
    if (fields.empty()) return;
    if (fields[0] == "done") {
      stepBegan_ = 0;
      return;
    }
    if (fields[0] == "note" && fields.size() == 2) {
      // What the worker does next between steps, said as it begins: that quiet spell is named.
      Say(fields[1]);
      quietNamed_ = true;
      return;
    }
    if (fields[0] != "step" || fields.size() < 3) return;
    const std::string& point = fields[1];
    const std::string& what = fields[2];
    stepBegan_ = NowMs();
    stepNamed_ = false;
    what_ = what;
    const bool cycle = what.rfind("load and unload cycle ", 0) == 0;
    if (point != point_ && point == "calls") {
      Say("calling every macro with ordinary and hostile parameters");
    } else if (point != point_ && point == "memory-per-call") {
      Say("measuring memory over " + std::to_string(kMemoryCalls) + " calls of " +
          what.substr(0, what.rfind(", call ")));
    } else if (cycle && !cyclesNamed_) {
      cyclesNamed_ = true;
      Say("measuring memory and handles over " + std::to_string(kLoadCycles) +
          " load/unload cycles");
    } else if (point != point_ && point == "threads") {
      Say(what);
    } else if (stepBegan_ - lastSaid_ >= kQuietMs) {
      Say("now at " + what);
    }
    point_ = point;
  }

  // While no record comes: the step running is named when nothing was said for a while (a
  // step between quick ones, %CPU_FQ's half second), and once more, as awaited, when it runs
  // long itself; between steps the worker measures itself.
  void Quiet() {
    const ULONGLONG now = NowMs();
    if (stepBegan_ != 0) {
      if (stepNamed_) return;
      if (now - stepBegan_ >= kQuietMs) {
        stepNamed_ = true;
        Say("waiting for " + what_ + " to return");
      } else if (now - lastSaid_ >= kQuietMs) {
        Say("now at " + what_);
      }
    } else if (!quietNamed_ && now - lastRecord_ >= kQuietMs) {
      quietNamed_ = true;
      Say("the check's process is measuring itself");
    }
  }

 private:
  // Under a second, with room for the poll and the pipe: never a second without a word.
  static constexpr ULONGLONG kQuietMs = 800;
  void Say(const std::string& text) {
    lastSaid_ = NowMs();
    say_("... " + text + "\n");
  }

  const std::function<void(const std::string&)>& say_;
  std::string point_, what_;
  ULONGLONG stepBegan_ = 0;  // 0: no step running
  ULONGLONG lastSaid_;
  ULONGLONG lastRecord_;
  bool stepNamed_ = false;
  bool quietNamed_ = false;
  bool cyclesNamed_ = false;
};

// Hands every whole line in `pending` to the judge; whether any came.
bool HandLines(std::string& pending, CheckJudge& judge, ProgressNotes& notes) {
  bool any = false;
  for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
    notes.Record(std::string_view(pending).substr(0, end));
    judge.Line(std::string_view(pending).substr(0, end));
    pending.erase(0, end + 1);
    any = true;
  }
  return any;
}

// Watches the worker until it says it is through, ends, or lets a step run past the bound.
void Watch(TWorker& worker, CheckJudge& judge, ProgressNotes& notes) {
  const auto stepMs = static_cast<ULONGLONG>(kCallBoundSeconds * 1000);
  std::string pending;
  ULONGLONG deadline = NowMs() + kBetweenStepsMs;
  while (!judge.finished()) {
    const bool open = ReadAvailable(worker.reports.Get(), pending);
    if (HandLines(pending, judge, notes)) {
      deadline = NowMs() + (judge.step().empty() ? kBetweenStepsMs : stepMs);
      continue;
    }
    if (!open || WaitForSingleObject(worker.process.Get(), kPollMs) == WAIT_OBJECT_0) {
      // Ended: what it wrote before it went is still in the pipe.
      ReadAvailable(worker.reports.Get(), pending);
      HandLines(pending, judge, notes);
      if (judge.finished()) break;
      if (WaitForSingleObject(worker.process.Get(), kExitWaitMs) != WAIT_OBJECT_0) {
        // Its end of the pipe closed, yet it runs on: it can report nothing more.
        TerminateProcess(worker.process.Get(), 1);
        judge.Abandon(false, kCallBoundSeconds, "its report pipe was closed");
        return;
      }
      DWORD status = 0;
      GetExitCodeProcess(worker.process.Get(), &status);
      judge.Abandon(false, kCallBoundSeconds, DescribeExit(status));
      return;
    }
    notes.Quiet();
    if (NowMs() > deadline) {
      TerminateProcess(worker.process.Get(), 1);
      WaitForSingleObject(worker.process.Get(), kExitWaitMs);
      judge.Abandon(true, judge.step().empty() ? kBetweenStepsMs / 1000.0 : kCallBoundSeconds, "");
      return;
    }
  }
  if (WaitForSingleObject(worker.process.Get(), kExitWaitMs) != WAIT_OBJECT_0) {
    TerminateProcess(worker.process.Get(), 1);
  }
}

}  // namespace

TCheckReport RunConformanceCheck(const std::wstring& givenPath,
                                 const std::function<void(const TCheckPoint&)>& emit,
                                 const std::function<void(const std::string&)>& progress) {
  const std::wstring path = FullPath(givenPath);
  TCheckReport report;
  report.plugin = WideToUtf8(path);
  CheckJudge judge(emit, [](std::string_view ansi) { return AnsiToUtf8(ansi); });
  const auto finish = [&] {
    report.points = judge.points();
    return report;
  };

  // The file, before anything is asked to load it.
  if (const auto why = WhyNoFile(path)) {
    judge.Add(MakePoint("file", TVerdict::Fail, Utf8(*why)));
    return finish();
  }
  const auto facts = ReadPeFacts(path);
  if (!facts) {
    judge.Add(MakePoint("file", TVerdict::Fail,
                        "cannot be read: " + Utf8(DescribeSystemError(GetLastError()))));
    return finish();
  }
  if (const auto why = WhyNotLoadable(*facts, kHostBits)) {
    judge.Add(MakePoint("file", TVerdict::Fail, Utf8(*why)));
    return finish();
  }
  judge.Add(MakePoint("file", TVerdict::Pass, DescribeFile(*facts)));

  std::string why;
  std::optional<TWorker> worker = StartWorker(path, why);
  if (!worker) {
    judge.Add(MakePoint("load", TVerdict::Fail, "the check's worker process cannot start: " + why));
    return finish();
  }
  ProgressNotes notes(progress);
  Watch(*worker, judge, notes);
  return finish();
}

}  // namespace tbp::host
