// The information page through the real Plugin.TBP: suites named Ru* run under code page 1251.
// The expected pages are the checked-in bytes under tests/data, which the unit tests also
// compare with the core's page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e.hpp"
#include "language_fixture.hpp"
#include "tests/common/test_data.hpp"

using namespace tbp::e2e;
using tbp::host::PluginLibrary;
using tbp::testing::InfoPageCp1251;

namespace {

bool HasControlByte(const std::string& page) {
  // Compared as unsigned char, since a Cyrillic byte such as 0xCF is -49 as a signed char and
  // would pass for a control byte.
  return std::any_of(page.begin(), page.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

TEST(RuInfoPage, EachStoredLanguageGivesItsPageByteForByte) {
  const struct {
    const char* stored;
    const char* page;
  } cases[] = {{"English", "english"}, {"Russian", "russian"}, {"Ukrainian", "ukrainian"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Declared before the plug-in, so that the setting is put back after the library object is
    // gone. Store must come before Initialize, which reads the language.
    const ScopedLanguage language;
    ScopedLanguage::Store(c.stored);
    PluginLibrary plugin(PluginPath());
    plugin.Initialize();
    const std::string page = plugin.Info();
    EXPECT_EQ(page, InfoPageCp1251(c.page));
    EXPECT_FALSE(HasControlByte(page));
    plugin.Finalize();
  }
}

TEST(RuInfoPage, BeforeInitializeThePageIsUkrainian) {
  const ScopedLanguage language;
  ScopedLanguage::Store("English");
  PluginLibrary plugin(PluginPath());
  // Loading alone does not read the setting: English is stored, yet the page comes in Ukrainian.
  EXPECT_EQ(plugin.Info(), InfoPageCp1251("ukrainian"));
}

TEST(RuInfoPage, SizeQueryGivesTheLengthOfTheCopiedPage) {
  const ScopedLanguage language;
  ScopedLanguage::Store("Russian");
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  const std::string expected = InfoPageCp1251("russian");
  const auto getInfo = plugin.exports().getInfo;
  const std::int32_t size = getInfo(nullptr, 0);
  EXPECT_EQ(size, static_cast<std::int32_t>(expected.size()));
  // 16 spare bytes of 0xCC behind the page show a write beyond the size given.
  std::vector<char> buffer(static_cast<std::size_t>(size) + 16, '\xCC');
  EXPECT_EQ(getInfo(buffer.data(), size), size);
  EXPECT_EQ(std::string(buffer.data(), static_cast<std::size_t>(size)), expected);
  EXPECT_EQ(buffer[static_cast<std::size_t>(size)], '\xCC');  // no terminating zero
  plugin.Finalize();
}

TEST(RuInfoPage, LanguageStoredLaterShowsOnlyAfterWaTrack) {
  const ScopedLanguage language;
  ScopedLanguage::Store("English");
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  ScopedLanguage::Store("Russian");
  // The page keeps the language read at Initialize; storing another changes nothing until WA_TRACK
  // reads it.
  EXPECT_EQ(plugin.Info(), InfoPageCp1251("english"));
  EXPECT_TRUE(plugin.Exec("WA_TRACK", {}).completed);
  EXPECT_EQ(plugin.Info(), InfoPageCp1251("russian"));
  plugin.Finalize();
}

// Under code page 1252 the Cyrillic letters have no byte; the page is still delivered, every
// other character in place.
TEST(InfoPage, CodePageWithoutCyrillicLosesOnlyCyrillicLetters) {
  const ScopedLanguage language;
  ScopedLanguage::Store("Russian");
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  const std::string expected = InfoPageCp1251("russian");
  const std::string page = plugin.Info();
  // Both code pages take one byte a character, so the pages match index by index. Equal sizes are
  // asserted first, since the loop indexes both.
  ASSERT_EQ(page.size(), expected.size());
  for (std::size_t i = 0; i < page.size(); ++i) {
    const auto byte = static_cast<unsigned char>(expected[i]);
    // ASCII and 0x92, the right single quotation mark, have the same byte in 1251 and 1252. Other
    // bytes are expected to be lost: 0xCF, for one, becomes '?'.
    if (byte < 0x80 || byte == 0x92) {
      ASSERT_EQ(page[i], expected[i]) << "at " << i;
    } else {
      ASSERT_EQ(page[i], '?') << "at " << i;
    }
  }
  plugin.Finalize();
}
