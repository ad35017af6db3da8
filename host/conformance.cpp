/*
 * Judges what was seen of a plug-in and turns it into check points that pass, fail or are skipped,
 * each with a figure to read. CheckBufferRule makes its own calls through the function it is given
 * and CheckMacroList parses a text, while the Judge functions only weigh records gathered
 * elsewhere. The points over macro calls share one tally and mostly go through OverCalls, and
 * those over the host's state go through OverStates. Both helpers ask a small function about each
 * record, where an empty string means no breach, and name only the first few breaches in the
 * figure.
 */
#include "host/conformance.hpp"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "common/macro_list.hpp"
#include "common/tbp_interface.hpp"

namespace tbp::host {

namespace {

TCheckPoint Pass(std::string id, std::string figure) {
  return MakePoint(std::move(id), TVerdict::Pass, std::move(figure));
}
TCheckPoint Fail(std::string id, std::string figure) {
  return MakePoint(std::move(id), TVerdict::Fail, std::move(figure));
}

// `digits` is a least width, padded with zeros and never cutting: Hex(0x37F, 4) gives "0x037F",
// and a wider value keeps its digits. Eight digits, "0x" and the terminator take 11 of the 16
// bytes.
std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// "a; b; c", with "and N more" after the first few.
std::string JoinSome(const std::vector<std::string>& items, std::size_t most = 3) {
  // With the default of 3, five items a to e give "a; b; c; and 2 more", and exactly three give no
  // tail. An empty list gives an empty string.
  std::string joined;
  for (std::size_t i = 0; i < items.size() && i < most; ++i) {
    joined += (i > 0 ? "; " : "") + items[i];
  }
  if (items.size() > most) joined += "; and " + std::to_string(items.size() - most) + " more";
  return joined;
}

// The points JudgeCalls gives, in order.

std::string MegaBytes(std::uint64_t bytes) {
  // Divides by 1024 * 1024, so 1572864 bytes show as "1.50".
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / 1048576.0);
  return text;
}

}  // namespace

// The worker uses this same text as the label of the step and of the state record, so a call reads
// alike in each point. It needs `macro` and `paramLabel` filled in first.
std::string CallName(const TCallSeen& call) {
  return "%" + call.macro + " (" + call.paramLabel + ")";
}

// ---- The exports ----------------------------------------------------------------------------

TCheckPoint JudgeExports(const std::vector<TExportFound>& found) {
  std::vector<std::string> wrong;
  for (std::size_t i = 0; i < std::size(kExportTable); ++i) {
    // `found` runs parallel to kExportTable, entry for entry. When it is shorter, a default entry
    // stands in, so that nothing is read past its end.
    const TExportFound f = i < found.size() ? found[i] : TExportFound{};
    const std::string name(kExportTable[i].name);
    const std::string ordinal = std::to_string(kExportTable[i].ordinal);
    // Each test makes sense only once the one before it holds: there is nothing to compare by
    // ordinal without a name, nor two functions to compare without an export at the ordinal. An
    // export therefore adds one complaint at most.
    if (!f.byName) {
      wrong.push_back(name + " missing");
    } else if (!f.byOrdinal) {
      wrong.push_back(name + " not at ordinal " + ordinal + " (no export there)");
    } else if (!f.same) {
      wrong.push_back(name + " not at ordinal " + ordinal + " (another function there)");
    }
  }
  // The count and the ordinals here are fixed text, not taken from kExportTable, so a change to
  // that table has to be carried over by hand.
  if (wrong.empty()) return Pass("exports", "all ten, at their ordinals 1 to 10");
  std::string figure;
  // Every wrong export is named, without the cut that JoinSome makes, since the table bounds the
  // list.
  for (std::size_t i = 0; i < wrong.size(); ++i) figure += (i > 0 ? "; " : "") + wrong[i];
  return Fail("exports", figure);
}

// ---- The buffer rule ------------------------------------------------------------------------

