// The host's data provider with a log of every call the plug-in makes, and hooks for providers
// that misreport sizes.
#pragma once

#include <string>
#include <vector>

#include "host/host_provider.hpp"

namespace tbp::testing {

class FakeProvider : public host::HostProvider {
 public:
  explicit FakeProvider(std::vector<std::string> params = {}) : HostProvider(std::move(params)) {}

  std::uint32_t TBP_STDCALL AddRef() override {
    log.push_back("AddRef");
    return HostProvider::AddRef();
  }
  std::uint32_t TBP_STDCALL Release() override {
    log.push_back("Release");
    return HostProvider::Release();
  }
  std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer, std::int32_t size) override {
    log.push_back("GetText(" + std::to_string(index) + "," + (buffer ? "buf" : "null") + "," +
                  std::to_string(size) + ")");
    if (index < 0 || index >= static_cast<std::int32_t>(params.size())) return 0;
    const std::string& text = params[static_cast<std::size_t>(index)];
    if (buffer == nullptr) return ReportedSize(text);
    const std::int32_t n = std::min<std::int32_t>(size, CopiedSize(text));
    std::copy_n(text.data(), n, buffer);
    return ClaimedCopy(n);
  }
  std::int32_t TBP_STDCALL SetText(std::int32_t code, const char* text,
                                   std::int32_t length) override {
    log.push_back("SetText");
    return HostProvider::SetText(code, text, length);
  }

  // Hooks for providers that misreport sizes.
  virtual std::int32_t ReportedSize(const std::string& text) {
    return static_cast<std::int32_t>(text.size());
  }
  virtual std::int32_t CopiedSize(const std::string& text) {
    return static_cast<std::int32_t>(text.size());
  }
  virtual std::int32_t ClaimedCopy(std::int32_t copied) { return copied; }

  std::vector<std::string> log;
};

}  // namespace tbp::testing
