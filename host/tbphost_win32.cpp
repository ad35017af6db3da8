// tbphost: loads a plug-in of this kind and drives it as the mail client does.
//
//   tbphost [--plugin PATH] [--no-init] info
//   tbphost [--plugin PATH] [--no-init] page [--raw]
//   tbphost [--plugin PATH] [--no-init] setup
//   tbphost [--plugin PATH] [--no-init] expand TEMPLATE...
//   tbphost --help | --version
//
// Texts from the plug-in are converted from the ANSI code page to UTF-8 (page --raw prints the
// plug-in's own bytes). An error the plug-in raises is printed on standard error and the host
// goes on. Exit status: 0 done, 1 failed (see kHelp), 2 wrong command line.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/plugin_library_win32.hpp"
#include "host/template_expander.hpp"
#include "tbp_version.hpp"

using namespace tbp::host;

namespace {

// The version --version prints.
constexpr std::string_view kToolVersion = TBP_VERSION_TEXT;

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "usage: tbphost [--plugin PATH] [--no-init] info | page [--raw] | setup | expand "
    "TEMPLATE...\n"
    "       tbphost --help | --version\n";

constexpr std::string_view kHelp =
    "Loads a plug-in of this kind and drives it as the mail client does.\n"
    "\n"
    "commands:\n"
    "  info               name, version, status, need-config flag and macro list\n"
    "  page [--raw]       the information page as UTF-8 (--raw: the plug-in's own bytes)\n"
    "  setup              runs the setup command (needs a display)\n"
    "  expand TEMPLATE... expands each template and prints it on a line of its own;\n"
    "                     %NAME, %NAME(a,b), \"quoted\" parameters, nested macros\n"
    "\n"
    "options:\n"
    "  --plugin PATH      the plug-in to load (default: Plugin.TBP beside tbphost.exe)\n"
    "  --no-init          skips TBP_Initialize and TBP_Finalize\n"
    "  --help             prints this text\n"
    "  --version          prints the version of tbphost\n"
    "\n"
    "exit status:\n"
    "  0  done\n"
    "  1  the plug-in cannot be loaded, a macro or the setup command ended with an error,\n"
    "     no display for setup, or the output cannot be written\n"
    "  2  wrong command line\n";

// A command line that does not fit the usage; the text says what is wrong (ANSI code page).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes all of `bytes`; false, with the system's error number set, when the handle takes no
// more.
bool WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return false;
    }
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}
// Standard output; a failed write ends the run (main reports it).
void Out(std::string_view text) {
  if (!WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), text)) {
    throw std::runtime_error("cannot write the output: " + DescribeSystemError(GetLastError()));
  }
}
// Standard error; nothing is left to tell when it fails.
void Err(std::string_view text) {
  WriteAll(GetStdHandle(STD_ERROR_HANDLE), text);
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

enum class TCommand { Info, Page, Setup, Expand, Help, Version };

struct TCommandLine {
  TCommand command = TCommand::Help;
  std::string pluginPath;
  bool initialize = true;
  bool raw = false;                    // page --raw
  std::vector<std::string> templates;  // expand
};

// Options first, then one command and what that command takes. --help and --version answer
// at once, whatever follows them.
TCommandLine ParseCommandLine(std::vector<std::string> args) {
  TCommandLine line;
  line.pluginPath = DefaultPluginPath();
  std::size_t next = 0;
  for (; next < args.size() && args[next].rfind("--", 0) == 0; ++next) {
    const std::string& option = args[next];
    if (option == "--help") {
      line.command = TCommand::Help;
      return line;
    }
    if (option == "--version") {
      line.command = TCommand::Version;
      return line;
    }
    if (option == "--no-init") {
      line.initialize = false;
    } else if (option == "--plugin") {
      if (++next == args.size()) throw UsageError("--plugin needs a path");
      line.pluginPath = args[next];
    } else {
      throw UsageError("unknown option " + option);
    }
  }
  if (next == args.size()) throw UsageError("no command");
  const std::string& command = args[next++];
  const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
  if (command == "expand") {
    if (rest.empty()) throw UsageError("expand needs a template");
    line.command = TCommand::Expand;
    line.templates = rest;
    return line;
  }
  std::size_t allowed = 0;
  if (command == "info") {
    line.command = TCommand::Info;
  } else if (command == "setup") {
    line.command = TCommand::Setup;
  } else if (command == "page") {
    line.command = TCommand::Page;
    line.raw = !rest.empty() && rest.front() == "--raw";
    allowed = line.raw ? 1 : 0;
  } else {
    throw UsageError("unknown command " + command);
  }
  if (rest.size() > allowed) throw UsageError("unexpected argument " + rest[allowed]);
  return line;
}

// Whether a window shown now would reach a person: the process's window station is the
// interactive one (not a service's), and a top-level window can be made on its desktop (under
// Wine without an X display no window can be made, and a message box returns at once).
bool CanShowWindows() {
  USEROBJECTFLAGS flags = {};
  DWORD needed = 0;
  if (GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags,
                                &needed) &&
      (flags.dwFlags & WSF_VISIBLE) == 0) {
    return false;
  }
  const std::unique_ptr<std::remove_pointer_t<HWND>, decltype(&DestroyWindow)> probe(
      CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                      GetModuleHandleW(nullptr), nullptr),
      &DestroyWindow);
  return probe != nullptr;
}