TCheckPoint CheckBufferRule(std::string_view exportName, const TCopyText& copy, std::string& text) {
  // The worker runs this over the real export and records each call for the parent to judge again,
  // so which calls are made may depend on nothing but the answers `copy` gives. The first call
  // must stay the null length query: the worker's recorder takes the first answer plus
  // kBufferGuardBytes as the extent of every later buffer. The first breach ends the check and
  // leaves `text` as the caller had it.
  const std::string id = "buffer." + std::string(exportName);
  constexpr std::int32_t kMostBytes = 16 * 1024 * 1024;
  constexpr std::size_t kGuard = kBufferGuardBytes / 2;
  constexpr char kUntouched = kBufferUntouched;
  const auto fail = [&](const std::string& what) { return Fail(id, what); };

  const std::int32_t length = copy(nullptr, 0);
  if (length < 0) return fail("a null buffer gave " + std::to_string(length) + ", not a length");
  // The length decides how much is allocated for each probe below, so an absurd answer is turned
  // down before it is used as a size.
  if (length > kMostBytes) {
    return fail("a null buffer gave " + std::to_string(length) + " bytes, more than 16 MiB");
  }
  // Without a buffer the size must not matter: a plug-in that answers with the smaller of size and
  // length is caught here if its text is longer than 100 bytes.
  const std::int32_t nullLarge = copy(nullptr, 100);
  if (nullLarge != length) {
    return fail("a null buffer with size 100 gave " + std::to_string(nullLarge) +
                ", not the length " + std::to_string(length));
  }
  const auto size = static_cast<std::size_t>(length);
  std::string buffer;
  // One probe: the count it must return, and how many bytes it may write.
  struct TProbe {
    const char* what;
    std::int32_t size;
    std::int32_t want;
  };
  // For a text of 5 bytes the wanted counts are 5, 0, 1, 5 and 5 for the sizes -1, 0, 1, 5 and 5 +
  // kGuard. The exact size has to come before the larger one, whose bytes are compared with what
  // the exact size gave.
  const TProbe probes[] = {
      {"size -1", -1, length},
      {"size 0", 0, 0},
      {"size 1", 1, std::min<std::int32_t>(1, length)},
      {"the exact size", length, length},
      {"a larger buffer", length + static_cast<std::int32_t>(kGuard), length},
  };
  std::string exact;
  for (const TProbe& probe : probes) {
    // Filled afresh for every probe, so that bytes left by one cannot count as written by the
    // next. The larger probe claims only half of the guard bytes, which leaves the other half to
    // show a write past the size it was told. The recorder in the worker reads this whole extent,
    // so the buffer must not be made smaller.
    buffer.assign(size + kBufferGuardBytes, kUntouched);
    const std::int32_t got = copy(buffer.data(), probe.size);
    if (got != probe.want) {
      return fail(std::string(probe.what) + " gave " + std::to_string(got) + ", not " +
                  std::to_string(probe.want));
    }
    // Size -1 is a size query: nothing may be written. Otherwise nothing past the count.
    const std::size_t written = probe.size < 0 ? 0 : static_cast<std::size_t>(got);
    // By now `got` equals the wanted count, so `written` lies between 0 and the length and the
    // search starts inside the buffer. For size -1 it starts at byte 0, although the call returned
    // the full length.
    const auto past = std::find_if(buffer.begin() + static_cast<std::ptrdiff_t>(written),
                                   buffer.end(), [](char c) { return c != kUntouched; });
    if (past != buffer.end()) {
      return fail(std::string(probe.what) + ": byte " + std::to_string(past - buffer.begin()) +
                  " written, past the " + std::to_string(written) + " it returned");
    }
    // An empty text matches at size 0 and a one-byte text already at size 1; both match again at
    // the exact size, so `exact` is set before any probe larger than the length compares with it.
    if (probe.size == length) exact = buffer.substr(0, size);
    if (probe.size > length && buffer.compare(0, size, exact) != 0) {
      return fail("a larger buffer got other bytes than the exact size");
    }
  }
  // Handed over only once every probe has passed. The worker takes its macro names from this text,
  // so a list that breaks the buffer rule leaves it with no macros to call.
  text = exact;
  return Pass(id, std::to_string(length) +
                      " bytes; null buffer, sizes -1, 0, 1, exact and larger as the rule says");
}

// ---- The macro list -------------------------------------------------------------------------

