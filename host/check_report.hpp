// The report of tbphost check: its points, each passed, failed or skipped with a figure, and
// their text and JSON forms. What the points say is judged in conformance.cpp. Platform-free.
#pragma once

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

// A point's id and title, for the tables of points a judge gives.
struct TPointName {
  const char* id;
  const char* title;
};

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
