/*
 * Tests the checks that judge a plug-in against its calling contract, with no plug-in loaded:
 * hand-made copy functions, macro lists, call records, host states and growth figures go in, and
 * the verdict and figure of the TCheckPoint that comes out are compared. The call and state tests
 * start from a good record, apply one breach, and expect the matching point to fail with a figure
 * naming the call while the other points pass. Other tests cover the table of points and the text
 * and JSON reports. Figures are compared as text, so a change of wording in a check needs the same
 * change here. The tests share no changing state and can run in any order.
 */
#include "host/conformance.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/tbp_interface.hpp"

using namespace tbp::host;

namespace {

// A copy export that keeps the rule, over `text`.
struct RuleKeeper {
  // Held by value, so a RuleKeeper built as a temporary still owns the bytes it hands out.
  std::string text;
  std::int32_t operator()(char* buffer, std::int32_t size) const {
    const auto length = static_cast<std::int32_t>(text.size());
    // A null buffer asks for the length whatever the size, and a negative size asks for it even
    // with a real buffer. For a text of 15 bytes, a null buffer with size 100 and a real one with
    // size -1 both give 15, and nothing is written.
    if (buffer == nullptr || size < 0) return length;
    const std::int32_t n = std::min(size, length);
    // A short buffer gets the start of the text: size 4 of 15 bytes copies 4 and returns 4. No
    // terminating zero is added, because bytes past the returned count must stay untouched.
    if (n > 0) std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    return n;
  }
};

// Drops the text that was read, since the breach cases judge only the point.
TCheckPoint Buffer(const TCopyText& copy) {
  std::string text;
  return CheckBufferRule("TBP_GetName", copy, text);
}

}  // namespace

TEST(ConformanceBuffer, TheRuleKeptPassesWithTheLength) {
  for (const std::string text : {"Orvane\x92s plugin", "1", ""}) {
    std::string read;
    const TCheckPoint point = CheckBufferRule("TBP_GetName", RuleKeeper{text}, read);
    EXPECT_EQ(point.verdict, TVerdict::Pass) << point.figure;
    EXPECT_EQ(read, text);
    EXPECT_EQ(point.id, "buffer.TBP_GetName");
    // The figure must open with the length in bytes, here the part before the first space. Without
    // a space, find gives npos and substr takes the whole figure.
    EXPECT_EQ(point.figure.substr(0, point.figure.find(' ')), std::to_string(text.size()));
  }
}

TEST(ConformanceBuffer, EachBreachFailsNamingTheProbe) {
  // The text is 15 bytes long, and the cases below repeat that 15 as a literal in both their
  // lambdas and their figures, so a change of the text means changing them too.
  const std::string text = "Orvane\x92s plugin";  // as the plug-in hands it out in code page 1252
  const RuleKeeper keeper{text};
  // Most of these copies break one answer and leave the others to the keeper, so the probe named
  // in the figure is the one that caught the breach. The lambdas hold text and keeper by reference
  // and must not outlive this test.
  const struct {
    const char* what;
    TCopyText copy;
    const char* figure;  // the start of it
  } cases[] = {
      {"negative length", [](char*, std::int32_t) { return -1; },
       "a null buffer gave -1, not a length"},
      {"a null buffer with a size copies",
       [&](char* b, std::int32_t s) { return b == nullptr && s > 0 ? 0 : keeper(b, s); },
       "a null buffer with size 100 gave 0, not the length 15"},
      {"size -1 copies instead of answering the length",
       [&](char* b, std::int32_t s) { return keeper(b, s < 0 ? 15 : s); }, ""},
      {"size 0 answers the length",
       [&](char* b, std::int32_t s) { return s == 0 ? 15 : keeper(b, s); },
       "size 0 gave 15, not 0"},
      {"a terminating zero written",
       [&](char* b, std::int32_t s) {
         // The zero goes just behind the copied bytes, and only where the size leaves room. A
         // buffer of exactly 15 bytes therefore shows nothing wrong; it takes a larger one to find
         // byte 15 changed.
         const std::int32_t n = keeper(b, s);
         if (b != nullptr && s > n) b[n] = '\0';
         return n;
       },
       "a larger buffer: byte 15 written, past the 15 it returned"},
      {"writes the whole text whatever the size",
       [&](char* b, std::int32_t s) {
         // Writes all 15 bytes even when told the size is 0, so the probe's real buffer has to be
         // larger than the size it names.
         if (b != nullptr && s >= 0) std::memcpy(b, text.data(), text.size());
         return keeper(b, s);
       },
       "size 0: byte 0 written, past the 0 it returned"},
      {"returns the length for a short buffer",
       [&](char* b, std::int32_t s) {
         // The comma runs the keeper's correct copy, drops its count and answers 15. At size 1 one
         // byte is copied but 15 is returned.
         return b != nullptr && s > 0 ? (keeper(b, s), 15) : keeper(b, s);
       },
       "size 1 gave 15, not 1"},
      {"a huge length", [](char*, std::int32_t) { return 0x7FFFFFFF; },
       "a null buffer gave 2147483647 bytes, more than 16 MiB"},
  };
  for (const auto& c : cases) {
    const TCheckPoint point = Buffer(c.copy);
    EXPECT_EQ(point.verdict, TVerdict::Fail) << c.what;
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // figure begins with the expected text.
    EXPECT_EQ(point.figure.rfind(c.figure, 0), 0u) << c.what << ": " << point.figure;
  }
}

