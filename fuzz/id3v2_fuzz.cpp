// Arbitrary bytes as a whole file through the ID3v2 reader and the TAGINFO body: no fault, no
// endless walk, and every text keeps to what one frame's 250 data bytes can give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/text.hpp"
#include "id3/id3.hpp"
#include "id3/id3v2.hpp"
#include "tests/common/memory_file.hpp"

namespace {

bool TrimmedAndShort(const std::string& text) {
  return text.size() <= 250 && tbp::TrimView(text).size() == text.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const tbp::FileOpener open = [bytes](std::string_view) {
    return std::make_unique<tbp::testing::MemoryFile>(bytes);
  };
  tbp::TID3v2 tag;
  const bool read = tag.ReadTag("file", open);
  if (read != (size >= 10)) std::abort();
  if (tag.HasTag != (read && std::memcmp(data, "ID3", 3) == 0)) std::abort();
  if (tag.TagSize != 0 && (tag.TagSize < 10 || static_cast<std::size_t>(tag.TagSize) > size)) {
    std::abort();
  }
  for (const std::string* text :
       {&tag.Title, &tag.Artist, &tag.Album, &tag.Year, &tag.Comment, &tag.Composer,
        &tag.OrigArtist, &tag.Copyright, &tag.URL, &tag.EncodedBy}) {
    if (!TrimmedAndShort(*text)) std::abort();
  }
  if (tag.Genre.size() > 250) std::abort();

  // The macro body over the same bytes answers the reader's trimmed texts.
  const tbp::PlaylistFileNameLookup noPlaylist = [](std::int32_t) {
    return std::optional<std::string>();
  };
  const std::string title = tbp::GetTagElement(2, "title", "file", noPlaylist, open);
  if (read ? title != tag.Title : title != "Incorrect Track Number or File Name") std::abort();
  const std::string artist = tbp::GetTagElement(1, "Artist", "file", noPlaylist, open);
  if (!TrimmedAndShort(artist)) std::abort();
  return 0;
}
