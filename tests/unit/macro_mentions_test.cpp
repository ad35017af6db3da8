// Every macro the plug-in lists is shown where a user looks for it: on the information page in
// each language, in the README's macro table, in the package's README.txt and in the demo. A
// macro added to the list and forgotten in one of them fails here, not in a reader's hands.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "common/macro_list.hpp"
#include "plugin/info_page_texts.hpp"
#include "plugin/language.hpp"
#include "plugin/plugin_texts.hpp"

namespace {

std::string ReadSourceFile(const std::string& path) {
  std::ifstream file(std::string(TBP_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

bool IsNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether `text` holds `lead` + "%" + the name as a whole word (%DAYSTO, not %DAYSTOL).
bool Mentions(std::string_view text, std::string_view name, std::string_view lead = "") {
  const std::string written = std::string(lead) + "%" + std::string(name);
  for (std::size_t at = text.find(written); at != std::string_view::npos;
       at = text.find(written, at + 1)) {
    const std::size_t end = at + written.size();
    if (end == text.size() || !IsNameByte(text[end])) return true;
  }
  return false;
}

TEST(MacroMentions, EveryListedMacroIsShownToTheUser) {
  const std::string readme = ReadSourceFile("README.md");
  const std::string readmeTxt = ReadSourceFile("packaging/README.txt.in");
  const std::string demo = ReadSourceFile("scripts/demo.sh");
  ASSERT_FALSE(readme.empty() || readmeTxt.empty() || demo.empty()) << "a file was not read";
  int names = 0;
  tbp::ForEachMacroName(tbp::kMacroList, [&](std::string_view name, std::string_view) {
    ++names;
    // The README's table: a row that starts with the macro, or names it beside its kin.
    EXPECT_TRUE(Mentions(readme, name, "| `") || Mentions(readme, name, ", `"))
        << name << ": no row in README.md's macro table";
    EXPECT_TRUE(Mentions(readmeTxt, name)) << name << ": not in packaging/README.txt.in";
    EXPECT_TRUE(Mentions(demo, name)) << name << ": not in scripts/demo.sh";
    for (const auto language : {tbp::lgEnglish, tbp::lgRussian, tbp::lgUkrainian}) {
      EXPECT_TRUE(Mentions(tbp::BuildInfoPageUtf8(language), name))
          << name << ": not on the information page in language " << static_cast<int>(language);
    }
  });
  EXPECT_GT(names, 1);
}

}  // namespace
