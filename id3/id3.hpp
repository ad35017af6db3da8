// The body of the TAGINFO macro: one element of the ID3v1 or ID3v2 tag of an MP3 file named by
// its playlist position or by its path.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "id3/read_only_file.hpp"

namespace tbp {

// The path of the playlist entry at a 1-based position; none when there is no such entry.
using PlaylistFileNameLookup = std::function<std::optional<std::string>(std::int32_t position)>;

// The macro's answers when no element can be given.
inline constexpr std::string_view kTagFileFailure = "Incorrect Track Number or File Name";
inline constexpr std::string_view kTagVersionFailure = "Invalid Tag Version";
inline constexpr std::string_view kTagV1ElementFailure =
    "ERROR! 2-nd parameter is incorrect for ID3 ver. 1";
inline constexpr std::string_view kTagV2ElementFailure = "Invalid Tag Parameter";

// The index of every element name that is not in the table.
inline constexpr int kUnknownTagElement = 12;

// 0 to 12: the index of the element name in the table (TRACKNO, TITLE, ARTIST, ALBUM, YEAR,
// GENRE, COMMENT, COMPOSER, ORIGARTIST, COPYRIGHT, URL, ENCODEDBY), compared after upper-casing
// a to z.
int TagElementIndex(std::string_view element);

// The macro's answer. The arguments are already trimmed; track is a playlist position when it
// is a whole number with a playlist entry, and otherwise a file path.
std::string GetTagElement(std::int32_t version, std::string_view element, std::string_view track,
                          const PlaylistFileNameLookup& getPlaylistFileName,
                          const FileOpener& open = {});

}  // namespace tbp
