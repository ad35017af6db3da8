#include "plugin/dispatcher.hpp"

#include <utility>

#include "common/macro_list.hpp"
#include "common/text.hpp"
#include "plugin/language.hpp"
#include "plugin/plugin_texts.hpp"

namespace tbp {

namespace {

// Runs one call into the host's code under the guard: its answer, or the structured exception of
// the host's own that left it.
template <typename R, typename F>
Expected<R, TStructuredException> CallHost(TGuardedCall guarded, F&& call) {
  struct TRun {
    F& call;
    R answer;
  } run{call, R{}};
  TStructuredException caught;
  if (guarded([](void* p) { static_cast<TRun*>(p)->answer = static_cast<TRun*>(p)->call(); }, &run,
              caught, 0)) {
    return Unexpected{caught};
  }
  return run.answer;
}

// One reference on each provider for the length of the call: taken on the result provider, then
// the parameter provider; given back in the same order. An exception of the host's own from
// AddRef gives back what was taken and ends the call. One from Release does not keep the other
// provider from being released; the first exception of the call is the one kept.
class ProviderReferences {
 public:
  explicit ProviderReferences(TGuardedCall guarded) : guarded_(guarded) {}
  ~ProviderReferences() { ReleaseAll(unreported_); }
  ProviderReferences(const ProviderReferences&) = delete;
  ProviderReferences& operator=(const ProviderReferences&) = delete;

  // The exception that left an AddRef; the references taken before it are given back.
  [[nodiscard]] std::optional<TStructuredException> Take(ITBPDataProvider* result,
                                                         ITBPDataProvider* param) {
    std::optional<TStructuredException> raised = TakeOne(result);
    if (!raised) raised = TakeOne(param);
    if (raised) ReleaseAll(raised);
    return raised;
  }

  // Gives back every reference taken; `first` keeps the call's first exception.
  void ReleaseAll(std::optional<TStructuredException>& first) {
    for (int i = 0; i < count_; ++i) {
      ITBPDataProvider* const provider = held_[i];
      const auto released =
          CallHost<std::uint32_t>(guarded_, [provider] { return provider->Release(); });
      if (!released && !first) first = released.Error();
    }
    count_ = 0;
  }

 private:
  std::optional<TStructuredException> TakeOne(ITBPDataProvider* provider) {
    if (provider == nullptr) return std::nullopt;
    const auto taken = CallHost<std::uint32_t>(guarded_, [provider] { return provider->AddRef(); });
    if (!taken) return taken.Error();
    held_[count_++] = provider;
    return std::nullopt;
  }

