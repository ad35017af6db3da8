/*
 * Binds the dispatcher's MacroSystem interface to the functions of the player, calendar, system
 * and tag modules. Most handlers pass their arguments and result through unchanged; the date
 * settings come from PlatformSettings and the year from the system clock. The class has no fields,
 * so whatever state there is lives behind the functions it calls.
 */
#include <windows.h>

#include "calendar/calendar.hpp"
#include "id3/tag_element.hpp"
#include "plugin/language_settings.hpp"
#include "plugin/platform_settings.hpp"
#include "plugin/system_macros.hpp"
#include "sysinfo/sysinfo.hpp"
#include "winamp/winamp.hpp"

namespace tbp {

namespace {

class Win32Macros final : public MacroSystem {
 public:
  // The tbp:: qualifier is needed here and in the handlers below: the bare name would find the
  // member itself and recurse without end.
  std::int32_t GetWinampListPos() override { return tbp::GetWinampListPos(); }
  std::string GetPlaylistTitle(std::int32_t position) override {
    return tbp::GetPlaylistTitle(position);
  }
  bool IsWinampRunning() override { return tbp::IsWinampRunning(); }
  std::string GetWinampStatusText() override { return tbp::GetWinampStatusText(); }
  void WinampPlay() override { tbp::WinampPlay(); }
  void WinampPause() override { tbp::WinampPause(); }
  void WinampStop() override { tbp::WinampStop(); }
  TPluginLanguage GetPluginLanguage() override { return tbp::GetPluginLanguage(); }

  std::string DaysToNewYear() override { return tbp::DaysToNewYear(); }
  std::string DaysToDate(const CivilDate& date) override { return tbp::DaysToDate(date); }
  std::string MakeLyric(std::uint8_t stanzas) override { return tbp::MakeLyric(stanzas); }

  std::string GetWindowsName() override { return tbp::GetWindowsName(); }
  std::string GetVideoAdapterName() override { return tbp::GetVideoAdapterName(); }
  std::string GetCPUFrequency() override { return tbp::GetCPUFrequency(); }
  std::string GetCPUName() override { return tbp::GetCPUName(); }
  std::string GetRAMSize() override { return tbp::GetRAMSize(); }
  std::string GetDiskSpace(std::string_view letter, bool total) override {
    return tbp::GetDiskSpace(letter, total);
  }

  std::string GetTagElement(std::int32_t version, std::string_view element,
                            std::string_view track) override {
    return tbp::GetTagElement(version, element, track);
  }

  DateSettings RegionalDateSettings() override { return PlatformSettings.date; }
  // Local time, not UTC: at 01:00 on 1 January, two hours ahead of UTC, this already gives the new
  // year.
  int CurrentYear() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now.wYear;
  }
};

}  // namespace

MacroSystem& Win32MacroSystem() {
  // Built on the first call and shared by every caller, who gets a reference and must not delete
  // it.
  static Win32Macros system;
  return system;
}

}  // namespace tbp
