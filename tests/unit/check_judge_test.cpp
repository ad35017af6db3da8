/*
 * Tests the text records of a plug-in check and the judge that turns them into check points,
 * without loading a plug-in or starting a process. WholeRun scripts the record lines of a good
 * run, and RunUpTo cuts that script off after a chosen record. The judge tests feed such lines one
 * by one to the CheckJudge inside a Judged, which collects the emitted points, and then compare
 * verdicts and figures. For a run that breaks off, Abandon is called after the last line. The
 * protocol tests encode and decode records directly.
 */
#include "host/check_judge.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tbp_interface.hpp"
#include "host/check_protocol.hpp"

using namespace tbp::host;

namespace {

// EncodeRecord ends a record with a newline, while the judge and DecodeRecord are given the line
// without it.
std::string Line(const std::vector<std::string>& fields) {
  std::string line = EncodeRecord(fields);
  line.pop_back();  // the '\n'
  return line;
}

// A judge that keeps what it emits, in order.
struct Judged {
  // Declared before the judge, so that the vector exists before the callback that fills it. That
  // callback holds `this`, so a Judged must stay where it was built: a copy's judge would still
  // write into the original.
  std::vector<TCheckPoint> emitted;
  CheckJudge judge{[this](const TCheckPoint& p) { emitted.push_back(p); },
                   [](std::string_view text) { return std::string(text); }};
  // Null when the judge has no point of that id, so a test asserts on the pointer first where the
  // point itself is in question.
  const TCheckPoint* Point(const std::string& id) const {
    for (const TCheckPoint& p : judge.points()) {
      if (p.id == id) return &p;
    }
    return nullptr;
  }
};

// The records of a short run of a plug-in that keeps the contract, up to `upTo` (exclusive).
std::vector<std::string> WholeRun() {
  std::vector<std::string> exports = {"exports"};
  // Three fields for each entry of the export table, so the record grows with the table.
  for (std::size_t i = 0; i < std::size(tbp::kExportTable); ++i) {
    exports.insert(exports.end(), {"1", "1", "1"});
  }
  // The buffer rule's seven copies of a text "ECHO": null, null 100, -1, 0, 1, exact, larger.
  const auto buffer = [](const char* name, const std::string& text) {
    const std::string n = std::to_string(text.size());
    // Each entry gives whether the buffer was null, the size passed, the count returned and the
    // bytes written. Null and -1 get the full length 4 and write nothing; size 1 returns 1 and
    // writes "E"; size 20 still returns 4. The counts are fixed numbers, so the text has to be
    // four characters long.
    return Line(BufferRecord(name, {{true, 0, 4, ""},
                                    {true, 100, 4, ""},
                                    {false, -1, 4, ""},
                                    {false, 0, 0, ""},
                                    {false, 1, 1, text.substr(0, 1)},
                                    {false, 4, 4, text},
                                    {false, 4 + 16, 4, text}}));
  };
  TCallSeen call;
  call.macro = "ECHO";
  call.paramLabel = "no parameters";
  call.returned = call.completed = true;
  call.result = call.setTextCode = tbp::MacroResultCode;
  call.setTextCalls = 1;
  // Used below as both the state before and the state after TBP_Initialize, so the judge sees
  // nothing changed by the call.
  THostState host;
  host.x87 = 0x027F;
  host.directory = "Z:\\";
  // Order matters: a step record comes before the work it names and "done" after it. Cutting the
  // list between the two gives a run that stopped inside that step, which the tests of broken-off
  // runs depend on.
  return {Line({"step", "load", "loading the plug-in"}),
          Line({"done"}),
          Line(exports),
          buffer("TBP_GetName", "ECHO"),
          buffer("TBP_GetVersion", "ECHO"),
          buffer("TBP_GetMacroList", "ECHO"),
          buffer("TBP_GetInfo", "ECHO"),
          Line({"step", "start", "TBP_Initialize"}),
          Line(StateRecord({"TBP_Initialize", host, host})),
          Line({"done"}),
          Line({"start", "0", "1"}),
          Line({"step", "calls", "%ECHO (no parameters)"}),
          Line({"done"}),
          Line(CallRecord(call)),
          Line({"calls-end"}),
          Line({"memory", "%ECHO (no parameters)", "0", "200", "30", "1000", "30", "1000"}),
          Line({"step", "stop", "TBP_Finalize"}),
          Line({"done"}),
          Line({"stop"}),
          Line({"cycles", "100", "0", "30", "1000", "30", "1000"}),
          Line({"threads", "2", "2"}),
          Line({"end"})};
}

// The run up to the first line that starts with `prefix`, that line included.
std::vector<std::string> RunUpTo(const std::string& prefix) {
  // The prefix is matched against the encoded line, so a tab in it is the field separator:
  // "step\tcalls" finds the calls step and no other. A prefix that matches nothing gives the whole
  // run.
  std::vector<std::string> lines;
  for (const std::string& line : WholeRun()) {
    lines.push_back(line);
    if (line.rfind(prefix, 0) == 0) break;
  }
  return lines;
}

}  // namespace

