// The ten entry points the host calls. Each one catches everything: no C++ exception leaves
// the library, and an error for the host leaves only as the structured exception of
// host_error.hpp, raised after every local has been destroyed.
#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>

#include "plugin/dispatcher.hpp"
#include "plugin/host_error.hpp"
#include "plugin/host_interface.hpp"
#include "plugin/info_page.hpp"
#include "plugin/language_settings.hpp"
#include "plugin/memory_check.hpp"
#include "plugin/platform_settings.hpp"
#include "plugin/system_macros.hpp"
#include "winamp/winamp.hpp"

using namespace tbp;

namespace {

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

// Runs one macro call; false when it ended with an error, whose text is then kept for the
// host. Every resource of the call is released before this returns.
bool RunExecMacro(const char* name, std::int32_t nameLength, ITBPDataProvider* resultProvider,
                  ITBPDataProvider* paramProvider) {
  try {
    // A name the host says is there but that cannot be read counts as no name.
    if (nameLength > 0 && !IsReadableRange(name, static_cast<std::size_t>(nameLength))) {
      name = nullptr;
    }
    ExecMacroOutcome outcome =
        ExecMacro(name, nameLength, resultProvider, paramProvider, Win32MacroSystem());
    if (!outcome.error) return true;
    SetHostErrorText(std::move(*outcome.error));
  } catch (...) {
    SetHostErrorText("Unexpected failure in the plug-in");
  }
  return false;
}

// The setup command; false when the language could not be stored.
bool RunSetup() {
  try {
    const HWND owner = GetActiveWindow();
    const std::string question(kSetupQuestionText);
    const int answer =
        MessageBoxExA(owner, question.c_str(), std::string(kSetupQuestionCaption).c_str(),
                      kSetupQuestionStyle, 0);
    const TSetupAnswer setupAnswer = answer == IDYES      ? TSetupAnswer::Yes
                                     : answer == IDNO     ? TSetupAnswer::No
                                     : answer == IDCANCEL ? TSetupAnswer::Cancel
                                                          : TSetupAnswer::Other;
    TPluginLanguage language = lgEnglish;
    if (LanguageForSetupAnswer(setupAnswer, language) && !SetPluginLanguage(language)) {
      SetHostErrorText(std::string(kRegistryWriteError));
      return false;
    }
    MessageBoxA(owner, std::string(kSetupNoticeText).c_str(),
                std::string(kSetupNoticeCaption).c_str(), kSetupNoticeStyle);
    return true;
  } catch (...) {
    SetHostErrorText("Unexpected failure in the plug-in");
    return false;
  }
}

std::int32_t CopyPage(char* buffer, std::int32_t size) {
  try {
    return CopyToHostBuffer(BuildInfoPage(), buffer, size);
  } catch (...) {
    return 0;
  }
}

}  // namespace

extern "C" {

void __stdcall TBP_Initialize() {
  try {
    ClearPlaylistAttributes();
    GetPluginLanguage();
  } catch (...) {
  }
}

void __stdcall TBP_Finalize() {
  try {
    RestorePlaylistAttributes();
  } catch (...) {
  }
}

std::int32_t __stdcall TBP_GetVersion(char* buffer, std::int32_t size) {
  return CopyToHostBuffer(kPluginVersion, buffer, size);
}

std::int32_t __stdcall TBP_GetName(char* buffer, std::int32_t size) {
  return CopyToHostBuffer(kPluginName, buffer, size);
}

std::int32_t __stdcall TBP_GetMacroList(char* buffer, std::int32_t size) {
  return CopyToHostBuffer(kMacroList, buffer, size);
}

std::int32_t __stdcall TBP_GetStatus() {
  return 0;
}

std::int32_t __stdcall TBP_NeedConfig() {
  return 1;
}

std::int32_t __stdcall TBP_GetInfo(char* buffer, std::int32_t size) {
  return CopyPage(buffer, size);
}

std::int32_t __stdcall TBP_Setup() {
  if (!RunSetup()) RaiseHostError();
  return 0;
}

std::int32_t __stdcall TBP_ExecMacro(const char* name, std::int32_t nameLength,
                                     ITBPDataProvider* resultProvider,
                                     ITBPDataProvider* paramProvider) {
  if (!RunExecMacro(name, nameLength, resultProvider, paramProvider)) RaiseHostError();
  return MacroResultCode;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    try {
      ReadPlatformSettings();
    } catch (...) {
    }
  }
  return TRUE;
}

}  // extern "C"
