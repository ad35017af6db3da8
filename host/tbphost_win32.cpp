// tbphost: loads a plug-in of this kind and drives it as the mail client does, or checks it
// against the host contract.
//
//   tbphost [--plugin PATH] [--no-init] info [--json]
//   tbphost [--plugin PATH] [--no-init] page [--raw]
//   tbphost [--plugin PATH] [--no-init] setup
//   tbphost [--plugin PATH] [--no-init] expand TEMPLATE...
//   tbphost check [--json] [PLUGIN]
//   tbphost --help | -h | -? | /? | help,  tbphost --version
//
// Texts from the plug-in are converted from the ANSI code page to UTF-8 and written with
// tbp::WriteText: a console shows them as characters, a file or pipe gets UTF-8 (page writes its
// bytes as they are; page --raw the plug-in's own). An error the plug-in raises is printed on
// standard error and the host goes on. Exit status: 0 done, 1 failed (see kHelp), 2 wrong command
// line.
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

#include "common/console.hpp"
#include "common/win32_tools.hpp"
#include "host/check_worker_win32.hpp"
#include "host/conformance_check_win32.hpp"
#include "host/info_report.hpp"
#include "host/page_charset.hpp"
#include "host/plugin_library_win32.hpp"
#include "host/plugin_path.hpp"
#include "host/tbphost_command_line.hpp"
#include "host/template_expander.hpp"
#include "tbp_version.hpp"

using namespace tbp::host;
using tbp::AnsiToUtf8;
using tbp::DescribeSystemError;
using tbp::UsageError;
using tbp::Utf8ToWide;
using tbp::WideToUtf8;

