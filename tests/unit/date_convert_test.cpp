/*
 * Checks that a regional date format yields a field order, and that a date text read with such an
 * order and one separator gives either a civil date or nothing. The order that DateOrderFromFormat
 * finds is the kind of value TryStrToDate takes beside its separator. The current year is passed
 * in as 2026, so the results do not depend on the clock.
 */
#include "common/date_convert.hpp"

#include <gtest/gtest.h>

using namespace tbp;

TEST(DateOrderFromFormat, FirstOfDMYDecides) {
  EXPECT_EQ(DateOrderFromFormat("dd.MM.yyyy"), TDateOrder::DMY);
  EXPECT_EQ(DateOrderFromFormat("M/d/yyyy"), TDateOrder::MDY);
  EXPECT_EQ(DateOrderFromFormat("yyyy-MM-dd"), TDateOrder::YMD);
  // Letter case makes no difference; a format with none of the three letters, even an empty one,
  // falls back to month first.
  EXPECT_EQ(DateOrderFromFormat("YY/mm/DD"), TDateOrder::YMD);
  EXPECT_EQ(DateOrderFromFormat(""), TDateOrder::MDY);
  EXPECT_EQ(DateOrderFromFormat("gg"), TDateOrder::MDY);
}

struct DateCase {
  TDateOrder order;
  char separator;
  const char* text;
  std::optional<TCivilDate> date;
};

TEST(TryStrToDate, FollowsRegionalSettings) {
  using enum TDateOrder;
  // An empty optional, so a rejected text compares equal to it and no parsed date can.
  const std::optional<TCivilDate> fail;
  // Two-digit years fall in the hundred years that end 49 after the current one: with 2026 that is
  // 2075, so 99 cannot be 2099 and becomes 1999, while 05 becomes 2005.
  const DateCase cases[] = {
      {DMY, '.', "7.01.2005", TCivilDate{2005, 1, 7}},
      {DMY, '.', "31.02.2005", fail},
      {DMY, '.', "29.02.2004", TCivilDate{2004, 2, 29}},
      {DMY, '.', "29.02.1900", fail},
      {DMY, '.', "29.02.2000", TCivilDate{2000, 2, 29}},
      {DMY, '.', "7.01", TCivilDate{2026, 1, 7}},   // two numbers: current year
      {DMY, '.', "7.01.", TCivilDate{2026, 1, 7}},  // one trailing separator
      {DMY, '.', "7.01.2005.", TCivilDate{2005, 1, 7}},
      {DMY, '.', "7.01.2005..", fail},
      {DMY, '.', " 7 . 01 . 2005 ", TCivilDate{2005, 1, 7}},  // blanks around the numbers
      {DMY, '.', "7.01.05", TCivilDate{2005, 1, 7}},
      {DMY, '.', "7.01.75", TCivilDate{2075, 1, 7}},  // window 1976..2075 in 2026
      {DMY, '.', "7.01.76", TCivilDate{1976, 1, 7}},
      {DMY, '.', "7.01.0", TCivilDate{2000, 1, 7}},
      {DMY, '.', "7.01.005", TCivilDate{5, 1, 7}},       // three digits: taken as written
      {DMY, '.', "7.01.0000", fail},                     // no year 0
      {DMY, '.', "7.01.02005", TCivilDate{2005, 1, 7}},  // leading zeros aside
      {DMY, '.', "7.01.20050", fail},                    // a fifth digit follows
      {DMY, '.', "7/01/2005", fail},                     // another separator
      {DMY, '.', "7", fail},
      {DMY, '.', "", fail},
      {DMY, '.', "7.01.2005x", fail},
      {DMY, '.', "\t7.01.2005", fail},
      {DMY, '.', "0.01.2005", fail},
      {DMY, '.', "7.13.2005", fail},
      {MDY, '/', "1/7/2005", TCivilDate{2005, 1, 7}},
      {MDY, '/', "12/31", TCivilDate{2026, 12, 31}},
      {MDY, '/', "12/31/99", TCivilDate{1999, 12, 31}},
      {YMD, '-', "2005-1-7", TCivilDate{2005, 1, 7}},
      {YMD, '-', "05-1-7", TCivilDate{2005, 1, 7}},
      {YMD, '-', "1-7", TCivilDate{2026, 1, 7}},  // two numbers: month, day
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TryStrToDate(c.text, {c.order, c.separator}, 2026), c.date) << '"' << c.text << '"';
  }
}

TEST(TryStrToDate, MessageQuotesTheText) {
  EXPECT_EQ(InvalidDateMessage("31.02.2005"), "'31.02.2005' is not a valid date");
}
