#include "host/template_expander.hpp"

#include <gtest/gtest.h>

using tbp::host::ExpandTemplate;

namespace {
// Shows each call as NAME[a|b|c].
std::string Expand(std::string_view text) {
  const std::set<std::string> names = {"RAM", "WA_TRACK", "TAGINFO", "LYRIC"};
  return ExpandTemplate(text, names,
                        [](const std::string& name, const std::vector<std::string>& p) {
                          std::string out = name + "[";
                          for (std::size_t i = 0; i < p.size(); ++i) out += (i ? "|" : "") + p[i];
                          return out + "]";
                        });
}
}  // namespace

TEST(ExpandTemplate, Cases) {
  const struct {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"plain text", "plain text"},
      {"%RAM", "RAM[]"},
      {"RAM: %RAM MB", "RAM: RAM[] MB"},
      {"%RAMS", "%RAMS"},  // not a listed name: left as typed
      {"%ram", "%ram"},    // names are case-sensitive
      {"100% sure", "100% sure"},
      {"%", "%"},
      {"%LYRIC(1)", "LYRIC[1]"},
      {"%LYRIC()", "LYRIC[]"},
      {"%TAGINFO(2,%WA_TRACK,URL)", "TAGINFO[2|WA_TRACK[]|URL]"},
      {"%TAGINFO(1,\"C:\\Music\\a, b (live).mp3\",Artist)",
       "TAGINFO[1|C:\\Music\\a, b (live).mp3|Artist]"},
      {"%TAGINFO( 2 , 3 , Title )", "TAGINFO[ 2 | 3 | Title ]"},
      {"%TAGINFO(1,\"say \"\"hi\"\"\",x)", "TAGINFO[1|say \"hi\"|x]"},
      {"%TAGINFO(1,\"C:\\My \"\"best\"\" song.mp3\",Title) end",  // "" inside, text after
       "TAGINFO[1|C:\\My \"best\" song.mp3|Title] end"},
      {"%LYRIC((1))", "LYRIC[(1)]"},  // balanced parentheses stay in the parameter
      {"%LYRIC(1", "LYRIC[1]"},       // unclosed list runs to the end
      {"%LYRIC (1)", "LYRIC[] (1)"},  // the list must follow directly
      {"%RAM%RAM", "RAM[]RAM[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.text), c.expanded) << c.text;
}