TCheckPoint CheckMacroList(std::string_view list, std::vector<std::string>& names) {
  const auto fail = [](const std::string& what) { return Fail("macro-list", what); };
  // `names` is filled along the way and kept on failure: the worker ignores the verdict and calls
  // the macros accepted before the fault.
  names.clear();
  if (list.empty()) return fail("empty: no macros listed");
  std::set<std::string> seen;
  std::set<std::string> separators;
  const std::vector<TListedName> listed = SplitMacroList(list);
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const std::string name(listed[i].name);
    const std::string position = "name " + std::to_string(i + 1);
    if (name.empty()) {
      return fail(position + " is empty (" +
                  (i == 0 ? "a line break first" : "two line breaks in a row, or one last") + ")");
    }
    // Plain range comparisons keep the rule to ASCII whatever the locale, and they accept a
    // negative char, which std::isalnum would not.
    const auto bad = std::find_if(name.begin(), name.end(), [](char c) {
      return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_');
    });
    if (bad != name.end()) {
      return fail(position + " '" + ShowText(name) +
                  "' holds a byte other than letters, digits and _");
    }
    // The comparison is exact, so two names that differ only in case count as two.
    if (!seen.insert(name).second) return fail("'" + name + "' is listed twice");
    // Added before its line break is looked at, so the name in front of a lone CR is still handed
    // to the caller.
    names.push_back(name);
    const std::string_view lineBreak = listed[i].lineBreak;
    if (lineBreak == "\r") return fail("a lone CR after '" + name + "'");
    if (!lineBreak.empty()) {
      // Several kinds of break in one list are no failure. The set holds each kind once, in
      // alphabetical order, and a list that mixes two reads "separated by CR LF and LF".
      separators.insert(lineBreak == "\n\r" ? "LF CR" : lineBreak == "\r\n" ? "CR LF" : "LF");
    }
  }
  std::string how;
  for (const std::string& s : separators) how += (how.empty() ? "" : " and ") + s;
  return Pass("macro-list", std::to_string(names.size()) + " names, " +
                                std::to_string(list.size()) + " bytes" +
                                (how.empty() ? std::string() : ", separated by " + how));
}

// ---- Macro calls ----------------------------------------------------------------------------

const std::vector<TParamSet>& CallParamSets() {
  // Built on first use and kept for the life of the process, so callers can hold the reference.
  static const std::vector<TParamSet> kSets = [] {
    // The worker calls every macro with every set and picks the floating-point words by the set's
    // index, so inserting or moving a set changes the words that the sets after it run under. The
    // texts with zero bytes give their length explicitly, because a plain literal would end at the
    // first zero. -2147483649 is one below the least 32-bit signed integer.
    std::vector<TParamSet> s = {
        {"no parameters", {}},
        {"empty texts", {"", "", ""}},
        {"not numbers", {"x", "y", "z"}},
        {"out of range", {"99999999999", "-2147483649", "$FFFFFFFFF"}},
        {"zero bytes", {std::string("\0\0", 2), std::string("1\0", 2), std::string(1, '\0')}},
        {"a 64 KiB text", {std::string(64 * 1024, '9')}},
        {"blanks and quotes", {"   ", "\"\"", "'"}},
        {"paths", {"..\\..\\..\\..", "C:\\nowhere\\a.mp3", "\\\\?\\C:\\"}},
        {"control bytes", {"\x01\x1F\x7F\xFF", "%", "%RAM"}},
        {"64 parameters", std::vector<std::string>(64, "1")},
        {"null parameter provider", {}, true},
    };
    return s;
  }();
  return kSets;
}

// The views point at string literals and stay valid for good. A code that is not listed gives an
// empty view, on which ExceptionText shows the number alone.
std::string_view ExceptionName(std::uint32_t code) {
  switch (code) {
    case 0xC0000005:
      return "access violation";
    case 0xC000001D:
      return "illegal instruction";
    case 0xC00000FD:
      return "stack overflow";
    case 0xC0000094:
      return "integer divide by zero";
    case 0xC0000095:
      return "integer overflow";
    case 0xC000008C:
      return "array bounds exceeded";
    case 0xC000008D:
    case 0xC000008E:
    case 0xC000008F:
    case 0xC0000090:
    case 0xC0000091:
    case 0xC0000092:
    case 0xC0000093:
    case 0xC00002B4:
    case 0xC00002B5:
      return "floating-point trap";
    case 0xC0000096:
      return "privileged instruction";
    case 0xE06D7363:
      return "a C++ exception of Visual C++";
    case 0x20474343:
      return "a C++ exception of GCC";
    case 0x0EEDFADE:
      return "a Delphi exception";
    default:
      return "";
  }
}

