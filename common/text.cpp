/*
 * Trims, upper-cases and parses byte strings without consulting the locale. The trims that return
 * a view only narrow the caller's view, so its bytes must outlive the result, while Trim copies
 * them. TryStrToInt takes blanks, sign and base prefix in that order, then gathers the digits in
 * 64 bits so that the range is checked before the value is narrowed.
 */
#include "common/text.hpp"

namespace tbp {

namespace {
// Without the cast, bytes from 128 up would be negative where char is signed, and would count as
// blanks.
constexpr bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string_view TrimRightView(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view TrimView(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  return TrimRightView(text);
}

std::string Trim(std::string_view text) {
  return std::string(TrimView(text));
}

std::string UpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    i += 1;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) return std::nullopt;  // no digits at all

  std::uint64_t magnitude = 0;
  if (hex) {
    for (; i < text.size(); ++i) {
      const int digit = HexDigitValue(text[i]);
      if (digit < 0) return std::nullopt;
      magnitude = magnitude * 16 + static_cast<unsigned>(digit);
      // Checked after each digit, so the 64-bit sum cannot overflow however long the text is.
      if (magnitude > 0xFFFFFFFFull) return std::nullopt;
    }
    const auto pattern = static_cast<std::uint32_t>(magnitude);
    // Unsigned negation wraps: "-$1" becomes 0xFFFFFFFF, which is -1, the same result as
    // "$FFFFFFFF".
    const std::uint32_t value = negative ? 0u - pattern : pattern;
    return static_cast<std::int32_t>(value);
  }
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    magnitude = magnitude * 10 + static_cast<unsigned>(text[i] - '0');
    // Lets 2147483648 through because "-2147483648" is valid; the check after the loop refuses it
    // without the minus sign.
    if (magnitude > 2147483648ull) return std::nullopt;
  }
  if (!negative && magnitude > 2147483647ull) return std::nullopt;
  const auto signedValue =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(signedValue);
}

std::string InvalidIntegerMessage(std::string_view text) {
  std::string message = "'";
  message += text;
  message += "' is not a valid integer value";
  return message;
}

std::string DecimalText(std::int64_t value) {
  return std::to_string(value);
}

}  // namespace tbp
