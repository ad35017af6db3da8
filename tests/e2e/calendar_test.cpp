// NEWYEAR, DAYSTO and LYRIC through the real Plugin.TBP. Suites named Ru* run under the Russian
// regional settings (d.MM.yyyy, code page 1251), the others under M/d/yyyy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/cp1251.hpp"
#include "e2e.hpp"

using namespace tbp::e2e;
using tbp::operator""_cp1251;
using tbp::host::PluginLibrary;

namespace {

constexpr std::uint64_t kTicksPerDay = 864'000'000'000;  // 100 ns ticks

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

SYSTEMTIME Midnight(int year, int month, int day) {
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  return time;
}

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

std::string DayMonthYear(const SYSTEMTIME& date) {
  return std::to_string(date.wDay) + "." + (date.wMonth < 10 ? "0" : "") +
         std::to_string(date.wMonth) + "." + std::to_string(date.wYear);
}

template <std::size_t N>
std::string Bytes(const tbp::Cp1251Text<N>& text) {
  return std::string(text.view());
}

const std::vector<std::string> kOpeners = {
    Bytes("Играя "_cp1251),     Bytes("Страдая "_cp1251),    Bytes("Ревнуя "_cp1251),
    Bytes("Потея "_cp1251),     Bytes("В мученьях "_cp1251), Bytes("Злорадно "_cp1251),
    Bytes("Преступно "_cp1251), Bytes("Сгорая "_cp1251),     Bytes("Ликуя  "_cp1251),
    Bytes("Добрея "_cp1251),    Bytes("Шатаясь "_cp1251),    Bytes("Проснувшись "_cp1251),
    Bytes("Забывшись "_cp1251), Bytes("Притихнув "_cp1251),  Bytes("Напрасно "_cp1251),
    Bytes("Бесцельно "_cp1251)};
const std::vector<std::string> kVerbs = {
    Bytes("играю "_cp1251),      Bytes("люблю я "_cp1251),   Bytes("всё жду я "_cp1251),
    Bytes("страдаю "_cp1251),    Bytes("ревную "_cp1251),    Bytes("жирею "_cp1251),
    Bytes("худею "_cp1251),      Bytes("умру я "_cp1251),    Bytes("сплю сладко "_cp1251),
    Bytes("приду я "_cp1251),    Bytes("ломаюсь "_cp1251),   Bytes("пью водку "_cp1251),
    Bytes("коньяк пью "_cp1251), Bytes("напьюсь я "_cp1251), Bytes("засну я "_cp1251),
    Bytes("ругаюсь "_cp1251),    Bytes("пугаюсь "_cp1251),   Bytes("сижу я "_cp1251),
    Bytes("подохну "_cp1251),    Bytes("молюсь я "_cp1251),  Bytes("утешусь "_cp1251),
    Bytes("копаюсь "_cp1251)};
const std::vector<std::string> kClosers = {
    Bytes("зачем то "_cp1251),      Bytes("так просто "_cp1251), Bytes("чтоб выжить "_cp1251),
    Bytes("чтоб сдохнуть "_cp1251), Bytes("придурок "_cp1251),   Bytes("болванчик "_cp1251),
    Bytes("мудрейший "_cp1251),     Bytes("невинный "_cp1251),   Bytes("счастливый "_cp1251),
    Bytes("разбойник "_cp1251),     Bytes("нахальный "_cp1251),  Bytes("в постели "_cp1251),
    Bytes("прекрасный "_cp1251),    Bytes("как дьявол "_cp1251), Bytes("за пультом "_cp1251),
    Bytes("в квартире "_cp1251),    Bytes("в театре "_cp1251),   Bytes("со злости "_cp1251)};

bool IsVerseLine(const std::string& line) {
  for (const std::string& opener : kOpeners) {
    if (line.rfind(opener, 0) != 0) continue;
    for (const std::string& verb : kVerbs) {
      if (line.compare(opener.size(), verb.size(), verb) != 0) continue;
      const std::string closer = line.substr(opener.size() + verb.size());
      if (std::find(kClosers.begin(), kClosers.end(), closer) != kClosers.end()) return true;
    }
  }
  return false;
}

// Stanzas of four verse lines with an empty line between them, the last line's blank replaced
// by a full stop.
void ExpectVerse(const std::string& verse, int stanzas) {
  ASSERT_FALSE(verse.empty());
  ASSERT_EQ(verse.back(), '.');
  EXPECT_EQ(std::count(verse.begin(), verse.end(), '\n'), 5 * stanzas - 2);
  const std::string body = verse.substr(0, verse.size() - 1) + " \n";
  std::size_t start = 0;
  int lineNumber = 0;
  for (std::size_t end = body.find('\n'); end != std::string::npos;
       start = end + 1, end = body.find('\n', start), ++lineNumber) {
    const std::string line = body.substr(start, end - start);
    if (lineNumber % 5 == 4) {
      EXPECT_EQ(line, "") << "line " << lineNumber;
    } else {
      EXPECT_TRUE(IsVerseLine(line)) << "line " << lineNumber;
    }
  }
  EXPECT_EQ(lineNumber, 5 * stanzas - 1);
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
  ExpectDaysTo(Ask(plugin, "DAYSTO", {"1/7/2005"}), Midnight(2005, 1, 7));
  plugin.Finalize();
}

TEST(RuCalendar, LyricWritesTheAskedNumberOfStanzas) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  const struct {
    const char* parameter;
    int stanzas;
  } cases[] = {{"1", 1}, {" 2", 2}, {"$03", 3}, {"257", 1}, {"-1", 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter);
    ExpectVerse(Ask(plugin, "LYRIC", {c.parameter}).text, c.stanzas);
  }
  EXPECT_EQ(Ask(plugin, "LYRIC", {"0"}).text, ".");
  EXPECT_EQ(Ask(plugin, "LYRIC", {"256"}).text, ".");
  plugin.Finalize();
}
