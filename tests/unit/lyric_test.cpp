/*
 * Tests the verse maker from the bottom up: its three word tables, the number generator, the
 * mapping of a state to a table slot, and whole verses. A verse line takes an opener, a verb and a
 * closer, with one draw each: NextLyricState steps the state and LyricSlot scales it to a slot
 * from 1 to the table size. The seed therefore fixes the whole verse, and a change to the table
 * order or the order of draws can change the known verses.
 */
#include "calendar/lyric.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp1251.hpp"
#include "tests/common/verse_shape.hpp"

using namespace tbp;

// Lengths are in Windows-1251 bytes, one per character, and include the blank that parts a word
// from the next. The ninth opener has 7: five letters and two blanks.
TEST(LyricTables, WordsHaveTheirExactByteLengthsAndEndInABlank) {
  constexpr std::size_t kOpeners[] = {6, 8, 7, 6, 11, 9, 10, 7, 7, 7, 8, 12, 10, 10, 9, 10};
  constexpr std::size_t kVerbs[] = {6,  8,  10, 8, 7, 6, 6, 7, 12, 8, 8,
                                    10, 11, 10, 8, 8, 8, 7, 8, 9,  8, 8};
  constexpr std::size_t kClosers[] = {9,  11, 12, 14, 9,  10, 10, 9, 11,
                                      10, 10, 10, 11, 11, 11, 11, 9, 10};
  const struct {
    std::span<const std::string_view> table;
    std::span<const std::size_t> lengths;
  } tables[] = {{LyricOpeners, kOpeners}, {LyricVerbs, kVerbs}, {LyricClosers, kClosers}};
  for (const auto& t : tables) {
    // The loop indexes both spans by the table's size, so unequal sizes must stop the test.
    ASSERT_EQ(t.table.size(), t.lengths.size());
    for (std::size_t i = 0; i < t.table.size(); ++i) {
      SCOPED_TRACE(i + 1);
      EXPECT_EQ(t.table[i].size(), t.lengths[i]);
      EXPECT_EQ(t.table[i].back(), ' ');
    }
  }
}

TEST(LyricTables, HoldTheVerseWordsInOrder) {
  const auto bytes = [](auto text) { return std::string(text.view()); };
  const std::vector<std::string> openers = {
      bytes("Играя "_cp1251),     bytes("Страдая "_cp1251),    bytes("Ревнуя "_cp1251),
      bytes("Потея "_cp1251),     bytes("В мученьях "_cp1251), bytes("Злорадно "_cp1251),
      bytes("Преступно "_cp1251), bytes("Сгорая "_cp1251),     bytes("Ликуя  "_cp1251),
      bytes("Добрея "_cp1251),    bytes("Шатаясь "_cp1251),    bytes("Проснувшись "_cp1251),
      bytes("Забывшись "_cp1251), bytes("Притихнув "_cp1251),  bytes("Напрасно "_cp1251),
      bytes("Бесцельно "_cp1251),
  };
  const std::vector<std::string> verbs = {
      bytes("играю "_cp1251),      bytes("люблю я "_cp1251),   bytes("всё жду я "_cp1251),
      bytes("страдаю "_cp1251),    bytes("ревную "_cp1251),    bytes("жирею "_cp1251),
      bytes("худею "_cp1251),      bytes("умру я "_cp1251),    bytes("сплю сладко "_cp1251),
      bytes("приду я "_cp1251),    bytes("ломаюсь "_cp1251),   bytes("пью водку "_cp1251),
      bytes("коньяк пью "_cp1251), bytes("напьюсь я "_cp1251), bytes("засну я "_cp1251),
      bytes("ругаюсь "_cp1251),    bytes("пугаюсь "_cp1251),   bytes("сижу я "_cp1251),
      bytes("подохну "_cp1251),    bytes("молюсь я "_cp1251),  bytes("утешусь "_cp1251),
      bytes("копаюсь "_cp1251),
  };
  const std::vector<std::string> closers = {
      bytes("зачем то "_cp1251),      bytes("так просто "_cp1251), bytes("чтоб выжить "_cp1251),
      bytes("чтоб сдохнуть "_cp1251), bytes("придурок "_cp1251),   bytes("болванчик "_cp1251),
      bytes("мудрейший "_cp1251),     bytes("невинный "_cp1251),   bytes("счастливый "_cp1251),
      bytes("разбойник "_cp1251),     bytes("нахальный "_cp1251),  bytes("в постели "_cp1251),
      bytes("прекрасный "_cp1251),    bytes("как дьявол "_cp1251), bytes("за пультом "_cp1251),
      bytes("в квартире "_cp1251),    bytes("в театре "_cp1251),   bytes("со злости "_cp1251),
  };
  const struct {
    std::span<const std::string_view> table;
    const std::vector<std::string>& words;
  } tables[] = {{LyricOpeners, openers}, {LyricVerbs, verbs}, {LyricClosers, closers}};
  for (const auto& t : tables) {
    ASSERT_EQ(t.table.size(), t.words.size());
    for (std::size_t i = 0; i < t.table.size(); ++i) EXPECT_EQ(t.table[i], t.words[i]) << i + 1;
  }
}

