/*
 * Answers one macro call's questions by pairing facts read from the system with state kept in
 * TPluginState and passing both to the free functions of tbp. Player queries go through the one
 * winamp_. GetPluginLanguage and GetWindowsName also write to the shared state, so later calls see
 * what they stored. The tbp:: prefix is needed where a member shares a free function's name:
 * without it the name would find the member.
 */
#include <windows.h>

#include "calendar/countdown.hpp"
#include "calendar/lyric.hpp"
#include "id3/id3.hpp"
#include "plugin/language_settings.hpp"
#include "plugin/win32_macros.hpp"
#include "sysinfo/processor.hpp"
#include "sysinfo/sysinfo.hpp"

namespace tbp {

namespace {

TLocalDateTime LocalNow() {
  // One reading fills both date and time, so midnight cannot fall between them.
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

std::int32_t Win32Macros::GetWinampListPos() {
  return winamp_.GetWinampListPos();
}
std::string Win32Macros::GetPlaylistTitle(std::int32_t position) {
  return tbp::GetPlaylistTitle(winamp_, position);
}
bool Win32Macros::IsWinampRunning() {
  return winamp_.IsWinampRunning();
}
TWinampRow Win32Macros::GetWinampStatusRow() {
  return winamp_.GetWinampStatusRow();
}
void Win32Macros::WinampPlay() {
  winamp_.WinampPlay();
}
void Win32Macros::WinampPause() {
  winamp_.WinampPause();
}
void Win32Macros::WinampStop() {
  winamp_.WinampStop();
}
// Gives the kept language without reading the setting; GetPluginLanguage is what refreshes it
// here.
TPluginLanguage Win32Macros::CurrentLanguage() {
  return state_.CurrentLanguage.Load();
}
TPluginLanguage Win32Macros::GetPluginLanguage() {
  const TPluginLanguage language = ReadPluginLanguage();
  state_.CurrentLanguage.Store(language);
  return language;
}

std::string Win32Macros::DaysToNewYear() {
  return tbp::DaysToNewYear(LocalNow());
}
std::string Win32Macros::DaysToDate(const TCivilDate& date) {
  return tbp::DaysToDate(date, LocalNow());
}
std::string Win32Macros::MakeLyric(std::uint8_t stanzas) {
  return tbp::MakeLyric(stanzas, FreshSeed());
}

std::string Win32Macros::GetWindowsName() {
  // Read on first use; a failed read leaves it zero and is not retried; of two first uses at
  // once the first to finish is kept.
  std::optional<TOSVersion> version = state_.cachedVersion.Load();
  if (!version) {
    // After a failed read the kept record is all zeros. That passes no family test in WindowsName,
    // which then runs its own fresh query on each call.
    const TOSVersion fresh = QueryOSVersion().value_or(TOSVersion{});
    version = state_.cachedVersion.Change([&](std::optional<TOSVersion>& kept) {
      if (!kept) kept = fresh;
      return kept;
    });
  }
  // The version is set by now: either it was loaded, or Change returned the filled record.
  return tbp::GetWindowsName(*version, state_.platform.servicePack);
}
std::string Win32Macros::GetVideoAdapterName() {
  return tbp::GetVideoAdapterName();
}
// Blocks the calling thread for about half a second while the ticks are counted.
std::string Win32Macros::GetCPUFrequency() {
  return tbp::GetCPUFrequency(state_.priorityRaise);
}
std::string Win32Macros::GetCPUName() {
  return tbp::GetCPUName();
}
std::string Win32Macros::GetRAMSize() {
  return tbp::GetRAMSize();
}
std::string Win32Macros::GetDiskSpace(std::string_view letter, bool total) {
  return tbp::GetDiskSpace(letter, total, state_.platform.decimalSeparator);
}

std::string Win32Macros::GetTagElement(std::int32_t version, std::string_view element,
                                       std::string_view track) {
  // Looks up file names through this call's winamp_, so these queries draw on the same time
  // budget.
  return tbp::GetTagElement(version, element, track, [this](std::int32_t position) {
    return tbp::GetPlaylistFileName(winamp_, position);
  });
}

TDateSettings Win32Macros::RegionalDateSettings() {
  return state_.platform.date;
}
int Win32Macros::CurrentYear() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now.wYear;
}

}  // namespace tbp
