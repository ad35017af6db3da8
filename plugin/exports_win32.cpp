// The ten entry points the host calls (declared in common/tbp_interface.hpp, exported through
// plugin/Plugin.def), and the plug-in's state between calls.
//
// The library has no C++ exceptions: failures travel as values, and an error for the host leaves
// only as the structured exception of tbp_interface.hpp, raised after every local has been
// destroyed. A structured exception of the host's own that leaves one of its providers is
// caught at the provider call, carried back as a value and raised again, as it was, from
// TBP_ExecMacro's outermost frame. An allocation that fails raises kOutOfMemoryCode
// (lean_runtime_win32.cpp), which each entry point catches: a macro call then ends with the
// unexpected-failure error.
//
// The host is meant to call one entry point at a time; should it call from several threads at
// once, the calls run side by side. Each keeps what it works on in its own frames; what outlives
// a call is shared under short locks (plugin_state.hpp) that are never held while the host's
// code runs, so a thread that leaves the plug-in without returning (ExitThread in a provider,
// an exception the host catches outside) leaves nothing behind that another thread waits for.
#include <windows.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "common/structured_exception.hpp"
#include "common/tbp_interface.hpp"
#include "plugin/dispatcher.hpp"
#include "plugin/host_error.hpp"
#include "plugin/info_page.hpp"
#include "plugin/language.hpp"
#include "plugin/language_settings.hpp"
#include "plugin/memory_check.hpp"
#include "plugin/plugin_state.hpp"
#include "plugin/plugin_texts.hpp"
#include "plugin/runtime_support.hpp"
#include "plugin/win32_macros.hpp"
#include "plugin_def_exports.hpp"

using namespace tbp;

namespace {

// Plugin.def exports what kExportTable lists, row for row.
constexpr bool DefFileListsTheExportTable() {
  if (std::size(kDefFileExports) != std::size(kExportTable)) return false;
  for (std::size_t i = 0; i < std::size(kExportTable); ++i) {
    if (kDefFileExports[i].ordinal != kExportTable[i].ordinal ||
        std::string_view(kDefFileExports[i].name) != kExportTable[i].name) {
      return false;
    }
  }
  return true;
}
static_assert(DefFileListsTheExportTable(), "plugin/Plugin.def and kExportTable differ");

TPluginState pluginState;

// Copies a text into a host-owned buffer, or reports its length (size query: no buffer or a
// negative size). Writes nothing at or beyond Buffer + n and no terminating zero; a buffer
// that cannot be written gives 0.
std::int32_t CopyToHostBuffer(std::string_view text, char* buffer, std::int32_t size) {
  const std::int32_t n = HostCopyCount(text.size(), buffer != nullptr, size);
  if (buffer == nullptr || size < 0 || n <= 0) return n;
  if (!IsWritableRange(buffer, static_cast<std::size_t>(n))) return 0;
  std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
  return n;
}

// Remembers the playlist file's attributes once (a second start keeps what the first one
// remembered, unless that was nothing) and reads the stored language. The attributes are read
// and cleared under the lock, so that starts and stops on several threads cannot interleave
// their work on the file: a few system calls on one file, with no wait for anybody.
void StartPlugin() {
  const std::string path = PlaylistAttributesPath();
  pluginState.SavedPlaylistAttributes.Change([&](std::optional<TSavedPlaylistAttributes>& saved) {
    if (!saved || saved->attributes == kUnreadPlaylistAttributes) {
      saved = ClearPlaylistAttributes(path);
    }
  });
  pluginState.CurrentLanguage.Store(ReadPluginLanguage());
}

// Puts the playlist file's attributes back on the file they were read from, once.
void StopPlugin() {
  pluginState.SavedPlaylistAttributes.Change([](std::optional<TSavedPlaylistAttributes>& saved) {
    if (!saved) return;
    RestorePlaylistAttributes(*saved);
    saved.reset();
  });
}

// Runs f() and tells whether an allocation failed inside it. Such a failure leaves f's frames at
// once (the plug-in has no C++ exceptions), so what they held is not freed; the call then ends
// as an unexpected failure.
template <typename F>
[[nodiscard]] bool RanOutOfMemory(F&& f) {
  return CatchStructuredException(f, kOutOfMemoryCode).has_value();
}

// Runs f() where a failed allocation has nobody to be told to: it stops f there, and what f did
// before it stays done.
template <typename F>
void RunUntilOutOfMemory(F&& f) {
  static_cast<void>(RanOutOfMemory(f));
}

// Runs one macro call; what it ends with when not with its result: the exception of the host's
// own that left one of its providers, or the error exception for a kept text. Every reference
// the call took is given back before this returns.
std::optional<TStructuredException> RunExecMacro(const char* name, std::int32_t nameLength,
                                                 ITBPDataProvider* resultProvider,
                                                 ITBPDataProvider* paramProvider) {
  std::optional<TStructuredException> ending;
  const bool outOfMemory = RanOutOfMemory([&] {
    // A name the host says is there but that cannot be read counts as no name.
    if (nameLength > 0 && !IsReadableRange(name, static_cast<std::size_t>(nameLength))) {
      name = nullptr;
    }
    Win32Macros system(pluginState);
    TExecEnding outcome = ExecMacro(name, nameLength, resultProvider, paramProvider, system,
                                    &CallCatchingStructuredException);
    if (const auto* exception = std::get_if<TProviderException>(&outcome)) {
      ending = exception->raised;
    } else if (std::holds_alternative<TExecOutOfMemory>(outcome)) {
      ending = HostErrorException(kUnexpectedFailure);
    } else if (auto* error = std::get_if<TMacroError>(&outcome)) {
      ending = HostErrorException(KeepHostErrorText(std::move(error->message)));
    }
  });
  if (outOfMemory) ending = HostErrorException(kUnexpectedFailure);
  return ending;
}

TSetupAnswer SetupAnswerOf(int answer) {
  switch (answer) {
    case IDYES:
      return TSetupAnswer::Yes;
    case IDNO:
      return TSetupAnswer::No;
    case IDCANCEL:
      return TSetupAnswer::Cancel;
    default:
      return TSetupAnswer::Other;
  }
}

// The setup command; the kept error text when the language could not be stored.
std::optional<std::string_view> RunSetup() {
  std::optional<std::string_view> error;
  const bool outOfMemory = RanOutOfMemory([&] {
    const HWND owner = GetActiveWindow();
    const std::string question(kSetupQuestionText);
    const int answer =
        MessageBoxExA(owner, question.c_str(), std::string(kSetupQuestionCaption).c_str(),
                      kSetupQuestionStyle, 0);
    if (const auto language = LanguageForSetupAnswer(SetupAnswerOf(answer))) {
      if (!StorePluginLanguage(*language)) {
        error = KeepHostErrorText(std::string(kRegistryWriteError));
        return;
      }
    }
    MessageBoxA(owner, std::string(kSetupNoticeText).c_str(),
                std::string(kSetupNoticeCaption).c_str(), kSetupNoticeStyle);
  });
  if (outOfMemory) error = kUnexpectedFailure;
  return error;
}

std::int32_t CopyPage(char* buffer, std::int32_t size) {
  std::int32_t copied = 0;
  // A page that could not be built copies nothing: 0 is the answer then.
  RunUntilOutOfMemory([&] {
    copied = CopyToHostBuffer(BuildInfoPage(pluginState.CurrentLanguage.Load()), buffer, size);
  });
  return copied;
}

}  // namespace

