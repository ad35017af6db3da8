// NEWYEAR, DAYSTO and LYRIC with "now" from the local clock and the verse seed from the
// performance counter.
#include <windows.h>

#include "calendar/calendar.hpp"
#include "calendar/countdown.hpp"
#include "calendar/lyric.hpp"

namespace tbp {

namespace {

LocalDateTime LocalNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return {
      {now.wYear, now.wMonth, now.wDay}, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

// The low 32 bits of the performance counter, or the milliseconds since the system started
// when the counter cannot be read.
std::uint32_t FreshSeed() {
  LARGE_INTEGER counter{};
  if (QueryPerformanceCounter(&counter)) return static_cast<std::uint32_t>(counter.LowPart);
  return static_cast<std::uint32_t>(GetTickCount());
}

}  // namespace

std::string DaysToNewYear() {
  return DaysToNewYear(LocalNow());
}

std::string DaysToDate(const CivilDate& date) {
  return DaysToDate(date, LocalNow());
}

std::string MakeLyric(std::uint8_t stanzas) {
  return MakeLyric(stanzas, FreshSeed());
}

}  // namespace tbp
