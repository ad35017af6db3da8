// Text-to-date conversion under the user's regional settings (short date format and
// date separator, read once when the library is loaded).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tbp {

struct TCivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
  friend bool operator==(const TCivilDate&, const TCivilDate&) = default;
};

enum class TDateOrder { MDY, DMY, YMD };

struct TDateSettings {
  TDateOrder order = TDateOrder::MDY;
  char separator = '/';
};

// The order follows the first of the letters d, m, y (either case) in the short date format;
// month-day-year when there is none.
TDateOrder DateOrderFromFormat(std::string_view shortDateFormat);

bool IsRealDate(int year, int month, int day);

// Two or three numbers (at most four digits each, leading zeros aside) separated by the
// date separator, blanks allowed around them, one more separator allowed at the end.
// Two numbers take the current year; a year written with one or two digits is moved into
// the hundred years that begin 50 years before the current year.
std::optional<TCivilDate> TryStrToDate(std::string_view text, const TDateSettings& settings,
                                       int currentYear);

// "'<text>' is not a valid date"
std::string InvalidDateMessage(std::string_view text);

}  // namespace tbp
