/*
 * Checks the plug-in's HTML info page in three languages, down to the byte. A page is built as
 * UTF-8 and turned into Windows-1251 by the helpers below, because the checked-in pages and the
 * expected fragments are Windows-1251 bytes. One test compares whole pages; others look for
 * fragments or counts, so that a failure points at the detail that changed. The skeleton test
 * takes a page apart into shared pieces and language texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp1251.hpp"
#include "plugin/info_page_texts.hpp"
#include "plugin/language.hpp"
#include "tests/common/test_data.hpp"

using namespace tbp;

namespace {

// Windows-1251 bytes of a UTF-8 text; a mark when a character lacks a Windows-1251 byte.
std::string ToCp1251(std::string_view utf8) {
  // The first call has no output buffer and just returns the length; the second, with the same
  // input, fills a string of that length.
  const std::size_t size = Utf8ToCp1251(utf8.data(), utf8.size(), nullptr);
  // Leaves before the size is used, since kNotCp1251 is a failure value and not a length to
  // allocate. The readable mark then shows up in the failed comparison.
  if (size == kNotCp1251) return "<not Windows-1251>";
  std::string bytes(size, '\0');
  Utf8ToCp1251(utf8.data(), utf8.size(), bytes.data());
  return bytes;
}

std::string PageOnCp1251System(TPluginLanguage language) {
  return ToCp1251(BuildInfoPageUtf8(language));
}

// Counts matches that don't overlap: "::" occurs once in ":::". The sought text must not be empty,
// or the search would stay at one place forever.
std::size_t Occurrences(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

constexpr TPluginLanguage kLanguages[] = {lgUkrainian, lgEnglish, lgRussian};

// The checked-in page of each language.
const struct {
  TPluginLanguage language;
  const char* name;
} kCheckedInPages[] = {{lgEnglish, "english"}, {lgRussian, "russian"}, {lgUkrainian, "ukrainian"}};

}  // namespace

TEST(InfoPage, EachPageIsTheCheckedInBytes) {
  for (const auto& page : kCheckedInPages) {
    SCOPED_TRACE(page.name);
    EXPECT_EQ(PageOnCp1251System(page.language), tbp::testing::InfoPageCp1251(page.name));
  }
}

TEST(InfoPage, EveryPageEndsWithTheVerseExampleAndTheSignature) {
  const std::string last = ToCp1251(InfoPageSkeleton.back());
  EXPECT_TRUE(last.starts_with("</div><div><span>[Example]</span>%LYRIC(1)<br><b>"));
  EXPECT_TRUE(
      last.ends_with("</b></div></td></tr></table><p align=\"right\"><big><b>Orvane</b>"
                     "<big></p><br><br></body></html>"));
  for (const auto language : kLanguages) {
    SCOPED_TRACE(static_cast<int>(language));
    EXPECT_TRUE(PageOnCp1251System(language).ends_with(last));
  }
}

TEST(InfoPage, WinampExampleResultFollowsTheLanguage) {
  const struct {
    TPluginLanguage language;
    std::string result;
  } cases[] = {
      {lgEnglish, "Winamp is playing Manowar - Secret Of Steel"},
      {lgRussian, std::string("Winamp играет Manowar - Secret Of Steel"_cp1251.view())},
      {lgUkrainian, std::string("Винампа грає Manowar - Secret Of Steel"_cp1251.view())},
  };
  for (const auto& c : cases) {
    EXPECT_NE(
        PageOnCp1251System(c.language).find("%WINAMP<br><b>" + c.result + "</b></div></td></tr>"),
        std::string::npos);
  }
}

TEST(InfoPage, OnlyTheEnglishPageHasTwoColonsBeforeTheDaystoParameters) {
  const struct {
    TPluginLanguage language;
    std::string beforeList;
  } cases[] = {
      {lgEnglish, "remaining to indicated date<br>Parameters::<br>%DAYSTO("},
      {lgRussian, std::string("до указаної даты<br>Параметры:<br>%DAYSTO("_cp1251.view())},
      {lgUkrainian, std::string("до вказаної дати<br>Параметри:<br>%DAYSTO("_cp1251.view())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.language));
    const std::string page = PageOnCp1251System(c.language);
    EXPECT_NE(page.find(c.beforeList + "\"Day\".\"Month\".\"Year\")<br>Day - "), std::string::npos);
    // Counted over the whole page: the English one has its double colon in this heading and
    // nowhere else, and the other two have none.
    EXPECT_EQ(Occurrences(page, "::"), c.language == lgEnglish ? 1u : 0u);
  }
}

// The two letters look alike but differ in bytes: Latin C is 0x43, Cyrillic Es is 0xD1 in
// Windows-1251. Retyping the line with one letter for both would fail here.
TEST(InfoPage, LyricParameterLineBeginsWithCyrillicEsWhereTheHeadingHasLatinC) {
  for (const auto language : kLanguages) {
    SCOPED_TRACE(static_cast<int>(language));
    EXPECT_NE(PageOnCp1251System(language).find("%LYRIC(\"C\")<br>\xD1 - "), std::string::npos);
  }
}

TEST(InfoPage, TypographicApostropheIsByte92) {
  for (const auto language : kLanguages) {
    EXPECT_NE(PageOnCp1251System(language).find("<h1>Orvane\x92s Plug-in</h1>"), std::string::npos);
  }
  EXPECT_NE(PageOnCp1251System(lgEnglish).find("Returns Operating System\x92s name"),
            std::string::npos);
  EXPECT_NE(PageOnCp1251System(lgUkrainian).find("\xB3\xEC\x92\xFF"),  // ім’я
            std::string::npos);
}

TEST(InfoPage, TaginfoUrlExampleIsABoldWebAddress) {
  const std::string page = PageOnCp1251System(lgRussian);
  const std::string_view before = "%TAGINFO(2,%WA_TRACK,URL)<br><b>";
  const std::size_t at = page.find(before);
  ASSERT_NE(at, std::string::npos);
  // The assertion before this matters: npos plus a length would wrap around to a small offset, and
  // the address would be cut from the wrong place.
  const std::size_t start = at + before.size();
  const std::size_t end = page.find("</b>", start);
  ASSERT_NE(end, std::string::npos);
  const std::string address = page.substr(start, end - start);
  EXPECT_TRUE(address.starts_with("http://") || address.starts_with("https://")) << address;
  EXPECT_EQ(address.find_first_of(" <>\""), std::string::npos) << address;
}

TEST(InfoPage, IsOneLineWithoutControlBytes) {
  for (const auto language : kLanguages) {
    SCOPED_TRACE(static_cast<int>(language));
    const std::string page = PageOnCp1251System(language);
    ASSERT_FALSE(page.empty());
    // Goes through unsigned char, because where char is signed a Cyrillic byte such as 0xD1 is -47
    // and would pass for a control byte. none_of is also true for an empty page, hence the
    // assertion above.
    EXPECT_TRUE(std::none_of(page.begin(), page.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x20; }));
  }
}

TEST(InfoPage, HasThirteenMacroRowsWithAlternatingBackground) {
  for (const auto language : kLanguages) {
    SCOPED_TRACE(static_cast<int>(language));
    const std::string page = PageOnCp1251System(language);
    EXPECT_EQ(Occurrences(page, "<span>[Macro]</span>"), 13u);
    EXPECT_EQ(Occurrences(page, "<span>[Description]</span>"), 13u);
    // Seven shaded rows and six plain ones add up to the 13 macros, as alternation gives when it
    // starts with a shaded row.
    EXPECT_EQ(Occurrences(page, "<tr bgcolor=\"#f1f1f1\">"), 7u);
    EXPECT_EQ(Occurrences(page, "<tr><td>"), 6u);
  }
}

// Walks each page as skeleton piece, language texts, skeleton piece, ... and checks that the
// skeleton bytes sit where they should with exactly the expected language pieces between them.
TEST(InfoPage, LanguagesShareTheSkeletonByteForByte) {
  // The language pieces (numbered from 1) that follow each skeleton piece.
  const std::vector<std::vector<int>> after = {{1},  {2},      {3},  {4},  {5},  {6, 7, 8, 9}, {10},
                                               {11}, {12},     {13}, {14}, {15}, {16},         {17},
                                               {18}, {19, 20}, {21}, {22}, {}};
  // The list is indexed by skeleton piece below, so a skeleton of another size must stop the test
  // here.
  ASSERT_EQ(after.size(), kInfoPageSkeletonSize);
  std::vector<std::string> withoutLanguageTexts;
  for (const auto language : kLanguages) {
    SCOPED_TRACE(static_cast<int>(language));
    const TInfoPageTexts* texts = InfoPageTexts(language);
    ASSERT_NE(texts, nullptr);
    const std::string page = PageOnCp1251System(language);
    std::string skeleton;
    std::size_t at = 0;
    for (std::size_t s = 0; s < kInfoPageSkeletonSize; ++s) {
      const std::string piece = ToCp1251(InfoPageSkeleton[s]);
      // The offset stays within the page, because it moves on just past bytes that matched. A
      // mismatch ends the test, as later offsets would mean nothing.
      ASSERT_EQ(page.compare(at, piece.size(), piece), 0) << "skeleton piece " << s + 1;
      skeleton += piece;
      at += piece.size();
      for (const int t : after[s]) {
        // Pieces are numbered from 1 and the array from 0: after skeleton piece 6 come elements 5
        // to 8.
        const std::string text = ToCp1251((*texts)[t - 1]);
        // An empty text would match at any offset and hide a missing translation.
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(page.compare(at, text.size(), text), 0) << "language piece " << t;
        at += text.size();
      }
    }
    EXPECT_EQ(at, page.size());
    withoutLanguageTexts.push_back(skeleton);
  }
  EXPECT_EQ(withoutLanguageTexts[0], withoutLanguageTexts[1]);
  EXPECT_EQ(withoutLanguageTexts[1], withoutLanguageTexts[2]);
}

TEST(InfoPage, LanguagePiecesDifferBetweenLanguages) {
  const TInfoPageTexts& english = *InfoPageTexts(lgEnglish);
  const TInfoPageTexts& russian = *InfoPageTexts(lgRussian);
  const TInfoPageTexts& ukrainian = *InfoPageTexts(lgUkrainian);
  for (std::size_t t = 0; t < kInfoPageTextsSize; ++t) {
    SCOPED_TRACE(t + 1);
    EXPECT_NE(english[t], russian[t]);
    EXPECT_NE(russian[t], ukrainian[t]);
  }
}

// The lookup answers such a value with null, and the page builder has to turn that into an empty
// string instead of reading through it.
TEST(InfoPage, ValueThatNamesNoLanguageGivesAnEmptyPage) {
  for (const int value : {3, 127, 255}) {
    const auto language = static_cast<TPluginLanguage>(value);
    EXPECT_EQ(InfoPageTexts(language), nullptr);
    EXPECT_EQ(BuildInfoPageUtf8(language), "");
  }
}

TEST(Utf8ToCp1251, TextsWithoutWindows1251BytesGiveNoLength) {
  const char* const cases[] = {
      "\xF0\x9F\x98\x80",  // a four-byte sequence
      "ab\xD0",            // cut after its lead byte
      "\xD0\x41",          // a lead byte without its continuation
      "\xE4\xB8\xAD",      // a character the code page lacks
  };
  for (const char* utf8 : cases) {
    // Asks for the length alone, so the refusal has to come from the measuring call, on which
    // ToCp1251 relies before it allocates.
    EXPECT_EQ(Utf8ToCp1251(utf8, std::string_view(utf8).size(), nullptr), kNotCp1251) << utf8;
  }
  // Two UTF-8 bytes become one: U+0416 is six after U+0410, which Windows-1251 has at 0xC0, so the
  // result is 0xC6.
  EXPECT_EQ(ToCp1251("\xD0\x96"), "\xC6");  // Ж
}