std::string ExceptionText(std::uint32_t code) {
  const std::string_view name = ExceptionName(code);
  // 0xC0000005 gives "exception 0xC0000005 (access violation)".
  return "exception " + Hex(code, 8) + (name.empty() ? "" : " (" + std::string(name) + ")");
}

namespace {

// One point over every call: the calls that break `broken` (which describes the breach) fail
// it, named with their figures.
template <typename Broken>
TCheckPoint OverCalls(const std::vector<TCallSeen>& calls, std::string id,
                      const std::string& passFigure, Broken broken) {
  std::vector<std::string> breaches;
  // Also true of an empty list. Without this the point would pass on no evidence, as there would
  // be no breach to find.
  if (std::none_of(calls.begin(), calls.end(), [](const TCallSeen& c) { return c.returned; })) {
    return MakePoint(std::move(id), TVerdict::Skip, "no call returned");
  }
  for (const TCallSeen& call : calls) {
    // A call that did not return has no outcome to judge; JudgeTime is the one that reports it.
    if (!call.returned) continue;
    if (std::string what = broken(call); !what.empty())
      breaches.push_back(CallName(call) + ": " + what);
  }
  if (breaches.empty()) return Pass(std::move(id), passFigure);
  return Fail(std::move(id), JoinSome(breaches));
}

}  // namespace

std::vector<TCheckPoint> SkipCallPoints(const std::string& reason) {
  std::vector<TCheckPoint> points;
  // The range takes in "results", "references", "time" and "errors", the same four points in the
  // same order as JudgeCalls gives. A point added between them in kCheckPoints needs its
  // counterpart there.
  for (const TPointName& name : PointsFromTo("results", "errors")) {
    points.push_back(MakePoint(name.id, TVerdict::Skip, reason));
  }
  return points;
}

