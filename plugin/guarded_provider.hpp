// The host's data provider as the dispatcher sees it: AddRef, Release, GetText and SetText run
// under a guard that turns a structured exception leaving the host's code into a
// ProviderException, so that the call's frames release what they hold before the exception goes
// back to the host. C++ exceptions of any compiler pass the guard unchanged (their objects live
// in the host's frames). The operations the plug-in never calls are forwarded as they are.
// Definitions in guarded_provider_win32.cpp.
#pragma once

#include "common/tbp_interface.hpp"

namespace tbp {

class GuardedProvider final : public ITBPDataProvider {
 public:
  explicit GuardedProvider(ITBPDataProvider& host) : host_(host) {}
  GuardedProvider(const GuardedProvider&) = delete;
  GuardedProvider& operator=(const GuardedProvider&) = delete;

  std::int32_t TBP_STDCALL QueryInterface(const TGuid& iid, void** object) override {
    return host_.QueryInterface(iid, object);
  }
  std::uint32_t TBP_STDCALL AddRef() override;
  std::uint32_t TBP_STDCALL Release() override;
  std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer,
                                   std::int32_t bufferSize) override;
  std::int32_t TBP_STDCALL SetText(std::int32_t code, const char* text,
                                   std::int32_t textLength) override;
  void TBP_STDCALL Reserved1() override { host_.Reserved1(); }
  void TBP_STDCALL Reserved2() override { host_.Reserved2(); }
  void TBP_STDCALL Reserved3() override { host_.Reserved3(); }
  void TBP_STDCALL Reserved4() override { host_.Reserved4(); }
  void TBP_STDCALL Reserved5() override { host_.Reserved5(); }

 private:
  ITBPDataProvider& host_;
};

}  // namespace tbp
