#include "host/plugin_library_win32.hpp"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "common/file_open.hpp"
#include "common/macro_list.hpp"

namespace tbp::host {

namespace {

constexpr int kProcessBits = sizeof(void*) * 8;

// The step through void* avoids a direct cast between unrelated function pointer types. Nothing
// checks that T fits the export, so the caller must pair them correctly.
template <typename T>
T As(FARPROC address) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(address));
}

// Not constexpr: Slot of a name that kExportTable lacks does not compile.
std::size_t NotAnExport() {
  return std::size(kExportTable);
}

// Where kExportTable holds the named export, found while compiling: each field is bound by its
// export's name, whatever the table's order.
consteval std::size_t Slot(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kExportTable); ++i) {
    if (kExportTable[i].name == name) return i;
  }
  return NotAnExport();
}

}  // namespace

TPluginExports BindExports(void* module, std::vector<TExportFound>* found) {
  const auto handle = static_cast<HMODULE>(module);
  FARPROC byName[std::size(kExportTable)] = {};
  if (found != nullptr) found->clear();
  for (std::size_t i = 0; i < std::size(kExportTable); ++i) {
    byName[i] = GetProcAddress(handle, kExportTable[i].name);
    if (found == nullptr) continue;
    const FARPROC byOrdinal = GetProcAddress(
        handle, reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(kExportTable[i].ordinal)));
    found->push_back({byName[i] != nullptr, byOrdinal != nullptr,
                      byName[i] != nullptr && byName[i] == byOrdinal});
  }
  TPluginExports exports;
  exports.initialize = As<TBP_InitializeFunction>(byName[Slot("TBP_Initialize")]);
  exports.getVersion = As<TBP_GetVersionFunction>(byName[Slot("TBP_GetVersion")]);
  exports.getStatus = As<TBP_GetStatusFunction>(byName[Slot("TBP_GetStatus")]);
  exports.getName = As<TBP_GetNameFunction>(byName[Slot("TBP_GetName")]);
  exports.getMacroList = As<TBP_GetMacroListFunction>(byName[Slot("TBP_GetMacroList")]);
  exports.getInfo = As<TBP_GetInfoFunction>(byName[Slot("TBP_GetInfo")]);
  exports.setup = As<TBP_SetupFunction>(byName[Slot("TBP_Setup")]);
  exports.needConfig = As<TBP_NeedConfigFunction>(byName[Slot("TBP_NeedConfig")]);
  exports.finalize = As<TBP_FinalizeFunction>(byName[Slot("TBP_Finalize")]);
  exports.execMacro = As<TBP_ExecMacroFunction>(byName[Slot("TBP_ExecMacro")]);
  return exports;
}

std::optional<std::string> WhyNoFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(LongPathForm(FullPath(path)).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH) {
      return "no such file";
    }
    return std::nullopt;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "it is a folder";
  return std::nullopt;
}

namespace {

UniqueHandle OpenToRead(const std::wstring& path) {
  return OpenFileHandle(LongPathForm(FullPath(path)), {});
}

// Whether two paths name one file: the same volume and file index (whatever the case, short
// names or prefixes of the paths); by the text when either cannot be opened.
bool SameFile(const std::wstring& a, const std::wstring& b) {
  const UniqueHandle first = OpenToRead(a), second = OpenToRead(b);
  BY_HANDLE_FILE_INFORMATION x = {}, y = {};
  if (first.IsValid() && second.IsValid() && GetFileInformationByHandle(first.Get(), &x) &&
      GetFileInformationByHandle(second.Get(), &y)) {
    return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
  }
  return lstrcmpiW(FullPath(a).c_str(), FullPath(b).c_str()) == 0;
}

}  // namespace

