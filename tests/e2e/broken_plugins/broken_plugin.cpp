// A small plug-in of this kind with one macro, ECHO, that hands back its first parameter. Built
// once per fault (BROKEN_* below) for the tests of `tbphost check`, which must fail on each,
// naming the point; built with none it keeps the whole contract.
//   BROKEN_LEAKS_REFERENCE       ECHO keeps a reference on the result provider
//   BROKEN_CHANGES_CONTROL_WORD  ECHO leaves the x87 control word at 64-bit precision
//   BROKEN_CRASHES               ECHO writes through a null pointer
//   BROKEN_HANGS                 ECHO never returns
// The fault of a missing export is in its .def file.
// It uses no C++ library and no exceptions, so that the runtime adds no work of its own to a
// load: what the check finds is the fault built in.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "common/tbp_interface.hpp"

namespace {

std::int32_t Copy(const char* text, char* buffer, std::int32_t size) {
  const auto length = static_cast<std::int32_t>(std::strlen(text));
  if (buffer == nullptr || size < 0) return length;
  const std::int32_t n = size < length ? size : length;
  if (n > 0) std::memcpy(buffer, text, static_cast<std::size_t>(n));
  return n;
}

constexpr std::int32_t kParamBytes = 4096;  // a longer parameter is cut

// The first parameter into `text`; its length.
std::int32_t FirstParam(tbp::ITBPDataProvider* params, char (&text)[kParamBytes]) {
  std::int32_t size = params->GetText(0, nullptr, 0);
  if (size <= 0) return 0;
  if (size > kParamBytes) size = kParamBytes;
  const std::int32_t got = params->GetText(0, text, size);
  return got <= 0 ? 0 : got > size ? size : got;
}

}  // namespace

extern "C" {

void TBP_STDCALL TBP_Initialize() {}
void TBP_STDCALL TBP_Finalize() {}
std::int32_t TBP_STDCALL TBP_GetStatus() {
  return 0;
}
std::int32_t TBP_STDCALL TBP_NeedConfig() {
  return 0;
}
std::int32_t TBP_STDCALL TBP_Setup() {
  return 0;
}
std::int32_t TBP_STDCALL TBP_GetName(char* buffer, std::int32_t size) {
  return Copy("Broken plug-in", buffer, size);
}
std::int32_t TBP_STDCALL TBP_GetVersion(char* buffer, std::int32_t size) {
  return Copy("0.1", buffer, size);
}
std::int32_t TBP_STDCALL TBP_GetMacroList(char* buffer, std::int32_t size) {
  return Copy("ECHO", buffer, size);
}
std::int32_t TBP_STDCALL TBP_GetInfo(char* buffer, std::int32_t size) {
  return Copy("<html><head></head><body>ECHO(text)</body></html>", buffer, size);
}

std::int32_t TBP_STDCALL TBP_ExecMacro(const char*, std::int32_t, tbp::ITBPDataProvider* result,
                                       tbp::ITBPDataProvider* params) {
  result->AddRef();
  params->AddRef();
  char text[kParamBytes];
  const std::int32_t length = FirstParam(params, text);
#if defined(BROKEN_CHANGES_CONTROL_WORD)
  const std::uint16_t extended = 0x037F;
  asm volatile("fldcw %0" : : "m"(extended));
#endif
#if defined(BROKEN_CRASHES)
  *static_cast<volatile int*>(nullptr) = 1;
#endif
#if defined(BROKEN_HANGS)
  Sleep(INFINITE);
#endif
  result->SetText(tbp::MacroResultCode, text, length);
  params->Release();
#if !defined(BROKEN_LEAKS_REFERENCE)
  result->Release();
#endif
  return tbp::MacroResultCode;
}

}  // extern "C"
