/*
 * Looks up check points in the kCheckPoints table and formats judged points as text or JSON.
 * MakePoint fills in a point's title from its id, and a TCheckReport then goes through
 * FormatReportText or FormatReportJson. Both take the overall result from Passed, so the two forms
 * agree on it.
 */
#include "host/check_report.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "host/byte_escape.hpp"
#include "host/json_string.hpp"

namespace tbp::host {

namespace {

std::string_view VerdictWord(TVerdict verdict) {
  switch (verdict) {
    case TVerdict::Pass:
      return "PASS";
    case TVerdict::Fail:
      return "FAIL";
    case TVerdict::Skip:
      return "SKIP";
  }
  // Reached just for a value outside the enumerators.
  return "";
}

}  // namespace

// Both ends are included, in table order. The result is empty if either id is missing or if last
// stands before first, because the second search begins where the first one stopped. The span
// refers to the table itself, not to a copy.
std::span<const TPointName> PointsFromTo(std::string_view first, std::string_view last) {
  const auto named = [](std::string_view id) {
    return [id](const TPointName& point) { return point.id == id; };
  };
  const auto* begin = std::find_if(std::begin(kCheckPoints), std::end(kCheckPoints), named(first));
  const auto* end = std::find_if(begin, std::end(kCheckPoints), named(last));
  if (end == std::end(kCheckPoints)) return {};
  return {begin, end + 1};
}

// An id that is not in the table serves as its own title.
std::string PointTitle(std::string_view id) {
  const std::span<const TPointName> named = PointsFromTo(id, id);
  return named.empty() ? std::string(id) : named.front().title;
}

TCheckPoint MakePoint(std::string id, TVerdict verdict, std::string figure) {
  // The title has to be made before id is moved from below.
  std::string title = PointTitle(id);
  return {std::move(id), std::move(title), verdict, std::move(figure)};
}

// A skipped point keeps the report from passing just as a failed one does. The empty test is
// needed because all_of is true for no points.
bool TCheckReport::Passed() const {
  return !points.empty() && std::all_of(points.begin(), points.end(), [](const TCheckPoint& p) {
    return p.verdict == TVerdict::Pass;
  });
}

// Makes control bytes visible, so a line break in a text shows as \x0A and cannot split the output
// line. Bytes from 128 up are kept, which leaves UTF-8 characters whole.
std::string ShowText(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    if (const auto byte = static_cast<unsigned char>(c); IsControlByte(byte)) {
      shown += NumberedByte("\\x%02X", byte);
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string FormatPointLine(const TCheckPoint& point) {
  return std::string(VerdictWord(point.verdict)) + " " + point.title + ": " + point.figure + "\n";
}

// Skipped points count in the total but not as passed: 9 passed, 1 failed and 2 skipped read
// "check FAILED: 9 of 12 points passed".
std::string FormatSummaryLine(const TCheckReport& report) {
  const auto passed =
      std::count_if(report.points.begin(), report.points.end(),
                    [](const TCheckPoint& p) { return p.verdict == TVerdict::Pass; });
  return (report.Passed() ? "check passed: " : "check FAILED: ") + std::to_string(passed) + " of " +
         std::to_string(report.points.size()) + " points passed for " + report.plugin + "\n";
}

std::string FormatReportText(const TCheckReport& report) {
  std::string text;
  for (const TCheckPoint& point : report.points) text += FormatPointLine(point);
  return text + FormatSummaryLine(report);
}

std::string FormatReportJson(const TCheckReport& report) {
  std::string json = "{\n  \"plugin\": " + JsonString(report.plugin) +
                     ",\n  \"passed\": " + (report.Passed() ? "true" : "false") +
                     ",\n  \"points\": [";
  for (std::size_t i = 0; i < report.points.size(); ++i) {
    const TCheckPoint& point = report.points[i];
    std::string result(VerdictWord(point.verdict));
    // The shift from 'A' to 'a' is enough here because the verdict words hold capital letters
    // only.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return static_cast<char>(c - 'A' + 'a'); });
    // The comma goes before each entry except the first, so none trails after the last, as JSON
    // requires.
    json += std::string(i > 0 ? "," : "") + "\n    {\"id\": " + JsonString(point.id) +
            ", \"title\": " + JsonString(point.title) + ", \"result\": " + JsonString(result) +
            ", \"figure\": " + JsonString(point.figure) + "}";
  }
  return json + "\n  ]\n}\n";
}

}  // namespace tbp::host