// LF CR, CR LF and a single LF are all accepted as separators, and the figure says which one was
// found. Its byte count includes them: 6 + 2 + 7 + 2 + 3 = 20 for the first list. A single name
// has no separator to report.
TEST(ConformanceMacroList, WellFormedListsPass) {
  const struct {
    std::string list;
    std::vector<std::string> names;
    const char* figure;
  } cases[] = {
      {"WINAMP\n\rNEWYEAR\n\rRAM",
       {"WINAMP", "NEWYEAR", "RAM"},
       "3 names, 20 bytes, separated by LF CR"},
      {"A\r\nB_2", {"A", "B_2"}, "2 names, 6 bytes, separated by CR LF"},
      {"A\nb", {"A", "b"}, "2 names, 3 bytes, separated by LF"},
      {"ONE", {"ONE"}, "1 names, 3 bytes"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    const TCheckPoint point = CheckMacroList(c.list, names);
    EXPECT_EQ(point.verdict, TVerdict::Pass) << c.list;
    EXPECT_EQ(point.figure, c.figure);
    EXPECT_EQ(names, c.names);
  }
}

TEST(ConformanceMacroList, MalformedListsFailNamingTheFault) {
  const struct {
    // A std::string, because one case holds a zero byte and gives its length, 4. Built from a
    // plain literal it would end after RAM and be a well-formed list. Names are numbered from 1 in
    // the figures, and an empty name takes a number too.
    std::string list;
    const char* figure;
  } cases[] = {
      {"", "empty: no macros listed"},
      {"\n\rRAM", "name 1 is empty (a line break first)"},
      {"RAM\n\r", "name 2 is empty (two line breaks in a row, or one last)"},
      {"RAM\n\r\n\rCPU", "name 2 is empty (two line breaks in a row, or one last)"},
      {"RAM\n\nCPU", "name 2 is empty (two line breaks in a row, or one last)"},
      {"RAM\rCPU", "a lone CR after 'RAM'"},
      {"RAM\n\r%CPU", "name 2 '%CPU' holds a byte other than letters, digits and _"},
      {"RAM X", "name 1 'RAM X' holds a byte other than letters, digits and _"},
      {std::string("RAM\0", 4), "name 1 'RAM\\x00' holds a byte other than letters, digits and _"},
      {"RAM\n\rRAM", "'RAM' is listed twice"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    const TCheckPoint point = CheckMacroList(c.list, names);
    EXPECT_EQ(point.verdict, TVerdict::Fail) << c.figure;
    EXPECT_EQ(point.figure, c.figure);
  }
}

TEST(ConformanceExports, AllMissingOrMisplacedExportsAreNamedTogether) {
  // One entry for each row of kExportTable, in its order; the ordinal is the index plus one, as
  // index 5 is ordinal 6. As the three cases below show, the flags say whether the name was found,
  // whether its ordinal holds an export, and whether that is the same function.
  std::vector<TExportFound> found(std::size(tbp::kExportTable), TExportFound{true, true, true});
  EXPECT_EQ(JudgeExports(found).verdict, TVerdict::Pass);
  found[6] = {false, false, false};  // TBP_Setup
  found[5] = {true, false, false};   // TBP_GetInfo: no export at ordinal 6
  found[9] = {true, true, false};    // TBP_ExecMacro: ordinal 10 is another function
  const TCheckPoint point = JudgeExports(found);
  EXPECT_EQ(point.verdict, TVerdict::Fail);
  // Entry 6 was changed before entry 5, yet TBP_GetInfo comes first: the faults are listed in
  // table order, joined into one figure.
  EXPECT_EQ(point.figure,
            "TBP_GetInfo not at ordinal 6 (no export there); TBP_Setup missing; TBP_ExecMacro not "
            "at ordinal 10 (another function there)");
}

namespace {

// A call that kept the whole contract.
TCallSeen GoodCall(const char* macro = "RAM") {
  // Fields not set here keep their defaults. The cases below rely on both reference balances
  // starting at 0.
  TCallSeen call;
  call.macro = macro;
  call.paramLabel = "no parameters";
  call.returned = true;
  call.seconds = 0.01;
  call.completed = true;
  // The code the call returns and the code it gives SetText are separate fields, judged
  // separately, so both must be right here.
  call.result = tbp::MacroResultCode;
  call.setTextCalls = 1;
  call.setTextCode = tbp::MacroResultCode;
  return call;
}

// A call that ended in a well-formed error: it came back in time (returned) but gave no result
// (completed is false), and it raised the host's error code, marked non-continuable by flags 1,
// with two arguments.
TCallSeen ErrorCall() {
  TCallSeen call = GoodCall("LYRIC");
  call.completed = false;
  call.setTextCalls = 0;
  call.raised = true;
  call.code = tbp::kHostErrorCode;
  call.flags = 1;
  call.argumentCount = 2;
  // The message is read at the raise and again after the thread ran on. Both readings must be
  // there and agree, so they start out equal.
  call.message = call.messageLater = "'x' is not a valid integer value";
  return call;
}

// Finds a point by its id. The reference points into the given vector, so it may be used only
// while that vector lives.
const TCheckPoint& PointOf(const std::vector<TCheckPoint>& points, const std::string& id) {
  for (const TCheckPoint& point : points) {
    if (point.id == id) return point;
  }
  // ADD_FAILURE does not stop the test, so something must still be returned. The object is static
  // so that the reference stays valid, and its Skip verdict satisfies neither a Pass nor a Fail
  // check.
  static const TCheckPoint kNone{"none", "none", TVerdict::Skip, ""};
  ADD_FAILURE() << "no point " << id;
  return kNone;
}

}  // namespace

TEST(ConformanceCalls, CallsThatKeepTheContractPassEveryPoint) {
  const std::vector<TCheckPoint> points = JudgeCalls({GoodCall(), ErrorCall()}, 10);
  // SkipCallPoints supplies the expected ids in order. The sizes are asserted first because the
  // loop indexes both lists.
  ASSERT_EQ(points.size(), SkipCallPoints("x").size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i].verdict, TVerdict::Pass) << points[i].id << ": " << points[i].figure;
    EXPECT_EQ(points[i].id, SkipCallPoints("x")[i].id);
  }
  // Even a passing errors point quotes the message that was read.
  EXPECT_NE(PointOf(points, "errors").figure.find("'x' is not a valid integer value"),
            std::string::npos);
}

