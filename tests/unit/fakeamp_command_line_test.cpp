/*
 * Turns command lines into a TCommandLine or a UsageError and compares the outcome with an
 * expected text. A table row passes through Words, which splits it, then Parse, which calls the
 * parser, and Shown, which writes the result as one string. Defaults are left out of that string,
 * so a field set by mistake shows up as extra text and fails the row. Accepted and rejected lines
 * have a table each, and the last test hands over ready-made argument lists.
 */
#include "fakeamp/fakeamp_command_line.hpp"

#include <gtest/gtest.h>

#include <sstream>

using tbp::UsageError;
using tbp::fakeamp::ParseCommandLine;
using tbp::fakeamp::TAction;
using tbp::fakeamp::TCommandLine;

namespace {

// Splits at whitespace only and knows no quoting, so a table row cannot express an argument that
// is empty or holds a blank. An empty row gives no arguments at all.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The parsed line in one text, naming only what differs from the defaults:
// "run folder=D state=1 pos=2 delay=5 hang nowrite hang-after=3 close-after=3 playlist=P
//  log=L ready=R [title|path|seconds,...]".
std::string Shown(const TCommandLine& line) {
  // Indexed by the numeric value of TAction, so the order must match the enumerators. A new action
  // needs its name here, or the lookup reads past the end.
  static const char* const kActions[] = {"run", "close", "help", "version"};
  std::string shown = kActions[static_cast<int>(line.action)];
  // Tests presence, not emptiness: "--folder=" still shows as " folder=" with nothing after it. An
  // empty log or ready path, by contrast, looks the same as one that was not given.
  if (line.folder) shown += " folder=" + *line.folder;
  if (line.state != 0) shown += " state=" + std::to_string(line.state);
  if (line.position != 0) shown += " pos=" + std::to_string(line.position);
  if (line.delayMs != 0) shown += " delay=" + std::to_string(line.delayMs);
  if (line.hang) shown += " hang";
  if (line.noWrite) shown += " nowrite";
  // A negative count means no limit, so 0 has to be shown: "--hang-after 0" gives " hang-after=0".
  // Both options share this one counter and closeAtLimit picks the name, so only one limit can
  // hold at a time.
  if (line.answersLeft >= 0) {
    shown +=
        (line.closeAtLimit ? " close-after=" : " hang-after=") + std::to_string(line.answersLeft);
  }
  if (line.playlistPath) shown += " playlist=" + *line.playlistPath;
  if (!line.logPath.empty()) shown += " log=" + line.logPath;
  if (!line.readyPath.empty()) shown += " ready=" + line.readyPath;
  if (!line.entries.empty()) {
    shown += " [";
    for (std::size_t i = 0; i < line.entries.size(); ++i) {
      const auto& entry = line.entries[i];
      shown += (i ? "," : "") + entry.title + "|" + entry.path + "|" + entry.seconds;
    }
    shown += "]";
  }
  return shown;
}

// Folds both outcomes into one string so that a single comparison covers them. Only UsageError is
// caught; another exception type escapes and fails the test.
std::string Parse(const std::vector<std::string>& args) {
  try {
    return Shown(ParseCommandLine(args));
  } catch (const UsageError& wrong) {
    return std::string("usage error: ") + wrong.what();
  }
}

}  // namespace

