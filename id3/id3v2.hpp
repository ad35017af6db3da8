// The ID3v2 tag at the start of an MP3 file: frames are read from major-version-3 tags only,
// in a simplified way (flags and text encodings are not interpreted; see ReadTag).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "id3/read_only_file.hpp"

namespace tbp {

inline constexpr std::size_t kV2HeaderSize = 10;
inline constexpr std::size_t kV2FrameHeaderSize = 10;
// Bytes of a frame's data that are read and stored; the rest of the frame is passed over.
inline constexpr std::size_t kV2FrameDataSize = 250;
// The first read of a file: the header, the text frames of a typical tag and the padding that
// taggers commonly leave behind them. A tag that goes on is read on; where only padding is left,
// the file's size is asked instead, which costs no more than copying the padding would.
inline constexpr std::size_t kV2FirstReadSize = 2048;

// The frames that are stored, by slot: slot N is index N - 1 here and in TagInfo::Frames.
inline constexpr std::array<std::string_view, 12> V2FrameIDs = {
    "TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON", "COMM", "TCOM", "TOPE", "TCOP", "WXXX", "TENC"};

// A stored frame's first data bytes, empty until a frame with its ID is seen. The bytes are held
// in place: a tag read allocates nothing for its frames.
class FrameSlot {
 public:
  // The slot's text: a walked frame's data zero-filled to exactly kV2FrameDataSize bytes.
  std::string Text() const;
  // The start of Text() that came from the frame. The zero fill behind it is never written:
  // every reader of the slot trims it anyway.
  std::string_view Data() const { return {data_.data(), filled_}; }
  // Keeps the first kV2FrameDataSize bytes of data.
  void Assign(std::string_view data);
  // Keeps data (at most kV2FrameDataSize bytes) as a text zero-filled to kV2FrameDataSize bytes.
  void AssignZeroFilled(std::string_view data);

 private:
  std::array<char, kV2FrameDataSize> data_;
  std::size_t filled_ = 0;
  bool zeroFilled_ = false;
};

// The working record of one ReadTag call.
struct TagInfo {
  std::array<char, 3> ID{};
  std::uint8_t MajorVersion = 0;
  std::uint8_t MinorVersion = 0;
  std::uint8_t Flags = 0;
  std::array<std::uint8_t, 4> SizeBytes{};
  // The file's size, counted only up to the size the tag claims (what lies beyond is never
  // needed), so at most 2^30.
  std::int32_t FileSize = 0;
  // The last frame seen with each ID: its first data bytes zero-filled to exactly
  // kV2FrameDataSize bytes, or the empty text when no such frame was seen.
  std::array<FrameSlot, V2FrameIDs.size()> Frames;
};

// Sets the header fields of tag from the file's first ten bytes (FileSize is ReadV2FileSize's);
// false when the file has fewer than ten bytes.
[[nodiscard]] bool ReadV2Header(WindowedFile& file, TagInfo& tag);

// The size the header claims for the whole tag, header included, from the size bytes taken at
// their full byte value (bit 7 is not masked off).
std::int32_t ClaimedV2TagSize(const TagInfo& tag);

// Sets tag.FileSize. Asked after the frames are walked: the bytes read by then often show that
// the file holds the whole claimed tag, and the system is then not asked for the size.
void ReadV2FileSize(WindowedFile& file, TagInfo& tag);

// The whole tag's size (ClaimedV2TagSize); 0 when that is more than the file has.
std::int32_t V2TagSize(const TagInfo& tag);

// Stores the frames within the claimed size of the tag into tag.Frames. Ends silently on any
// failure, keeping what was stored until then; a read past the file's end comes back short and
// ends the walk there. Reads at most kV2FrameDataSize bytes of any frame's data and moves over
// the rest, so large frames (pictures) and padding cost no more than small ones. Whether the
// frames count is the caller's to judge: not when the file is shorter than the claim.
void WalkV2Frames(WindowedFile& file, TagInfo& tag);

// Puts data into the slot of frameID when it is one of V2FrameIDs; other frames are dropped.
void StoreFrame(std::string_view frameID, std::string_view data, TagInfo& tag);

std::uint32_t BigEndian32(std::span<const std::uint8_t, 4> bytes);

// The number before the first "/" of the trimmed text, or 0 when it is no integer.
std::int32_t TrackFromText(std::string_view text);

// The trimmed text less everything up to and including its last ")".
std::string GenreFromText(std::string_view text);

class TID3v2 {
 public:
  bool HasTag = false;
  std::uint8_t MajorVersion = 0;
  std::int32_t TagSize = 0;
  std::string Title;
  std::string Artist;
  std::string Album;
  std::uint8_t Track = 0;
  std::string Year;
  std::string Genre;
  std::string Comment;
  std::string Composer;
  std::string OrigArtist;
  std::string Copyright;
  std::string URL;
  std::string EncodedBy;

  // Field by field, so the texts keep their buffers and no cleared copy is built.
  void Clear();

  bool operator==(const TID3v2&) const = default;

  // Clears the object and reads the named file's tag. False only when the file's first ten
  // bytes cannot be read. The file is opened once for the header and the frames, and most
  // files' tags take a single read. It is closed before the texts are built: a failed
  // allocation, which leaves the frames in between without running their destructors, cannot
  // leave it open.
  [[nodiscard]] bool ReadTag(std::string_view fileName, const FileOpener& open = {});
};

}  // namespace tbp
