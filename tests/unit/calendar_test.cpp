/*
 * Checks the day counts of the countdown at the edges where they change: midnight, the last
 * millisecond of a day, leap years and the turn of the year. Tables pair a moment with the
 * expected count, and At builds these moments with midnight as the default time. The last two
 * tests go below the text answers to the millisecond arithmetic, where a date stands for its
 * midnight and a partial day is cut off.
 */
#include <gtest/gtest.h>

#include "calendar/countdown.hpp"
#include "common/date_convert.hpp"

using namespace tbp;

namespace {

TLocalDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                  int millisecond = 0) {
  return {{year, month, day}, hour, minute, second, millisecond};
}

struct NewYearCase {
  TLocalDateTime now;
  // Expected as text, the form in which the count is compared.
  const char* days;
};

struct DaysToCase {
  TCivilDate date;
  TLocalDateTime now;
  const char* days;
};

}  // namespace

// On 1 January itself the count runs to the next year, so midnight gives 365 and not 0. One
// millisecond later the last day is no longer whole, and 364 remain.
TEST(DaysToNewYear, CountsWholeDaysUntilTheNextFirstOfJanuary) {
  const NewYearCase cases[] = {
      {At(2005, 12, 31), "1"},  // exactly midnight: one whole day left
      {At(2005, 12, 31, 0, 0, 0, 1), "0"},
      {At(2005, 12, 31, 23, 59, 59, 999), "0"},
      {At(2005, 12, 30, 12), "1"},
      {At(2005, 12, 30, 0, 0, 0, 1), "1"},
      {At(2005, 1, 1), "365"},
      {At(2005, 1, 1, 0, 0, 1), "364"},
      {At(2005, 1, 1, 0, 0, 0, 1), "364"},
      {At(2004, 1, 1), "366"},      // leap year
      {At(2004, 1, 1, 10), "365"},  // leap year, during the day
      {At(2000, 2, 29), "307"},     // divisible by 400: leap
      {At(2100, 2, 28), "307"},     // divisible by 100 only: no 29 February
      {At(1900, 1, 1), "365"},
      {At(2005, 7, 1, 12), "183"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.now.date.year << "-" << c.now.date.month << "-"
                                    << c.now.date.day << " " << c.now.hour << ":" << c.now.minute
                                    << ":" << c.now.second << "." << c.now.millisecond);
    EXPECT_EQ(DaysToNewYear(c.now), c.days);
  }
}

// The distance is measured to midnight at the start of the date and cut to whole days. This makes
// the two directions differ: at noon, tomorrow is half a day away and gives 0, while yesterday
// began one and a half days ago and gives 1.
TEST(DaysToDate, CountsWholeDaysAheadAndSince) {
  const TCivilDate today{2005, 3, 15};
  const DaysToCase cases[] = {
      // today: 0 at any time of day
      {today, At(2005, 3, 15), "0"},
      {today, At(2005, 3, 15, 12), "0"},
      {today, At(2005, 3, 15, 23, 59, 59, 999), "0"},
      // tomorrow: 1 only at exactly midnight
      {{2005, 3, 16}, At(2005, 3, 15), "1"},
      {{2005, 3, 16}, At(2005, 3, 15, 0, 0, 0, 1), "0"},
      {{2005, 3, 16}, At(2005, 3, 15, 23, 59, 59, 999), "0"},
      // ten days ahead: 10 at midnight, 9 during the day
      {{2005, 3, 25}, At(2005, 3, 15), "10"},
      {{2005, 3, 25}, At(2005, 3, 15, 0, 0, 1), "9"},
      // yesterday: 1 at any time
      {{2005, 3, 14}, At(2005, 3, 15), "1"},
      {{2005, 3, 14}, At(2005, 3, 15, 12), "1"},
      {{2005, 3, 14}, At(2005, 3, 15, 23, 59, 59, 999), "1"},
      // two days back at the last millisecond of today
      {{2005, 3, 13}, At(2005, 3, 15, 23, 59, 59, 999), "2"},
      // across the turn of the year and across 29 February
      {{2005, 1, 7}, At(2004, 12, 31, 12), "6"},
      {{2004, 3, 1}, At(2004, 2, 28), "2"},
      {{2005, 3, 1}, At(2005, 2, 28), "1"},
      // the ends of the range the date conversion accepts
      {{1, 1, 1}, At(2005, 1, 1), "731946"},
      {{9999, 12, 31}, At(2005, 1, 1), "2920112"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.date.year << "-" << c.date.month << "-" << c.date.day
                                    << " from " << c.now.date.year << "-" << c.now.date.month << "-"
                                    << c.now.date.day << " " << c.now.hour << ":" << c.now.minute
                                    << ":" << c.now.second << "." << c.now.millisecond);
    EXPECT_EQ(DaysToDate(c.date, c.now), c.days);
  }
}

// The year comes from the last argument, 2005. From 7 January to 1 March are 24 + 28 + 1 = 53
// days, and the half day up to noon is dropped.
TEST(DaysToDate, DayAndMonthOnlyMeansThisYearSoAPassedDayCountsBack) {
  const auto date = TryStrToDate("7.01", {TDateOrder::DMY, '.'}, 2005);
  ASSERT_TRUE(date.has_value());
  EXPECT_EQ(DaysToDate(*date, At(2005, 3, 1, 12)), "53");
}

TEST(WholeDaysBetween, IsSymmetricTruncatedAndNeverNegative) {
  // Milliseconds in a day: 24 * 60 * 60 * 1000.
  constexpr std::int64_t kDay = 86'400'000;
  const std::int64_t base = MomentOf(TCivilDate{2005, 6, 1});
  // Rows lie one millisecond to either side of a whole day. The last pair is three days less one
  // millisecond apart, hence 2.
  const struct {
    std::int64_t a, b;
    std::int32_t days;
  } cases[] = {
      {base, base, 0},        {base + kDay - 1, base, 0}, {base + kDay, base, 1},
      {base, base + kDay, 1}, {base - kDay - 1, base, 1}, {base, base - 3 * kDay + 1, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(WholeDaysBetween(c.a, c.b), c.days);
}

TEST(MomentOf, MidnightOfADateIsThatDayAtZeroHours) {
  EXPECT_EQ(MomentOf(At(2005, 6, 1)), MomentOf(TCivilDate{2005, 6, 1}));
  // The last millisecond of 31 May plus one is 1 June, so moments run on without a gap between
  // days.
  EXPECT_EQ(MomentOf(At(2005, 5, 31, 23, 59, 59, 999)) + 1, MomentOf(TCivilDate{2005, 6, 1}));
}
