// The interface between the mail client (the host) and a macro plug-in, as both sides use it:
// the ten exported entry points, the data-provider object the host hands to TBP_ExecMacro,
// the result code, and the structured exception by which a plug-in reports an error.
// Plug-in and host authors need nothing else; docs/host-contract.md explains the protocol.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define TBP_STDCALL __stdcall
#else
#define TBP_STDCALL  // the one calling convention of 64-bit Windows (and native test builds)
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
// places only. Text lengths and indexes are 32-bit on both bitnesses. An operation may raise a
// structured exception of the host's own (see below), but must not let a C++ exception escape
// (MSVC's 0xE06D7363 or another compiler's): the plug-in lets it pass untouched, and the frames
// of the call it leaves behind may keep the references on both providers taken and the call's
// memory allocated. Either way no lock of the plug-in stays taken.
struct ITBPDataProvider {
  virtual std::int32_t TBP_STDCALL QueryInterface(const TGuid& iid, void** object) = 0;
  virtual std::uint32_t TBP_STDCALL AddRef() = 0;
  virtual std::uint32_t TBP_STDCALL Release() = 0;
  // Parameter `index` (from 0) into buffer; with no buffer, the parameter's length.
  virtual std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer,
                                           std::int32_t bufferSize) = 0;
  // The macro's result text, with the result code.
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

// Handed to SetText with every result, and returned by TBP_ExecMacro.
inline constexpr std::int32_t MacroResultCode = 213213;

// The structured exception that carries a plug-in's error to the host:
//   ExceptionCode            kHostErrorCode
//   ExceptionFlags           EXCEPTION_NONCONTINUABLE
//   NumberParameters         kHostErrorArgumentCount
//   ExceptionInformation[kHostErrorTextAddress]  address of the message bytes (ANSI code page,
//                                                not zero-terminated)
//   ExceptionInformation[kHostErrorTextLength]   the message length in bytes
// The arguments are pointer-sized (32 or 64 bits with the process). The message stays readable
// until the same thread calls into the plug-in again or ends.
// A structured exception that one of the host's providers raises (from AddRef, Release, GetText
// or SetText) and does not handle itself leaves TBP_ExecMacro as it was raised (code,
// non-continuable flag, arguments), once the plug-in has given back the references it took and
// freed what the call held.
inline constexpr std::uint32_t kHostErrorCode = 0xE0544250u;
inline constexpr std::uint32_t kHostErrorArgumentCount = 2;
inline constexpr std::uint32_t kHostErrorTextAddress = 0;
inline constexpr std::uint32_t kHostErrorTextLength = 1;

// The ten exports by ordinal: the one table of their names (the plug-in's Plugin.def lists the
// same, which its build checks while compiling, and tests/e2e/export_table.sh checks the DLL
// against that file).
struct TExportName {
  int ordinal;
  const char* name;
};
inline constexpr TExportName kExportTable[] = {
    {1, "TBP_Initialize"},   {2, "TBP_GetVersion"}, {3, "TBP_GetStatus"}, {4, "TBP_GetName"},
    {5, "TBP_GetMacroList"}, {6, "TBP_GetInfo"},    {7, "TBP_Setup"},     {8, "TBP_NeedConfig"},
    {9, "TBP_Finalize"},     {10, "TBP_ExecMacro"},
};

// The exports' types, by ordinal. Texts are copied into host buffers:
// with no buffer (or a negative size) the functions return the text's length; otherwise they
// copy at most `size` bytes, no terminating zero, and return how many they copied.
using TBP_InitializeFunction = void(TBP_STDCALL*)();                               // 1
using TBP_GetVersionFunction = std::int32_t(TBP_STDCALL*)(char*, std::int32_t);    // 2
using TBP_GetStatusFunction = std::int32_t(TBP_STDCALL*)();                        // 3
using TBP_GetNameFunction = std::int32_t(TBP_STDCALL*)(char*, std::int32_t);       // 4
using TBP_GetMacroListFunction = std::int32_t(TBP_STDCALL*)(char*, std::int32_t);  // 5
using TBP_GetInfoFunction = std::int32_t(TBP_STDCALL*)(char*, std::int32_t);       // 6
using TBP_SetupFunction = std::int32_t(TBP_STDCALL*)();                            // 7
using TBP_NeedConfigFunction = std::int32_t(TBP_STDCALL*)();                       // 8
using TBP_FinalizeFunction = void(TBP_STDCALL*)();                                 // 9
using TBP_ExecMacroFunction = std::int32_t(TBP_STDCALL*)(const char* name, std::int32_t nameLength,
                                                         ITBPDataProvider* resultProvider,
                                                         ITBPDataProvider* paramProvider);  // 10

}  // namespace tbp

extern "C" {
void TBP_STDCALL TBP_Initialize();
std::int32_t TBP_STDCALL TBP_GetVersion(char* buffer, std::int32_t size);
std::int32_t TBP_STDCALL TBP_GetStatus();
std::int32_t TBP_STDCALL TBP_GetName(char* buffer, std::int32_t size);
std::int32_t TBP_STDCALL TBP_GetMacroList(char* buffer, std::int32_t size);
std::int32_t TBP_STDCALL TBP_GetInfo(char* buffer, std::int32_t size);
std::int32_t TBP_STDCALL TBP_Setup();
std::int32_t TBP_STDCALL TBP_NeedConfig();
void TBP_STDCALL TBP_Finalize();
std::int32_t TBP_STDCALL TBP_ExecMacro(const char* name, std::int32_t nameLength,
                                       tbp::ITBPDataProvider* resultProvider,
                                       tbp::ITBPDataProvider* paramProvider);
}
