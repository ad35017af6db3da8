// The information page's fixed texts, stored as UTF-8: 19 pieces of HTML shared by every
// language and 22 descriptive pieces per language, joined without separators into one line.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "plugin/language.hpp"

namespace tbp {

inline constexpr std::size_t kInfoPageSkeletonSize = 19;
inline constexpr std::size_t kInfoPageTextsSize = 22;

using TInfoPageSkeleton = std::array<std::string_view, kInfoPageSkeletonSize>;
using TInfoPageTexts = std::array<std::string_view, kInfoPageTextsSize>;

// The shared pieces, in page order; the example result of TAGINFO's URL element stands in
// the seventh.
extern const TInfoPageSkeleton InfoPageSkeleton;

// The language pieces of a language; nothing for a value that names no language.
const TInfoPageTexts* InfoPageTexts(TPluginLanguage language);

// The whole page as UTF-8; empty for a value that names no language.
std::string BuildInfoPageUtf8(TPluginLanguage language);

}  // namespace tbp