extern "C" {

void TBP_STDCALL TBP_Initialize() {
  const HostCall call;
  // The start has no way to report a failure; what it did before one stays done.
  RunUntilOutOfMemory([] { StartPlugin(); });
}

void TBP_STDCALL TBP_Finalize() {
  const HostCall call;
  // As the start: nothing to report a failure to.
  RunUntilOutOfMemory([] {
    StopPlugin();
    // A clock measurement whose thread was killed left the class raised.
    SettlePriorityRaise(pluginState.priorityRaise);
  });
}

std::int32_t TBP_STDCALL TBP_GetVersion(char* buffer, std::int32_t size) {
  const HostCall call;
  return CopyToHostBuffer(kPluginVersion, buffer, size);
}

std::int32_t TBP_STDCALL TBP_GetName(char* buffer, std::int32_t size) {
  const HostCall call;
  return CopyToHostBuffer(kPluginName, buffer, size);
}

std::int32_t TBP_STDCALL TBP_GetMacroList(char* buffer, std::int32_t size) {
  const HostCall call;
  return CopyToHostBuffer(kMacroList, buffer, size);
}

std::int32_t TBP_STDCALL TBP_GetStatus() {
  const HostCall call;
  return 0;
}

std::int32_t TBP_STDCALL TBP_NeedConfig() {
  const HostCall call;
  return 1;
}

std::int32_t TBP_STDCALL TBP_GetInfo(char* buffer, std::int32_t size) {
  const HostCall call;
  return CopyPage(buffer, size);
}

std::int32_t TBP_STDCALL TBP_Setup() {
  HostCall call;
  const std::optional<std::string_view> error = RunSetup();
  call.End();
  if (error) RaiseHostError(*error);
  return 0;
}

std::int32_t TBP_STDCALL TBP_ExecMacro(const char* name, std::int32_t nameLength,
                                       ITBPDataProvider* resultProvider,
                                       ITBPDataProvider* paramProvider) {
  HostCall call;
  const std::optional<TStructuredException> ending =
      RunExecMacro(name, nameLength, resultProvider, paramProvider);
  call.End();
  // A host that continues its own continuable exception gets the call back as completed; the
  // error exception is not continuable.
  if (ending) RaiseStructuredException(*ending);
  return MacroResultCode;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!StartRuntimeSupport()) return FALSE;  // the loader then detaches the library
    // Settings that could not be read for want of memory keep their defaults.
    RunUntilOutOfMemory([] { pluginState.platform = ReadPlatformSettings(); });
  } else if (reason == DLL_PROCESS_DETACH) {
    // A host that unloads the library without TBP_Finalize still gets the attributes back, as
    // far as memory allows.
    RunUntilOutOfMemory([] {
      StopPlugin();
      EndPriorityRaise(pluginState.priorityRaise);
    });
    StopRuntimeSupport();
  } else if (reason == DLL_THREAD_DETACH) {
    EndThreadRuntime();
  }
  return TRUE;
}

}  // extern "C"
