// ID3 tag bytes for test files: version-2 frames and headers, and the 128-byte version-1 block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tbp::testing {

// Big-endian 32-bit frame size bytes.
inline std::string Size32(std::uint32_t size) {
  return {static_cast<char>(size >> 24), static_cast<char>(size >> 16),
          static_cast<char>(size >> 8), static_cast<char>(size)};
}

// One version-3 frame: ID, big-endian data size, zero flags, data.
inline std::string Frame(std::string_view id, std::string_view data) {
  return std::string(id) + Size32(static_cast<std::uint32_t>(data.size())) + std::string(2, '\0') +
         std::string(data);
}

// A text frame as a Latin-1 tagger writes it: encoding byte 0, then the text.
inline std::string TextFrame(std::string_view id, std::string_view text) {
  return Frame(id, std::string(1, '\0') + std::string(text));
}

// An ID3v2 header of the given major version whose size bytes count `bodySize` bytes (each
// below 128 per byte, so both readings of the size agree), followed by the body.
inline std::string V2Tag(std::uint8_t majorVersion, std::string_view body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string tag = "ID3";
  tag += static_cast<char>(majorVersion);
  tag += std::string(2, '\0');  // revision, flags
  tag += {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
          static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
  return tag + std::string(body);
}

// The text cut to the field's width, or padded to it with zero bytes.
inline std::string Padded(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, '\0');
  return field;
}

// A 128-byte ID3v1 block; `comment` covers bytes 97 to 126 (comment, and in the 1.1 layout
// the end byte and the track byte).
inline std::string V1Tag(std::string_view title, std::string_view artist, std::string_view album,
                         std::string_view year, std::string_view comment, char genre) {
  return "TAG" +                 // marker
         Padded(title, 30) +     // title
         Padded(artist, 30) +    // artist
         Padded(album, 30) +     // album
         Padded(year, 4) +       // year
         Padded(comment, 30) +   // comment, end byte, track byte
         std::string(1, genre);  // genre number
}

// The comment field of the version 1.1 layout: 28 bytes of comment, a zero byte, the track.
inline std::string V11Comment(std::string_view comment, std::uint8_t track) {
  return Padded(comment, 28) + '\0' + static_cast<char>(track);
}

}  // namespace tbp::testing
