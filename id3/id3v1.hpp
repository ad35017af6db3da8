// The ID3v1 tag: the fixed 128-byte block at the very end of an MP3 file (layouts 1.0 and 1.1),
// and the genre names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "id3/read_only_file.hpp"

namespace tbp {

inline constexpr std::size_t kV1BlockSize = 128;
using TV1Block = std::array<std::uint8_t, kV1BlockSize>;

// Genre names by genre number 0 to 147: the ID3v1 list followed by Winamp's extension.
extern const std::array<std::string_view, 148> GenreNames;

// The file's last 128 bytes; none when the file cannot be opened or is shorter than 128 bytes,
// or on a short read.
std::optional<TV1Block> ReadV1Block(std::string_view fileName, const FileOpener& open = {});

// 2 for the 1.1 layout (28-byte comment and a track byte), otherwise 1.
std::uint8_t V1Revision(const TV1Block& block);

class TID3v1 {
 public:
  bool HasTag = false;
  std::uint8_t Revision = 1;
  std::string Title;
  std::string Artist;
  std::string Album;
  std::string Year;
  std::string Comment;
  std::uint8_t Track = 0;
  std::uint8_t GenreCode = 255;

  void Clear() { *this = TID3v1(); }

  // Clears the object and reads the named file's tag. False only when the file cannot be read;
  // true with HasTag false for a readable file without a tag.
  [[nodiscard]] bool ReadTag(std::string_view fileName, const FileOpener& open = {});

  // The name of GenreCode, or the empty text for 148 and above.
  std::string GenreName() const;
};

}  // namespace tbp
