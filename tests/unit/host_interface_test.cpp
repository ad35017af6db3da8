/*
 * Pins the exact bytes of the fixed texts, the rule for how many bytes are copied to a host
 * buffer, and the choice of language from a stored name or a setup answer. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include "common/tbp_interface.hpp"
#include "plugin/language.hpp"
#include "plugin/plugin_texts.hpp"
#include "tests/common/described_macro_list.hpp"

using namespace tbp;

TEST(HostInterface, ConstantTexts) {
  EXPECT_EQ(kPluginName, "Orvane\x92s plugin");
  EXPECT_EQ(kPluginName.size(), 15u);
  EXPECT_EQ(kPluginName[6], '\x92');
  EXPECT_EQ(kMacroList, tbp::testing::DescribedMacroList());
  EXPECT_EQ(kMacroList.size(), tbp::testing::kDescribedMacroListLength);
  // The line feed comes before the carriage return, the reverse of the usual Windows order;
  // swapping them changes the text.
  EXPECT_EQ(kMacroList[6], '\x0A');
  EXPECT_EQ(kMacroList[7], '\x0D');
  EXPECT_EQ(kMacroList.back(), 'O');
  EXPECT_EQ(MacroResultCode, 0x340DD);
}

// The size limits the count only when there is a buffer and the size is not negative: 3 bytes into
// size 2 give 2, but 127 with size -1 stay 127.
TEST(HostInterface, CopyCount) {
  const struct {
    std::size_t length;
    bool buffer;
    std::int32_t size;
    std::int32_t expected;
  } cases[] = {
      {15, false, 0, 15}, {15, false, 100, 15}, {15, true, 100, 15}, {3, true, 2, 2},
      {127, true, 0, 0},  {127, true, -1, 127}, {0, true, 10, 0},    {0, false, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HostCopyCount(c.length, c.buffer, c.size), c.expected);
  }
}

// Case is ignored, but the whole text must match: one blank before or after the name already falls
// back to English.
TEST(Language, StoredTextSelectsLanguage) {
  const struct {
    const char* stored;
    TPluginLanguage language;
  } cases[] = {
      {"Ukrainian", lgUkrainian}, {"UKRAINIAN", lgUkrainian},
      {"russian", lgRussian},     {"RuSsIaN", lgRussian},
      {" Russian", lgEnglish},    {"Rus", lgEnglish},
      {"English", lgEnglish},     {"", lgEnglish},
      {"Russian ", lgEnglish},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageFromStoredText(c.stored), c.language) << c.stored;
}

TEST(Language, SetupTextsAndAnswers) {
  EXPECT_EQ(kSetupQuestionText,
            "Press YES to use Ukrainian language\n\rPress NO to use Russian language\n\r"
            "Press Cancel to use English language");
  EXPECT_EQ(kSetupNoticeText, "Please, restart The Bat! to see Information on this Language");
  EXPECT_EQ(kRegistryWriteError, "Error creating system registry entry");
  EXPECT_EQ(kSetupQuestionText.size(), 107u);
  EXPECT_EQ(kSetupQuestionText[35], '\x0A');
  EXPECT_EQ(kSetupQuestionText[36], '\x0D');
  EXPECT_EQ(LanguageForSetupAnswer(TSetupAnswer::Yes), lgUkrainian);
  EXPECT_EQ(LanguageForSetupAnswer(TSetupAnswer::No), lgRussian);
  EXPECT_EQ(LanguageForSetupAnswer(TSetupAnswer::Cancel), lgEnglish);
  // An answer outside the three buttons selects no language, unlike an unknown stored text, which
  // means English.
  EXPECT_EQ(LanguageForSetupAnswer(TSetupAnswer::Other), std::nullopt);
  EXPECT_EQ(LanguageName(lgUkrainian), "Ukrainian");
  EXPECT_EQ(LanguageName(lgEnglish), "English");
  EXPECT_EQ(LanguageName(lgRussian), "Russian");
}