TEST(CheckProtocol, RecordsRoundTripWithAnyBytes) {
  // The length 11 is spelled out because the text contains a zero byte, where a plain literal
  // would end. The empty last field checks that it is not dropped in decoding.
  const std::vector<std::string> fields = {"call", std::string("a\tb\nc%d\0e\x7F\xFF", 11), ""};
  const std::string line = EncodeRecord(fields);
  // The first tab is the separator after the four letters of "call", and the only newline is the
  // record's last byte, so the newline inside the field was escaped.
  EXPECT_EQ(line.find('\t'), 4u);
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  EXPECT_EQ(DecodeRecord(std::string_view(line).substr(0, line.size() - 1)), fields);

  TCallSeen call;
  call.macro = "LYRIC";
  call.paramLabel = "not numbers";
  call.returned = call.raised = true;
  call.code = tbp::kHostErrorCode;
  call.flags = 1;
  call.argumentCount = 2;
  call.message = "'x' is not\ta valid integer value";
  call.messageInStack = true;
  call.messageLater = "changed";
  call.resultReferences = -1;
  // 0.25 has an exact binary form, so a difference after reading would come from the record's text
  // and not from rounding.
  call.seconds = 0.25;
  const auto read = ReadCallRecord(DecodeRecord(Line(CallRecord(call))));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->message, call.message);
  EXPECT_TRUE(read->messageInStack);
  EXPECT_EQ(read->messageLater, call.messageLater);
  EXPECT_EQ(read->code, call.code);
  EXPECT_EQ(read->resultReferences, -1);
  EXPECT_DOUBLE_EQ(read->seconds, 0.25);
  EXPECT_FALSE(ReadCallRecord({"call", "too few"}).has_value());

  // Only the state after the call is filled in, so reading the two states in the wrong order would
  // show.
  TStateSeen state{"TBP_Initialize", {}, {}};
  state.after.directory = "C:\\";
  state.after.errorMode = 0x8003;
  const auto readState = ReadStateRecord(DecodeRecord(Line(StateRecord(state))));
  ASSERT_TRUE(readState.has_value());
  EXPECT_EQ(readState->after.directory, "C:\\");
  EXPECT_EQ(readState->after.errorMode, 0x8003u);
}

// A record is read only when it has exactly its fields: one more spoils it as one fewer does.
TEST(CheckProtocol, ARecordWithAnExtraFieldIsRefused) {
  TCallSeen call;
  call.macro = "RAM";
  std::vector<std::string> callFields = CallRecord(call);
  // Shows that the record is readable as it is, so the refusal below can only be due to the added
  // field.
  ASSERT_TRUE(ReadCallRecord(callFields).has_value());
  callFields.emplace_back("0");
  EXPECT_FALSE(ReadCallRecord(callFields).has_value());

  std::vector<std::string> stateFields = StateRecord({"TBP_GetName", {}, {}});
  ASSERT_TRUE(ReadStateRecord(stateFields).has_value());
  // Even an empty field counts as one too many.
  stateFields.emplace_back("");
  EXPECT_FALSE(ReadStateRecord(stateFields).has_value());
}