TEST(ConformanceCalls, EachBreachFailsItsPointNamingTheCall) {
  const struct {
    const char* what;
    // A plain function pointer, so the lambdas can capture nothing. Each one gets a good call for
    // %RAM; those that replace it with ErrorCall make the figure name %LYRIC.
    void (*breach)(TCallSeen&);
    const char* point;
    const char* figure;
  } cases[] = {
      {"a reference kept", [](TCallSeen& c) { c.resultReferences = 1; }, "references",
       "%RAM (no parameters): result provider 1 left, parameter provider 0 left"},
      {"released too often", [](TCallSeen& c) { c.paramReferences = -1; }, "references",
       "%RAM (no parameters): result provider 0 left, parameter provider 1 released too many"},
      {"wrong result code", [](TCallSeen& c) { c.result = 0; }, "results",
       "%RAM (no parameters): returned 0"},
      {"two results", [](TCallSeen& c) { c.setTextCalls = 2; }, "results",
       "%RAM (no parameters): called SetText 2 times"},
      {"result with another code", [](TCallSeen& c) { c.setTextCode = 1; }, "results",
       "%RAM (no parameters): handed over the result with code 1"},
      {"access violation",
       [](TCallSeen& c) {
         // The raised code is not the host's error code, so the figure gives that code and does
         // not go on to the arguments or the message.
         c.completed = false;
         c.raised = true;
         c.code = 0xC0000005;
       },
       "errors", "%RAM (no parameters): exception 0xC0000005 (access violation) left the call"},
      {"continuable error",
       [](TCallSeen& c) {
         c = ErrorCall();
         c.flags = 0;
       },
       "errors", "%LYRIC (no parameters): the error exception is not marked non-continuable"},
      {"error with 15 arguments",
       [](TCallSeen& c) {
         c = ErrorCall();
         c.argumentCount = 15;
       },
       "errors", "%LYRIC (no parameters): the error exception has 15 arguments, not 2"},
      {"thread ended inside",
       [](TCallSeen& c) {
         // Neither completed nor raised, so this counts against the results point and not against
         // errors.
         c.completed = false;
         c.threadEnded = true;
       },
       "results",
       "%RAM (no parameters): its thread ended inside the plug-in (exit code 0) instead of "
       "returning"},
      {"error without arguments",
       [](TCallSeen& c) {
         // With no arguments there is no message either; the figure names only the argument count,
         // which is judged before the message.
         c = ErrorCall();
         c.argumentCount = 0;
         c.message.reset();
       },
       "errors", "%LYRIC (no parameters): the error exception has 0 arguments, not 2"},
      {"unreadable message",
       [](TCallSeen& c) {
         c = ErrorCall();
         c.message.reset();
       },
       "errors",
       "%LYRIC (no parameters): the error message cannot be read at the address it gives"},
      // The message must last until the thread calls into the plug-in again.
      {"message in the calling thread's stack",
       [](TCallSeen& c) {
         c = ErrorCall();
         c.messageInStack = true;
       },
       "errors", "%LYRIC (no parameters): the error message lies in the calling thread's stack"},
      {"message changed later",
       [](TCallSeen& c) {
         c = ErrorCall();
         // Only the last byte differs, so the two readings have to be compared over their whole
         // length.
         c.messageLater = "'x' is not a valid integer valu\xA5";
       },
       "errors", "%LYRIC (no parameters): the error message changed after the thread ran on"},
      {"message unreadable later",
       [](TCallSeen& c) {
         c = ErrorCall();
         c.messageLater.reset();
       },
       "errors",
       "%LYRIC (no parameters): the error message cannot be read after the thread ran on"},
      {"hung",
       [](TCallSeen& c) {
         // The other fields still look good, but a call that did not return is judged by the time
         // point alone.
         c.returned = false;
         c.macro = "WINAMP";
       },
       "time", "%WINAMP (no parameters) did not return within 10 s; the check stopped there"},
  };
  for (const auto& c : cases) {
    TCallSeen broken = GoodCall();
    c.breach(broken);
    // The good call comes first so that the other points have a returned call to judge even when
    // the broken one hung; without it they would be skipped. It also shows that the figure names
    // the broken call and not simply the first.
    const std::vector<TCheckPoint> points = JudgeCalls({GoodCall("CPU_FQ"), broken}, 10);
    const TCheckPoint& point = PointOf(points, c.point);
    EXPECT_EQ(point.verdict, TVerdict::Fail) << c.what;
    EXPECT_EQ(point.figure, c.figure) << c.what;
    // A breach must not spill over: the points it does not concern still pass.
    for (const TCheckPoint& other : points) {
      if (other.id != c.point) {
        EXPECT_EQ(other.verdict, TVerdict::Pass) << c.what << ": " << other.id;
      }
    }
  }
}

