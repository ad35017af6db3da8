// A host data provider that breaks the GetText size rules in one chosen way, for checking that
// the plug-in copes with providers that misreport.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/host_provider.hpp"

namespace tbp::testing {

class MisreportingProvider : public host::HostProvider {
 public:
  enum class Mode {
    Honest,
    ReportsNegative,  // the size query answers -5
    ReportsHuge,      // the size query answers 0x7FFFFFFF
    CopiesFewer,      // copies one byte less than it may, and says so
    CopiesNothing,    // copies nothing and answers 0
    ClaimsMore,       // copies honestly, answers 1000 bytes more
    ClaimsNegative,   // copies honestly, answers -7
  };

  explicit MisreportingProvider(std::vector<std::string> params = {}, Mode mode = Mode::Honest)
      : HostProvider(std::move(params)), mode_(mode) {}

  std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer, std::int32_t size) override {
    if (index < 0 || static_cast<std::size_t>(index) >= params.size()) {
      return HostProvider::GetText(index, buffer, size);
    }
    if (buffer == nullptr) {
      const std::int32_t length = HostProvider::GetText(index, nullptr, size);
      if (mode_ == Mode::ReportsNegative) return -5;
      if (mode_ == Mode::ReportsHuge) return 0x7FFFFFFF;
      return length;
    }
    switch (mode_) {
      case Mode::CopiesFewer: {
        const auto length =
            static_cast<std::int32_t>(params[static_cast<std::size_t>(index)].size());
        return HostProvider::GetText(index, buffer, std::max(std::min(size, length) - 1, 0));
      }
      case Mode::CopiesNothing:
        return 0;
      case Mode::ClaimsMore:
        return HostProvider::GetText(index, buffer, size) + 1000;
      case Mode::ClaimsNegative:
        HostProvider::GetText(index, buffer, size);
        return -7;
      default:
        return HostProvider::GetText(index, buffer, size);
    }
  }

 private:
  Mode mode_;
};

}  // namespace tbp::testing