// A '%' without two hex digits behind it is a byte of the field as it stands. The lines are
// held in buffers of exactly their size, so that a look past the end is an overread (the
// sanitizer's), not a look at a terminating zero.
TEST(CheckProtocol, AnEscapeCutShortAtTheLineEndIsReadAsItStands) {
  // An escape that is complete at the line's end is still decoded ("%4F" gives "O"), and a good
  // one before a cut one is unaffected: "%41%4" gives "A%4". In "%4G" the length suffices but G is
  // no hex digit.
  const struct {
    std::string line;
    std::vector<std::string> fields;
  } cases[] = {
      {"ab%4", {"ab%4"}},   {"ab%", {"ab%"}},         {"%", {"%"}},     {"a\t%4F", {"a", "O"}},
      {"x\t%", {"x", "%"}}, {"%4\t%F", {"%4", "%F"}}, {"%4G", {"%4G"}}, {"%41%4", {"A%4"}},
  };
  for (const auto& c : cases) {
    const std::vector<char> exact(c.line.begin(), c.line.end());
    EXPECT_EQ(DecodeRecord(std::string_view(exact.data(), exact.size())), c.fields) << c.line;
  }
}

TEST(CheckJudge, AWholeRunPassesEveryPointAsItsRecordsCome) {
  Judged judged;
  // This point comes from no record: it is handed to the judge with its verdict already made.
  judged.judge.Add({"file", "file", TVerdict::Pass, "a DLL"});
  for (const std::string& line : WholeRun()) {
    // Taken anew for each line, so the difference counts only the points which that one record
    // brought about.
    const std::size_t before = judged.emitted.size();
    judged.judge.Line(line);
    // The macro list is judged with the list's buffer, the call points at the end of the calls.
    if (line.rfind("calls-end", 0) == 0) {
      EXPECT_EQ(judged.emitted.size(), before + 4);
    }
  }
  EXPECT_TRUE(judged.judge.finished());
  ASSERT_EQ(judged.emitted.size(), 20u);
  for (const TCheckPoint& p : judged.emitted) {
    EXPECT_EQ(p.verdict, TVerdict::Pass) << p.id << ": " << p.figure;
  }
  // The list's text is "ECHO": one name, four bytes.
  EXPECT_EQ(judged.Point("macro-list")->figure, "1 names, 4 bytes");
}

TEST(CheckJudge, ABufferWrittenPastItsCountFailsOnReplay) {
  Judged judged;
  // The null and -1 entries are as in a good run. The size 0 entry returns 0 yet has four bytes
  // written, so the very first, byte 0, is already past the count.
  judged.judge.Line(Line(BufferRecord(
      "TBP_GetName",
      {{true, 0, 4, ""}, {true, 100, 4, ""}, {false, -1, 4, ""}, {false, 0, 0, "ECHO"}})));
  ASSERT_NE(judged.Point("buffer.TBP_GetName"), nullptr);
  EXPECT_EQ(judged.Point("buffer.TBP_GetName")->verdict, TVerdict::Fail);
  EXPECT_EQ(judged.Point("buffer.TBP_GetName")->figure,
            "size 0: byte 0 written, past the 0 it returned");
}

