#include "calendar/lyric.hpp"

#include <span>

namespace tbp {

namespace {

// Each line takes one word from each table, in this order.
constexpr std::array<std::span<const std::string_view>, 3> kLineTables = {LyricOpeners, LyricVerbs,
                                                                          LyricClosers};

constexpr int kLinesPerStanza = 4;
constexpr std::size_t kLongestLine = 12 + 12 + 14 + 1;  // longest word of each table, line feed

}  // namespace

std::string MakeLyric(std::uint8_t stanzas, std::uint32_t seed) {
  std::uint32_t state = seed;
  std::string verse;
  verse.reserve(stanzas * (kLinesPerStanza * kLongestLine + 1) + 1);
  for (int stanza = 0; stanza < stanzas; ++stanza) {
    for (int line = 0; line < kLinesPerStanza; ++line) {
      for (const auto table : kLineTables) {
        state = NextLyricState(state);
        const int slot = LyricSlot(state, static_cast<int>(table.size()));
        verse += table[static_cast<std::size_t>(slot - 1)];
      }
      verse += '\n';
    }
    verse += '\n';
  }
  // The last word's blank, the last line's feed and the last stanza's feed.
  if (!verse.empty()) verse.resize(verse.size() - 3);
  verse += '.';
  return verse;
}

}  // namespace tbp
