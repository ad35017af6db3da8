// tbphost: loads a plug-in of this kind and drives it as the mail client does.
//
//   tbphost [--plugin PATH] [--no-init] info
//   tbphost [--plugin PATH] [--no-init] page [--raw]
//   tbphost [--plugin PATH] [--no-init] setup
//   tbphost [--plugin PATH] [--no-init] expand TEMPLATE...
//
// Texts from the plug-in are converted from the ANSI code page to UTF-8 (page --raw prints the
// plug-in's own bytes). An error the plug-in raises is printed on standard error and the host
// goes on.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "host/plugin_library_win32.hpp"
#include "host/template_expander.hpp"

using namespace tbp::host;

namespace {

void Write(HANDLE handle, std::string_view bytes) {
  DWORD written = 0;
  while (!bytes.empty() &&
         WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written > 0) {
    bytes.remove_prefix(written);
  }
}
void Out(std::string_view text) {
  Write(GetStdHandle(STD_OUTPUT_HANDLE), text);
}
void Err(std::string_view text) {
  Write(GetStdHandle(STD_ERROR_HANDLE), text);
}

// The arguments as UTF-16 from the system, each kept in the ANSI code page for the plug-in.
std::vector<std::string> AnsiArguments() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(tbp::WideToAnsi(wide[i]));
  LocalFree(wide);
  return args;
}

std::string DefaultPluginPath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  folder.resize(folder.find_last_of("\\/") + 1);
  return folder + "Plugin.TBP";
}

int Usage() {
  Err("usage: tbphost [--plugin PATH] [--no-init] info | page [--raw] | setup | expand "
      "TEMPLATE...\n");
  return 2;
}

void ShowInfo(PluginLibrary& plugin) {
  Out("Name:        " + AnsiToUtf8(plugin.Name()) + "\n");
  Out("Version:     " + AnsiToUtf8(plugin.Version()) + "\n");
  Out("Status:      " + std::to_string(plugin.Status()) + "\n");
  Out("NeedConfig:  " + std::to_string(plugin.NeedConfig()) + "\n");
  Out("Macros:\n");
  for (const std::string& name : plugin.MacroNames()) Out("  %" + AnsiToUtf8(name) + "\n");
}

std::string RunMacro(PluginLibrary& plugin, const std::string& name,
                     const std::vector<std::string>& params) {
  const MacroOutcome outcome = plugin.Exec(name, params);
  if (outcome.error) {
    Err("tbphost: %" + name + ": " + AnsiToUtf8(*outcome.error) + "\n");
    return {};
  }
  if (outcome.raised) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(outcome.raised->code));
    Err("tbphost: %" + name + ": exception " + code + " left the plug-in\n");
    return {};
  }
  return outcome.text;
}

int Run(std::vector<std::string> args) {
  std::string pluginPath = DefaultPluginPath();
  bool initialize = true;
  while (!args.empty() && args.front().rfind("--", 0) == 0) {
    if (args.front() == "--plugin" && args.size() >= 2) {
      pluginPath = args[1];
      args.erase(args.begin(), args.begin() + 2);
    } else if (args.front() == "--no-init") {
      initialize = false;
      args.erase(args.begin());
    } else {
      return Usage();
    }
  }
  if (args.empty()) return Usage();
  const std::string command = args.front();
  args.erase(args.begin());

  PluginLibrary plugin(pluginPath);
  if (initialize) plugin.Initialize();
  int status = 0;
  if (command == "info") {
    ShowInfo(plugin);
  } else if (command == "page") {
    const std::string page = plugin.Info();
    Out(!args.empty() && args.front() == "--raw" ? page : AnsiToUtf8(page));
  } else if (command == "setup") {
    if (const auto error = plugin.Setup()) {
      Err("tbphost: setup: " + AnsiToUtf8(*error) + "\n");
      status = 1;
    }
  } else if (command == "expand") {
    const auto names = plugin.MacroNames();
    const std::set<std::string> nameSet(names.begin(), names.end());
    for (const std::string& text : args) {
      const std::string expanded = ExpandTemplate(
          text, nameSet, [&plugin](const std::string& name, const std::vector<std::string>& p) {
            return RunMacro(plugin, name, p);
          });
      Out(AnsiToUtf8(expanded) + "\n");
    }
  } else {
    status = Usage();
  }
  if (initialize) plugin.Finalize();
  return status;
}

}  // namespace

int main() {
  try {
    return Run(AnsiArguments());
  } catch (const std::exception& failure) {
    Err(std::string("tbphost: ") + failure.what() + "\n");
    return 1;
  }
}