TEST(CheckJudge, AWorkerThatHangsOrEndsFailsThePointOfItsStep) {
  // While a step is open, the fault goes to a point of that step. In the calls step the point
  // depends on how it stopped: a hang fails "time", an ended process fails "errors". In the last
  // case every step is done, so the text says "after TBP_Finalize" and the next point still open,
  // "threads", fails.
  const struct {
    const char* upTo;  // the last record the worker wrote
    bool hung;
    const char* point;
    const char* figure;
  } cases[] = {
      {"step\tstart", true, "start",
       "TBP_Initialize did not return within 10 s; the check stopped there"},
      {"step\tstart", false, "start",
       "the check's process ended during TBP_Initialize: exit code 0"},
      {"step\tcalls", true, "time",
       "%ECHO (no parameters) did not return within 10 s; the check stopped there"},
      {"step\tcalls", false, "errors",
       "the check's process ended during %ECHO (no parameters): exit code 0"},
      {"step\tstop", true, "stop",
       "TBP_Finalize did not return within 10 s; the check stopped there"},
      {"step\tload", false, "load",
       "the check's process ended during loading the plug-in: exit code 0"},
      {"cycles", false, "threads", "the check's process ended after TBP_Finalize: exit code 0"},
  };
  for (const auto& c : cases) {
    Judged judged;
    for (const std::string& line : RunUpTo(c.upTo)) judged.judge.Line(line);
    // The 10 is the limit in seconds that the figures of the hung cases quote; the exit code text
    // appears only in the others.
    judged.judge.Abandon(c.hung, 10, "exit code 0");
    const TCheckPoint* point = judged.Point(c.point);
    ASSERT_NE(point, nullptr) << c.figure;
    EXPECT_EQ(point->verdict, TVerdict::Fail) << c.figure;
    EXPECT_EQ(point->figure, c.figure);
    // One stop must fail one point only; the others may pass or be skipped.
    for (const TCheckPoint& other : judged.judge.points()) {
      if (other.id != c.point) {
        EXPECT_NE(other.verdict, TVerdict::Fail) << c.figure << ": " << other.id;
      }
    }
  }
}

TEST(CheckJudge, AnExceptionNobodyHandledIsNamedByItsCode) {
  Judged judged;
  for (const std::string& line : RunUpTo("step\tcalls")) judged.judge.Line(line);
  // The code travels in decimal and is shown in hexadecimal in the figure.
  judged.judge.Line(Line({"died", "3765269347"}));  // 0xE06D7363
  // The exit code is the same number, but the figure names the exception: a "died" record takes
  // precedence over the text given here.
  judged.judge.Abandon(false, 10, "exit code 3765269347");
  EXPECT_EQ(judged.Point("errors")->figure,
            "the check's process ended during %ECHO (no parameters): exception 0xE06D7363 (a C++ "
            "exception of Visual C++)");
  // What was seen before is judged; what was not reached is skipped.
  EXPECT_EQ(judged.Point("start")->verdict, TVerdict::Pass);
  // The state record came before the calls step, so this point has what it needs.
  EXPECT_EQ(judged.Point("x87-control-word")->verdict, TVerdict::Pass);
  // The run was cut before the cycles record, and a point without its record is skipped, not
  // failed.
  EXPECT_EQ(judged.Point("load-unload")->verdict, TVerdict::Skip);
  EXPECT_EQ(judged.Point("load-unload")->figure,
            "not reached: the check stopped at %ECHO (no parameters)");
}

TEST(CheckJudge, APlugInThatCannotBeLoadedHasNoFurtherPoints) {
  Judged judged;
  // The load step itself ends normally here; "load-failed" then stands where the exports record
  // would be.
  judged.judge.Line(Line({"step", "load", "loading the plug-in"}));
  judged.judge.Line(Line({"done"}));
  judged.judge.Line(Line({"load-failed", "Module not found. (126)"}));
  judged.judge.Line(Line({"end"}));
  // Unlike an abandoned run, this one reaches its "end" record, and the later points are left out
  // altogether instead of being listed as skipped. The assertion also guards the index below.
  ASSERT_EQ(judged.judge.points().size(), 1u);
  EXPECT_EQ(judged.judge.points()[0].figure, "the system cannot load it: Module not found. (126)");
}
