#include "id3/id3v2.hpp"

#include <algorithm>

#include "common/text.hpp"

namespace tbp {

namespace {

enum TSlot : std::size_t {
  slTitle,
  slArtist,
  slAlbum,
  slTrack,
  slYear,
  slGenre,
  slComment,
  slComposer,
  slOrigArtist,
  slCopyright,
  slURL,
  slEncodedBy
};
// Each slot is the index of its frame in V2FrameIDs, and every frame listed there has its slot.
static_assert(V2FrameIDs[slTitle] == "TIT2" && V2FrameIDs[slArtist] == "TPE1" &&
                  V2FrameIDs[slAlbum] == "TALB" && V2FrameIDs[slTrack] == "TRCK" &&
                  V2FrameIDs[slYear] == "TYER" && V2FrameIDs[slGenre] == "TCON" &&
                  V2FrameIDs[slComment] == "COMM" && V2FrameIDs[slComposer] == "TCOM" &&
                  V2FrameIDs[slOrigArtist] == "TOPE" && V2FrameIDs[slCopyright] == "TCOP" &&
                  V2FrameIDs[slURL] == "WXXX" && V2FrameIDs[slEncodedBy] == "TENC",
              "the slots and V2FrameIDs disagree");
static_assert(slEncodedBy + 1 == V2FrameIDs.size(), "a frame of V2FrameIDs has no slot");

// COMM data starts with the encoding byte and a three-byte language code, which are dropped.
constexpr std::size_t kCommentSkip = 4;

// The slot of frameID in V2FrameIDs, or V2FrameIDs.size() when it is none of them.
std::size_t SlotOf(std::string_view frameID) {
  return static_cast<std::size_t>(std::find(V2FrameIDs.begin(), V2FrameIDs.end(), frameID) -
                                  V2FrameIDs.begin());
}

// ReadTag's work while the file is open: the header, the frames into tag's slots and the file's
// size. Allocates nothing.
bool ReadFrom(IReadOnlyFile& opened, TagInfo& tag) {
  // The header, frame headers and short frame data lie close together: one window reads them.
  WindowedFile file(opened, kV2FirstReadSize);
  if (!ReadV2Header(file, tag)) return false;
  if (std::string_view(tag.ID.data(), tag.ID.size()) != "ID3") return true;
  // Past the claimed end only the last frame's data may be wanted, and just that is read.
  file.SetFetchEnd(static_cast<std::uint64_t>(ClaimedV2TagSize(tag)));
  // The frames are walked before the size is asked (see ReadV2FileSize), and dropped when the
  // file is shorter than the tag claims.
  if (tag.MajorVersion == 3) WalkV2Frames(file, tag);
  ReadV2FileSize(file, tag);
  return true;
}

}  // namespace

std::string FrameSlot::Text() const {
  std::string text(Data());
  if (zeroFilled_) text.resize(kV2FrameDataSize, '\0');
  return text;
}

void FrameSlot::Assign(std::string_view data) {
  filled_ = std::min(data.size(), data_.size());
  std::copy_n(data.data(), filled_, data_.begin());
  zeroFilled_ = false;
}

void FrameSlot::AssignZeroFilled(std::string_view data) {
  Assign(data);
  zeroFilled_ = true;
}

bool ReadV2Header(WindowedFile& file, TagInfo& tag) {
  const std::span<const std::uint8_t> header = file.View(0, kV2HeaderSize);
  if (header.size() != kV2HeaderSize) return false;
  std::copy_n(header.begin(), 3, tag.ID.begin());
  tag.MajorVersion = header[3];
  tag.MinorVersion = header[4];
  tag.Flags = header[5];
  std::copy_n(header.begin() + 6, 4, tag.SizeBytes.begin());
  return true;
}

std::int32_t ClaimedV2TagSize(const TagInfo& tag) {
  const auto& b = tag.SizeBytes;
  return b[0] * (1 << 21) + b[1] * (1 << 14) + b[2] * (1 << 7) + b[3] +
         static_cast<std::int32_t>(kV2HeaderSize);
}

void ReadV2FileSize(WindowedFile& file, TagInfo& tag) {
  // Beyond the claimed size only "more than that" matters. The claim stays below 2^30.
  tag.FileSize =
      static_cast<std::int32_t>(file.SizeUpTo(static_cast<std::uint64_t>(ClaimedV2TagSize(tag))));
}

std::int32_t V2TagSize(const TagInfo& tag) {
  const std::int32_t size = ClaimedV2TagSize(tag);
  return size > tag.FileSize ? 0 : size;
}

void WalkV2Frames(WindowedFile& file, TagInfo& tag) {
  const auto tagSize = static_cast<std::uint64_t>(ClaimedV2TagSize(tag));
  // Positions only ever grow: a frame size adds at most 2^32 - 1 to a 64-bit position. A read
  // past the file's end comes back short and ends the walk.
  std::uint64_t position = kV2HeaderSize;
  while (position < tagSize) {
    const std::span<const std::uint8_t> header = file.View(position, kV2FrameHeaderSize);
    if (header.size() != kV2FrameHeaderSize) return;
    // Anything but an uppercase letter ends the walk, such as the zero fill after the last frame.
    if (header[0] < 'A' || header[0] > 'Z') return;
    const std::uint64_t dataStart = position + kV2FrameHeaderSize;
    const std::uint32_t size = BigEndian32(header.subspan<4, 4>());
    const std::size_t slot =
        SlotOf(std::string_view(reinterpret_cast<const char*>(header.data()), 4));
    // The data of a frame that is not stored is not read: the next frame header lies past it
    // anyway, so data that the file does not hold ends the walk there just as well.
    if (slot < V2FrameIDs.size()) {
      const std::size_t wanted = std::min<std::size_t>(size, kV2FrameDataSize);
      const std::span<const std::uint8_t> data = file.View(dataStart, wanted);
      if (data.size() != wanted) return;
      tag.Frames[slot].AssignZeroFilled(
          std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    }
    position = dataStart + size;
  }
}

void StoreFrame(std::string_view frameID, std::string_view data, TagInfo& tag) {
  if (const std::size_t slot = SlotOf(frameID); slot < V2FrameIDs.size()) {
    tag.Frames[slot].Assign(data);
  }
}

std::uint32_t BigEndian32(std::span<const std::uint8_t, 4> bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

std::int32_t TrackFromText(std::string_view text) {
  const std::string_view trimmed = TrimView(text);
  const std::string_view number = trimmed.substr(0, trimmed.find('/'));
  return TryStrToInt(number).value_or(0);
}

std::string GenreFromText(std::string_view text) {
  std::string_view genre = TrimView(text);
  const std::size_t close = genre.rfind(')');
  if (close != std::string_view::npos) genre.remove_prefix(close + 1);
  return std::string(genre);
}

void TID3v2::Clear() {
  HasTag = false;
  MajorVersion = 0;
  TagSize = 0;
  Track = 0;
  for (std::string* text : {&Title, &Artist, &Album, &Year, &Genre, &Comment, &Composer,
                            &OrigArtist, &Copyright, &URL, &EncodedBy}) {
    text->clear();
  }
}

bool TID3v2::ReadTag(std::string_view fileName, const FileOpener& open) {
  Clear();
  // One opening serves the header and the frames, which are copied into the tag's fixed slots;
  // the file is closed on every return, before any text is built (ReadFrom allocates nothing).
  TagInfo tag;
  if (!ReadOpenedFile(fileName, open,
                      [&tag](IReadOnlyFile& opened) { return ReadFrom(opened, tag); })) {
    return false;
  }
  if (std::string_view(tag.ID.data(), tag.ID.size()) != "ID3") return true;
  HasTag = true;
  MajorVersion = tag.MajorVersion;
  TagSize = V2TagSize(tag);
  if (MajorVersion != 3 || TagSize == 0) return true;

  // The texts come from the frames' own bytes: the zero fill behind them would only be trimmed.
  // Each is trimmed in place and copied once, into its field.
  const auto frame = [&tag](TSlot slot) { return tag.Frames[slot].Data(); };
  Title = TrimView(frame(slTitle));
  Artist = TrimView(frame(slArtist));
  Album = TrimView(frame(slAlbum));
  Track = static_cast<std::uint8_t>(TrackFromText(frame(slTrack)) & 0xFF);
  Year = TrimView(frame(slYear));
  Genre = GenreFromText(frame(slGenre));
  const std::string_view comment = frame(slComment);
  Comment = comment.size() > kCommentSkip ? TrimView(comment.substr(kCommentSkip)) : "";
  Composer = TrimView(frame(slComposer));
  OrigArtist = TrimView(frame(slOrigArtist));
  Copyright = TrimView(frame(slCopyright));
  URL = TrimView(frame(slURL));
  EncodedBy = TrimView(frame(slEncodedBy));
  return true;
}

}  // namespace tbp
