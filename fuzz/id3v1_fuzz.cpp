// Arbitrary bytes as a whole file through the ID3v1 reader: no fault, and the fields keep to
// the block's widths.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "id3/id3v1.hpp"
#include "tests/common/memory_file.hpp"

// Reads the input once through an in-memory file, then aborts when the tag's fields contradict the
// raw bytes or each other.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const tbp::FileOpener open = [bytes](std::string_view) {
    return std::make_unique<tbp::testing::MemoryFile>(bytes);
  };
  tbp::TID3v1 tag;
  const bool read = tag.ReadTag("file", open);
  if (read != (size >= 128)) std::abort();
  // The size test comes first: with 127 bytes, data + size - 128 would point before the buffer.
  const bool marker = size >= 128 && std::memcmp(data + size - 128, "TAG", 3) == 0;
  if (tag.HasTag != marker) std::abort();
  if (tag.Title.size() > 30 || tag.Artist.size() > 30 || tag.Album.size() > 30 ||
      tag.Year.size() > 4 || tag.Comment.size() > 30) {
    std::abort();
  }
  // ID3v1.1 takes the comment's last two bytes for a zero and the track number, leaving 28 of 30.
  if (tag.Revision == 2 ? tag.Comment.size() > 28 : tag.Track != 0) std::abort();
  if (!tag.HasTag && (tag.GenreCode != 255 || !tag.Title.empty())) std::abort();
  const std::string genre = tag.GenreName();
  // Codes from 148 up have no name, so an untagged file's 255 must give empty text.
  if (genre.empty() != (tag.GenreCode >= 148)) std::abort();
  return 0;
}
