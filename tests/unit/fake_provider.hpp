// A host data provider for tests: holds parameters, records what the plug-in does with it.
#pragma once

#include <string>
#include <vector>

#include "plugin/host_interface.hpp"

namespace tbp::testing {

class FakeProvider : public ITBPDataProvider {
 public:
  explicit FakeProvider(std::vector<std::string> params = {}) : params_(std::move(params)) {}
  virtual ~FakeProvider() = default;

  std::int32_t TBP_STDCALL QueryInterface(const TGuid&, void**) override { return -1; }
  std::uint32_t TBP_STDCALL AddRef() override {
    log.push_back("AddRef");
    return ++references;
  }
  std::uint32_t TBP_STDCALL Release() override {
    log.push_back("Release");
    return --references;
  }
  std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer, std::int32_t size) override {
    log.push_back("GetText(" + std::to_string(index) + "," + (buffer ? "buf" : "null") + "," +
                  std::to_string(size) + ")");
    if (index < 0 || index >= static_cast<std::int32_t>(params_.size())) return 0;
    const std::string& text = params_[static_cast<std::size_t>(index)];
    if (buffer == nullptr) return ReportedSize(text);
    const std::int32_t n = std::min<std::int32_t>(size, CopiedSize(text));
    std::copy_n(text.data(), n, buffer);
    return ClaimedCopy(n);
  }
  std::int32_t TBP_STDCALL SetText(std::int32_t code, const char* text,
                                   std::int32_t length) override {
    log.push_back("SetText");
    ++setTextCalls;
    resultCode = code;
    resultWasNull = text == nullptr;
    result.assign(text, static_cast<std::size_t>(length));
    return 0;
  }
  void TBP_STDCALL Reserved1() override {}
  void TBP_STDCALL Reserved2() override {}
  void TBP_STDCALL Reserved3() override {}
  void TBP_STDCALL Reserved4() override {}
  void TBP_STDCALL Reserved5() override {}

  // Hooks for providers that misreport sizes.
  virtual std::int32_t ReportedSize(const std::string& text) {
    return static_cast<std::int32_t>(text.size());
  }
  virtual std::int32_t CopiedSize(const std::string& text) {
    return static_cast<std::int32_t>(text.size());
  }
  virtual std::int32_t ClaimedCopy(std::int32_t copied) { return copied; }

  std::vector<std::string> log;
  std::int32_t references = 0;
  int setTextCalls = 0;
  std::int32_t resultCode = 0;
  bool resultWasNull = false;
  std::string result;

 private:
  std::vector<std::string> params_;
};

}  // namespace tbp::testing