namespace {

// What the points over the calls count.
struct TCallTally {
  std::size_t returned = 0, completed = 0, raisedErrors = 0;
  // Both point into the vector given to TallyCalls, so it must outlive the tally and stay
  // unchanged meanwhile.
  const TCallSeen* slowest = nullptr;
  const TCallSeen* hung = nullptr;  // the call that did not return (the check stopped there)
};

TCallTally TallyCalls(const std::vector<TCallSeen>& calls) {
  TCallTally tally;
  for (const TCallSeen& call : calls) {
    if (!call.returned) {
      tally.hung = &call;
      continue;
    }
    ++tally.returned;
    tally.completed += call.completed ? 1 : 0;
    // Counts only the plug-in's own error exception. A fault of another kind is in `returned` but
    // in neither of the other two counts.
    tally.raisedErrors += call.raised && call.code == kHostErrorCode ? 1 : 0;
    // The strict comparison keeps the first of several equally slow calls.
    if (tally.slowest == nullptr || call.seconds > tally.slowest->seconds) tally.slowest = &call;
  }
  return tally;
}

std::string CallCount(const TCallTally& tally) {
  return std::to_string(tally.returned) + " calls";
}

// Each completed call returned MacroResultCode and handed over one result with that code.
TCheckPoint JudgeResults(const std::vector<TCallSeen>& calls, const TCallTally& tally) {
  return OverCalls(
      calls, "results",
      std::to_string(tally.completed) + " of " + CallCount(tally) + " returned " +
          std::to_string(MacroResultCode) + " and handed over one result with that code" +
          (tally.completed == tally.returned ? "" : "; the others raised an exception"),
      [](const TCallSeen& call) -> std::string {
        // Has to come before the test of `completed`: the worker clears that flag for a thread
        // that ended inside the plug-in, and the next test would let the call through.
        if (call.threadEnded) {
          return "its thread ended inside the plug-in (exit code " +
                 std::to_string(call.threadExitCode) + ") instead of returning";
        }
        // What is left here raised an exception, which is for JudgeErrors to judge.
        if (!call.completed) return {};
        if (call.result != MacroResultCode) return "returned " + std::to_string(call.result);
        if (call.setTextCalls != 1) {
          return "called SetText " + std::to_string(call.setTextCalls) + " times";
        }
        if (call.setTextCode != MacroResultCode) {
          return "handed over the result with code " + std::to_string(call.setTextCode);
        }
        return {};
      });
}

// AddRef and Release balanced on both providers.
TCheckPoint JudgeReferences(const std::vector<TCallSeen>& calls, const TCallTally& tally) {
  return OverCalls(
      calls, "references", "AddRef and Release balanced on both providers in " + CallCount(tally),
      [](const TCallSeen& call) -> std::string {
        if (call.resultReferences == 0 && call.paramReferences == 0) return {};
        // The counts are net: 2 reads "2 left" and -1 reads "1 released too many". Once either is
        // off, both are shown, so the balanced one reads "0 left".
        const auto left = [](int n) {
          return n >= 0 ? std::to_string(n) + " left" : std::to_string(-n) + " released too many";
        };
        return "result provider " + left(call.resultReferences) + ", parameter provider " +
               left(call.paramReferences);
      });
}

// Every call returned within the bound.
TCheckPoint JudgeTime(const TCallTally& tally, double boundSeconds) {
  char bound[32];
  std::snprintf(bound, sizeof bound, "%.0f s", boundSeconds);
  // Only a call that never returned fails the point; `boundSeconds` goes into the text and is not
  // compared with the measured times.
  if (tally.hung != nullptr) {
    return Fail("time", CallName(*tally.hung) + " did not return within " + bound +
                            "; the check stopped there");
  }
  char figure[64];
  // With no call tallied `slowest` is null, and the figure then says "none" and 0.00 s.
  std::snprintf(figure, sizeof figure, "%.2f s",
                tally.slowest != nullptr ? tally.slowest->seconds : 0.0);
  return Pass("time",
              "every call returned within " + std::string(bound) + "; the slowest, " +
                  (tally.slowest != nullptr ? CallName(*tally.slowest) : std::string("none")) +
                  ", took " + figure);
}

// Every exception that left a call is the error exception, non-continuable, with a readable
// message that lasts: not in the calling thread's stack, the same after the thread ran on.
TCheckPoint JudgeErrors(const std::vector<TCallSeen>& calls, const TCallTally& tally) {
  std::string example;
  for (const TCallSeen& call : calls) {
    // Picks the first error with a readable message, cut to 80 bytes so that a long text does not
    // swamp the figure.
    if (call.returned && call.raised && call.code == kHostErrorCode && call.message) {
      example = ", e.g. " + CallName(call) + ": \"" + ShowText(call.message->substr(0, 80)) + "\"";
      break;
    }
  }
  return OverCalls(calls, "errors",
                   tally.raisedErrors == 0
                       ? "no call raised an error"
                       : std::to_string(tally.raisedErrors) + " of " + CallCount(tally) +
                             " raised the error exception " + Hex(kHostErrorCode, 8) +
                             ", each non-continuable, its message readable, outside the "
                             "calling thread's stack and the same after the thread ran on" +
                             example,
                   [](const TCallSeen& call) -> std::string {
                     if (!call.raised) return {};
                     if (call.code != kHostErrorCode)
                       return ExceptionText(call.code) + " left the call";
                     // Bit 0 is EXCEPTION_NONCONTINUABLE, written as a number because this code
                     // does without windows.h.
                     if ((call.flags & 1) == 0)
                       return "the error exception is not marked non-continuable";
                     // Tested ahead of the message: the worker reads the text only when the count
                     // is right, so a wrong count would otherwise be reported as an unreadable
                     // message.
                     if (call.argumentCount != kHostErrorArgumentCount) {
                       return "the error exception has " + std::to_string(call.argumentCount) +
                              " arguments, not " + std::to_string(kHostErrorArgumentCount);
                     }
                     // Must stay ahead of the tests below, which look into the optional. A message
                     // of length 0 is present but empty, and so gets its own wording.
                     if (!call.message)
                       return "the error message cannot be read at the address it gives";
                     if (call.message->empty()) return "the error message is empty";
                     if (call.messageInStack)
                       return "the error message lies in the calling thread's stack";
                     // Between the two readings the worker overwrote stack and heap, so a text
                     // kept in freed memory is likely to be gone or altered by now.
                     if (!call.messageLater)
                       return "the error message cannot be read after the thread ran on";
                     if (*call.messageLater != *call.message)
                       return "the error message changed after the thread ran on";
                     return {};
                   });
}

}  // namespace

std::vector<TCheckPoint> JudgeCalls(const std::vector<TCallSeen>& calls, double boundSeconds) {
  // One tally serves all the points, so the counts in their figures agree.
  const TCallTally tally = TallyCalls(calls);
  return {JudgeResults(calls, tally), JudgeReferences(calls, tally), JudgeTime(tally, boundSeconds),
          JudgeErrors(calls, tally)};
}

