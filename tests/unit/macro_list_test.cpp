#include "common/macro_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/plugin_texts.hpp"
#include "tests/common/described_macro_list.hpp"

namespace {

// A split as "name|break" texts, the breaks written LF and CR.
std::vector<std::string> Split(std::string_view list) {
  std::vector<std::string> shown;
  for (const tbp::TListedName& listed : tbp::SplitMacroList(list)) {
    std::string lineBreak;
    for (const char c : listed.lineBreak) lineBreak += c == '\n' ? "LF" : "CR";
    shown.push_back(std::string(listed.name) + "|" + lineBreak);
  }
  return shown;
}

}  // namespace

TEST(MacroList, EachLineBreakEndsANameAndIsToldApart) {
  using Names = std::vector<std::string>;
  const struct {
    std::string list;
    Names split;
  } cases[] = {
      {"A\n\rB", {"A|LFCR", "B|"}},
      {"A\r\nB", {"A|CRLF", "B|"}},
      {"A\nB", {"A|LF", "B|"}},
      {"A\rB", {"A|CR", "B|"}},
      // Two of the same are two breaks; LF CR LF is a pair, then a lone LF.
      {"A\n\nB", {"A|LF", "|LF", "B|"}},
      {"A\r\rB", {"A|CR", "|CR", "B|"}},
      {"A\n\r\nB", {"A|LFCR", "|LF", "B|"}},
      {"A\n\r\n\rB", {"A|LFCR", "|LFCR", "B|"}},
      // A break first or last ends an empty name; an empty list is one empty name.
      {"\n\rA", {"|LFCR", "A|"}},
      {"A\n\r", {"A|LFCR", "|"}},
      {"A\r", {"A|CR", "|"}},
      {"", {"|"}},
      {"\n", {"|LF", "|"}},
      // Only LF and CR break: other control bytes and blanks are part of a name.
      {std::string("A\0B\tC D", 7), {std::string("A\0B\tC D|", 8)}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.list), c.split) << testing::PrintToString(c.list);
}

TEST(MacroList, ThePluginsListSplitsIntoTheDescribedNames) {
  std::vector<std::string> names;
  for (const tbp::TListedName& listed : tbp::SplitMacroList(tbp::kMacroList)) {
    names.emplace_back(listed.name);
    const bool last = names.size() == std::size(tbp::testing::kDescribedMacroNames);
    EXPECT_EQ(listed.lineBreak, last ? "" : tbp::testing::kDescribedSeparator) << listed.name;
  }
  EXPECT_EQ(names, tbp::testing::DescribedMacroNames());
}
