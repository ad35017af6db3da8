// Day countdowns for NEWYEAR and DAYSTO, computed from a given "now" in whole milliseconds so
// that midnight and the last millisecond of a day are told apart exactly.
#pragma once

#include <cstdint>
#include <string>

#include "common/date_convert.hpp"

namespace tbp {

// A local date and time to the millisecond, as the system clock reports it.
struct TLocalDateTime {
  TCivilDate date;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// A moment: milliseconds since 1 January of year 1, 00:00 (proleptic Gregorian calendar).
// Only differences of moments are used.
std::int64_t MomentOf(const TCivilDate& date);  // that day at 00:00
std::int64_t MomentOf(const TLocalDateTime& dateTime);

// |a - b| in whole days, the fraction dropped; never negative, order does not matter.
std::int32_t WholeDaysBetween(std::int64_t a, std::int64_t b);

// Whole days from now until 1 January, 00:00, of the next year, as decimal digits.
std::string DaysToNewYear(const TLocalDateTime& now);

// Whole days between now and the start of the given day (ahead or past), as decimal digits.
std::string DaysToDate(const TCivilDate& date, const TLocalDateTime& now);

}  // namespace tbp
