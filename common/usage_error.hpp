// The error of the tools' command-line parsers (tbphost's and fakeamp's): a command line that
// does not fit the usage. The tools only; the plug-in throws nothing.
#pragma once

#include <stdexcept>

namespace tbp {

// The text says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tbp