TEST(ConformanceCalls, WithoutAReturnedCallOnlyTheTimeBoundIsJudged) {
  TCallSeen hung = GoodCall("WINAMP");
  hung.returned = false;
  for (const TCheckPoint& point : JudgeCalls({hung}, 10)) {
    if (point.id == "time") {
      EXPECT_EQ(point.verdict, TVerdict::Fail);
    } else {
      EXPECT_EQ(point.verdict, TVerdict::Skip) << point.id;
      EXPECT_EQ(point.figure, "no call returned") << point.id;
    }
  }
}

TEST(ConformanceCalls, EveryMacroIsCalledOnceMoreWithoutAParameterProviderLast) {
  const std::vector<TParamSet>& sets = CallParamSets();
  ASSERT_FALSE(sets.empty());
  // The last set is looked at only after the assertion above, since back() on an empty vector is
  // undefined.
  EXPECT_TRUE(sets.back().nullProvider);
  EXPECT_EQ(sets.back().label, "null parameter provider");
  EXPECT_EQ(
      std::count_if(sets.begin(), sets.end(), [](const TParamSet& s) { return s.nullProvider; }),
      1);
}

TEST(ConformanceCalls, ManyBreachesShowTheFirstFewAndACount) {
  std::vector<TCallSeen> calls(5, GoodCall());
  for (TCallSeen& call : calls) call.resultReferences = 1;
  // Copied and not bound by reference, because the vector PointOf searches is a temporary that
  // dies at the end of this statement.
  const TCheckPoint point = PointOf(JudgeCalls(calls, 10), "references");
  // Of five equal breaches three are spelled out, and the remaining two are only counted.
  EXPECT_NE(point.figure.find("; and 2 more"), std::string::npos) << point.figure;
}