// TBP_Initialize now and TBP_Finalize on every way out, unless --no-init asked for neither.
class Session {
 public:
  Session(PluginLibrary& plugin, bool initialize) : plugin_(plugin), initialize_(initialize) {
    if (initialize_) plugin_.Initialize();
  }
  ~Session() {
    if (initialize_) plugin_.Finalize();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

 private:
  PluginLibrary& plugin_;
  bool initialize_;
};

void ShowInfo(PluginLibrary& plugin) {
  Out("Name:        " + AnsiToUtf8(plugin.Name()) + "\n");
  Out("Version:     " + AnsiToUtf8(plugin.Version()) + "\n");
  Out("Status:      " + std::to_string(plugin.Status()) + "\n");
  Out("NeedConfig:  " + std::to_string(plugin.NeedConfig()) + "\n");
  Out("Macros:\n");
  for (const std::string& name : plugin.MacroNames()) Out("  %" + AnsiToUtf8(name) + "\n");
}

// Prints every template expanded; false when any macro ended with an error (each error is
// printed on standard error as it comes, and its macro expands to nothing).
bool ExpandAll(PluginLibrary& plugin, const std::vector<std::string>& templates) {
  const auto names = plugin.MacroNames();
  const std::set<std::string> nameSet(names.begin(), names.end());
  bool allCompleted = true;
  const auto runMacro = [&](const std::string& name, const std::vector<std::string>& params) {
    const TMacroOutcome outcome = plugin.Exec(name, params);
    if (outcome.raised) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(outcome.raised->code));
      Err("tbphost: %" + AnsiToUtf8(name) + ": exception " + code + " left the plug-in\n");
      allCompleted = false;
      return std::string();
    }
    if (!outcome.error) return outcome.text;
    Err("tbphost: %" + AnsiToUtf8(name) + ": " + AnsiToUtf8(*outcome.error) + "\n");
    allCompleted = false;
    return std::string();
  };
  for (const std::string& text : templates) {
    Out(AnsiToUtf8(ExpandTemplate(text, nameSet, runMacro)) + "\n");
  }
  return allCompleted;
}

int RunPluginCommand(const TCommandLine& line) {
  if (line.command == TCommand::Setup && !CanShowWindows()) {
    Err("tbphost: setup: no display to show the setup dialog on (under Wine: set DISPLAY, or "
        "use xvfb-run)\n");
    return kExitFailed;
  }
  PluginLibrary plugin(line.pluginPath);
  const Session session(plugin, line.initialize);
  switch (line.command) {
    case TCommand::Info:
      ShowInfo(plugin);
      return kExitDone;
    case TCommand::Page: {
      const std::string page = plugin.Info();
      Out(line.raw ? page : AnsiToUtf8(page));
      return kExitDone;
    }
    case TCommand::Setup:
      if (const auto error = plugin.Setup()) {
        Err("tbphost: setup: " + AnsiToUtf8(*error) + "\n");
        return kExitFailed;
      }
      return kExitDone;
    case TCommand::Expand:
      return ExpandAll(plugin, line.templates) ? kExitDone : kExitFailed;
    case TCommand::Help:
    case TCommand::Version:
      break;
  }
  return kExitDone;
}

int Run(const TCommandLine& line) {
  switch (line.command) {
    case TCommand::Help:
      Out(std::string(kUsage) + "\n" + std::string(kHelp));
      return kExitDone;
    case TCommand::Version:
      Out("tbphost " + std::string(kToolVersion) + "\n");
      return kExitDone;
    default:
      return RunPluginCommand(line);
  }
}

}  // namespace

int main() {
  try {
    return Run(ParseCommandLine(AnsiArguments()));
  } catch (const UsageError& wrong) {
    Err("tbphost: " + AnsiToUtf8(wrong.what()) + "\n" + std::string(kUsage));
    return kExitUsage;
  } catch (const std::exception& failure) {
    Err("tbphost: " + AnsiToUtf8(failure.what()) + "\n");
    return kExitFailed;
  }
}
