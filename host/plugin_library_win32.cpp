#include "host/plugin_library_win32.hpp"

#include <windows.h>

#include <stdexcept>

#include "host/seh_guard_win32.hpp"

namespace tbp::host {

namespace {

template <typename T>
T Export(void* module, const char* name) {
  FARPROC address = GetProcAddress(static_cast<HMODULE>(module), name);
  if (address == nullptr) throw std::runtime_error(std::string("missing export ") + name);
  return reinterpret_cast<T>(reinterpret_cast<void*>(address));
}

}  // namespace

std::string DescribeSystemError(unsigned long error) {
  const std::string text = SystemErrorText(error);
  const std::string number = std::to_string(error);
  return text.empty() ? "error " + number : text + " (" + number + ")";
}

PluginLibrary::PluginLibrary(const std::string& path) {
  module_ = LoadLibraryA(path.c_str());
  if (module_ == nullptr) {
    const DWORD error = GetLastError();
    throw std::runtime_error("cannot load " + path + ": " + DescribeSystemError(error));
  }
  try {
    exports_.Initialize = Export<TBP_InitializeFunction>(module_, "TBP_Initialize");
    exports_.GetVersion = Export<TBP_GetVersionFunction>(module_, "TBP_GetVersion");
    exports_.GetStatus = Export<TBP_GetStatusFunction>(module_, "TBP_GetStatus");
    exports_.GetName = Export<TBP_GetNameFunction>(module_, "TBP_GetName");
    exports_.GetMacroList = Export<TBP_GetMacroListFunction>(module_, "TBP_GetMacroList");
    exports_.GetInfo = Export<TBP_GetInfoFunction>(module_, "TBP_GetInfo");
    exports_.Setup = Export<TBP_SetupFunction>(module_, "TBP_Setup");
    exports_.NeedConfig = Export<TBP_NeedConfigFunction>(module_, "TBP_NeedConfig");
    exports_.Finalize = Export<TBP_FinalizeFunction>(module_, "TBP_Finalize");
    exports_.ExecMacro = Export<TBP_ExecMacroFunction>(module_, "TBP_ExecMacro");
  } catch (const std::exception& missing) {
    FreeLibrary(static_cast<HMODULE>(module_));
    throw std::runtime_error(path + " is not a plug-in of this kind: " + missing.what());
  }
}

PluginLibrary::~PluginLibrary() {
  FreeLibrary(static_cast<HMODULE>(module_));
}

std::string PluginLibrary::FetchText(TPluginExports::Copy copy) {
  const std::int32_t size = copy(nullptr, 0);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  const std::int32_t copied = copy(text.data(), size);
  text.resize(static_cast<std::size_t>(std::clamp(copied, 0, size)));
  return text;
}

std::vector<std::string> PluginLibrary::MacroNames() {
  std::vector<std::string> names;
  std::string name;
  for (char c : MacroList()) {
    if (c == '\n' || c == '\r') {
      if (!name.empty()) names.push_back(name);
      name.clear();
    } else {
      name += c;
    }
  }
  if (!name.empty()) names.push_back(name);
  return names;
}

std::optional<std::string> PluginLibrary::Setup() {
  const auto setup = exports_.Setup;
  return CatchPluginError([setup] { setup(); });
}

TMacroOutcome PluginLibrary::Exec(std::string_view name, std::vector<std::string> params) {
  HostProvider result;
  HostProvider parameters(std::move(params));
  const std::string nameText(name);
  return ExecWith(nameText.data(), static_cast<std::int32_t>(nameText.size()), &result,
                  &parameters);
}

TMacroOutcome PluginLibrary::ExecWith(const char* name, std::int32_t nameLength,
                                      HostProvider* result, HostProvider* params) {
  TMacroOutcome outcome;
  const auto exec = exports_.ExecMacro;
  std::int32_t returned = 0;
  StructuredException raised;
  bool wasRaised = false;
  outcome.error = CatchPluginError([&] {
    wasRaised = CatchStructuredException([&] { returned = exec(name, nameLength, result, params); },
                                         raised);
  });
  if (wasRaised) outcome.raised = raised;
  outcome.completed = !outcome.error.has_value() && !outcome.raised.has_value();
  outcome.returned = returned;
  if (result != nullptr) {
    outcome.text = result->result;
    outcome.resultCode = result->resultCode;
    outcome.setTextCalls = result->setTextCalls;
    outcome.resultReferences = result->references;
    outcome.resultAddressWasNull = result->resultAddressWasNull;
  }
  if (params != nullptr) outcome.paramReferences = params->references;
  return outcome;
}

}  // namespace tbp::host