TEST(ConformanceLoadUnload, GrowthWithinTheBoundsPasses) {
  // The handle count comes first, then the private memory in bytes: 30 handles and 10 MiB.
  const TProcessUse before{30, 10 * 1024 * 1024};
  // Growth of exactly the bound still passes. The failing rows add 100 handles (30 to 130), 10
  // MiB, or both. In the last row nothing grew, but failed cycles alone fail the point; they are
  // counted out of 105, while the growth figure speaks of 100.
  const struct {
    TProcessUse after;
    int failedCycles;
    TVerdict verdict;
    const char* figureStart;
  } cases[] = {
      {{30, 10 * 1024 * 1024}, 0, TVerdict::Pass, "100 cycles"},
      {{30 + kHandleGrowthBound, 10 * 1024 * 1024 + kMemoryGrowthBound},
       0,
       TVerdict::Pass,
       "100 cycles"},
      {{130, 10 * 1024 * 1024}, 0, TVerdict::Fail, "handles grew: "},
      {{30, 20 * 1024 * 1024}, 0, TVerdict::Fail, "memory grew: "},
      {{130, 20 * 1024 * 1024}, 0, TVerdict::Fail, "handles and memory grew: "},
      {{30, 10 * 1024 * 1024}, 3, TVerdict::Fail, "3 of 105 cycles failed to load or raised; "},
  };
  for (const auto& c : cases) {
    const TCheckPoint point = JudgeLoadUnload(before, c.after, kLoadCycles, c.failedCycles);
    EXPECT_EQ(point.verdict, c.verdict) << point.figure;
    EXPECT_EQ(point.figure.rfind(c.figureStart, 0), 0u) << point.figure;
  }
}