// ---- Loading and unloading ------------------------------------------------------------------

TCheckPoint JudgeLoadUnload(const TProcessUse& before, const TProcessUse& after, int cycles,
                            int failedCycles) {
  char memory[96];
  std::snprintf(memory, sizeof memory, "private memory %.2f -> %.2f MB",
                static_cast<double>(before.privateBytes) / 1048576.0,
                static_cast<double>(after.privateBytes) / 1048576.0);
  const std::string figure = std::to_string(cycles) + " cycles of load, TBP_Initialize, a call, " +
                             "TBP_Finalize, unload: handles " + std::to_string(before.handles) +
                             " -> " + std::to_string(after.handles) + ", " + memory;
  // Failures come first, as the figures of cycles that went wrong say little about leaks. The
  // worker counts failures over the warm-up too, hence the larger total, while `cycles` and the
  // growth cover only the measured cycles.
  if (failedCycles > 0) {
    return Fail("load-unload", std::to_string(failedCycles) + " of " +
                                   std::to_string(cycles + kLoadWarmUpCycles) +
                                   " cycles failed to load or raised; " + figure);
  }
  // Growth of exactly the bound still passes. Adding the bound to the earlier figure, instead of
  // subtracting, also copes with use that shrank.
  const bool handlesGrew = after.handles > before.handles + kHandleGrowthBound;
  const bool memoryGrew = after.privateBytes > before.privateBytes + kMemoryGrowthBound;
  if (handlesGrew || memoryGrew) {
    return Fail("load-unload",
                std::string(handlesGrew && memoryGrew ? "handles and memory"
                            : handlesGrew             ? "handles"
                                                      : "memory") +
                    " grew: " + figure + " (allowed: " + std::to_string(kHandleGrowthBound) +
                    " handles, " + std::to_string(kMemoryGrowthBound / 1048576) + " MB)");
  }
  return Pass("load-unload", figure);
}

// ---- The host's state around every export --------------------------------------------------

namespace {

// One point over every export called: the calls that change what `changed` looks at fail it.
template <typename Changed>
TCheckPoint OverStates(const std::vector<TStateSeen>& states, std::string id,
                       const std::string& passFigure, Changed changed) {
  if (states.empty()) {
    return MakePoint(std::move(id), TVerdict::Skip, "no export was called");
  }
  // The same breach in many calls (TBP_Initialize at every load) is named once, counted.
  std::vector<std::pair<std::string, int>> breaches;
  for (const TStateSeen& state : states) {
    // The text carries the values as well as the export, so one export that makes two different
    // changes gives two breaches.
    const std::string what = changed(state.before, state.after);
    if (what.empty()) continue;
    const std::string breach = state.call + ": " + what;
    // A linear search keeps the breaches in the order they were first seen.
    const auto same = std::find_if(breaches.begin(), breaches.end(),
                                   [&](const auto& b) { return b.first == breach; });
    if (same != breaches.end()) {
      ++same->second;
    } else {
      breaches.emplace_back(breach, 1);
    }
  }
  if (breaches.empty()) return Pass(std::move(id), passFigure);
  std::vector<std::string> named;
  for (const auto& [breach, times] : breaches) {
    named.push_back(breach + (times > 1 ? " (" + std::to_string(times) + " calls)" : ""));
  }
  // Counting before joining gives the few places in the figure to different breaches, not to
  // repeats of one.
  return Fail(std::move(id), JoinSome(named));
}

template <typename T>
std::string Changed(const char* what, const T& before, const T& after,
                    std::string (*show)(const T&)) {
  // Equal values give an empty string, which OverStates reads as no breach. Otherwise 0 and 2
  // under "thread priority " give "thread priority 0 went in, 2 came back".
  if (before == after) return {};
  return std::string(what) + show(before) + " went in, " + show(after) + " came back";
}

}  // namespace

