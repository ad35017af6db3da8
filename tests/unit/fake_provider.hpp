// The host's data provider with a log of every call the plug-in makes; it can misreport sizes
// as the shared MisreportingProvider does.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/common/misreporting_provider.hpp"

namespace tbp::testing {

class FakeProvider : public MisreportingProvider {
 public:
  explicit FakeProvider(std::vector<std::string> params = {}, Mode mode = Mode::Honest)
      : MisreportingProvider(std::move(params), mode) {}

  std::uint32_t TBP_STDCALL AddRef() override {
    log.push_back("AddRef");
    return MisreportingProvider::AddRef();
  }
  std::uint32_t TBP_STDCALL Release() override {
    log.push_back("Release");
    return MisreportingProvider::Release();
  }
  std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer, std::int32_t size) override {
    log.push_back("GetText(" + std::to_string(index) + "," + (buffer ? "buf" : "null") + "," +
                  std::to_string(size) + ")");
    return MisreportingProvider::GetText(index, buffer, size);
  }
  std::int32_t TBP_STDCALL SetText(std::int32_t code, const char* text,
                                   std::int32_t length) override {
    log.push_back("SetText");
    return MisreportingProvider::SetText(code, text, length);
  }

  std::vector<std::string> log;
};

}  // namespace tbp::testing
