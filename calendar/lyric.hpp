// The nonsense verse of LYRIC: stanzas of four lines, each line one word from each of three
// Windows-1251 word tables, drawn with a 32-bit linear congruential generator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/cp1251.hpp"

namespace tbp {

namespace lyric_detail {
// Gives each compile-time converted word static storage, so a table can hold views of it.
template <auto Text>
inline constexpr auto kStored = Text;
}  // namespace lyric_detail

// Every word ends with a blank (the ninth opener with two), so words are joined as they are.
inline constexpr std::array<std::string_view, 16> LyricOpeners = {
    lyric_detail::kStored<"Играя "_cp1251>.view(),
    lyric_detail::kStored<"Страдая "_cp1251>.view(),
    lyric_detail::kStored<"Ревнуя "_cp1251>.view(),
    lyric_detail::kStored<"Потея "_cp1251>.view(),
    lyric_detail::kStored<"В мученьях "_cp1251>.view(),
    lyric_detail::kStored<"Злорадно "_cp1251>.view(),
    lyric_detail::kStored<"Преступно "_cp1251>.view(),
    lyric_detail::kStored<"Сгорая "_cp1251>.view(),
    lyric_detail::kStored<"Ликуя  "_cp1251>.view(),
    lyric_detail::kStored<"Добрея "_cp1251>.view(),
    lyric_detail::kStored<"Шатаясь "_cp1251>.view(),
    lyric_detail::kStored<"Проснувшись "_cp1251>.view(),
    lyric_detail::kStored<"Забывшись "_cp1251>.view(),
    lyric_detail::kStored<"Притихнув "_cp1251>.view(),
    lyric_detail::kStored<"Напрасно "_cp1251>.view(),
    lyric_detail::kStored<"Бесцельно "_cp1251>.view(),
};

inline constexpr std::array<std::string_view, 22> LyricVerbs = {
    lyric_detail::kStored<"играю "_cp1251>.view(),
    lyric_detail::kStored<"люблю я "_cp1251>.view(),
    lyric_detail::kStored<"всё жду я "_cp1251>.view(),
    lyric_detail::kStored<"страдаю "_cp1251>.view(),
    lyric_detail::kStored<"ревную "_cp1251>.view(),
    lyric_detail::kStored<"жирею "_cp1251>.view(),
    lyric_detail::kStored<"худею "_cp1251>.view(),
    lyric_detail::kStored<"умру я "_cp1251>.view(),
    lyric_detail::kStored<"сплю сладко "_cp1251>.view(),
    lyric_detail::kStored<"приду я "_cp1251>.view(),
    lyric_detail::kStored<"ломаюсь "_cp1251>.view(),
    lyric_detail::kStored<"пью водку "_cp1251>.view(),
    lyric_detail::kStored<"коньяк пью "_cp1251>.view(),
    lyric_detail::kStored<"напьюсь я "_cp1251>.view(),
    lyric_detail::kStored<"засну я "_cp1251>.view(),
    lyric_detail::kStored<"ругаюсь "_cp1251>.view(),
    lyric_detail::kStored<"пугаюсь "_cp1251>.view(),
    lyric_detail::kStored<"сижу я "_cp1251>.view(),
    lyric_detail::kStored<"подохну "_cp1251>.view(),
    lyric_detail::kStored<"молюсь я "_cp1251>.view(),
    lyric_detail::kStored<"утешусь "_cp1251>.view(),
    lyric_detail::kStored<"копаюсь "_cp1251>.view(),
};

inline constexpr std::array<std::string_view, 18> LyricClosers = {
    lyric_detail::kStored<"зачем то "_cp1251>.view(),
    lyric_detail::kStored<"так просто "_cp1251>.view(),
    lyric_detail::kStored<"чтоб выжить "_cp1251>.view(),
    lyric_detail::kStored<"чтоб сдохнуть "_cp1251>.view(),
    lyric_detail::kStored<"придурок "_cp1251>.view(),
    lyric_detail::kStored<"болванчик "_cp1251>.view(),
    lyric_detail::kStored<"мудрейший "_cp1251>.view(),
    lyric_detail::kStored<"невинный "_cp1251>.view(),
    lyric_detail::kStored<"счастливый "_cp1251>.view(),
    lyric_detail::kStored<"разбойник "_cp1251>.view(),
    lyric_detail::kStored<"нахальный "_cp1251>.view(),
    lyric_detail::kStored<"в постели "_cp1251>.view(),
    lyric_detail::kStored<"прекрасный "_cp1251>.view(),
    lyric_detail::kStored<"как дьявол "_cp1251>.view(),
    lyric_detail::kStored<"за пультом "_cp1251>.view(),
    lyric_detail::kStored<"в квартире "_cp1251>.view(),
    lyric_detail::kStored<"в театре "_cp1251>.view(),
    lyric_detail::kStored<"со злости "_cp1251>.view(),
};

inline constexpr std::uint32_t kLyricMultiplier = 0x08088405;  // 134775813

// One step of the generator: state * 134775813 + 1, modulo 2^32.
constexpr std::uint32_t NextLyricState(std::uint32_t state) {
  return state * kLyricMultiplier + 1u;
}

// The slot, from 1 to size, that a freshly advanced state selects: floor(state / 2^32 * size)
// + 1, computed exactly in integers.
constexpr int LyricSlot(std::uint32_t state, int size) {
  return static_cast<int>((static_cast<std::uint64_t>(state) * static_cast<std::uint64_t>(size)) >>
                          32) +
         1;
}

// The verse of the given number of stanzas, with the generator seeded with `seed`.
std::string MakeLyric(std::uint8_t stanzas, std::uint32_t seed);

}  // namespace tbp
