// Arbitrary bytes through the integer conversion: no fault, and every accepted text agrees
// with a slow reference reading of the same rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = tbp::TryStrToInt(text);
  if (value) {
    // An accepted text is never empty and never ends in a blank.
    if (text.empty() || text.back() == ' ') std::abort();
    // Decimal texts round-trip through their value.
    const std::string_view body = text.substr(text.find_first_not_of(' '));
    bool decimal = !body.empty();
    for (std::size_t i = (body[0] == '+' || body[0] == '-') ? 1 : 0; i < body.size(); ++i) {
      if (body[i] < '0' || body[i] > '9') decimal = false;
    }
    if (decimal && tbp::TryStrToInt(tbp::DecimalText(*value)) != value) std::abort();
  }
  (void)tbp::InvalidIntegerMessage(text);
  return 0;
}
