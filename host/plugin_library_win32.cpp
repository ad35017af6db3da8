#include "host/plugin_library_win32.hpp"

#include <memory>
#include <stdexcept>

#include "host/seh_guard_win32.hpp"

namespace tbp::host {

namespace {

template <typename T>
T Export(HMODULE module, const char* name) {
  FARPROC address = GetProcAddress(module, name);
  if (address == nullptr) throw std::runtime_error(std::string("missing export ") + name);
  return reinterpret_cast<T>(reinterpret_cast<void*>(address));
}

std::string Convert(std::string_view text, UINT from, UINT to) {
  if (text.empty()) return {};
  const int wideLength =
      MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), wide.data(), wideLength);
  const int length =
      WideCharToMultiByte(to, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(to, 0, wide.data(), wideLength, result.data(), length, nullptr, nullptr);
  return result;
}

// Frees what the system allocated with LocalAlloc on the caller's behalf.
struct LocalMemory {
  void operator()(void* memory) const { LocalFree(memory); }
};

}  // namespace

std::string AnsiToUtf8(std::string_view text) {
  return Convert(text, CP_ACP, CP_UTF8);
}
std::string Utf8ToAnsi(std::string_view text) {
  return Convert(text, CP_UTF8, CP_ACP);
}

std::string DescribeSystemError(unsigned long error) {
  char* buffer = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  const std::unique_ptr<char, LocalMemory> owned(buffer);
  std::string text = buffer != nullptr ? std::string(buffer, length) : std::string();
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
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
    exports_.Initialize = Export<PluginExports::Action>(module_, "TBP_Initialize");
    exports_.GetVersion = Export<PluginExports::Copy>(module_, "TBP_GetVersion");
    exports_.GetStatus = Export<PluginExports::Number>(module_, "TBP_GetStatus");
    exports_.GetName = Export<PluginExports::Copy>(module_, "TBP_GetName");
    exports_.GetMacroList = Export<PluginExports::Copy>(module_, "TBP_GetMacroList");
    exports_.GetInfo = Export<PluginExports::Copy>(module_, "TBP_GetInfo");
    exports_.Setup = Export<PluginExports::Number>(module_, "TBP_Setup");
    exports_.NeedConfig = Export<PluginExports::Number>(module_, "TBP_NeedConfig");
    exports_.Finalize = Export<PluginExports::Action>(module_, "TBP_Finalize");
    exports_.ExecMacro = Export<PluginExports::Exec>(module_, "TBP_ExecMacro");
  } catch (const std::exception& missing) {
    FreeLibrary(module_);
    throw std::runtime_error(path + " is not a plug-in of this kind: " + missing.what());
  }
}

PluginLibrary::~PluginLibrary() {
  FreeLibrary(module_);
}

std::string PluginLibrary::FetchText(PluginExports::Copy copy) {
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

MacroOutcome PluginLibrary::Exec(std::string_view name, std::vector<std::string> params) {
  HostProvider result;
  HostProvider parameters(std::move(params));
  const std::string nameText(name);
  return ExecWith(nameText.data(), static_cast<std::int32_t>(nameText.size()), &result,
                  &parameters);
}

MacroOutcome PluginLibrary::ExecWith(const char* name, std::int32_t nameLength,
                                     HostProvider* result, HostProvider* params) {
  MacroOutcome outcome;
  const auto exec = exports_.ExecMacro;
  std::int32_t returned = 0;
  outcome.error = CatchPluginError([&] { returned = exec(name, nameLength, result, params); });
  outcome.completed = !outcome.error.has_value();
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
