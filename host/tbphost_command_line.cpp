/*
 * Turns the argument list into a checked TCommandLine in two passes. Split first sorts the
 * arguments into options and positional words and refuses what is wrong under any command, such as
 * an unknown option or a second plug-in path. ParseCommandLine then takes the first positional
 * word as the command and applies that command's rules to the options and the remaining words.
 * Each refusal is thrown as a UsageError, so the caller gets a complete result or none.
 */
#include "host/tbphost_command_line.hpp"

#include <string_view>

namespace tbp::host {

namespace {

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Apart from "-?", a dash without a letter after it makes no option: "-", "-5" and "--" give
// false, and Split picks out "--" itself.
bool LooksLikeOption(std::string_view arg) {
  if (arg == "/?" || arg == "-?") return true;
  if (arg.size() >= 3 && arg.substr(0, 2) == "--") return IsLetter(arg[2]);
  return arg.size() >= 2 && arg[0] == '-' && IsLetter(arg[1]);
}

struct TCommandName {
  std::string_view name;
  TCommand command;
};
constexpr TCommandName kCommands[] = {
    {"info", TCommand::Info},     {"page", TCommand::Page},   {"setup", TCommand::Setup},
    {"expand", TCommand::Expand}, {"check", TCommand::Check}, {"help", TCommand::Help},
};

// What the command line says, before the rules of each command are applied.
struct TWords {
  std::vector<std::string> positional;
  std::optional<std::string> plugin;
  bool noInit = false, raw = false, json = false;
  std::optional<TCommand> answer;  // --help or --version
  std::string answerWord;          // the argument that asked for it
};

TWords Split(const std::vector<std::string>& args) {
  TWords words;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Once "--" has been seen every argument lands here; a second "--" is then kept as a
    // positional word.
    if (optionsEnded || !LooksLikeOption(arg)) {
      if (!optionsEnded && arg == "--") {
        optionsEnded = true;
        continue;
      }
      // Only a "--" may follow a help or version request: "info --help" passes, "--help info" is
      // refused.
      if (words.answer)
        throw UsageError("unexpected argument " + arg + " after " + words.answerWord);
      // Only the first positional word can ask for help; in "expand help" it is a template.
      if (words.positional.empty() && arg == "help") {
        words.answer = TCommand::Help;
        words.answerWord = arg;
      } else {
        words.positional.push_back(arg);
      }
      continue;
    }
    if (words.answer) throw UsageError("unexpected argument " + arg + " after " + words.answerWord);
    // --plugin=PATH is --plugin PATH; no other option takes a value.
    if (arg.rfind("--plugin=", 0) == 0) {
      if (words.plugin) throw UsageError("--plugin given twice");
      words.plugin = arg.substr(std::string_view("--plugin=").size());
      if (words.plugin->empty()) throw UsageError("--plugin needs a path");
      continue;
    }
    // "--json=1" is told that --json takes no value, "--other=1" that it is unknown; a short form
    // such as "-h=1" falls through to the last branch below.
    if (const auto equals = arg.find('='); equals != std::string::npos && arg.rfind("--", 0) == 0) {
      const std::string name = arg.substr(0, equals);
      const bool flag = name == "--help" || name == "--version" || name == "--no-init" ||
                        name == "--raw" || name == "--json";
      throw UsageError(flag ? name + " takes no value" : "unknown option " + arg);
    }
    if (arg == "--help" || arg == "-h" || arg == "/?" || arg == "-?") {
      words.answer = TCommand::Help;
      words.answerWord = arg;
    } else if (arg == "--version") {
      words.answer = TCommand::Version;
      words.answerWord = arg;
    } else if (arg == "--plugin") {
      if (i + 1 == args.size()) throw UsageError("--plugin needs a path");
      if (words.plugin) throw UsageError("--plugin given twice");
      // The next argument is taken whatever it looks like, so "--plugin --raw" gives the path
      // "--raw"; advancing i keeps the loop from reading it again as an option.
      words.plugin = args[++i];
    } else if (arg == "--no-init") {
      words.noInit = true;
    } else if (arg == "--raw") {
      words.raw = true;
    } else if (arg == "--json") {
      words.json = true;
    } else {
      throw UsageError("unknown option " + arg);
    }
  }
  return words;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  const TWords words = Split(args);
  TCommandLine line;
  line.pluginPath = words.plugin;
  line.initialize = !words.noInit;
  line.raw = words.raw;
  line.json = words.json;
  if (words.answer) {
    // "tbphost info --help" asks for help too; what stood before it needs no checking.
    line.command = *words.answer;
    return line;
  }
  if (words.positional.empty()) throw UsageError("no command");
  const std::string& name = words.positional.front();
  const std::vector<std::string> rest(words.positional.begin() + 1, words.positional.end());
  bool found = false;
  for (const TCommandName& known : kCommands) {
    if (known.name == name) {
      line.command = known.command;
      found = true;
    }
  }
  if (!found) throw UsageError("unknown command " + name);
  // Split cannot check this, because an option may stand before its command.
  if (line.raw && line.command != TCommand::Page) throw UsageError("--raw is for page only");
  if (line.json && line.command != TCommand::Info && line.command != TCommand::Check) {
    throw UsageError("--json is for info and check only");
  }
  // How many words may follow the command; expand returns before the limit applies, as it takes
  // one or more.
  std::size_t allowed = 0;
  switch (line.command) {
    case TCommand::Expand:
      if (rest.empty()) throw UsageError("expand needs a template");
      line.templates = rest;
      return line;
    case TCommand::Check:
      if (words.noInit) throw UsageError("--no-init is not for check (it runs every entry point)");
      if (!rest.empty() && line.pluginPath) throw UsageError("check: the plug-in is named twice");
      if (!rest.empty()) line.pluginPath = rest.front();
      allowed = 1;
      break;
    default:
      break;
  }
  // rest[allowed] is the first word too many: "check a b" allows 1 and names b, "info x" allows 0
  // and names x.
  if (rest.size() > allowed) throw UsageError("unexpected argument " + rest[allowed]);
  return line;
}

}  // namespace tbp::host
