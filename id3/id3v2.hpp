// The ID3v2 tag at the start of an MP3 file: frames are read from major-version-3 tags only,
// in a simplified way (flags and text encodings are not interpreted; see ReadTag).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "id3/read_only_file.hpp"

namespace tbp {

inline constexpr std::size_t kV2HeaderSize = 10;
inline constexpr std::size_t kV2FrameHeaderSize = 10;
// Bytes of a frame's data that are read and stored; the rest of the frame is passed over.
inline constexpr std::size_t kV2FrameDataSize = 250;

// The frames that are stored, by slot: slot N is index N - 1 here and in TagInfo::Frames.
inline constexpr std::array<std::string_view, 12> V2FrameIDs = {
    "TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON", "COMM", "TCOM", "TOPE", "TCOP", "WXXX", "TENC"};

// The working record of one ReadTag call.
struct TagInfo {
  std::array<char, 3> ID{};
  std::uint8_t MajorVersion = 0;
  std::uint8_t MinorVersion = 0;
  std::uint8_t Flags = 0;
  std::array<std::uint8_t, 4> SizeBytes{};
  // The file's size, counted only up to the size the tag claims (what lies beyond is never
  // needed) and at most 2 GiB - 1.
  std::int32_t FileSize = 0;
  // The last frame seen with each ID: its first data bytes zero-filled to exactly
  // kV2FrameDataSize bytes, or the empty text when no such frame was seen.
  std::array<std::string, V2FrameIDs.size()> Frames;
};

// The header fields from the file's first ten bytes, and the file's size; none when the file
// has fewer than ten bytes.
std::optional<TagInfo> ReadV2Header(IReadOnlyFile& file);

// The whole tag's size, header included, from the size bytes taken at their full byte value
// (bit 7 is not masked off); 0 when that is more than the file has.
std::int32_t V2TagSize(const TagInfo& tag);

// Stores the frames of the tag into tag.Frames. Ends silently on any failure, keeping what was
// stored until then. Reads at most kV2FrameDataSize bytes of any frame's data and moves over the
// rest, so large frames (pictures) and padding cost no more than small ones.
void WalkV2Frames(IReadOnlyFile& file, TagInfo& tag);

// Whether frames with this ID are stored (it is one of V2FrameIDs).
bool IsStoredFrame(std::string_view frameID);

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

  void Clear() { *this = TID3v2(); }

  // Clears the object and reads the named file's tag. False only when the file's first ten
  // bytes cannot be read. The file is opened once for the header and the frames, and most
  // files' tags take a single read.
  bool ReadTag(std::string_view fileName, const FileOpener& open = OpenReadOnlyFile);
};

}  // namespace tbp
