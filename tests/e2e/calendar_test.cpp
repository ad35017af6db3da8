// NEWYEAR, DAYSTO and LYRIC through the real Plugin.TBP. Suites named Ru* run under the Russian
// regional settings (d.MM.yyyy, code page 1251), the others under M/d/yyyy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e.hpp"
#include "system_reference.hpp"
#include "tests/common/verse_shape.hpp"

using namespace tbp::e2e;
using tbp::host::PluginLibrary;

namespace {

// Checks the date macros by recomputing the day count independently. Ask brackets each call with
// two clock readings, and ExpectDaysTo turns each reading into a count with Ticks and WholeDays
// and accepts either one. The verse macro's answers go through the same Ask but are judged by
// shape. Each test loads its own plug-in and keeps every call between Initialize and Finalize.
constexpr std::uint64_t kTicksPerDay = 864'000'000'000;  // 100 ns ticks

// No time zone is applied, so local times go in as they stand and every calendar day is exactly 24
// hours long, even where the clocks change.
std::uint64_t Ticks(const SYSTEMTIME& time) {
  FILETIME file{};
  SystemTimeToFileTime(&time, &file);
  return (static_cast<std::uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

SYSTEMTIME FromTicks(std::uint64_t ticks) {
  const FILETIME file{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME time{};
  FileTimeToSystemTime(&file, &time);
  return time;
}

// Subtracts the smaller from the larger because the ticks are unsigned, then drops the part day:
// at 18:00, tomorrow's midnight is 6 hours off and gives 0, yesterday's is 42 hours off and gives
// 1.
std::string WholeDays(std::uint64_t a, std::uint64_t b) {
  return std::to_string((a > b ? a - b : b - a) / kTicksPerDay);
}

// A macro's answer with the local time read just before and just after it, so that a day
// boundary passed during the call cannot make the test fail.
struct TimedAnswer {
  std::string text;
  SYSTEMTIME before{};
  SYSTEMTIME after{};
};

TimedAnswer Ask(PluginLibrary& plugin, const char* name, std::vector<std::string> params) {
  TimedAnswer answer;
  GetLocalTime(&answer.before);
  const auto outcome = plugin.Exec(name, std::move(params));
  GetLocalTime(&answer.after);
  EXPECT_TRUE(outcome.completed) << name;
  answer.text = outcome.text;
  return answer;
}

void ExpectDaysTo(const TimedAnswer& answer, const SYSTEMTIME& target) {
  const std::string early = WholeDays(Ticks(target), Ticks(answer.before));
  const std::string late = WholeDays(Ticks(target), Ticks(answer.after));
  EXPECT_TRUE(answer.text == early || answer.text == late)
      << answer.text << " is neither " << early << " nor " << late;
}

SYSTEMTIME TodayMidnight() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return Midnight(now.wYear, now.wMonth, now.wDay);
}

// The day stays unpadded and the month gets two digits, as in 7.01.2005.
std::string DayMonthYear(const SYSTEMTIME& date) {
  return std::to_string(date.wDay) + "." + (date.wMonth < 10 ? "0" : "") +
         std::to_string(date.wMonth) + "." + std::to_string(date.wYear);
}

}  // namespace

TEST(Calendar, NewYearCountsWholeDaysLeft) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  const TimedAnswer answer = Ask(plugin, "NEWYEAR", {});
  ExpectDaysTo(answer, Midnight(answer.before.wYear + 1, 1, 1));
  plugin.Finalize();
}

TEST(RuCalendar, DaysToCountsWholeDaysAheadAndBack) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  const std::uint64_t today = Ticks(TodayMidnight());
  for (const int offset : {-400, -1, 0, 1, 10, 366}) {
    SCOPED_TRACE(offset);
    // A negative offset wraps in the cast, but the product and the sum wrap the same way, so -1
    // lands exactly one day before today.
    const SYSTEMTIME target = FromTicks(today + static_cast<std::uint64_t>(offset) * kTicksPerDay);
    ExpectDaysTo(Ask(plugin, "DAYSTO", {DayMonthYear(target)}), target);
  }
  // Today gives 0 and yesterday 1, whatever the time of day.
  EXPECT_EQ(Ask(plugin, "DAYSTO", {DayMonthYear(FromTicks(today))}).text, "0");
  EXPECT_EQ(Ask(plugin, "DAYSTO", {DayMonthYear(FromTicks(today - kTicksPerDay))}).text, "1");
  // Day and month only: 7 January of the current year.
  const TimedAnswer january = Ask(plugin, "DAYSTO", {"7.01"});
  ExpectDaysTo(january, Midnight(january.before.wYear, 1, 7));
  plugin.Finalize();
}

TEST(Calendar, DaysToReadsMonthDayYearHere) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  // Read day first, this would be 1 July and the count would differ.
  ExpectDaysTo(Ask(plugin, "DAYSTO", {"1/7/2005"}), Midnight(2005, 1, 7));
  plugin.Finalize();
}

TEST(RuCalendar, LyricWritesTheAskedNumberOfStanzas) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  // The accepted spellings include a leading blank and hexadecimal after a dollar sign. Only the
  // low byte of the number counts: 257 gives 1 and -1 gives 255.
  const struct {
    const char* parameter;
    int stanzas;
  } cases[] = {{"1", 1}, {" 2", 2}, {"$03", 3}, {"257", 1}, {"-1", 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter);
    tbp::testing::ExpectVerseShape(Ask(plugin, "LYRIC", {c.parameter}).text, c.stanzas);
  }
  // A count of zero leaves just the full stop, which ExpectVerseShape cannot check, since it would
  // expect 5 * 0 - 2 line feeds; 256 has a zero low byte and ends the same way.
  EXPECT_EQ(Ask(plugin, "LYRIC", {"0"}).text, ".");
  EXPECT_EQ(Ask(plugin, "LYRIC", {"256"}).text, ".");
  plugin.Finalize();
}
