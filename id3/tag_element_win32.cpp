// The TAGINFO macro in the DLL: playlist positions come from Winamp's playlist file.
#include "id3/id3.hpp"
#include "id3/tag_element.hpp"
#include "winamp/winamp.hpp"

namespace tbp {

std::string GetTagElement(std::int32_t version, std::string_view element, std::string_view track) {
  return GetTagElement(version, element, track, [](std::int32_t position, std::string& fileName) {
    return GetPlaylistFileName(position, fileName);
  });
}

}  // namespace tbp
