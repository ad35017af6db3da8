/*
 * Turns the worker's record lines into judged check points. Line decodes a record and picks a
 * branch by its first field: some kinds give a point at once, while call and state records pile up
 * until calls-end and end. Points go through Judge, where the first verdict for an id stands, so a
 * later pass such as SkipTheRest fills just the gaps. The step and done records track where the
 * worker is, and Abandon reads that trail to name the failed point when the worker stops early.
 */
#include "host/check_judge.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "common/tbp_interface.hpp"

namespace tbp::host {

namespace {

// Lenient on purpose of a figure: from_chars leaves value untouched on failure, so empty,
// malformed or out-of-range text gives 0, and "12x" gives 12.
template <typename T>
T Number(const std::string& text) {
  T value{};
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Reads a pair of neighbouring fields, handles then bytes. The caller must have checked that at +
// 1 is within the record, as the has() tests in Line do.
TProcessUse Use(const std::vector<std::string>& fields, std::size_t at) {
  return {Number<std::uint64_t>(fields[at]), Number<std::uint64_t>(fields[at + 1])};
}

}  // namespace

// An empty emit is allowed, since Judge tests it before calling. toUtf8 is called without a test,
// so it must hold a function.
CheckJudge::CheckJudge(Emit emit, ToUtf8 toUtf8)
    : emit_(std::move(emit)), toUtf8_(std::move(toUtf8)) {}

void CheckJudge::Add(TCheckPoint point) {
  Judge(std::move(point));
}

// The first verdict for an id wins and later ones are dropped without being emitted. The emitted
// reference points into points_, which may move when the next point is added, so a receiver that
// needs the point later has to copy it.
void CheckJudge::Judge(TCheckPoint point) {
  if (Judged(point.id)) return;
  points_.push_back(std::move(point));
  if (emit_) emit_(points_.back());
}

bool CheckJudge::Judged(std::string_view id) const {
  return std::any_of(points_.begin(), points_.end(),
                     [&](const TCheckPoint& p) { return p.id == id; });
}

// A record whose kind is unknown or whose field count does not fit matches no branch and is passed
// over. fields[0] can be read even for an empty line, because DecodeRecord returns at least one
// field.
void CheckJudge::Line(std::string_view line) {
  const std::vector<std::string> fields = DecodeRecord(line);
  const std::string& kind = fields[0];
  const auto has = [&](std::size_t count) { return fields.size() == count; };
  if (kind == "step" && has(3)) {
    stepPoint_ = fields[1];
    // lastWhat_ outlives the done record, which clears stepWhat_ alone, so Abandon can still say
    // "after ..." between steps.
    stepWhat_ = lastWhat_ = fields[2];
    callsBegun_ = callsBegun_ || stepPoint_ == "calls";
  } else if (kind == "done") {
    stepWhat_.clear();
  } else if (kind == "load-failed" && has(2)) {
    Judge(MakePoint("load", TVerdict::Fail, "the system cannot load it: " + fields[1]));
  } else if (kind == "exports" && has(1 + 3 * std::size(kExportTable))) {
    std::vector<TExportFound> found;
    for (std::size_t i = 1; i + 2 < fields.size(); i += 3) {
      found.push_back({fields[i] == "1", fields[i + 1] == "1", fields[i + 2] == "1"});
    }
    Judge(JudgeExports(found));
  } else if (kind == "buffer" && fields.size() >= 2 && (fields.size() - 2) % 4 == 0) {
    // The test for two fields comes first in the condition above, as the unsigned size() - 2 would
    // wrap around for a shorter record.
    JudgeBuffer(fields);
  } else if (kind == "skip" && has(3)) {
    Judge(MakePoint(fields[1], TVerdict::Skip, fields[2]));
  } else if (kind == "raised" && has(4)) {
    Judge(MakePoint(
        fields[1], TVerdict::Fail,
        ExceptionText(Number<std::uint32_t>(fields[3])) + " left the plug-in in " + fields[2]));
  } else if (kind == "died" && has(2)) {
    // Just noted here: the code becomes part of the figure when Abandon is called for the ended
    // process.
    diedCode_ = Number<std::uint32_t>(fields[1]);
  } else if (kind == "start" && has(3)) {
    Judge(MakePoint(
        "start", TVerdict::Pass,
        "TBP_Initialize returned; TBP_GetStatus " + fields[1] + ", TBP_NeedConfig " + fields[2]));
  } else if (kind == "call") {
    if (auto call = ReadCallRecord(fields)) calls_.push_back(std::move(*call));
  } else if (kind == "calls-end") {
    for (TCheckPoint& point : JudgeCalls(calls_, kCallBoundSeconds)) Judge(std::move(point));
  } else if (kind == "state") {
    if (auto state = ReadStateRecord(fields)) states_.push_back(std::move(*state));
  } else if (kind == "memory" && has(8)) {
    Judge(JudgeMemoryPerCall(toUtf8_(fields[1]), Use(fields, 4), Use(fields, 6),
                             Number<int>(fields[3]), Number<int>(fields[2])));
  } else if (kind == "stop") {
    Judge(MakePoint("stop", TVerdict::Pass, "TBP_Finalize returned"));
  } else if (kind == "cycles" && has(7)) {
    Judge(JudgeLoadUnload(Use(fields, 3), Use(fields, 5), Number<int>(fields[1]),
                          Number<int>(fields[2])));
  } else if (kind == "threads" && has(3)) {
    Judge(JudgeThreadsLeft(Number<int>(fields[1]), Number<int>(fields[2])));
  } else if (kind == "end") {
    // With a load verdict already in, there are no states to judge, and SkipTheRest adds nothing
    // either.
    if (!Judged("load")) {
      for (TCheckPoint& point : JudgeStates(states_)) Judge(std::move(point));
    }
    SkipTheRest("not run");
    finished_ = true;
  }
}

void CheckJudge::JudgeBuffer(const std::vector<std::string>& fields) {
  const std::string& exportName = fields[1];
  std::vector<TCopySeen> copies;
  for (std::size_t i = 2; i + 3 < fields.size(); i += 4) {
    copies.push_back({fields[i] == "1", Number<std::int32_t>(fields[i + 1]),
                      Number<std::int32_t>(fields[i + 2]), fields[i + 3]});
  }
  // The rule runs again over what the worker saw: each copy hands back its count and bytes.
  std::size_t next = 0;
  // Upper limit for the bytes replayed into a buffer, set by the first copy's count. If that was
  // 12, at most 12 + kBufferGuardBytes bytes are written; a negative count is taken as 0.
  std::size_t extent = 0;
  const TCopyText replay = [&](char* buffer, std::int32_t) -> std::int32_t {
    // More calls than the worker recorded get -1.
    if (next >= copies.size()) return -1;
    const TCopySeen& copy = copies[next++];
    if (next == 1)
      extent = static_cast<std::size_t>(std::max(copy.returned, 0)) + kBufferGuardBytes;
    if (buffer != nullptr) {
      std::memcpy(buffer, copy.bytes.data(), std::min(copy.bytes.size(), extent));
    }
    return copy.returned;
  };
  std::string text;
  TCheckPoint point = CheckBufferRule(exportName, replay, text);
  // Has to be read before point is moved into Judge on the next line.
  const bool listRead = exportName == "TBP_GetMacroList" && point.verdict == TVerdict::Pass;
  Judge(std::move(point));
  if (exportName == "TBP_GetMacroList") {
    std::vector<std::string> names;
    // Valid names are ASCII, the same bytes in either code page; others show in UTF-8.
    Judge(listRead ? CheckMacroList(toUtf8_(text), names)
                   : MakePoint("macro-list", TVerdict::Skip, "the macro list could not be read"));
  }
}

void CheckJudge::JudgeCallsSoFar(const std::string& failId, const std::string& failFigure) {
  for (TCheckPoint& point : JudgeCalls(calls_, kCallBoundSeconds)) {
    // The failed point keeps its id and title but takes the given figure, whatever the calls
    // recorded so far would have given it.
    if (point.id == failId) point = {point.id, point.title, TVerdict::Fail, failFigure};
    Judge(std::move(point));
  }
}

// The order matters because first verdicts stand: the points of the calls, the failed point, the
// states, then skips for what is left. finished_ stays false. For example, a hang in
// TBP_Initialize with a bound of 30 gives "TBP_Initialize did not return within 30 s; the check
// stopped there".
void CheckJudge::Abandon(bool hung, double boundSeconds, const std::string& how) {
  char bound[32];
  std::snprintf(bound, sizeof bound, "%.0f s", boundSeconds);
  const bool inStep = !stepWhat_.empty();
  const std::string where = inStep              ? stepWhat_
                            : lastWhat_.empty() ? std::string("the start")
                                                : "after " + lastWhat_;
  const std::string figure = hung ? (inStep ? where + " did not return within " + bound
                                            : "the check's process did not go on within " +
                                                  std::string(bound) + ", " + where) +
                                        "; the check stopped there"
                                  : "the check's process ended " +
                                        std::string(inStep ? "during " : "") + where + ": " +
                                        (diedCode_ ? ExceptionText(*diedCode_) : how);
  // A process that ends or stops between steps: a thread the plug-in left behind.
  std::string failId = inStep ? stepPoint_ : "threads";
  // The calls step covers several points, so the failure goes to the one that fits: time for a
  // hang, errors for a process that ended.
  if (failId == "calls") failId = hung ? "time" : "errors";
  if (callsBegun_ && !Judged("results")) JudgeCallsSoFar(failId, figure);
  if (!Judged(failId)) Judge(MakePoint(failId, TVerdict::Fail, figure));
  // Without a recorded state there is nothing to judge, and the state points are left to the skip
  // below.
  if (!states_.empty()) {
    for (TCheckPoint& point : JudgeStates(states_)) Judge(std::move(point));
  }
  SkipTheRest("not reached: the check stopped " + std::string(inStep ? "at " : "") + where);
}

// A plug-in that cannot be loaded has no further points.
void CheckJudge::SkipTheRest(const std::string& reason) {
  if (Judged("load")) return;
  for (const TPointName& name : PointsFromTo("exports", "process-state")) {
    Judge(MakePoint(name.id, TVerdict::Skip, reason));
  }
}

}  // namespace tbp::host
