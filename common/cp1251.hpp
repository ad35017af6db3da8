// Fixed Cyrillic texts written in the source as UTF-8 and turned into Windows-1251 bytes at
// compile time:  constexpr auto kWord = "Играя "_cp1251;  std::string_view(kWord) is exact.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tbp {

// Windows-1251 byte of one code point, or -1 when the code page has no such character.
constexpr int Cp1251Byte(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(cp - 0x0410 + 0xC0);
  switch (cp) {
    case 0x0401:
      return 0xA8;  // Ё
    case 0x0451:
      return 0xB8;  // ё
    case 0x0404:
      return 0xAA;  // Є
    case 0x0454:
      return 0xBA;  // є
    case 0x0406:
      return 0xB2;  // І
    case 0x0456:
      return 0xB3;  // і
    case 0x0407:
      return 0xAF;  // Ї
    case 0x0457:
      return 0xBF;  // ї
    case 0x0490:
      return 0xA5;  // Ґ
    case 0x0491:
      return 0xB4;  // ґ
    case 0x2019:
      return 0x92;  // ’
    case 0x2018:
      return 0x91;  // ‘
    case 0x201C:
      return 0x93;  // “
    case 0x201D:
      return 0x94;  // ”
    case 0x2013:
      return 0x96;  // –
    case 0x2014:
      return 0x97;  // —
    case 0x00AB:
      return 0xAB;  // «
    case 0x00BB:
      return 0xBB;  // »
    case 0x00A0:
      return 0xA0;  // no-break space
    case 0x2116:
      return 0xB9;  // №
    default:
      return -1;
  }
}

template <std::size_t N>
struct TUtf8Literal {
  char bytes[N]{};
  constexpr TUtf8Literal(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
  }
};

// The answer of Utf8ToCp1251 for a text it cannot convert. Not constexpr: reaching it while a
// literal is converted at compile time stops compilation, and the error shows the reason.
inline constexpr std::size_t kNotCp1251 = static_cast<std::size_t>(-1);
inline std::size_t NotCp1251(const char* /*reason*/) {
  return kNotCp1251;
}

// Decodes UTF-8 and encodes Windows-1251; with out == nullptr it only counts. A malformed
// sequence or a character outside the code page stops compilation (kNotCp1251 at run time).
constexpr std::size_t Utf8ToCp1251(const char* utf8, std::size_t length, char* out) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < length;) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t cp = 0;
    std::size_t extra = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F;
      extra = 2;
    } else {
      return NotCp1251("unsupported UTF-8 sequence");
    }
    if (i + extra >= length) return NotCp1251("truncated UTF-8 sequence");
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return NotCp1251("malformed UTF-8 sequence");
      cp = (cp << 6) | (next & 0x3F);
    }
    const int byte = Cp1251Byte(cp);
    if (byte < 0) return NotCp1251("character outside Windows-1251");
    if (out != nullptr) out[count] = static_cast<char>(byte);
    ++count;
    i += extra + 1;
  }
  return count;
}

template <std::size_t N>
struct TCp1251Text {
  std::array<char, N> bytes{};
  std::size_t size = 0;
  constexpr operator std::string_view() const { return {bytes.data(), size}; }
  constexpr std::string_view view() const { return {bytes.data(), size}; }
};

template <TUtf8Literal S>
consteval auto operator""_cp1251() {
  constexpr std::size_t kLength = sizeof(S.bytes) - 1;  // without the terminating zero
  TCp1251Text<kLength == 0 ? 1 : kLength> text;
  text.size = Utf8ToCp1251(S.bytes, kLength, text.bytes.data());
  return text;
}

}  // namespace tbp