TEST(ConformanceReport, PointsAreTitledAndRangedFromTheOneTable) {
  EXPECT_EQ(MakePoint("time", TVerdict::Fail, "slow").title, "time bound");
  EXPECT_EQ(MakePoint("buffer.TBP_GetInfo", TVerdict::Pass, "").title, "buffer TBP_GetInfo");
  // An id that is not in the table serves as its own title.
  EXPECT_EQ(PointTitle("not-a-point"), "not-a-point");
  std::vector<std::string> ids;
  for (const TPointName& point : PointsFromTo("results", "errors")) ids.emplace_back(point.id);
  // Both ends are included, in table order.
  EXPECT_EQ(ids, (std::vector<std::string>{"results", "references", "time", "errors"}));
  EXPECT_TRUE(PointsFromTo("errors", "results").empty());  // the wrong way round
  EXPECT_TRUE(PointsFromTo("results", "nowhere").empty());
  // This holds only while file is the first entry of kCheckPoints and process-state the last; a
  // point added outside them needs a change here.
  EXPECT_EQ(PointsFromTo("file", "process-state").size(), std::size(kCheckPoints));
}

TEST(ConformanceReport, TextHasOneLinePerPointAndASummary) {
  TCheckReport report;
  report.plugin = "C:\\p\\Plugin.TBP";
  // The quotes and the backslashes of the path show the difference between the formats: the text
  // report prints them as they are, the JSON one escapes them. The skipped point does not count as
  // passed, hence 1 of 3.
  report.points = {{"exports", "exports", TVerdict::Pass, "all ten"},
                   {"errors", "errors", TVerdict::Fail, "%X: \"quoted\""},
                   {"stop", "stop", TVerdict::Skip, "TBP_Finalize is missing"}};
  EXPECT_FALSE(report.Passed());
  EXPECT_EQ(FormatReportText(report),
            "PASS exports: all ten\n"
            "FAIL errors: %X: \"quoted\"\n"
            "SKIP stop: TBP_Finalize is missing\n"
            "check FAILED: 1 of 3 points passed for C:\\p\\Plugin.TBP\n");
  EXPECT_EQ(FormatReportJson(report),
            "{\n"
            "  \"plugin\": \"C:\\\\p\\\\Plugin.TBP\",\n"
            "  \"passed\": false,\n"
            "  \"points\": [\n"
            "    {\"id\": \"exports\", \"title\": \"exports\", \"result\": \"pass\", \"figure\": "
            "\"all ten\"},\n"
            "    {\"id\": \"errors\", \"title\": \"errors\", \"result\": \"fail\", \"figure\": "
            "\"%X: \\\"quoted\\\"\"},\n"
            "    {\"id\": \"stop\", \"title\": \"stop\", \"result\": \"skip\", \"figure\": "
            "\"TBP_Finalize is missing\"}\n"
            "  ]\n"
            "}\n");
  // Keeps only the first point, which passed.
  report.points.resize(1);
  EXPECT_TRUE(report.Passed());
  report.points.clear();
  EXPECT_FALSE(report.Passed());  // nothing checked is no pass
}

TEST(ConformanceReport, ShowTextWritesControlBytesAsEscapes) {
  // The length 7 is given because the text holds a zero byte. Bytes from 0x80 up are not control
  // bytes and go through unchanged.
  EXPECT_EQ(ShowText(std::string("a\0b\x1F\x7F\xC3\xA9", 7)), "a\\x00b\\x1F\\x7F\xC3\xA9");
}

