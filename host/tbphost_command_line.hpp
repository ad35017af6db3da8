// tbphost's command line: one command, its arguments and the options, which may stand before
// or after the command.
//
//   tbphost [--plugin PATH] [--no-init] info [--json]
//   tbphost [--plugin PATH] [--no-init] page [--raw]
//   tbphost [--plugin PATH] [--no-init] setup
//   tbphost [--plugin PATH] [--no-init] expand TEMPLATE...
//   tbphost check [--json] [PLUGIN]
//   tbphost --help | -h | -? | /? | help
//   tbphost --version
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/usage_error.hpp"

namespace tbp::host {

enum class TCommand { Info, Page, Setup, Expand, Check, Help, Version };

struct TCommandLine {
  TCommand command = TCommand::Help;
  std::optional<std::string> pluginPath;  // none: the default place
  bool initialize = true;                 // --no-init clears it
  bool raw = false;                       // page --raw
  bool json = false;                      // info --json, check --json
  std::vector<std::string> templates;     // expand
};

// An argument is an option when it looks like one: "-x", "--name" (a letter after the dashes),
// "-?" or "/?"; --plugin takes its path as the next argument or after '=' (--plugin=PATH). "--"
// ends the options; what follows is taken as it is (a template that starts with a dash). The
// arguments are UTF-8. Throws UsageError.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace tbp::host