// An entry without a length gets 180 seconds, while the empty length in "||" stays empty. In the
// --name=VALUE form the first '=' ends the name, so "--log=L=1" gives the value "L=1".
TEST(FakeampCommandLine, OptionsAndActions) {
  const struct {
    const char* args;
    const char* parsed;
  } cases[] = {
      {"", "run"},
      {"--folder D --state 1 --pos 2", "run folder=D state=1 pos=2"},
      {"--state -7", "run state=-7"},  // any state is reported as it is
      {"--delay 5 --hang --no-write", "run delay=5 hang nowrite"},
      {"--hang-after 0", "run hang-after=0"},
      {"--close-after 1", "run close-after=1"},
      {"--hang-after 2 --close-after 3", "run close-after=3"},  // the last limit counts
      {"--playlist P --log L --ready R", "run playlist=P log=L ready=R"},
      {"--entry A|x.mp3 --entry B|y.mp3|42", "run [A|x.mp3|180,B|y.mp3|42]"},
      {"--entry ||", "run [||]"},  // empty title, path and length are taken as they are
      {"--close", "close"},
      {"--state 1 --close", "close state=1"},  // what came before stays; --close acts alone
      {"--help", "help"},
      {"-h", "help"},
      {"/?", "help"},
      {"-?", "help"},
      {"help", "help"},
      {"--version", "version"},
      // --name=VALUE for every option with a value; the value may hold '=' and be empty.
      {"--folder=D --state=1 --pos=2 --delay=5", "run folder=D state=1 pos=2 delay=5"},
      {"--hang-after=3 --playlist=P --log=L=1 --ready=R",
       "run hang-after=3 playlist=P log=L=1 ready=R"},
      {"--close-after=2 --entry=A|x.mp3|9", "run close-after=2 [A|x.mp3|9]"},
      {"--folder= --state 1", "run folder= state=1"},
  };
  // The arguments are added to the message because all rows fail at this same line.
  for (const auto& c : cases) EXPECT_EQ(Parse(Words(c.args)), c.parsed) << c.args;
}

// The messages are compared in full, wording included. Text that is not wholly a number ("1x") is
// told apart from a number that does not fit (99999999999). Zero is refused for --close-after,
// though --hang-after accepts it.
TEST(FakeampCommandLine, WrongLinesSayWhatIsWrong) {
  const struct {
    const char* args;
    const char* error;
  } cases[] = {
      {"--frobnicate", "unknown option --frobnicate"},
      {"--state 1 help", "unknown option help"},  // help is a command only in first place
      {"--state", "--state needs a value"},
      {"--folder", "--folder needs a value"},
      {"--state x", "--state: 'x' is not a whole number"},
      {"--pos 1x", "--pos: '1x' is not a whole number"},
      {"--pos -1", "--pos: -1 is out of range (0 to 2147483647)"},
      {"--delay 99999999999", "--delay: 99999999999 is out of range (0 to 2147483647)"},
      {"--close-after 0", "--close-after: 0 is out of range"},
      {"--state 99999999999", "--state: 99999999999 is out of range"},
      {"--entry nobar", "--entry: 'nobar' is not TITLE|PATH[|SECONDS]"},
      {"--help x", "unexpected argument x after --help"},
      {"--version x", "unexpected argument x after --version"},
      {"--close x", "unexpected argument x after --close"},
      {"/? --help", "unexpected argument --help after /?"},
      {"-? x", "unexpected argument x after -?"},
      {"--state=x", "--state: 'x' is not a whole number"},
      {"--delay=", "--delay: '' is not a whole number"},
      {"--hang=1", "--hang takes no value"},
      {"--help=x", "--help takes no value"},
      {"--frobnicate=1", "unknown option --frobnicate=1"},
      {"-h=1", "unknown option -h=1"},  // only the long options take the form
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(Words(c.args)), std::string("usage error: ") + c.error) << c.args;
  }
}

// An argument that follows an option is its value as it stands, even when it is empty or starts
// with dashes. In an entry only '|' separates, so the " - " stays in the title.
TEST(FakeampCommandLine, ValuesWithBlanksAndDashesStayWhole) {
  EXPECT_EQ(Parse({"--delay", ""}), "usage error: --delay: '' is not a whole number");
  EXPECT_EQ(Parse({"--folder", "C:\\a b"}), "run folder=C:\\a b");
  EXPECT_EQ(Parse({"--log", "--odd"}), "run log=--odd");  // the value is taken
  EXPECT_EQ(Parse({"--entry", "A Band - A Song|C:\\a b.mp3"}),
            "run [A Band - A Song|C:\\a b.mp3|180]");
}
