// Loads a plug-in of this kind and calls its ten entry points, catching the errors it raises.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/structured_exception.hpp"
#include "common/tbp_interface.hpp"
#include "common/win32_helpers.hpp"
#include "common/win32_tools.hpp"
#include "host/conformance.hpp"
#include "host/host_provider.hpp"
#include "host/pe_header.hpp"

namespace tbp::host {

struct TPluginExports {
  using Copy = std::int32_t(TBP_STDCALL*)(char*, std::int32_t);
  TBP_InitializeFunction initialize = nullptr;
  TBP_GetVersionFunction getVersion = nullptr;
  TBP_GetStatusFunction getStatus = nullptr;
  TBP_GetNameFunction getName = nullptr;
  TBP_GetMacroListFunction getMacroList = nullptr;
  TBP_GetInfoFunction getInfo = nullptr;
  TBP_SetupFunction setup = nullptr;
  TBP_NeedConfigFunction needConfig = nullptr;
  TBP_FinalizeFunction finalize = nullptr;
  TBP_ExecMacroFunction execMacro = nullptr;
};

// The ten exports of a loaded module (an HMODULE), bound by name in kExportTable's order: a
// missing one stays null. `found`, when given, says for each whether it was found by name and
// whether its ordinal leads to the same code.
TPluginExports BindExports(void* module, std::vector<TExportFound>* found = nullptr);

// How one TBP_ExecMacro call went, as the host saw it.
struct TMacroOutcome {
  bool completed = false;            // returned normally
  std::int32_t returned = 0;         // its result when it returned
  std::optional<std::string> error;  // the message of the plug-in's error exception
  // Any other structured exception that left the call (one of the host's providers raised it,
  // say), as the host saw it.
  std::optional<TStructuredException> raised;
  std::string text;  // what SetText handed over
  std::int32_t resultCode = 0;
  int setTextCalls = 0;
  int resultReferences = 0;  // references still held after the call
  int paramReferences = 0;
  bool resultAddressWasNull = false;
};

class PluginLibrary {
 public:
  // Loads exactly the file at `path` (LoadNamedFile); throws std::runtime_error, its text in
  // UTF-8, when it cannot be loaded or lacks an export. A file that is no DLL of this process's
  // bitness is named in words first ("cannot load PATH: it is a 64-bit DLL (x64); this tbphost
  // is 32-bit ..."); otherwise the message gives the system's words: "cannot load PATH: <text>
  // (<number>)", or names the other file the system loaded. Missing exports are named together.
  explicit PluginLibrary(const std::wstring& path);
  // The same for a path in the ANSI code page (the tests' paths).
  explicit PluginLibrary(const std::string& ansiPath);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  const TPluginExports& exports() const { return exports_; }

  void Initialize() { exports_.initialize(); }
  void Finalize() { exports_.finalize(); }
  std::int32_t Status() { return exports_.getStatus(); }
  std::int32_t NeedConfig() { return exports_.needConfig(); }

  // Size query, then a buffer of exactly that size.
  std::string Name() { return FetchText(exports_.getName); }
  std::string Version() { return FetchText(exports_.getVersion); }
  std::string MacroList() { return FetchText(exports_.getMacroList); }
  std::string Info() { return FetchText(exports_.getInfo); }
  std::vector<std::string> MacroNames();

  // The setup command; the message of the plug-in's error when it raised one.
  [[nodiscard]] std::optional<std::string> Setup();

  [[nodiscard]] TMacroOutcome Exec(std::string_view name, std::vector<std::string> params);
  // The same with providers the caller made (for misbehaving or null providers).
  [[nodiscard]] TMacroOutcome ExecWith(const char* name, std::int32_t nameLength,
                                       HostProvider* result, HostProvider* params);

 private:
  static std::string FetchText(TPluginExports::Copy copy);
  void* module_ = nullptr;  // the HMODULE
  TPluginExports exports_;
};

// Why there is no file to read at `path`, in words: "no such file" (nor its folder), "it is a
// folder"; nothing when a file is there, or when the system cannot tell.
std::optional<std::string> WhyNoFile(const std::wstring& path);

// The PE facts of the file at `path`, from its first kPeHeaderReadLimit bytes; nothing when it
// cannot be opened or read (the system's error number is then set).
std::optional<TPeFacts> ReadPeFacts(const std::wstring& path);

// LoadLibraryW of exactly the file at `path` (made full first): a file name with no extension
// gets the trailing dot that keeps the system from appending ".dll" and loading another file.
// The HMODULE, or null with the system's error number set.
[[nodiscard]] void* LoadNamedFile(const std::wstring& path);

// When the module loaded for `path` is not that file (the system took another one of the same
// name), the file it is, in UTF-8: "another file was loaded in its place:
// C:\windows\system32\version.dll"; nothing when it is the file named.
std::optional<std::string> OtherFileLoaded(void* module, const std::wstring& path);

// The message of the plug-in's error exception (kHostErrorCode); nothing for any other exception.
std::optional<std::string> PluginErrorText(const TStructuredException& raised);

}  // namespace tbp::host
