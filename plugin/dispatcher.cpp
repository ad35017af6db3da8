#include "plugin/dispatcher.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

#include "common/text.hpp"
#include "plugin/language.hpp"
#include "plugin/plugin_texts.hpp"

namespace tbp {

namespace {

// One reference on each provider for the length of the call: taken on the result provider, then
// the parameter provider; given back in the same order on every path. An exception of the host's
// own from AddRef gives back what was taken and passes. One from Release does not keep the
// other provider from being released: the first such exception is kept in `releaseFailure`, for
// the call to pass on once nothing else is on its way.
class ProviderReferences {
 public:
  ProviderReferences(ITBPDataProvider* result, ITBPDataProvider* param,
                     std::optional<ProviderException>& releaseFailure)
      : releaseFailure_(releaseFailure) {
    try {
      Take(result);
      Take(param);
    } catch (...) {
      ReleaseAll();
      throw;
    }
  }
  ~ProviderReferences() { ReleaseAll(); }
  ProviderReferences(const ProviderReferences&) = delete;
  ProviderReferences& operator=(const ProviderReferences&) = delete;

 private:
  void Take(ITBPDataProvider* provider) {
    if (provider == nullptr) return;
    provider->AddRef();
    held_[count_++] = provider;
  }
  void ReleaseAll() noexcept {
    for (int i = 0; i < count_; ++i) {
      try {
        held_[i]->Release();
      } catch (const ProviderException& failure) {
        if (!releaseFailure_) releaseFailure_ = failure;
      } catch (...) {
      }
    }
    count_ = 0;
  }

