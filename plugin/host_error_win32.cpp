#include <windows.h>

#include "plugin/host_error.hpp"

namespace tbp {

namespace {
// The text the last exception points at; replaced by the next error.
std::string& HostErrorText() {
  static std::string text;
  return text;
}
}  // namespace

void SetHostErrorText(std::string message) {
  HostErrorText() = std::move(message);
}

void RaiseHostError() {
  const std::string& text = HostErrorText();
  const ULONG_PTR arguments[2] = {reinterpret_cast<ULONG_PTR>(text.data()),
                                  static_cast<ULONG_PTR>(text.size())};
  // The system does not let a non-continuable exception return here.
  for (;;) RaiseException(kHostErrorCode, EXCEPTION_NONCONTINUABLE, 2, arguments);
}

}  // namespace tbp
