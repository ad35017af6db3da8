/*
 * Pins down how the tbphost command line is parsed, by comparing plain text instead of the fields
 * of the parsed result. Each table row holds a line as a user would type it; it is split into
 * arguments, parsed, and turned back into one canonical string, or into the error text if the
 * parser throws. Both outcomes share one string type, so a row that should parse but is refused
 * shows the reason in the failure output. Arguments containing blanks can't be written in the
 * tables and are passed as ready-made lists.
 */
#include "host/tbphost_command_line.hpp"

#include <gtest/gtest.h>

#include <sstream>

using tbp::UsageError;
using tbp::host::ParseCommandLine;
using tbp::host::TCommand;
using tbp::host::TCommandLine;

namespace {

// Splits at whitespace only, with no quoting, so a word is never empty and never holds a blank. An
// empty line gives an empty list, which is how the "no command" row is produced.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The parsed line in one text: "info plugin=X noinit json", "expand [a|b]".
std::string Shown(const TCommandLine& line) {
  // Indexed by the numeric value of the command, so the names must stay in the order of TCommand's
  // enumerators.
  static const char* const kNames[] = {"info",  "page", "setup",  "expand",
                                       "check", "help", "version"};
  std::string shown = kNames[static_cast<int>(line.command)];
  // The parts are appended in a fixed order, whatever order the options were typed in: "page --raw
  // --plugin X" shows as "page plugin=X raw".
  if (line.pluginPath) shown += " plugin=" + *line.pluginPath;
  if (!line.initialize) shown += " noinit";
  if (line.raw) shown += " raw";
  if (line.json) shown += " json";
  if (!line.templates.empty()) {
    shown += " [";
    for (std::size_t i = 0; i < line.templates.size(); ++i) {
      // The bar goes before every template but the first, so "%RAM" and "x" become "[%RAM|x]".
      shown += (i ? "|" : "") + line.templates[i];
    }
    shown += "]";
  }
  return shown;
}

// Only UsageError becomes text; any other exception leaves this function and fails the test.
std::string Parse(const std::vector<std::string>& args) {
  try {
    return Shown(ParseCommandLine(args));
  } catch (const UsageError& wrong) {
    return std::string("usage error: ") + wrong.what();
  }
}

}  // namespace

TEST(TbphostCommandLine, CommandsOptionsAndTheirPlaces) {
  const struct {
    const char* args;
    const char* parsed;
  } cases[] = {
      {"info", "info"},
      {"--plugin X info", "info plugin=X"},
      {"info --plugin X", "info plugin=X"},  // options after the command
      {"info --json", "info json"},
      {"--no-init page --raw", "page noinit raw"},
      {"page --raw --plugin X", "page plugin=X raw"},
      {"setup", "setup"},
      {"expand %RAM x", "expand [%RAM|x]"},
      {"expand --plugin X %RAM", "expand plugin=X [%RAM]"},
      {"expand -- --plugin", "expand [--plugin]"},  // -- ends the options
      {"expand -5 %RAM", "expand [-5|%RAM]"},       // not an option: no letter after the dash
      {"check", "check"},
      {"check P.TBP", "check plugin=P.TBP"},
      {"check --json P.TBP", "check plugin=P.TBP json"},
      {"--plugin P.TBP check", "check plugin=P.TBP"},
      {"--help", "help"},
      {"-h", "help"},
      {"/?", "help"},
      {"-?", "help"},
      {"help", "help"},
      {"--plugin=X info", "info plugin=X"},  // --plugin=PATH is --plugin PATH
      {"info --plugin=X=Y", "info plugin=X=Y"},
      {"check --plugin=P.TBP --json", "check plugin=P.TBP json"},
      {"info --help", "help"},  // a command may ask for help too
      {"--version", "version"},
      {"--plugin x --version", "version plugin=x"},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(Words(c.args)), c.parsed) << c.args;
}

// The texts are compared whole, so rewording a message in the parser means changing its row here.
// Some rows also fix details: "--plugin= info" is refused without taking "info" as the path, and
// the two spellings of --plugin count together as given twice.
TEST(TbphostCommandLine, WrongLinesSayWhatIsWrong) {
  const struct {
    const char* args;
    const char* error;
  } cases[] = {
      {"", "no command"},
      {"frobnicate", "unknown command frobnicate"},
      {"--frobnicate info", "unknown option --frobnicate"},
      {"info -x", "unknown option -x"},
      {"--plugin", "--plugin needs a path"},
      {"info --plugin", "--plugin needs a path"},
      {"--plugin a --plugin b info", "--plugin given twice"},
      {"info extra", "unexpected argument extra"},
      {"page --raw x", "unexpected argument x"},
      {"page x", "unexpected argument x"},
      {"setup x", "unexpected argument x"},
      {"expand", "expand needs a template"},
      {"info --raw", "--raw is for page only"},
      {"page --json", "--json is for info and check only"},
      {"check a b", "unexpected argument b"},
      {"check --plugin a b", "check: the plug-in is named twice"},
      {"check --no-init", "--no-init is not for check (it runs every entry point)"},
      {"--help x", "unexpected argument x after --help"},
      {"--help --version", "unexpected argument --version after --help"},
      {"--version x", "unexpected argument x after --version"},
      {"-h info", "unexpected argument info after -h"},
      {"/? x", "unexpected argument x after /?"},
      {"help info", "unexpected argument info after help"},
      {"info help", "unexpected argument help"},
      {"-? x", "unexpected argument x after -?"},
      {"--plugin= info", "--plugin needs a path"},
      {"--plugin=a --plugin b info", "--plugin given twice"},
      {"--plugin a info --plugin=b", "--plugin given twice"},
      {"info --json=yes", "--json takes no value"},
      {"--no-init=1 info", "--no-init takes no value"},
      {"--frobnicate=1 info", "unknown option --frobnicate=1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(Words(c.args)), std::string("usage error: ") + c.error) << c.args;
  }
}

TEST(TbphostCommandLine, ArgumentsWithBlanksStayWhole) {
  // "-- %WINAMP" is a single argument, so it is kept as a template and does not act as the "--"
  // that ends the options.
  EXPECT_EQ(Parse({"expand", "-- %WINAMP", "a b"}), "expand [-- %WINAMP|a b]");
  EXPECT_EQ(Parse({"--plugin", "C:\\a b\\Plugin.TBP", "info"}), "info plugin=C:\\a b\\Plugin.TBP");
  EXPECT_EQ(Parse({"--plugin", "--odd", "info"}), "info plugin=--odd");  // the value is taken
}