  TGuardedCall guarded_;
  ITBPDataProvider* held_[2] = {};
  int count_ = 0;
  std::optional<TStructuredException> unreported_;  // for a destructor with nobody to tell
};

MacroResult<std::int32_t> IntegerParam(const std::string& text) {
  const auto value = TryStrToInt(text);
  if (!value) return Unexpected{TMacroError{InvalidIntegerMessage(text)}};
  return *value;
}

struct TCallContext {
  MacroParams& params;
  MacroSystem& system;
  const std::string& title;  // fetched by the up-front playlist query
};

using MacroAction = MacroResult<std::string> (*)(TCallContext&);

struct TMacroRow {
  std::string_view name;
  MacroAction action;
};

// The dispatch table, in the order the names are tested.
constexpr TMacroRow kDispatchTable[] = {
    {"WINAMP",
     [](TCallContext& c) -> MacroResult<std::string> {
       const bool running = c.system.IsWinampRunning();
       const TWinampRow row = running ? c.system.GetWinampStatusRow() : TWinampRow::NotRunning;
       return WinampAnswer(row, c.system.CurrentLanguage(), c.title);
     }},
    {"NEWYEAR",
     [](TCallContext& c) -> MacroResult<std::string> { return c.system.DaysToNewYear(); }},
    {"WINDOWS",
     [](TCallContext& c) -> MacroResult<std::string> { return c.system.GetWindowsName(); }},
    {"VIDEO",
     [](TCallContext& c) -> MacroResult<std::string> { return c.system.GetVideoAdapterName(); }},
    {"CPU_FQ",
     [](TCallContext& c) -> MacroResult<std::string> { return c.system.GetCPUFrequency(); }},
    {"CPU_NAME", [](TCallContext& c) -> MacroResult<std::string> { return c.system.GetCPUName(); }},
    {"RAM", [](TCallContext& c) -> MacroResult<std::string> { return c.system.GetRAMSize(); }},
    {"WA_PLAY",
     [](TCallContext& c) -> MacroResult<std::string> {
       c.system.WinampPlay();
       return std::string();
     }},
    {"WA_PAUSE",
     [](TCallContext& c) -> MacroResult<std::string> {
       c.system.WinampPause();
       return std::string();
     }},
    {"WA_STOP",
     [](TCallContext& c) -> MacroResult<std::string> {
       c.system.WinampStop();
       return std::string();
     }},
    {"WA_TRACK",
     [](TCallContext& c) -> MacroResult<std::string> {
       return std::string(LanguageName(c.system.GetPluginLanguage()));
     }},
    {"DISKSPACE",
     [](TCallContext& c) -> MacroResult<std::string> {
       const auto second = c.params.GetMacroParam(2);
       if (!second) return Unexpected{second.Error()};
       const bool total = UpperAscii(*second) == "TRUE";
       const auto letter = c.params.GetMacroParam(1);
       if (!letter) return Unexpected{letter.Error()};
       return c.system.GetDiskSpace(*letter, total);
     }},
    {"LYRIC",
     [](TCallContext& c) -> MacroResult<std::string> {
       const auto text = c.params.GetMacroParam(1);
       if (!text) return Unexpected{text.Error()};
       const auto value = IntegerParam(*text);
       if (!value) return Unexpected{value.Error()};
       return c.system.MakeLyric(static_cast<std::uint8_t>(*value));
     }},
    {"DAYSTO",
     [](TCallContext& c) -> MacroResult<std::string> {
       const auto text = c.params.GetMacroParam(1);
       if (!text) return Unexpected{text.Error()};
       const auto date =
           TryStrToDate(*text, c.system.RegionalDateSettings(), c.system.CurrentYear());
       if (!date) return Unexpected{TMacroError{InvalidDateMessage(*text)}};
       return c.system.DaysToDate(*date);
     }},
    {"TAGINFO",
     [](TCallContext& c) -> MacroResult<std::string> {
       // The host sees the parameters asked for in this order: track (2), element (3), version (1).
       const auto track = c.params.GetMacroParam(2);
       if (!track) return Unexpected{track.Error()};
       const auto element = c.params.GetMacroParam(3);
       if (!element) return Unexpected{element.Error()};
       const auto version = c.params.GetMacroParam(1);
       if (!version) return Unexpected{version.Error()};
       const auto number = IntegerParam(Trim(*version));
       if (!number) return Unexpected{number.Error()};
       return c.system.GetTagElement(*number, Trim(*element), Trim(*track));
     }},
};

// The macro list and the dispatch table, each in its own order, name the same macros, each once;
// the list breaks its lines with LF CR.
constexpr bool ListAndTableAgree() {
  std::size_t listed = 0;
  bool agree = true;
  ForEachMacroName(kMacroList, [&](std::string_view name, std::string_view lineBreak) {
    ++listed;
    agree = agree && (lineBreak == "\n\r" || lineBreak.empty());
    std::size_t rows = 0;
    for (const TMacroRow& row : kDispatchTable) rows += row.name == name ? 1 : 0;
    agree = agree && rows == 1;
  });
  for (const TMacroRow& row : kDispatchTable) {
    std::size_t entries = 0;
    ForEachMacroName(kMacroList, [&](std::string_view name, std::string_view) {
      entries += name == row.name ? 1 : 0;
    });
    agree = agree && entries == 1;
  }
  return agree && listed == std::size(kDispatchTable);
}
static_assert(ListAndTableAgree(),
              "kMacroList must name kDispatchTable's macros, LF CR between two");

MacroResult<std::string> RunMacro(std::string_view name, TCallContext& context) {
  MacroResult<std::string> result = std::string();
  for (const TMacroRow& row : kDispatchTable) {
    if (row.name == name) result = row.action(context);
  }
  return result;
}

// The call between taking and giving back the references: the up-front query, the macro and the
// hand-over of its text. Nothing when the result was handed over.
[[nodiscard]] std::optional<TMacroFailure> RunCall(std::string_view name, MacroParams& params,
                                                   ITBPDataProvider* resultProvider,
                                                   MacroSystem& system, TGuardedCall guarded) {
  const std::string title = system.GetPlaylistTitle(system.GetWinampListPos());
  TCallContext context{params, system, title};
  const MacroResult<std::string> result = RunMacro(name, context);
  if (!result) return result.Error();
  if (resultProvider == nullptr) return std::nullopt;
  static constexpr char kEmpty[1] = {0};
  const std::string& text = *result;
  const auto handed = CallHost<std::int32_t>(guarded, [&] {
    return resultProvider->SetText(MacroResultCode, text.empty() ? kEmpty : text.data(),
                                   static_cast<std::int32_t>(text.size()));
  });
  if (!handed) return TProviderException{handed.Error()};
  return std::nullopt;
}

}  // namespace

MacroResult<std::string> MacroParams::GetMacroParam(std::int32_t n) {
  if (provider_ == nullptr) return std::string();
  ITBPDataProvider* const provider = provider_;
  const auto need =
      CallHost<std::int32_t>(guarded_, [&] { return provider->GetText(n - 1, nullptr, 0); });
  if (!need) return Unexpected{TProviderException{need.Error()}};
  std::int32_t size = 0;
  if (*need >= 1) {
    // No host hands over a parameter of a gigabyte; a size like that is a fault of the host,
    // and the call ends as if the memory were not there, on 32-bit and 64-bit builds alike.
    if (static_cast<std::size_t>(*need) > kMaxParamBytes) {
      return Unexpected{TMacroError{std::string(kUnexpectedFailure)}};
    }
    scratch_.assign(static_cast<std::size_t>(*need), '\0');
    scratch_.shrink_to_fit();
    size = *need;
  }
  char* buffer = scratch_.empty() ? nullptr : scratch_.data();
  const auto copied =
      CallHost<std::int32_t>(guarded_, [&] { return provider->GetText(n - 1, buffer, size); });
  if (!copied) return Unexpected{TProviderException{copied.Error()}};
  std::int32_t count = *copied;
  if (count <= 0 || buffer == nullptr) return std::string();
  if (count > size) count = size;
  return std::string(buffer, static_cast<std::size_t>(count));
}

TExecEnding ExecMacro(const char* name, std::int32_t nameLength, ITBPDataProvider* resultProvider,
                      ITBPDataProvider* paramProvider, MacroSystem& system, TGuardedCall guarded) {
  TExecEnding outcome = TExecCompleted{};
  ProviderReferences references(guarded);
  std::optional<TStructuredException> raised = references.Take(resultProvider, paramProvider);
  if (!raised) {
    MacroParams params(paramProvider, guarded);  // freed before the references are given back
    struct TRun {
      std::string_view name;
      MacroParams& params;
      ITBPDataProvider* resultProvider;
      MacroSystem& system;
      TGuardedCall guarded;
      std::optional<TMacroFailure> failure;
    } run{(name != nullptr && nameLength > 0)
              ? std::string_view(name, static_cast<std::size_t>(nameLength))
              : std::string_view(),
          params,
          resultProvider,
          system,
          guarded,
          std::nullopt};
    // An allocation that fails inside leaves the frames between here and the failure at once;
    // the call then ends with the unexpected failure, its references given back all the same.
    TStructuredException noMemory;
    const bool failed = guarded(
        [](void* p) {
          auto& r = *static_cast<TRun*>(p);
          r.failure = RunCall(r.name, r.params, r.resultProvider, r.system, r.guarded);
        },
        &run, noMemory, kOutOfMemoryCode);
    if (failed) {
      outcome = TExecOutOfMemory{};
    } else if (run.failure) {
      if (auto* error = std::get_if<TMacroError>(&*run.failure)) {
        outcome = std::move(*error);
      } else {
        raised = std::get_if<TProviderException>(&*run.failure)->raised;
      }
    }
  }
  references.ReleaseAll(raised);
  if (raised) outcome = TProviderException{*raised};  // it goes before any other ending
  return outcome;
}

}  // namespace tbp