namespace {

// What --version prints: the program, the product and its version, the copyright and the
// licence.
constexpr std::string_view kVersionText = "tbphost (" TBP_PRODUCT_NAME ") " TBP_VERSION_TEXT
                                          "\n" TBP_COPYRIGHT_TEXT "\n" TBP_LICENCE_TEXT;
constexpr int kBits = sizeof(void*) * 8;

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "usage: tbphost [--plugin PATH] [--no-init] info [--json] | page [--raw] | setup |\n"
    "                                           expand TEMPLATE...\n"
    "       tbphost check [--json] [PLUGIN]\n"
    "       tbphost --help | --version\n";

constexpr std::string_view kTryHelp = "Try 'tbphost --help' for more information.\n";

constexpr std::string_view kHelp =
    "Loads a plug-in of this kind and drives it as the mail client does, or checks it against\n"
    "the host contract.\n"
    "\n"
    "commands:\n"
    "  info [--json]      name, version, status, need-config flag and macro list\n"
    "  page [--raw]       the information page as UTF-8, declared so (--raw: the plug-in's\n"
    "                     own bytes)\n"
    "  setup              runs the setup command (needs a display)\n"
    "  expand TEMPLATE... expands each template and prints it on a line of its own;\n"
    "                     %NAME, %NAME(a,b), \"quoted\" parameters, nested macros\n"
    "  check [PLUGIN]     runs the host contract against the plug-in: one line per point,\n"
    "                     PASS or FAIL with the figure (--json: the same as JSON); it calls\n"
    "                     every listed macro, also with hostile parameters\n"
    "  help               prints this text\n"
    "\n"
    "options (before or after the command; -- ends them):\n"
    "  --plugin PATH      the plug-in to load (default: Plugin.TBP beside tbphost.exe, else\n"
    "                     the package's ..\\..\\x86\\Plugin.TBP, x64 for the 64-bit tbphost);\n"
    "                     also --plugin=PATH\n"
    "  --no-init          skips TBP_Initialize and TBP_Finalize\n"
    "  --help, -h, -?, /? prints this text\n"
    "  --version          prints the version of tbphost\n"
    "\n"
    "exit status:\n"
    "  0  done; check: every point passed\n"
    "  1  the plug-in cannot be loaded, a macro or the setup command ended with an error,\n"
    "     no display for setup, the output cannot be written (a reader that closed the pipe\n"
    "     early ends the run quietly); check: a point failed\n"
    "  2  wrong command line\n"
    "\n"
    "output: in a console window, as characters (shown alike in every code page);\n"
    "redirected to a file or a pipe, as UTF-8 with no byte order mark and a bare LF\n"
    "at each line's end. To read such a file on Windows: chcp 65001 first in the\n"
    "Command Prompt, or Get-Content -Encoding UTF8 in PowerShell 5.1. page writes\n"
    "its HTML bytes as they are either way (UTF-8; --raw: the plug-in's own code\n"
    "page). check says what it is doing on standard error (\"... measuring ...\"),\n"
    "with --json too.\n";

// The reader of standard output went away (`tbphost info | head -1`): the run ends quietly.
class OutputClosed : public std::exception {};

bool IsClosedPipe(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}
// A failed write to standard output ends the run (main reports it, unless the pipe was closed).
void EndOnFailedOutput(unsigned long error) {
  if (error == 0) return;
  if (IsClosedPipe(error)) throw OutputClosed();
  throw std::runtime_error("cannot write the output: " + AnsiToUtf8(DescribeSystemError(error)));
}
// UTF-8 text on standard output (tbp::WriteText: characters to a console, else UTF-8 bytes).
void Out(std::string_view text) {
  EndOnFailedOutput(tbp::WriteText(tbp::TStandardStream::Output, text));
}
// Bytes on standard output as they are, console or not.
void OutBytes(std::string_view bytes) {
  EndOnFailedOutput(tbp::WriteBytes(tbp::TStandardStream::Output, bytes));
}
// UTF-8 text on standard error; nothing is left to tell when it fails.
void Err(std::string_view text) {
  static_cast<void>(tbp::WriteText(tbp::TStandardStream::Error, text));
}

// The arguments after the program's name, in UTF-16 as the system holds them.
std::vector<std::wstring> WideArguments() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> args;
  for (int i = 1; i < count; ++i) args.emplace_back(wide[i]);
  LocalFree(wide);
  return args;
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(tbp::LongPathForm(tbp::FullPath(path)).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The plug-in named on the command line, or the first that exists of the default places.
std::wstring PluginPath(const TCommandLine& line) {
  if (line.pluginPath) return Utf8ToWide(*line.pluginPath);
  const std::vector<std::string> candidates =
      DefaultPluginCandidates(WideToUtf8(tbp::ModulePath(nullptr)), kBits);
  for (const std::string& candidate : candidates) {
    if (IsFile(Utf8ToWide(candidate))) return Utf8ToWide(candidate);
  }
  std::string tried;
  for (const std::string& candidate : candidates) tried += "\n  " + candidate;
  throw std::runtime_error("no plug-in named, and none found at:" + tried +
                           "\nname one with --plugin PATH");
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

void ShowInfo(PluginLibrary& plugin, const std::wstring& path, bool json) {
  TPluginInfo info;
  info.file = WideToUtf8(path);
  info.name = AnsiToUtf8(plugin.Name());
  info.version = AnsiToUtf8(plugin.Version());
  info.status = plugin.Status();
  info.needConfig = plugin.NeedConfig();
  for (const std::string& name : plugin.MacroNames()) info.macros.push_back(AnsiToUtf8(name));
  Out(json ? FormatInfoJson(info) : FormatInfoText(info));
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
    // The plug-in gets its parameters in the ANSI code page, as from the mail client.
    Out(AnsiToUtf8(ExpandTemplate(tbp::Utf8ToAnsi(text), nameSet, runMacro)) + "\n");
  }
  return allCompleted;
}

int RunPluginCommand(const TCommandLine& line) {
  if (line.command == TCommand::Setup && !CanShowWindows()) {
    Err("tbphost: setup: no display to show the setup dialog on (under Wine: set DISPLAY, or "
        "use xvfb-run)\n");
    return kExitFailed;
  }
  const std::wstring path = PluginPath(line);
  PluginLibrary plugin(path);
  const Session session(plugin, line.initialize);
  switch (line.command) {
    case TCommand::Info:
      ShowInfo(plugin, path, line.json);
      return kExitDone;
    case TCommand::Page: {
      const std::string page = plugin.Info();
      OutBytes(line.raw ? page : DeclareUtf8(AnsiToUtf8(page)));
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
    case TCommand::Check:
    case TCommand::Help:
    case TCommand::Version:
      break;
  }
  return kExitDone;
}

// The contract against the plug-in, each point printed as it is judged (--json: all at the end);
// 0 only when every point passed.
int RunCheck(const TCommandLine& line) {
  // What it is doing goes to standard error, --json or not: standard output holds the points.
  const TCheckReport report = RunConformanceCheck(
      PluginPath(line),
      [&](const TCheckPoint& p) {
        if (!line.json) Out(FormatPointLine(p));
      },
      [](const std::string& note) { Err(note); });
  Out(line.json ? FormatReportJson(report) : FormatSummaryLine(report));
  return report.Passed() ? kExitDone : kExitFailed;
}

int Run(const TCommandLine& line) {
  switch (line.command) {
    case TCommand::Help:
      Out(std::string(kUsage) + "\n" + std::string(kHelp));
      return kExitDone;
    case TCommand::Version:
      Out(kVersionText);
      return kExitDone;
    case TCommand::Check:
      return RunCheck(line);
    default:
      return RunPluginCommand(line);
  }
}

}  // namespace

// The arguments are read in UTF-16 and parsed in UTF-8; paths go back to UTF-16 for the
// system's wide functions, templates to the ANSI code page for the plug-in. Every message is
// UTF-8.
int main() {
  try {
    const std::vector<std::wstring> wide = WideArguments();
    // The check's worker, started by `check` itself (host/check_worker_win32.hpp).
    if (wide.size() == 3 && wide[0] == kCheckWorkerOption) {
      return RunCheckWorker(std::stoull(wide[1]), wide[2]);
    }
    std::vector<std::string> args;
    for (const std::wstring& arg : wide) args.push_back(WideToUtf8(arg));
    return Run(ParseCommandLine(args));
  } catch (const OutputClosed&) {
    return kExitFailed;
  } catch (const UsageError& wrong) {
    Err("tbphost: " + std::string(wrong.what()) + "\n" + std::string(kUsage) +
        std::string(kTryHelp));
    return kExitUsage;
  } catch (const std::exception& failure) {
    Err("tbphost: " + std::string(failure.what()) + "\n");
    return kExitFailed;
  }
}
