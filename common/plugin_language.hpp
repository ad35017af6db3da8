// The plug-in's language, which picks the information page and the status phrase.
#pragma once

#include <cstdint>

namespace tbp {

enum TPluginLanguage : std::uint8_t { lgUkrainian = 0, lgEnglish = 1, lgRussian = 2 };

}  // namespace tbp
