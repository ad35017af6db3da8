// What the host and the plug-in share: the data-provider interface, the constant texts of the
// exports and the rule by which texts are copied into host-owned buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(_WIN32)
#define TBP_STDCALL __stdcall
#else
#define TBP_STDCALL
#endif

namespace tbp {

struct TGuid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
};

// 9DD91B89-A551-4180-8A81-2CCF584CD4BF
inline constexpr TGuid kDataProviderIID = {
    0x9DD91B89, 0xA551, 0x4180, {0x8A, 0x81, 0x2C, 0xCF, 0x58, 0x4C, 0xD4, 0xBF}};

// The host's object; only the order of the table of operations is binding. The plug-in
// calls AddRef, Release, GetText and SetText; the five operations after SetText keep their
// places only.
struct ITBPDataProvider {
  virtual std::int32_t TBP_STDCALL QueryInterface(const TGuid& iid, void** object) = 0;
  virtual std::uint32_t TBP_STDCALL AddRef() = 0;
  virtual std::uint32_t TBP_STDCALL Release() = 0;
  virtual std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer,
                                           std::int32_t bufferSize) = 0;
  virtual std::int32_t TBP_STDCALL SetText(std::int32_t code, const char* text,
                                           std::int32_t textLength) = 0;
  virtual void TBP_STDCALL Reserved1() = 0;
  virtual void TBP_STDCALL Reserved2() = 0;
  virtual void TBP_STDCALL Reserved3() = 0;
  virtual void TBP_STDCALL Reserved4() = 0;
  virtual void TBP_STDCALL Reserved5() = 0;

 protected:
  ~ITBPDataProvider() = default;
};

inline constexpr std::int32_t MacroResultCode = 213213;

inline constexpr std::string_view kPluginVersion = "1.8";
// "Orvane", the typographic apostrophe (0x92 in Windows-1251), "s plugin".
inline constexpr std::string_view kPluginName = "Orvane\x92s plugin";
// Line feed first, then carriage return, between neighbours.
inline constexpr std::string_view kMacroList =
    "WINAMP\n\rNEWYEAR\n\rWINDOWS\n\rVIDEO\n\rCPU_NAME\n\rCPU_FQ\n\rRAM\n\rWA_PLAY\n\r"
    "WA_PAUSE\n\rWA_STOP\n\rDISKSPACE\n\rLYRIC\n\rDAYSTO\n\rWA_TRACK\n\rTAGINFO";

// How many bytes CopyToHostBuffer copies and returns: the text's length for a size query
// (no buffer, or a negative size), otherwise the size lowered to the text's length.
constexpr std::int32_t HostCopyCount(std::size_t textLength, bool hasBuffer, std::int32_t size) {
  const auto length = static_cast<std::int32_t>(textLength);
  if (!hasBuffer || size < 0) return length;
  return size < length ? size : length;
}

}  // namespace tbp
