// The contract a plug-in of this kind must keep with its host, as points that pass or fail with
// a figure: the rules themselves, platform-free. check_worker_win32.cpp loads the plug-in in a
// process of its own, makes the calls and measures; what it saw is judged here (through
// check_judge.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/check_report.hpp"
#include "host/process_use.hpp"

namespace tbp::host {

// ---- The exports ----------------------------------------------------------------------------

// How one export was found: by name, and whether the ordinal leads to the same code.
struct TExportFound {
  bool byName = false;
  bool byOrdinal = false;
  bool same = false;  // both found, at the same address
};
// Every missing or misplaced export named in one figure.
TCheckPoint JudgeExports(const std::vector<TExportFound>& found);  // in kExportTable order

// ---- The buffer rule ------------------------------------------------------------------------

// An export that copies a text into the host's buffer: (buffer, size) -> count.
using TCopyText = std::function<std::int32_t(char* buffer, std::int32_t size)>;

// Asks with a null buffer, then with sizes -1, 0, 1, the exact length and a larger buffer, and
// checks the counts and that nothing is written past them. `text` receives the full text. Each
// buffer it hands over has the length the null buffer gave plus kBufferGuardBytes, every byte
// kBufferUntouched, so that a recorded run can be replayed byte for byte.
inline constexpr std::size_t kBufferGuardBytes = 32;
inline constexpr char kBufferUntouched = '\xCD';
TCheckPoint CheckBufferRule(std::string_view exportName, const TCopyText& copy, std::string& text);

// ---- The macro list -------------------------------------------------------------------------

// Names of letters, digits and "_", one line break between two (LF CR as documented; CR LF or a
// lone LF are taken too), nothing before the first or after the last, none twice.
TCheckPoint CheckMacroList(std::string_view list, std::vector<std::string>& names);

// ---- Macro calls ----------------------------------------------------------------------------

// Parameter sets every listed macro is called with: none, then hostile ones, and last no
// parameter provider at all (the host contract allows a null one).
struct TParamSet {
  std::string label;
  std::vector<std::string> params;
  bool nullProvider = false;
};
const std::vector<TParamSet>& CallParamSets();

// The host's floating-point state a call runs under: the Windows default, and what a Delphi
// program (as mail clients are) runs with, some exceptions unmasked.
struct THostFloatWords {
  std::uint16_t x87Control;
  std::uint32_t mxcsr;
};
inline constexpr THostFloatWords kHostFloatWords[] = {{0x027F, 0x1F80}, {0x1332, 0x1900}};

// The host's state around one call of an export: the floating-point control words, the
// thread's priority and the process's priority class, the current directory and the error mode.
// A plug-in must give each back as it went in.
struct THostState {
  std::uint16_t x87 = 0;
  std::uint32_t mxcsr = 0;
  int threadPriority = 0;
  std::uint32_t priorityClass = 0;
  std::string directory;  // UTF-8
  std::uint32_t errorMode = 0;
};
struct TStateSeen {
  std::string call;  // "TBP_Initialize", "%RAM (no parameters)", ...
  THostState before, after;
};

// What one TBP_ExecMacro call did, as the host saw it.
struct TCallSeen {
  std::string macro;         // UTF-8
  std::string paramLabel;    // the parameter set
  bool returned = false;     // within the bound (a call that did not is the last one)
  bool threadEnded = false;  // its thread ended inside the plug-in (ExitThread): no return
  std::uint32_t threadExitCode = 0;
  double seconds = 0;
  bool completed = false;  // returned normally
  std::int32_t result = 0;
  int setTextCalls = 0;
  std::int32_t setTextCode = 0;
  // A structured exception that left the call.
  bool raised = false;
  std::uint32_t code = 0;
  std::uint32_t flags = 0;
  std::uint32_t argumentCount = 0;
  std::optional<std::string> message;  // UTF-8, when its address and length could be read
  // Where the message lies and whether it lasts: the contract keeps it readable until the
  // thread calls into the plug-in again. Read again after the thread has used its stack and
  // the heap (UTF-8; none when it could not be read then).
  bool messageInStack = false;  // within the calling thread's stack
  std::optional<std::string> messageLater;
  // AddRef minus Release on each provider after the call.
  int resultReferences = 0;
  int paramReferences = 0;
};

// "%RAM (no parameters)".
std::string CallName(const TCallSeen& call);

inline constexpr double kCallBoundSeconds = 10;

// The points judged from the calls: results, references, time bound, errors.
std::vector<TCheckPoint> JudgeCalls(const std::vector<TCallSeen>& calls, double boundSeconds);
// The same points, skipped for the reason given ("TBP_ExecMacro is missing").
std::vector<TCheckPoint> SkipCallPoints(const std::string& reason);

// The points judged from the host's state around every export called: x87 control word, MXCSR,
// thread priority, process state (current directory and error mode).
std::vector<TCheckPoint> JudgeStates(const std::vector<TStateSeen>& states);

// "access violation" and the like for the system's exception codes; empty for others.
std::string_view ExceptionName(std::uint32_t code);
// "exception 0xC0000005 (access violation)".
std::string ExceptionText(std::uint32_t code);

// ---- Loading and unloading ------------------------------------------------------------------

inline constexpr int kLoadCycles = 100;  // measured, after the warm-up cycles
inline constexpr int kLoadWarmUpCycles = 5;
inline constexpr std::uint64_t kHandleGrowthBound = 10;
inline constexpr std::uint64_t kMemoryGrowthBound = 2 * 1024 * 1024;

// `failedCycles` counts the warm-up cycles too.
TCheckPoint JudgeLoadUnload(const TProcessUse& before, const TProcessUse& after, int cycles,
                            int failedCycles);

// Memory per call: the first macro called over and over, with no parameters, on one loaded
// plug-in (after a few warm-up calls), may leave at most this much more private memory.
inline constexpr int kMemoryCalls = 100;
inline constexpr std::uint64_t kCallMemoryGrowthBound = 256 * 1024;
TCheckPoint JudgeMemoryPerCall(const std::string& call, const TProcessUse& before,
                               const TProcessUse& after, int calls, int failedCalls);

// Threads the plug-in started must have ended by its last unload (the check waits a little).
TCheckPoint JudgeThreadsLeft(int threadsBefore, int threadsAfter);

}  // namespace tbp::host
