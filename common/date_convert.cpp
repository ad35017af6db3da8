/*
 * Turns a typed date into year, month and day by reading numbers and separators from left to
 * right, then placing the numbers by the configured order. The scanner never steps back, so the
 * order of its calls in TryStrToDate is the grammar itself. Ranges are judged only at the end, on
 * the finished date.
 */
#include "common/date_convert.hpp"

namespace tbp {

namespace {

// A cursor over the text that follows the scanning rules of the conversion.
class DateScanner {
 public:
  explicit DateScanner(std::string_view text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  // Digits until the value reaches four significant digits; counts every digit read.
  bool Number(int& value, int& digits) {
    SkipBlanks();
    const std::size_t start = pos_;
    int n = 0;
    // The limit is tested before each digit, so 12345 stops at 1234 and the 5 left over makes the
    // conversion fail. Leading zeros keep n small and are all read: 00012 gives the value 12 with
    // 5 digits.
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9' && n < 1000) {
      n = n * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    if (pos_ == start) return false;
    value = n;
    digits = static_cast<int>(pos_ - start);
    return true;
  }

  bool Separator(char separator) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == separator) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool AtEnd() const { return pos_ >= text_.size(); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

}  // namespace

TDateOrder DateOrderFromFormat(std::string_view shortDateFormat) {
  for (char c : shortDateFormat) {
    switch (c) {
      case 'd':
      case 'D':
        return TDateOrder::DMY;
      case 'y':
      case 'Y':
        return TDateOrder::YMD;
      case 'm':
      case 'M':
        return TDateOrder::MDY;
      default:
        break;
    }
  }
  return TDateOrder::MDY;
}

bool IsRealDate(int year, int month, int day) {
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must pass here before it indexes the table.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const int last = kDaysInMonth[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  return day <= last;
}

std::optional<TCivilDate> TryStrToDate(std::string_view text, const TDateSettings& settings,
                                       int currentYear) {
  DateScanner scan(text);
  int n1 = 0, n2 = 0, n3 = 0, d1 = 0, d2 = 0, d3 = 0;
  if (!scan.Number(n1, d1) || !scan.Separator(settings.separator) || !scan.Number(n2, d2)) {
    return std::nullopt;
  }
  TCivilDate date;
  // A separator after the second number is either followed by the third number or is the
  // one separator allowed at the end.
  const bool threeNumbers = scan.Separator(settings.separator) && scan.Number(n3, d3);
  if (threeNumbers) {
    int yearDigits = 0;
    switch (settings.order) {
      case TDateOrder::MDY:
        date = {n3, n1, n2};
        yearDigits = d3;
        break;
      case TDateOrder::DMY:
        date = {n3, n2, n1};
        yearDigits = d3;
        break;
      case TDateOrder::YMD:
        date = {n1, n2, n3};
        yearDigits = d1;
        break;
    }
    // The digits written count, not the value: 0005 stays year 5. With currentYear 2024 the base
    // is 1974, so 75 becomes 1975, while 30 first becomes 1930, falls below the base and ends as
    // 2030.
    if (yearDigits <= 2) {
      const int centuryBase = currentYear - 50;
      date.year += centuryBase / 100 * 100;
      if (date.year < centuryBase) date.year += 100;
    }
  } else {
    date.year = currentYear;
    if (settings.order == TDateOrder::DMY) {
      date.day = n1;
      date.month = n2;
    } else {
      // Year-first order without its year leaves month, then day, the same as month-first.
      date.month = n1;
      date.day = n2;
    }
  }
  // After two numbers, a closing separator was already taken while looking for a third, so taking
  // one more here would let 1/2// through.
  if (threeNumbers) scan.Separator(settings.separator);
  scan.SkipBlanks();
  if (!scan.AtEnd() || !IsRealDate(date.year, date.month, date.day)) return std::nullopt;
  return date;
}

std::string InvalidDateMessage(std::string_view text) {
  std::string message = "'";
  message += text;
  message += "' is not a valid date";
  return message;
}

}  // namespace tbp
