// Loads a plug-in of this kind and calls its ten entry points, catching the errors it raises.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_provider.hpp"

namespace tbp::host {

struct PluginExports {
  using Action = void(__stdcall*)();
  using Number = std::int32_t(__stdcall*)();
  using Copy = std::int32_t(__stdcall*)(char*, std::int32_t);
  using Exec = std::int32_t(__stdcall*)(const char*, std::int32_t, ITBPDataProvider*,
                                        ITBPDataProvider*);
  Action Initialize = nullptr;
  Copy GetVersion = nullptr;
  Number GetStatus = nullptr;
  Copy GetName = nullptr;
  Copy GetMacroList = nullptr;
  Copy GetInfo = nullptr;
  Number Setup = nullptr;
  Number NeedConfig = nullptr;
  Action Finalize = nullptr;
  Exec ExecMacro = nullptr;
};

// How one TBP_ExecMacro call went, as the host saw it.
struct MacroOutcome {
  bool completed = false;            // returned normally
  std::int32_t returned = 0;         // its result when it returned
  std::optional<std::string> error;  // the message of the plug-in's error exception
  std::string text;                  // what SetText handed over
  std::int32_t resultCode = 0;
  int setTextCalls = 0;
  int resultReferences = 0;  // references still held after the call
  int paramReferences = 0;
  bool resultAddressWasNull = false;
};

class PluginLibrary {
 public:
  // Loads the library; throws std::runtime_error when it cannot be loaded or lacks an export.
  // The message says why in the system's words: "cannot load PATH: <text> (<number>)".
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  const PluginExports& exports() const { return exports_; }

  void Initialize() { exports_.Initialize(); }
  void Finalize() { exports_.Finalize(); }
  std::int32_t Status() { return exports_.GetStatus(); }
  std::int32_t NeedConfig() { return exports_.NeedConfig(); }

  // Size query, then a buffer of exactly that size.
  std::string Name() { return FetchText(exports_.GetName); }
  std::string Version() { return FetchText(exports_.GetVersion); }
  std::string MacroList() { return FetchText(exports_.GetMacroList); }
  std::string Info() { return FetchText(exports_.GetInfo); }
  std::vector<std::string> MacroNames();

  // The setup command; the message of the plug-in's error when it raised one.
  std::optional<std::string> Setup();

  MacroOutcome Exec(std::string_view name, std::vector<std::string> params);
  // The same with providers the caller made (for misbehaving or null providers).
  MacroOutcome ExecWith(const char* name, std::int32_t nameLength, HostProvider* result,
                        HostProvider* params);

 private:
  static std::string FetchText(PluginExports::Copy copy);
  HMODULE module_ = nullptr;
  PluginExports exports_;
};

// ANSI code page text to UTF-8.
std::string AnsiToUtf8(std::string_view text);
// UTF-8 to ANSI code page text.
std::string Utf8ToAnsi(std::string_view text);

// The system's message for an error number (ANSI code page), then the number:
// "The specified module could not be found. (126)"; "error 126" when the system has no text.
std::string DescribeSystemError(unsigned long error);

}  // namespace tbp::host
