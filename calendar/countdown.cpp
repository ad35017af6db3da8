#include "calendar/countdown.hpp"

#include "common/text.hpp"

namespace tbp {

namespace {

constexpr std::int64_t kMillisecondsPerDay = 24 * 60 * 60 * 1000;

// Days since 1 January of year 1 (day 0), counted in whole 400-year eras so that the leap-year
// rule needs no table.
std::int64_t DayNumber(const TCivilDate& date) {
  const std::int64_t year = static_cast<std::int64_t>(date.year) - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;                               // 0..399
  const std::int64_t monthFromMarch = (date.month + 9) % 12;                     // March = 0
  const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;  // from 1 March
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // Day 0 of era 0 is 1 March of year 0; 1 January of year 1 lies 306 days later.
  return era * 146097 + dayOfEra - 306;
}

}  // namespace

std::int64_t MomentOf(const TCivilDate& date) {
  return DayNumber(date) * kMillisecondsPerDay;
}

std::int64_t MomentOf(const TLocalDateTime& dateTime) {
  const std::int64_t timeOfDay =
      ((static_cast<std::int64_t>(dateTime.hour) * 60 + dateTime.minute) * 60 + dateTime.second) *
          1000 +
      dateTime.millisecond;
  return MomentOf(dateTime.date) + timeOfDay;
}

std::int32_t WholeDaysBetween(std::int64_t a, std::int64_t b) {
  const std::int64_t difference = a >= b ? a - b : b - a;
  return static_cast<std::int32_t>(difference / kMillisecondsPerDay);
}

std::string DaysToNewYear(const TLocalDateTime& now) {
  const TCivilDate newYear{now.date.year + 1, 1, 1};
  return DecimalText(WholeDaysBetween(MomentOf(newYear), MomentOf(now)));
}

std::string DaysToDate(const TCivilDate& date, const TLocalDateTime& now) {
  return DecimalText(WholeDaysBetween(MomentOf(date), MomentOf(now)));
}

}  // namespace tbp
