// The shape of LYRIC's verse, checked against the plug-in's own word tables.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/lyric.hpp"

namespace tbp::testing {

// True when the line is an opener, a verb and a closer, each taken whole from its table.
inline bool IsOneWordOfEachTable(std::string_view line) {
  const auto contains = [](std::span<const std::string_view> table, std::string_view word) {
    return std::find(table.begin(), table.end(), word) != table.end();
  };
  for (const std::string_view opener : LyricOpeners) {
    if (!line.starts_with(opener)) continue;
    const std::string_view afterOpener = line.substr(opener.size());
    for (const std::string_view verb : LyricVerbs) {
      if (afterOpener.starts_with(verb) &&
          contains(LyricClosers, afterOpener.substr(verb.size()))) {
        return true;
      }
    }
  }
  return false;
}

// Checks a verse of the given stanza count: 4 lines a stanza, an empty line between stanzas,
// line feeds only, every line one word of each table, the last one ending in its word and a
// full stop.
inline void ExpectVerseShape(const std::string& verse, int stanzas) {
  ASSERT_FALSE(verse.empty());
  ASSERT_EQ(verse.back(), '.');
  EXPECT_EQ(std::count(verse.begin(), verse.end(), '\n'), 5 * stanzas - 2);
  EXPECT_EQ(verse.find('\r'), std::string::npos);
  // The last word lost its blank to the full stop; put it back to check the last line.
  const std::string body = verse.substr(0, verse.size() - 1) + " ";
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = body.find('\n', start);
    lines.push_back(std::string_view(body).substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(5 * stanzas - 1));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i % 5 == 4) {
      EXPECT_EQ(lines[i], "") << "line " << i;
    } else {
      EXPECT_TRUE(IsOneWordOfEachTable(lines[i])) << "line " << i;
    }
  }
}

}  // namespace tbp::testing