std::vector<TCheckPoint> JudgeStates(const std::vector<TStateSeen>& states) {
  const std::string count = std::to_string(states.size()) + " export calls";
  std::string x87Words, mxcsrWords;
  for (const THostFloatWords& w : kHostFloatWords) {
    x87Words += (x87Words.empty() ? "" : " and ") + Hex(w.x87Control, 4);
    mxcsrWords += (mxcsrWords.empty() ? "" : " and ") + Hex(w.mxcsr, 4);
  }
  // Static, so that the lambdas below can use them without a capture. The + at each use turns them
  // into the plain function pointer that Changed takes, and naming its type argument lets a field
  // of another integer type convert.
  static const auto kHex4 = [](const std::uint32_t& v) { return Hex(v, 4); };
  static const auto kNumber = [](const int& v) { return std::to_string(v); };
  static const auto kQuoted = [](const std::string& v) { return "'" + ShowText(v) + "'"; };
  std::vector<TCheckPoint> points;
  points.push_back(OverStates(states, "x87-control-word",
                              "as it went in, in " + count + " (host words " + x87Words + ")",
                              [](const THostState& b, const THostState& a) {
                                return Changed<std::uint32_t>("", b.x87, a.x87, +kHex4);
                              }));
  points.push_back(OverStates(states, "mxcsr",
                              "as it went in, in " + count + " (host values " + mxcsrWords + ")",
                              [](const THostState& b, const THostState& a) {
                                return Changed<std::uint32_t>("", b.mxcsr, a.mxcsr, +kHex4);
                              }));
  points.push_back(OverStates(
      states, "priority", "thread priority and process priority class as they went in, in " + count,
      [](const THostState& b, const THostState& a) {
        // Both values are always compared, so a call that changed the two of them has both named,
        // joined by a comma.
        std::string what =
            Changed<int>("thread priority ", b.threadPriority, a.threadPriority, +kNumber);
        const std::string cls =
            Changed<std::uint32_t>("priority class ", b.priorityClass, a.priorityClass, +kHex4);
        if (!cls.empty()) what += (what.empty() ? "" : ", ") + cls;
        return what;
      }));
  points.push_back(OverStates(
      states, "process-state", "current directory and error mode as they went in, in " + count,
      [](const THostState& b, const THostState& a) {
        std::string what =
            Changed<std::string>("current directory ", b.directory, a.directory, +kQuoted);
        const std::string mode =
            Changed<std::uint32_t>("error mode ", b.errorMode, a.errorMode, +kHex4);
        if (!mode.empty()) what += (what.empty() ? "" : ", ") + mode;
        return what;
      }));
  return points;
}

// ---- Memory per call, threads left ---------------------------------------------------------

TCheckPoint JudgeMemoryPerCall(const std::string& call, const TProcessUse& before,
                               const TProcessUse& after, int calls, int failedCalls) {
  const std::string figure = std::to_string(calls) + " calls of " + call + ": private memory " +
                             MegaBytes(before.privateBytes) + " -> " +
                             MegaBytes(after.privateBytes) + " MB";
  // The worker resets its failure count after the warm-up, so this covers only the measured calls,
  // unlike the count for load and unload. A call that raised the plug-in's own error is not
  // counted as failed.
  if (failedCalls > 0) {
    return Fail("memory-per-call",
                std::to_string(failedCalls) + " calls did not return normally; " + figure);
  }
  // The bound is for the whole run, not for one call. Inside this branch the difference is
  // positive, so the subtraction cannot wrap, but the division needs `calls` above 0. Growth of
  // 2000000 bytes over 1000 calls would be reported as about 2000 bytes a call.
  if (after.privateBytes > before.privateBytes + kCallMemoryGrowthBound) {
    const std::uint64_t perCall =
        (after.privateBytes - before.privateBytes) / static_cast<std::uint64_t>(calls);
    return Fail("memory-per-call",
                "memory grew: " + figure + ", about " + std::to_string(perCall) +
                    " bytes a call (allowed: " + std::to_string(kCallMemoryGrowthBound / 1024) +
                    " KB in all)");
  }
  return Pass("memory-per-call", figure);
}

TCheckPoint JudgeThreadsLeft(int threadsBefore, int threadsAfter) {
  const std::string figure = "threads " + std::to_string(threadsBefore) +
                             " before the first load, " + std::to_string(threadsAfter) +
                             " after the last unload";
  // Fewer threads than before is a pass. The worker has already waited up to 30 times 100 ms for
  // extra threads to end, so those counted here outlasted that wait; 3 before and 5 after are
  // reported as 2.
  if (threadsAfter > threadsBefore) {
    return Fail("threads",
                std::to_string(threadsAfter - threadsBefore) +
                    " threads the plug-in started still run after its last unload: " + figure);
  }
  return Pass("threads", figure);
}

}  // namespace tbp::host
