// fakeamp's command line (the options are explained in fakeamp_win32.cpp's help text):
//
//   fakeamp [--folder DIR] [--state N] [--pos N] [--log FILE] [--hang] [--no-write]
//           [--delay MS] [--hang-after N] [--close-after N]
//           [--playlist FILE] [--entry "TITLE|PATH[|SECONDS]"]... [--ready FILE]
//   fakeamp --close | --help | -h | -? | /? | help | --version
//
// An option with a value takes it as the next argument or after '=' (--folder=DIR).
//
// Only the form is judged here; whether the folder exists or the files can be opened is the
// caller's to find out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/usage_error.hpp"

namespace tbp::fakeamp {

enum class TAction { Run, Close, Help, Version };

struct TEntry {
  std::string title;
  std::string path;
  std::string seconds = "180";
};

struct TCommandLine {
  TAction action = TAction::Run;
  std::optional<std::string> folder;  // none: the default folder
  int state = 0;
  int position = 0;
  unsigned delayMs = 0;
  bool hang = false;
  bool noWrite = false;
  int answersLeft = -1;  // --hang-after/--close-after N; -1: no limit
  bool closeAtLimit = false;
  std::optional<std::string> playlistPath;
  std::string logPath;    // empty: no log
  std::string readyPath;  // empty: none
  std::vector<TEntry> entries;
};

// The arguments after the program's name. --help, --version and --close act at once; nothing may
// follow them. Throws UsageError.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace tbp::fakeamp
