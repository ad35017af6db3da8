/*
 * Pins down the byte-level text helpers by feeding them literals and comparing exact results:
 * trimming, ASCII uppercasing, strict integer parsing and Windows-1251 literals. The tests share
 * no state and can run in any order. Refused integer text is expected as an empty optional, so a
 * refusal cannot be confused with a parsed 0.
 */
#include "common/text.hpp"

#include <gtest/gtest.h>

#include "common/cp1251.hpp"

using namespace tbp;
using namespace std::string_literals;

TEST(Trim, RemovesBytesUpTo32AtBothEndsOnly) {
  // The s suffix carries the literal's full length; as a plain C string it would stop at the first
  // zero byte, after the blank and the tab.
  EXPECT_EQ(Trim(" \t\0a\0 b\x01 \r\n"s), "a\0 b"s);
  EXPECT_EQ(Trim("\x21"), "\x21");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");  // bytes above 127 are kept
}

TEST(UpperAscii, ChangesOnlyLettersAToZ) {
  // The backquote and the brace are the direct neighbours of a and z, so an off-by-one range would
  // change them.
  EXPECT_EQ(UpperAscii("aZ_z{`\xE0\xFF"), "AZ_Z{`\xE0\xFF");
}

struct IntCase {
  const char* text;
  std::optional<std::int32_t> value;
};

TEST(TryStrToInt, FollowsTheConversionRules) {
  // Hex digits fill the 32-bit pattern, so $FFFFFFFF is -1, while a sign negates the result: -$10
  // gives -16.
  const IntCase cases[] = {
      {"0", 0},
      {"2", 2},
      {"  2", 2},
      {"2 ", std::nullopt},   // nothing may follow
      {"\t2", std::nullopt},  // only blanks (32) may lead
      {"+7", 7},
      {"-7", -7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", INT32_MIN},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"$10", 16},
      {"x1f", 31},
      {"X1F", 31},
      {"0x7fffffff", 2147483647},
      {"0XFFFFFFFF", -1},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"$100000000", std::nullopt},
      {"$000000010", 16},  // leading zeros do not count against the eight digits
      {"-$10", -16},
      {"+0x10", 16},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"$G", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"1e3", std::nullopt},
      {"12a", std::nullopt},
      {"two", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TryStrToInt(c.text), c.value) << '"' << c.text << '"';
  }
  // The text is two bytes long here, and the zero byte counts as something following the digit.
  EXPECT_EQ(TryStrToInt("1\0"s), std::nullopt);
}

TEST(TryStrToInt, MessageQuotesTheTextAsGiven) {
  EXPECT_EQ(InvalidIntegerMessage("2 "), "'2 ' is not a valid integer value");
}

TEST(Cp1251, LiteralsBecomeExactBytes) {
  // Five letters and two blanks must give seven bytes, one for each character.
  constexpr auto kWord = "Ликуя  "_cp1251;
  EXPECT_EQ(std::string_view(kWord), "\xCB\xE8\xEA\xF3\xFF\x20\x20");
  EXPECT_EQ(std::string_view("їЇєЄіІґҐёЁ’"_cp1251), "\xBF\xAF\xBA\xAA\xB3\xB2\xB4\xA5\xB8\xA8\x92");
  EXPECT_EQ(std::string_view("Winamp is playing "_cp1251), "Winamp is playing ");
}
