// Day countdowns and the nonsense verse, with "now" and the seed taken from the system
// (Win32 build).
#pragma once

#include <cstdint>
#include <string>

#include "common/date_convert.hpp"

namespace tbp {

std::string DaysToNewYear();
std::string DaysToDate(const CivilDate& date);
std::string MakeLyric(std::uint8_t stanzas);

}  // namespace tbp
