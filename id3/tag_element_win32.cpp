// Placeholder until the tag readers land.
#include "id3/tag_element.hpp"

namespace tbp {

std::string GetTagElement(std::int32_t, std::string_view, std::string_view) { return {}; }

}  // namespace tbp
