// The report of tbphost check: its points, each passed, failed or skipped with a figure, and
// their text and JSON forms. What the points say is judged in conformance.cpp. Platform-free.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tbp::host {

enum class TVerdict { Pass, Fail, Skip };

struct TCheckPoint {
  std::string id;     // stable, for --json: "exports", "buffer.TBP_GetName", ...
  std::string title;  // for people: "exports", "buffer TBP_GetName", ...
  TVerdict verdict = TVerdict::Pass;
  std::string figure;  // UTF-8: what was seen, or what went wrong and where
};

// A point's id and title.
struct TPointName {
  const char* id;
  const char* title;
};

// Every point of the check, in the order the check judges them: the file and its load, which the
// check itself judges, then those the worker's records lead to.
inline constexpr TPointName kCheckPoints[] = {
    {"file", "file"},
    {"load", "load"},
    {"exports", "exports"},
    {"buffer.TBP_GetName", "buffer TBP_GetName"},
    {"buffer.TBP_GetVersion", "buffer TBP_GetVersion"},
    {"buffer.TBP_GetMacroList", "buffer TBP_GetMacroList"},
    {"buffer.TBP_GetInfo", "buffer TBP_GetInfo"},
    {"macro-list", "macro list"},
    {"start", "start"},
    {"results", "results"},
    {"references", "references"},
    {"time", "time bound"},
    {"errors", "errors"},
    {"memory-per-call", "memory per call"},
    {"stop", "stop"},
    {"load-unload", "load and unload"},
    {"threads", "threads"},
    {"x87-control-word", "x87 control word"},
    {"mxcsr", "MXCSR"},
    {"priority", "thread priority"},
    {"process-state", "process state"},
};

// The points of kCheckPoints from `first` to `last`, both included; none when either is not there.
std::span<const TPointName> PointsFromTo(std::string_view first, std::string_view last);

// The title of the point with this id; the id itself for one that kCheckPoints does not list.
std::string PointTitle(std::string_view id);

// The point with this id, titled as kCheckPoints says.
TCheckPoint MakePoint(std::string id, TVerdict verdict, std::string figure);

struct TCheckReport {
  std::string plugin;  // UTF-8 path
  std::vector<TCheckPoint> points;
  bool Passed() const;  // every point passed (a skipped point does not)
};

// One line per point ("PASS exports: all ten, at their ordinals 1 to 10"), then a summary line.
std::string FormatReportText(const TCheckReport& report);
std::string FormatPointLine(const TCheckPoint& point);
std::string FormatSummaryLine(const TCheckReport& report);
// {"plugin": ..., "passed": true, "points": [{"id": ..., "title": ..., "result": "pass",
// "figure": ...}, ...]}
std::string FormatReportJson(const TCheckReport& report);

// Text for a figure: bytes below 32 and 127 written as \xNN, the rest as it is.
std::string ShowText(std::string_view text);

}  // namespace tbp::host
