#include "id3/id3.hpp"

#include <iterator>

#include "common/text.hpp"
#include "id3/id3v1.hpp"
#include "id3/id3v2.hpp"

namespace tbp {

namespace {

// The element table in index order: the name, the version-1 answer (none for elements that
// version 1 lacks) and the version-2 answer. Any other name has index kUnknownTagElement.
struct TTagElement {
  std::string_view name;
  std::string (*v1)(const TID3v1&);
  std::string (*v2)(const TID3v2&);
};

constexpr TTagElement kTagElements[] = {
    {"TRACKNO", [](const TID3v1& t) { return DecimalText(t.Track); },
     [](const TID3v2& t) { return DecimalText(t.Track); }},
    {"TITLE", [](const TID3v1& t) { return t.Title; }, [](const TID3v2& t) { return t.Title; }},
    {"ARTIST", [](const TID3v1& t) { return t.Artist; }, [](const TID3v2& t) { return t.Artist; }},
    {"ALBUM", [](const TID3v1& t) { return t.Album; }, [](const TID3v2& t) { return t.Album; }},
    {"YEAR", [](const TID3v1& t) { return t.Year; }, [](const TID3v2& t) { return t.Year; }},
    {"GENRE", [](const TID3v1& t) { return t.GenreName(); },
     [](const TID3v2& t) { return t.Genre; }},
    {"COMMENT", [](const TID3v1& t) { return t.Comment; },
     [](const TID3v2& t) { return t.Comment; }},
    {"COMPOSER", nullptr, [](const TID3v2& t) { return t.Composer; }},
    {"ORIGARTIST", nullptr, [](const TID3v2& t) { return t.OrigArtist; }},
    {"COPYRIGHT", nullptr, [](const TID3v2& t) { return t.Copyright; }},
    {"URL", nullptr, [](const TID3v2& t) { return t.URL; }},
    {"ENCODEDBY", nullptr, [](const TID3v2& t) { return t.EncodedBy; }},
};
static_assert(std::size(kTagElements) == kUnknownTagElement);

}  // namespace

int TagElementIndex(std::string_view element) {
  const std::string upper = UpperAscii(element);
  for (int index = 0; index < kUnknownTagElement; ++index) {
    if (kTagElements[index].name == upper) return index;
  }
  return kUnknownTagElement;
}

std::string GetTagElement(std::int32_t version, std::string_view element, std::string_view track,
                          const PlaylistFileNameLookup& getPlaylistFileName,
                          const FileOpener& open) {
  // The playlist is asked first, whatever the version; a track that is no whole number, or a
  // position without an entry, is taken as a path.
  std::string path(track);
  if (const auto position = TryStrToInt(track)) {
    if (auto entryPath = getPlaylistFileName(*position)) path = std::move(*entryPath);
  }
  const int index = TagElementIndex(element);
  const TTagElement* const row = index < kUnknownTagElement ? &kTagElements[index] : nullptr;

  // Version first, then the file, then the element.
  if (version == 1) {
    TID3v1 tag;
    if (!tag.ReadTag(path, open)) return std::string(kTagFileFailure);
    if (row == nullptr || row->v1 == nullptr) return std::string(kTagV1ElementFailure);
    return Trim(row->v1(tag));
  }
  if (version == 2) {
    TID3v2 tag;
    if (!tag.ReadTag(path, open)) return std::string(kTagFileFailure);
    if (row == nullptr) return std::string(kTagV2ElementFailure);
    return Trim(row->v2(tag));
  }
  return std::string(kTagVersionFailure);
}

}  // namespace tbp
