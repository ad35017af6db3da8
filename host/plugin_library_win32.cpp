#include "host/plugin_library_win32.hpp"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace tbp::host {

namespace {

constexpr int kProcessBits = sizeof(void*) * 8;

// The export, or null with its name added to `missing`.
template <typename T>
T Export(void* module, const char* name, std::string& missing) {
  FARPROC address = GetProcAddress(static_cast<HMODULE>(module), name);
  if (address == nullptr) missing += std::string(missing.empty() ? "" : ", ") + name;
  return reinterpret_cast<T>(reinterpret_cast<void*>(address));
}

}  // namespace

std::optional<TPeFacts> ReadPeFacts(const std::string& path) {
  const UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size = {};
  if (!file.IsValid() || !GetFileSizeEx(file.Get(), &size)) return std::nullopt;
  std::string head(kPeHeaderReadLimit, '\0');
  DWORD got = 0;
  if (!ReadFile(file.Get(), head.data(), static_cast<DWORD>(head.size()), &got, nullptr)) {
    return std::nullopt;
  }
  head.resize(got);
  return ReadPeHeader(head, static_cast<std::uint64_t>(size.QuadPart));
}

PluginLibrary::PluginLibrary(const std::string& path) {
  // A file the system would refuse as "Bad EXE format" is named in words first.
  if (const auto facts = ReadPeFacts(path)) {
    if (const auto why = WhyNotLoadable(*facts, kProcessBits)) {
      throw std::runtime_error("cannot load " + path + ": " + *why);
    }
  }
  module_ = LoadLibraryA(path.c_str());
  if (module_ == nullptr) {
    const DWORD error = GetLastError();
    throw std::runtime_error("cannot load " + path + ": " + DescribeSystemError(error));
  }
  std::string missing;
  exports_.Initialize = Export<TBP_InitializeFunction>(module_, "TBP_Initialize", missing);
  exports_.GetVersion = Export<TBP_GetVersionFunction>(module_, "TBP_GetVersion", missing);
  exports_.GetStatus = Export<TBP_GetStatusFunction>(module_, "TBP_GetStatus", missing);
  exports_.GetName = Export<TBP_GetNameFunction>(module_, "TBP_GetName", missing);
  exports_.GetMacroList = Export<TBP_GetMacroListFunction>(module_, "TBP_GetMacroList", missing);
  exports_.GetInfo = Export<TBP_GetInfoFunction>(module_, "TBP_GetInfo", missing);
  exports_.Setup = Export<TBP_SetupFunction>(module_, "TBP_Setup", missing);
  exports_.NeedConfig = Export<TBP_NeedConfigFunction>(module_, "TBP_NeedConfig", missing);
  exports_.Finalize = Export<TBP_FinalizeFunction>(module_, "TBP_Finalize", missing);
  exports_.ExecMacro = Export<TBP_ExecMacroFunction>(module_, "TBP_ExecMacro", missing);
  if (!missing.empty()) {
    FreeLibrary(static_cast<HMODULE>(module_));
    throw std::runtime_error(path + " is not a plug-in of this kind: missing export" +
                             (missing.find(',') == std::string::npos ? " " : "s ") + missing);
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

std::optional<std::string> PluginErrorText(const TStructuredException& raised) {
  if (raised.code != kHostErrorCode || raised.argumentCount < kHostErrorArgumentCount) {
    return std::nullopt;
  }
  // The plug-in keeps the text readable until this thread calls into it again.
  return std::string(reinterpret_cast<const char*>(raised.arguments[kHostErrorTextAddress]),
                     static_cast<std::size_t>(raised.arguments[kHostErrorTextLength]));
}

std::optional<std::string> PluginLibrary::Setup() {
  const auto setup = exports_.Setup;
  const std::optional<TStructuredException> raised = CatchStructuredException([setup] { setup(); });
  if (!raised) return std::nullopt;
  if (auto text = PluginErrorText(*raised)) return text;
  RaiseStructuredException(*raised);  // not the plug-in's error: the caller's to handle
  return std::nullopt;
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
  const std::optional<TStructuredException> raised =
      CatchStructuredException([&] { returned = exec(name, nameLength, result, params); });
  if (raised) {
    outcome.error = PluginErrorText(*raised);
    if (!outcome.error) outcome.raised = raised;
  }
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
