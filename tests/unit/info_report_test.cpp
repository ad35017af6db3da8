/*
 * Compares the text and JSON reports of one sample plug-in as whole strings, so field order,
 * blanks and line ends count too, and then checks the JSON escaping on its own.
 */
#include "host/info_report.hpp"

#include <gtest/gtest.h>

#include "host/json_string.hpp"

using namespace tbp::host;

namespace {
TPluginInfo Sample() {
  TPluginInfo info;
  info.file = "Z:\\pkg\\x86\\Plugin.TBP";
  info.name = "Orvane\xE2\x80\x99s plugin";
  info.version = "1.8";
  info.status = 0;
  info.needConfig = 1;
  info.macros = {"WINAMP", "RAM"};
  return info;
}
}  // namespace

// The text form puts a percent sign before macro names and leaves the file path out; the JSON form
// has the path and bare names.
TEST(InfoReport, TextForPeople) {
  EXPECT_EQ(FormatInfoText(Sample()),
            "Name:        Orvane\xE2\x80\x99s plugin\n"
            "Version:     1.8\n"
            "Status:      0\n"
            "NeedConfig:  1\n"
            "Macros:\n"
            "  %WINAMP\n"
            "  %RAM\n");
}

TEST(InfoReport, JsonForPrograms) {
  EXPECT_EQ(FormatInfoJson(Sample()),
            "{\n"
            "  \"file\": \"Z:\\\\pkg\\\\x86\\\\Plugin.TBP\",\n"
            "  \"name\": \"Orvane\xE2\x80\x99s plugin\",\n"
            "  \"version\": \"1.8\",\n"
            "  \"status\": 0,\n"
            "  \"needConfig\": 1,\n"
            "  \"macros\": [\"WINAMP\", \"RAM\"]\n"
            "}\n");
}

TEST(JsonString, EscapesWhatJsonMustAndKeepsUtf8) {
  const struct {
    // A std::string, because one case holds a zero byte, at which a C string would end; its length
    // of 4 is given for the same reason.
    std::string text;
    const char* json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t", "\"\\n\\r\\t\""},
      {std::string("\0\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001F\\u007F\""},
      {"\xD0\x96", "\"\xD0\x96\""},  // UTF-8 stays as it is
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json);
}
