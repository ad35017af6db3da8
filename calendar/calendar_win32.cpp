// Placeholder until the countdowns and the verse land.
#include "calendar/calendar.hpp"

namespace tbp {

std::string DaysToNewYear() { return {}; }
std::string DaysToDate(const CivilDate&) { return {}; }
std::string MakeLyric(std::uint8_t) { return {}; }

}  // namespace tbp
