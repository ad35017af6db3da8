// The product's MacroSystem for one macro call: each handler gathers its facts from the system
// and hands them, with the kept state it needs, to the core (Win32 build).
//
// MacroSystem is the test seam: the dispatcher's unit tests (tests/unit/dispatcher_test.cpp)
// put fakes behind it. That is why several members here only forward to a subsystem's routine
// (the player's, the calendar's, sysinfo's): each is the product's side of one seam call.
#pragma once

#include "plugin/dispatcher.hpp"
#include "plugin/plugin_state.hpp"
#include "winamp/winamp.hpp"

namespace tbp {

class Win32Macros final : public MacroSystem {
 public:
  explicit Win32Macros(TPluginState& state) : state_(state), winamp_(state.unansweredPlayer) {}

  std::int32_t GetWinampListPos() override;
  std::string GetPlaylistTitle(std::int32_t position) override;
  bool IsWinampRunning() override;
  TWinampRow GetWinampStatusRow() override;
  void WinampPlay() override;
  void WinampPause() override;
  void WinampStop() override;
  TPluginLanguage CurrentLanguage() override;
  TPluginLanguage GetPluginLanguage() override;

  std::string DaysToNewYear() override;
  std::string DaysToDate(const TCivilDate& date) override;
  std::string MakeLyric(std::uint8_t stanzas) override;

  std::string GetWindowsName() override;
  std::string GetVideoAdapterName() override;
  std::string GetCPUFrequency() override;
  std::string GetCPUName() override;
  std::string GetRAMSize() override;
  std::string GetDiskSpace(std::string_view letter, bool total) override;

  std::string GetTagElement(std::int32_t version, std::string_view element,
                            std::string_view track) override;

  TDateSettings RegionalDateSettings() override;
  int CurrentYear() override;

 private:
  TPluginState& state_;
  WinampLink winamp_;  // all player queries of the call share its time budget
};

}  // namespace tbp