TEST(ConformanceStates, EachChangeAroundAnyExportFailsItsPointNamingTheCall) {
  // The thread priority keeps its default, which the priority case below expects to be 0.
  THostState host;
  host.x87 = 0x027F;
  host.mxcsr = 0x1F80;
  host.priorityClass = 0x20;
  host.directory = "Z:\\work";
  host.errorMode = 0x8003;
  const struct {
    void (*change)(THostState&);
    const char* point;
    const char* figure;
  } cases[] = {
      {[](THostState& s) { s.x87 = 0x0240; }, "x87-control-word",
       "TBP_Initialize: 0x027F went in, 0x0240 came back (2 calls)"},
      {[](THostState& s) { s.mxcsr = 0x0000; }, "mxcsr",
       "TBP_Initialize: 0x1F80 went in, 0x0000 came back (2 calls)"},
      {[](THostState& s) { s.threadPriority = 15; }, "priority",
       "TBP_Initialize: thread priority 0 went in, 15 came back (2 calls)"},
      {[](THostState& s) { s.priorityClass = 0x100; }, "priority",
       "TBP_Initialize: priority class 0x0020 went in, 0x0100 came back (2 calls)"},
      {[](THostState& s) { s.directory = "C:\\"; }, "process-state",
       "TBP_Initialize: current directory 'Z:\\work' went in, 'C:\\' came back (2 calls)"},
      {[](THostState& s) { s.errorMode = 0; }, "process-state",
       "TBP_Initialize: error mode 0x8003 went in, 0x0000 came back (2 calls)"},
  };
  for (const auto& c : cases) {
    TStateSeen changed{"TBP_Initialize", host, host};
    c.change(changed.after);
    // The changed record stands second and fourth among unchanged ones. The figure must name the
    // first call that changed something and count both, hence "(2 calls)".
    const std::vector<TCheckPoint> points = JudgeStates(
        {{"TBP_GetName", host, host}, changed, {"%RAM (no parameters)", host, host}, changed});
    for (const TCheckPoint& point : points) {
      if (point.id == c.point) {
        EXPECT_EQ(point.verdict, TVerdict::Fail) << c.figure;
        EXPECT_EQ(point.figure, c.figure);
      } else {
        EXPECT_EQ(point.verdict, TVerdict::Pass) << c.figure << ": " << point.id;
      }
    }
  }
  // With no calls seen there is nothing to judge, so the point is skipped, not passed.
  EXPECT_EQ(JudgeStates({}).front().verdict, TVerdict::Skip);
}

TEST(ConformanceMemoryPerCall, GrowthBeyondTheBoundFails) {
  const TProcessUse before{30, 10 * 1024 * 1024};
  // Growth of exactly the bound passes. The failing growth is 100 * 16 * 1024 = 1638400 bytes,
  // which over 100 calls makes the 16384 bytes a call checked at the end. Calls that failed fail
  // the point even without growth.
  const struct {
    std::uint64_t grown;
    int failedCalls;
    TVerdict verdict;
    const char* figureStart;
  } cases[] = {
      {0, 0, TVerdict::Pass, "100 calls of %ECHO (no parameters): private memory 10.00 -> 10.00"},
      {kCallMemoryGrowthBound, 0, TVerdict::Pass, "100 calls"},
      {100 * 16 * 1024, 0, TVerdict::Fail, "memory grew: 100 calls"},
      {0, 2, TVerdict::Fail, "2 calls did not return normally"},
  };
  for (const auto& c : cases) {
    const TCheckPoint point = JudgeMemoryPerCall("%ECHO (no parameters)", before,
                                                 {before.handles, before.privateBytes + c.grown},
                                                 kMemoryCalls, c.failedCalls);
    EXPECT_EQ(point.verdict, c.verdict) << point.figure;
    EXPECT_EQ(point.figure.rfind(c.figureStart, 0), 0u) << point.figure;
  }
  EXPECT_NE(JudgeMemoryPerCall("%ECHO (no parameters)", before,
                               {30, before.privateBytes + 100 * 16 * 1024}, 100, 0)
                .figure.find("about 16384 bytes a call"),
            std::string::npos);
}

TEST(ConformanceThreads, ThreadsLeftAfterTheLastUnloadFail) {
  EXPECT_EQ(JudgeThreadsLeft(3, 3).verdict, TVerdict::Pass);
  // Fewer threads than before is no fault; only an increase counts, as from 3 to 5 below, which is
  // reported as 2.
  EXPECT_EQ(JudgeThreadsLeft(3, 2).verdict, TVerdict::Pass);
  const TCheckPoint point = JudgeThreadsLeft(3, 5);
  EXPECT_EQ(point.verdict, TVerdict::Fail);
  EXPECT_EQ(point.figure.rfind("2 threads the plug-in started still run", 0), 0u) << point.figure;
}