  std::optional<ProviderException>& releaseFailure_;
  ITBPDataProvider* held_[2] = {};
  int count_ = 0;
};

std::int32_t IntegerParam(const std::string& text) {
  const auto value = TryStrToInt(text);
  if (!value) throw MacroError{InvalidIntegerMessage(text)};
  return *value;
}

struct TCallContext {
  MacroParams& params;
  MacroSystem& system;
  const std::string& title;  // fetched by the up-front playlist query
};

using MacroAction = std::string (*)(TCallContext&);

struct TMacroRow {
  std::string_view name;
  MacroAction action;
};

// The dispatch table, in the order the names are tested.
constexpr TMacroRow kDispatchTable[] = {
    {"WINAMP",
     [](TCallContext& c) {
       const bool running = c.system.IsWinampRunning();
       const TWinampRow row = running ? c.system.GetWinampStatusRow() : TWinampRow::NotRunning;
       return WinampAnswer(row, c.system.CurrentLanguage(), c.title);
     }},
    {"NEWYEAR", [](TCallContext& c) { return c.system.DaysToNewYear(); }},
    {"WINDOWS", [](TCallContext& c) { return c.system.GetWindowsName(); }},
    {"VIDEO", [](TCallContext& c) { return c.system.GetVideoAdapterName(); }},
    {"CPU_FQ", [](TCallContext& c) { return c.system.GetCPUFrequency(); }},
    {"CPU_NAME", [](TCallContext& c) { return c.system.GetCPUName(); }},
    {"RAM", [](TCallContext& c) { return c.system.GetRAMSize(); }},
    {"WA_PLAY",
     [](TCallContext& c) {
       c.system.WinampPlay();
       return std::string();
     }},
    {"WA_PAUSE",
     [](TCallContext& c) {
       c.system.WinampPause();
       return std::string();
     }},
    {"WA_STOP",
     [](TCallContext& c) {
       c.system.WinampStop();
       return std::string();
     }},
    {"WA_TRACK",
     [](TCallContext& c) { return std::string(LanguageName(c.system.GetPluginLanguage())); }},
    {"DISKSPACE",
     [](TCallContext& c) {
       const bool total = UpperAscii(c.params.GetMacroParam(2)) == "TRUE";
       const std::string letter = c.params.GetMacroParam(1);
       return c.system.GetDiskSpace(letter, total);
     }},
    {"LYRIC",
     [](TCallContext& c) {
       const auto count = static_cast<std::uint8_t>(IntegerParam(c.params.GetMacroParam(1)));
       return c.system.MakeLyric(count);
     }},
    {"DAYSTO",
     [](TCallContext& c) {
       const std::string text = c.params.GetMacroParam(1);
       const auto date =
           TryStrToDate(text, c.system.RegionalDateSettings(), c.system.CurrentYear());
       if (!date) throw MacroError{InvalidDateMessage(text)};
       return c.system.DaysToDate(*date);
     }},
    {"TAGINFO",
     [](TCallContext& c) {
       const std::string track = Trim(c.params.GetMacroParam(2));
       const std::string element = Trim(c.params.GetMacroParam(3));
       const std::int32_t version = IntegerParam(Trim(c.params.GetMacroParam(1)));
       return c.system.GetTagElement(version, element, track);
     }},
};

// The names of the macro list handed to the host, between "\n\r" separators.
template <typename F>
constexpr void ForEachListedName(F&& visit) {
  constexpr std::string_view kSeparator = "\n\r";
  for (std::size_t at = 0; at <= kMacroList.size();) {
    const std::size_t end = std::min(kMacroList.find(kSeparator, at), kMacroList.size());
    visit(kMacroList.substr(at, end - at));
    at = end + kSeparator.size();
  }
}

// The macro list and the dispatch table, each in its own order, name the same macros, each once.
constexpr bool ListAndTableAgree() {
  std::size_t listed = 0;
  bool agree = true;
  ForEachListedName([&](std::string_view name) {
    ++listed;
    std::size_t rows = 0;
    for (const TMacroRow& row : kDispatchTable) rows += row.name == name ? 1 : 0;
    agree = agree && rows == 1;
  });
  for (const TMacroRow& row : kDispatchTable) {
    std::size_t entries = 0;
    ForEachListedName([&](std::string_view name) { entries += name == row.name ? 1 : 0; });
    agree = agree && entries == 1;
  }
  return agree && listed == std::size(kDispatchTable);
}
static_assert(ListAndTableAgree(), "kMacroList and kDispatchTable must name the same macros");

std::string RunMacro(std::string_view name, TCallContext& context) {
  std::string result;
  for (const TMacroRow& row : kDispatchTable) {
    if (row.name == name) result = row.action(context);
  }
  return result;
}

}  // namespace

std::string MacroParams::GetMacroParam(std::int32_t n) {
  if (provider_ == nullptr) return {};
  const std::int32_t need = provider_->GetText(n - 1, nullptr, 0);
  std::int32_t size = 0;
  if (need >= 1) {
    // No host hands over a parameter of a gigabyte; a size like that is a fault of the host,
    // and the call ends as if the memory were not there, on 32-bit and 64-bit builds alike.
    if (static_cast<std::size_t>(need) > kMaxParamBytes) throw std::bad_alloc();
    scratch_.assign(static_cast<std::size_t>(need), '\0');
    scratch_.shrink_to_fit();
    size = need;
  }
  char* buffer = scratch_.empty() ? nullptr : scratch_.data();
  std::int32_t count = provider_->GetText(n - 1, buffer, size);
  if (count <= 0 || buffer == nullptr) return {};
  if (count > size) count = size;
  return std::string(buffer, static_cast<std::size_t>(count));
}

TExecMacroOutcome ExecMacro(const char* name, std::int32_t nameLength,
                            ITBPDataProvider* resultProvider, ITBPDataProvider* paramProvider,
                            MacroSystem& system) {
  TExecMacroOutcome outcome;
  std::optional<ProviderException> releaseFailure;
  try {
    const ProviderReferences references(resultProvider, paramProvider, releaseFailure);
    MacroParams params(paramProvider);  // freed before the references are released
    try {
      const std::string title = system.GetPlaylistTitle(system.GetWinampListPos());
      const std::string_view macroName =
          (name != nullptr && nameLength > 0)
              ? std::string_view(name, static_cast<std::size_t>(nameLength))
              : std::string_view();
      TCallContext context{params, system, title};
      const std::string result = RunMacro(macroName, context);
      static constexpr char kEmpty[1] = {0};
      if (resultProvider != nullptr) {
        resultProvider->SetText(MacroResultCode, result.empty() ? kEmpty : result.data(),
                                static_cast<std::int32_t>(result.size()));
      }
    } catch (MacroError& error) {
      outcome.error = std::move(error.message);
    }
  } catch (const ProviderException&) {
    throw;  // the host's own exception, for the shell to raise again
  } catch (const std::exception& failure) {
    outcome.error = std::string("Unexpected failure in the plug-in: ") + failure.what();
  } catch (...) {
    outcome.error = "Unexpected failure in the plug-in";
  }
  if (releaseFailure) throw *releaseFailure;  // the host's own exception goes before any error
  return outcome;
}

}  // namespace tbp