std::optional<TPeFacts> ReadPeFacts(const std::wstring& path) {
  const UniqueHandle file = OpenToRead(path);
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

void* LoadNamedFile(const std::wstring& path) {
  std::wstring name = LongPathForm(FullPath(path));
  const auto fileName = name.find_last_of(L"\\/");
  const bool prefixed = name.rfind(L"\\\\?\\", 0) == 0;
  // "Plugin." is the file "Plugin"; a prefixed path is taken literally, so it gets no dot.
  if (!prefixed &&
      name.find(L'.', fileName == std::wstring::npos ? 0 : fileName) == std::wstring::npos) {
    name += L'.';
  }
  return LoadLibraryW(name.c_str());
}

std::optional<std::string> OtherFileLoaded(void* module, const std::wstring& path) {
  const std::wstring loaded = ModulePath(module);
  if (!loaded.empty() && SameFile(loaded, path)) return std::nullopt;
  return "another file was loaded in its place: " +
         (loaded.empty() ? std::string("one the system cannot name") : WideToUtf8(loaded));
}

PluginLibrary::PluginLibrary(const std::wstring& path) {
  const std::string named = WideToUtf8(path);
  // A file that is not there, and one the system would refuse as "Bad EXE format", are named
  // in words first.
  if (const auto why = WhyNoFile(path))
    throw std::runtime_error("cannot load " + named + ": " + *why);
  if (const auto facts = ReadPeFacts(path)) {
    if (const auto why = WhyNotLoadable(*facts, kProcessBits)) {
      throw std::runtime_error("cannot load " + named + ": " + *why);
    }
  }
  module_ = LoadNamedFile(path);
  if (module_ == nullptr) {
    const DWORD error = GetLastError();
    throw std::runtime_error("cannot load " + named + ": " +
                             AnsiToUtf8(DescribeSystemError(error)));
  }
  if (const auto other = OtherFileLoaded(module_, path)) {
    FreeLibrary(static_cast<HMODULE>(module_));
    throw std::runtime_error("cannot load " + named + ": " + *other);
  }
  exports_ = BindExports(module_);
  std::string missing;
  for (std::size_t i = 0; i < std::size(kExportTable); ++i) {
    if (GetProcAddress(static_cast<HMODULE>(module_), kExportTable[i].name) == nullptr) {
      missing += std::string(missing.empty() ? "" : ", ") + kExportTable[i].name;
    }
  }
  if (!missing.empty()) {
    FreeLibrary(static_cast<HMODULE>(module_));
    throw std::runtime_error(named + " is not a plug-in of this kind: missing export" +
                             (missing.find(',') == std::string::npos ? " " : "s ") + missing);
  }
}

PluginLibrary::PluginLibrary(const std::string& ansiPath)
    : PluginLibrary(Utf8ToWide(AnsiToUtf8(ansiPath))) {}

PluginLibrary::~PluginLibrary() {
  FreeLibrary(static_cast<HMODULE>(module_));
}

std::string PluginLibrary::FetchText(TPluginExports::Copy copy) {
  const std::int32_t size = copy(nullptr, 0);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  const std::int32_t copied = copy(text.data(), size);
  // The second call may report another length than the size query did. With a size of 12, a result
  // of 5 keeps 5 characters, 20 keeps 12 and a negative one keeps none.
  text.resize(static_cast<std::size_t>(std::clamp(copied, 0, size)));
  return text;
}

std::vector<std::string> PluginLibrary::MacroNames() {
  std::vector<std::string> names;
  const std::string list = MacroList();
  ForEachMacroName(list, [&names](std::string_view name, std::string_view) {
    if (!name.empty()) names.emplace_back(name);
  });
  return names;
}

std::optional<std::string> PluginErrorText(const TStructuredException& raised) {
  // The argument count is tested before the text's address and length are read from the arguments.
  // The length bounds the copy, so no terminating null is needed.
  if (raised.code != kHostErrorCode || raised.argumentCount < kHostErrorArgumentCount) {
    return std::nullopt;
  }
  // The plug-in keeps the text readable until this thread calls into it again.
  return std::string(reinterpret_cast<const char*>(raised.arguments[kHostErrorTextAddress]),
                     static_cast<std::size_t>(raised.arguments[kHostErrorTextLength]));
}

std::optional<std::string> PluginLibrary::Setup() {
  const auto setup = exports_.setup;
  const std::optional<TStructuredException> raised = CatchStructuredException([setup] { setup(); });
  if (!raised) return std::nullopt;
  if (auto text = PluginErrorText(*raised)) return text;
  RaiseStructuredException(*raised);  // not the plug-in's error: the caller's to handle
  return std::nullopt;
}

// Both providers live only for this call. ExecWith copies the text and the counts into the outcome
// before they are destroyed.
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
  const auto exec = exports_.execMacro;
  // Stays 0 when an exception leaves the call before the assignment.
  std::int32_t returned = 0;
  const std::optional<TStructuredException> raised =
      CatchStructuredException([&] { returned = exec(name, nameLength, result, params); });
  if (raised) {
    // At most one of error and raised is set: the exception is kept whole only when it carries no
    // plug-in message.
    outcome.error = PluginErrorText(*raised);
    if (!outcome.error) outcome.raised = raised;
  }
  outcome.completed = !outcome.error.has_value() && !outcome.raised.has_value();
  outcome.returned = returned;
  // A null provider is passed on to the plug-in as it is, and the outcome's fields for it keep
  // their defaults.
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