// Spelled in hex, so these checks don't depend on the _cp1251 literals that the test above takes
// its words from.
TEST(LyricTables, WordsAreWindows1251Bytes) {
  EXPECT_EQ(LyricOpeners[0], "\xC8\xE3\xF0\xE0\xFF ");                // Играя
  EXPECT_EQ(LyricOpeners[8], "\xCB\xE8\xEA\xF3\xFF  ");               // Ликуя, two blanks
  EXPECT_EQ(LyricVerbs[2], "\xE2\xF1\xB8 \xE6\xE4\xF3 \xFF ");        // всё жду я
  EXPECT_EQ(LyricClosers[17], "\xF1\xEE \xE7\xEB\xEE\xF1\xF2\xE8 ");  // со злости
}

TEST(LyricGenerator, AdvancesModulo2To32) {
  EXPECT_EQ(NextLyricState(0), 1u);
  EXPECT_EQ(NextLyricState(1), 134775814u);
  // 0xFFFFFFFF acts as -1, so the result is 1 - 134775813 + 2^32 = 4160191484. The two lines above
  // show the increment, 1, and the multiplier, 134775813.
  EXPECT_EQ(NextLyricState(0xFFFFFFFFu), 4160191484u);  // wraps around
}

TEST(LyricGenerator, SlotsCoverOneToSizeWithExactBoundaries) {
  // The sizes of the opener, verb and closer tables.
  for (const int size : {16, 22, 18}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(LyricSlot(0, size), 1);
    EXPECT_EQ(LyricSlot(0xFFFFFFFFu, size), size);
    // The first state of each slot k + 1 is ceil(k * 2^32 / size); the one before is slot k.
    for (int k = 1; k < size; ++k) {
      // Adding size - 1 before the division rounds up, and 64 bits are needed because k * 2^32
      // doesn't fit in 32. For size 18 and k = 1 the result is 238609295: that state is in slot 2,
      // while 238609294 is still in slot 1.
      const std::uint64_t first = ((static_cast<std::uint64_t>(k) << 32) + size - 1) / size;
      EXPECT_EQ(LyricSlot(static_cast<std::uint32_t>(first), size), k + 1);
      EXPECT_EQ(LyricSlot(static_cast<std::uint32_t>(first - 1), size), k);
    }
  }
}

TEST(MakeLyric, NoStanzasIsAFullStop) {
  EXPECT_EQ(MakeLyric(0, 0), ".");
  EXPECT_EQ(MakeLyric(0, 0xDEADBEEF), ".");
}

TEST(MakeLyric, KnownSeedsGiveKnownVerses) {
  // Draws 1, 1, 16 / 4, 7, 13 / 6, 4, 7 / 7, 2, 9.
  constexpr auto kSeed0 =
      "Играя играю в квартире \n"
      "Потея худею прекрасный \n"
      "Злорадно страдаю мудрейший \n"
      "Преступно люблю я счастливый."_cp1251;
  // The first three states are 1, 134775814 and 3698175007. Times 16, 22 and 18 and divided by
  // 2^32 they have the whole parts 0, 0 and 15, which makes slots 1, 1 and 16.
  EXPECT_EQ(MakeLyric(1, 0), kSeed0.view());

  // An empty line parts the stanzas. Inner lines keep the closer's blank before the line break,
  // the last line has the full stop in its place, and the ninth opener keeps both its blanks.
  constexpr auto kSeed2004 =
      "Напрасно ругаюсь болванчик \n"
      "Ревнуя умру я мудрейший \n"
      "Напрасно молюсь я счастливый \n"
      "Проснувшись ревную невинный \n"
      "\n"
      "Проснувшись ломаюсь чтоб выжить \n"
      "Забывшись копаюсь разбойник \n"
      "Ликуя  худею придурок \n"
      "Бесцельно сплю сладко прекрасный."_cp1251;
  EXPECT_EQ(MakeLyric(2, 2004), kSeed2004.view());
}

TEST(MakeLyric, EveryStanzaCountHasTheVerseShape) {
  const struct {
    int stanzas;
    std::uint32_t seed;
  } cases[] = {{1, 0},           {1, 0xFFFFFFFFu}, {2, 2004},          {2, 0x80000000u},
               {3, 0x12345678u}, {255, 0},         {255, 0xFFFFFFFFu}, {255, 0x9E3779B9u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stanzas << " stanzas, seed " << c.seed);
    // 255 is the largest count that a std::uint8_t holds, so the cast changes none of the cases.
    tbp::testing::ExpectVerseShape(MakeLyric(static_cast<std::uint8_t>(c.stanzas), c.seed),
                                   c.stanzas);
  }
}

TEST(MakeLyric, OneStanzaHasNoEmptyLineAndEndsRightAfterTheLastWord) {
  const std::string verse = MakeLyric(1, 7);
  EXPECT_EQ(verse.find("\n\n"), std::string::npos);
  // Guards the index below: size() - 2 would wrap around on a shorter verse.
  ASSERT_GE(verse.size(), 2u);
  EXPECT_NE(verse[verse.size() - 2], ' ');
  EXPECT_NE(verse[verse.size() - 2], '\n');
}
