// Text rules shared by every subsystem: texts are byte strings in the ANSI code page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tbp {

// Removes every leading and trailing byte of value 32 or less; inner bytes stay.
std::string_view TrimView(std::string_view text);
std::string Trim(std::string_view text);

// Removes trailing bytes of value 32 or less only.
std::string_view TrimRightView(std::string_view text);

// Changes only the letters a to z.
std::string UpperAscii(std::string_view text);

// Integer conversion: blanks (code 32) first, an optional sign, then decimal digits or
// hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing may follow. Decimal values
// must fit the signed 32-bit range; hexadecimal values are 32-bit two's-complement patterns.
std::optional<std::int32_t> TryStrToInt(std::string_view text);

// "'<text>' is not a valid integer value"
std::string InvalidIntegerMessage(std::string_view text);

// Plain decimal digits, with a minus sign for negative values.
std::string DecimalText(std::int64_t value);

}  // namespace tbp
