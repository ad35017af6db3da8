/*
 * Reads the 128 bytes at the end of a file and splits them into text fields, a track number and a
 * genre number. ReadTag drives the work: it clears the object, fetches the block through
 * ReadV1Block, checks the three marker bytes, and lets V1Revision decide how the comment area is
 * divided before Field cuts out the texts. The genre is kept as a number, and GenreName looks it
 * up in the table only when asked.
 */
#include "id3/id3v1.hpp"

#include "common/text.hpp"

namespace tbp {

// The position in the list is the genre number, so inserting or reordering a name renames every
// genre after it. The extern declaration in the header gives this constexpr array external
// linkage.
constexpr std::array<std::string_view, 148> GenreNames = {
    // The ID3v1 list, 0 to 79.
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk",
    "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave",
    "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American",
    "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
    // Winamp's extension, 80 to 147.
    "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival",
    "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progessive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour",
    "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
    "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
    "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A capella",
    "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie",
    "BritPop", "Afro-Punk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal",
    "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa",
    "Trash Metal", "Anime", "JPop", "Synthpop"};

// Too few initializers would still compile and leave empty views at the end, for example after a
// lost comma that joins two names; this check turns that into a build error.
constexpr bool NoEmptyGenreName() {
  for (const std::string_view name : GenreNames) {
    if (name.empty()) return false;
  }
  return true;
}
static_assert(NoEmptyGenreName() && GenreNames[0] == "Blues" && GenreNames[147] == "Synthpop");

namespace {

// Block layout: offsets and widths of the fields.
constexpr std::size_t kTitleOffset = 3;
constexpr std::size_t kArtistOffset = 33;
constexpr std::size_t kAlbumOffset = 63;
constexpr std::size_t kYearOffset = 93;
constexpr std::size_t kCommentOffset = 97;
// 97 + 28: the first byte after the shorter comment, and still inside the 30-byte one, which
// covers 97 to 126.
constexpr std::size_t kCommentEndOffset = 125;  // zero byte (or space) ending a 1.1 comment
constexpr std::size_t kTrackOffset = 126;
constexpr std::size_t kGenreOffset = 127;
constexpr std::size_t kTextWidth = 30;
constexpr std::size_t kYearWidth = 4;
constexpr std::size_t kV11CommentWidth = 28;

// The field's bytes less the trailing bytes of value 32 or less; inner zero bytes stay.
std::string Field(const TV1Block& block, std::size_t offset, std::size_t width) {
  const std::string_view bytes(reinterpret_cast<const char*>(block.data()) + offset, width);
  return std::string(TrimRightView(bytes));
}

}  // namespace

std::optional<TV1Block> ReadV1Block(std::string_view fileName, const FileOpener& open) {
  TV1Block block;
  const bool read = ReadOpenedFile(fileName, open, [&block](IReadOnlyFile& file) {
    // The size is tested first because the subtraction is unsigned and would wrap for a file under
    // 128 bytes.
    return file.Size() >= kV1BlockSize &&
           file.ReadAt(file.Size() - kV1BlockSize, block) == kV1BlockSize;
  });
  if (!read) return std::nullopt;
  return block;
}

std::uint8_t V1Revision(const TV1Block& block) {
  const std::uint8_t end = block[kCommentEndOffset];
  // With 0 then 7 the result is 2 and the track is 7; with two zeros or two spaces it is 1. A
  // space followed by 0 also gives 2, with track 0.
  const std::uint8_t track = block[kTrackOffset];
  // Wider than the 1.1 convention: a space before a non-space byte also marks a track byte.
  if ((end == 0 && track != 0) || (end == ' ' && track != ' ')) return 2;
  return 1;
}

bool TID3v1::ReadTag(std::string_view fileName, const FileOpener& open) {
  Clear();
  const std::optional<TV1Block> read = ReadV1Block(fileName, open);
  if (!read) return false;
  const TV1Block& block = *read;
  // A missing marker is not a read failure: the fields keep their cleared defaults and HasTag
  // stays false.
  if (block[0] != 'T' || block[1] != 'A' || block[2] != 'G') return true;

  HasTag = true;
  Revision = V1Revision(block);
  Title = Field(block, kTitleOffset, kTextWidth);
  Artist = Field(block, kArtistOffset, kTextWidth);
  Album = Field(block, kAlbumOffset, kTextWidth);
  Year = Field(block, kYearOffset, kYearWidth);
  // Revision must be set by now, since it decides whether bytes 125 and 126 belong to the comment
  // text.
  if (Revision == 1) {
    Comment = Field(block, kCommentOffset, kTextWidth);
  } else {
    Comment = Field(block, kCommentOffset, kV11CommentWidth);
    Track = block[kTrackOffset];
  }
  GenreCode = block[kGenreOffset];
  return true;
}

std::string TID3v1::GenreName() const {
  // Keeps the index within the table; the default code 255 ends here too.
  if (GenreCode >= GenreNames.size()) return {};
  return std::string(GenreNames[GenreCode]);
}

}  // namespace tbp
