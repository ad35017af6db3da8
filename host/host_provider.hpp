// The host's side of ITBPDataProvider: parameters for GetText, the result from SetText, and a
// record of the reference counting, for the host tool and the end-to-end tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/tbp_interface.hpp"

namespace tbp::host {

// Keeps no lifetime of its own: Release only counts and never deletes, so whoever creates the
// object must keep it alive while a plug-in may still call it. GetText reads params, and SetText
// overwrites result, resultCode and resultAddressWasNull, so they describe the last call alone.
// The counters are never reset, and nothing here locks, so calls from several threads need outside
// ordering.
class HostProvider : public ITBPDataProvider {
 public:
  HostProvider() = default;
  explicit HostProvider(std::vector<std::string> params) : params(std::move(params)) {}
  virtual ~HostProvider() = default;
  HostProvider(const HostProvider&) = delete;
  HostProvider& operator=(const HostProvider&) = delete;

  std::int32_t TBP_STDCALL QueryInterface(const TGuid& iid, void** object) override {
    if (object == nullptr) return static_cast<std::int32_t>(0x80004003);  // E_POINTER
    if (std::memcmp(&iid, &kDataProviderIID, sizeof iid) == 0) {
      *object = this;
      // Goes through the counted AddRef, so a successful query also needs a matching Release to
      // bring references back to 0.
      AddRef();
      return 0;
    }
    *object = nullptr;
    return static_cast<std::int32_t>(0x80004002);  // E_NOINTERFACE
  }
  std::uint32_t TBP_STDCALL AddRef() override {
    ++addRefs;
    return static_cast<std::uint32_t>(++references);
  }
  std::uint32_t TBP_STDCALL Release() override {
    ++releases;
    return static_cast<std::uint32_t>(--references);
  }
  std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer,
                                   std::int32_t bufferSize) override {
    ++getTextCalls;
    if (index < 0 || static_cast<std::size_t>(index) >= params.size()) return 0;
    const std::string& text = params[static_cast<std::size_t>(index)];
    const auto length = static_cast<std::int32_t>(text.size());
    // A null buffer asks for the length, whatever bufferSize says.
    if (buffer == nullptr) return length;
    // The copy is cut to fit and gets no terminating zero: for "hello", size 3 copies "hel" and
    // returns 3, while size -1 copies nothing and returns 0.
    const std::int32_t n = std::clamp(bufferSize, 0, length);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    return n;
  }
  std::int32_t TBP_STDCALL SetText(std::int32_t code, const char* text,
                                   std::int32_t textLength) override {
    ++setTextCalls;
    resultCode = code;
    resultAddressWasNull = text == nullptr;
    // A null text or a length of 0 or less leaves an empty result; resultAddressWasNull tells the
    // null case apart.
    result.assign(text != nullptr ? text : "",
                  text != nullptr && textLength > 0 ? static_cast<std::size_t>(textLength) : 0);
    return 0;
  }
  void TBP_STDCALL Reserved1() override {}
  void TBP_STDCALL Reserved2() override {}
  void TBP_STDCALL Reserved3() override {}
  void TBP_STDCALL Reserved4() override {}
  void TBP_STDCALL Reserved5() override {}

  std::vector<std::string> params;
  std::string result;
  std::int32_t resultCode = 0;
  bool resultAddressWasNull = false;
  int references = 0;
  int addRefs = 0;
  int releases = 0;
  int getTextCalls = 0;
  int setTextCalls = 0;
};

}  // namespace tbp::host
