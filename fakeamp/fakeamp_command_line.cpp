#include "fakeamp/fakeamp_command_line.hpp"

#include <charconv>
#include <climits>
#include <set>

namespace tbp::fakeamp {
namespace {

// A whole decimal number of at least `least`, and nothing else.
int ParseNumber(const std::string& option, const std::string& text, int least) {
  int value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars takes neither blanks nor a plus sign, so "+5" fails the next check, as does "12ab",
  // which stops early. "-1" with a least of 0 is refused here.
  if (error == std::errc::result_out_of_range || (error == std::errc() && value < least)) {
    throw UsageError(option + ": " + text + " is out of range" +
                     (least == 0 ? " (0 to " + std::to_string(INT_MAX) + ")" : ""));
  }
  if (error != std::errc() || stop != end) {
    throw UsageError(option + ": '" + text + "' is not a whole number");
  }
  return value;
}

std::optional<TEntry> ParseEntry(const std::string& text) {
  const auto first = text.find('|');
  if (first == std::string::npos) return std::nullopt;
  TEntry entry;
  entry.title = text.substr(0, first);
  const auto second = text.find('|', first + 1);
  // For "A|b.mp3|180" the bars are at 1 and 7, so the path is 7 - 1 - 1 = 5 characters from index
  // 2. Further bars stay in the seconds text.
  entry.path =
      text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  if (second != std::string::npos) entry.seconds = text.substr(second + 1);
  return entry;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  static const std::set<std::string> kWithValue = {
      "--folder",   "--state", "--pos",   "--log",        "--ready",
      "--playlist", "--entry", "--delay", "--hang-after", "--close-after"};
  static const std::set<std::string> kFlags = {"--help", "--version", "--close", "--hang",
                                               "--no-write"};
  TCommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // --name=VALUE is --name VALUE.
    const std::size_t equals = args[i].rfind("--", 0) == 0 ? args[i].find('=') : std::string::npos;
    const std::string option = args[i].substr(0, equals);
    if (equals != std::string::npos && kWithValue.count(option) == 0) {
      throw UsageError(kFlags.count(option) != 0 ? option + " takes no value"
                                                 : "unknown option " + args[i]);
    }
    const bool help = option == "--help" || option == "-h" || option == "/?" || option == "-?" ||
                      (option == "help" && i == 0);
    if (help || option == "--version" || option == "--close") {
      if (i + 1 < args.size()) {
        throw UsageError("unexpected argument " + args[i + 1] + " after " + option);
      }
      line.action = help                    ? TAction::Help
                    : option == "--version" ? TAction::Version
                                            : TAction::Close;
      return line;
    }
    if (option == "--hang") {
      line.hang = true;
      continue;
    }
    if (option == "--no-write") {
      line.noWrite = true;
      continue;
    }
    if (kWithValue.count(option) == 0) throw UsageError("unknown option " + option);
    if (equals == std::string::npos && i + 1 == args.size()) {
      throw UsageError(option + " needs a value");
    }
    const std::string value = equals == std::string::npos ? args[++i] : args[i].substr(equals + 1);
    if (option == "--folder") {
      line.folder = value;
    } else if (option == "--state") {
      line.state = ParseNumber(option, value, INT_MIN);
    } else if (option == "--pos") {
      line.position = ParseNumber(option, value, 0);
    } else if (option == "--delay") {
      line.delayMs = static_cast<unsigned>(ParseNumber(option, value, 0));
    } else if (option == "--hang-after" || option == "--close-after") {
      line.closeAtLimit = option == "--close-after";
      line.answersLeft = ParseNumber(option, value, line.closeAtLimit ? 1 : 0);
    } else if (option == "--log") {
      line.logPath = value;
    } else if (option == "--ready") {
      line.readyPath = value;
    } else if (option == "--playlist") {
      line.playlistPath = value;
    } else {
      const auto entry = ParseEntry(value);
      if (!entry) throw UsageError("--entry: '" + value + "' is not TITLE|PATH[|SECONDS]");
      line.entries.push_back(*entry);
    }
  }
  return line;
}

}  // namespace tbp::fakeamp
