// TBP_ExecMacro's logic: the dispatch table, the parameter fetches and conversions, the
// reference discipline on both providers and the hand-over of the result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/date_convert.hpp"
#include "common/expected.hpp"
#include "common/plugin_language.hpp"
#include "common/structured_exception.hpp"
#include "common/tbp_interface.hpp"
#include "winamp/winamp_status.hpp"

namespace tbp {

// Everything a macro asks of the machine, the player and the files, for one call. The product
// implements it with the Win32 adapter; tests implement it with fakes.
class MacroSystem {
 public:
  // The up-front playlist query made for every call.
  virtual std::int32_t GetWinampListPos() = 0;
  virtual std::string GetPlaylistTitle(std::int32_t position) = 0;

  virtual bool IsWinampRunning() = 0;
  virtual TWinampRow GetWinampStatusRow() = 0;
  virtual void WinampPlay() = 0;
  virtual void WinampPause() = 0;
  virtual void WinampStop() = 0;
  // The language held in memory (status phrases), and the one read afresh from the setting.
  virtual TPluginLanguage CurrentLanguage() = 0;
  virtual TPluginLanguage GetPluginLanguage() = 0;

  virtual std::string DaysToNewYear() = 0;
  virtual std::string DaysToDate(const TCivilDate& date) = 0;
  virtual std::string MakeLyric(std::uint8_t stanzas) = 0;

  virtual std::string GetWindowsName() = 0;
  virtual std::string GetVideoAdapterName() = 0;
  virtual std::string GetCPUFrequency() = 0;
  virtual std::string GetCPUName() = 0;
  virtual std::string GetRAMSize() = 0;
  virtual std::string GetDiskSpace(std::string_view letter, bool total) = 0;

  virtual std::string GetTagElement(std::int32_t version, std::string_view element,
                                    std::string_view track) = 0;

  // Date conversion context: the regional settings read at load and the current year.
  virtual TDateSettings RegionalDateSettings() = 0;
  virtual int CurrentYear() = 0;

 protected:
  ~MacroSystem() = default;
};

// Runs call(context) under a guard: true, with the exception in `caught`, when a structured
// exception left the call that no handler inside it took: of code `onlyCode`, or of any code
// but a C++ exception's when it is 0. The product's is CallCatchingStructuredException; unit
// tests give their own.
using TGuardedCall = bool (*)(void (*call)(void*), void* context, TStructuredException& caught,
                              std::uint32_t onlyCode);

// The error that ends a macro call and goes to the host (a failed conversion, or a
// failure inside a handler).
struct TMacroError {
  std::string message;
};

// A structured exception of the host's own that left one of its providers, caught at the
// provider call and carried back through the call's frames as a value.
struct TProviderException {
  TStructuredException raised;
};

// Why a macro handler (or a parameter fetch) gives no text.
using TMacroFailure = std::variant<TMacroError, TProviderException>;
template <typename T>
using MacroResult = Expected<T, TMacroFailure>;

// The result was handed over (or there was no result provider to hand it to).
struct TExecCompleted {};
// An allocation failed inside (raised as kOutOfMemoryCode): the unexpected failure, with no text
// made, since a text for it could fail the same way.
struct TExecOutOfMemory {};

// How one TBP_ExecMacro call ended, one ending only: completed, with an error whose text goes to
// the host, out of memory, or with the host's own exception from a provider (the first one when
// several were raised; it goes before any other ending). In every case the references taken are
// given back and the scratch buffer is freed before ExecMacro returns.
using TExecEnding = std::variant<TExecCompleted, TMacroError, TExecOutOfMemory, TProviderException>;

[[nodiscard]] TExecEnding ExecMacro(const char* name, std::int32_t nameLength,
                                    ITBPDataProvider* resultProvider,
                                    ITBPDataProvider* paramProvider, MacroSystem& system,
                                    TGuardedCall guarded);

// The N-th parameter (from 1) through the provider, with the call's scratch buffer.
class MacroParams {
 public:
  static constexpr std::size_t kMaxParamBytes = std::size_t{1} << 30;

  MacroParams(ITBPDataProvider* provider, TGuardedCall guarded)
      : provider_(provider), guarded_(guarded) {}
  MacroParams(const MacroParams&) = delete;
  MacroParams& operator=(const MacroParams&) = delete;

  // The text, or the host's exception from GetText, or the unexpected failure of a size no
  // host hands over.
  MacroResult<std::string> GetMacroParam(std::int32_t n);

 private:
  ITBPDataProvider* provider_;
  TGuardedCall guarded_;
  std::string scratch_;  // empty (no memory) until the host reports a size
};

}  // namespace tbp
