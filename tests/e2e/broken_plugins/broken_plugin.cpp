// A small plug-in of this kind with one macro, ECHO, that hands back its first parameter. Built
// once per fault (BROKEN_* below) for the tests of `tbphost check`, which must fail on each,
// naming the point; built with none it keeps the whole contract.
//   BROKEN_LEAKS_REFERENCE        ECHO keeps a reference on the result provider
//   BROKEN_CHANGES_CONTROL_WORD   ECHO leaves the x87 control word at 64-bit precision
//   BROKEN_CRASHES                ECHO writes through a null pointer
//   BROKEN_HANGS                  ECHO never returns
//   BROKEN_THROWS_CXX             ECHO raises a C++ exception of Visual C++ (0xE06D7363)
//   BROKEN_EXITS_PROCESS          ECHO ends the process (exit code 0)
//   BROKEN_EXITS_THREAD           ECHO ends its thread (exit code 0)
//   BROKEN_FINALIZE_HANGS         TBP_Finalize never returns
//   BROKEN_LEAKS_MEMORY           ECHO keeps 16 KB each call
//   BROKEN_CHANGES_PROCESS_STATE  TBP_Initialize changes the current directory and error mode
//   BROKEN_FAULTS_LATER           TBP_Initialize starts a thread that faults 1.5 s later
//   BROKEN_ERROR_ARGUMENTS        ECHO's error exception has 15 arguments, not 2
//   BROKEN_ERROR_ADDRESS          ECHO's error message lies at the top of memory, 512 bytes
//   BROKEN_OVERFLOWS_STACK        ECHO recurses until the stack overflows
//   BROKEN_UNMASKS_FLOAT          TBP_Initialize unmasks every floating-point exception
//   BROKEN_ERROR_IN_STACK         ECHO's error message lies in a local buffer of its frame
//   BROKEN_ERROR_FREED            ECHO's error message lies in a heap block freed before raising
//   BROKEN_NULL_PARAMS            ECHO uses the parameter provider without checking for null
//   BROKEN_CHANGES_PRIORITY       TBP_GetName lowers the thread's priority
//   BROKEN_INITIALIZE_RAISES      TBP_Initialize raises the error exception
//   BROKEN_STATUS_RAISES          TBP_GetStatus raises the error exception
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

#if defined(BROKEN_FAULTS_LATER)
DWORD WINAPI FaultLater(void*) {
  Sleep(1500);
  *static_cast<volatile int*>(nullptr) = 1;
  return 0;
}
#endif

#if defined(BROKEN_OVERFLOWS_STACK)
// Called through a volatile pointer, so that the compiler neither sees nor removes the recursion.
int Deeper(int depth);
int (*volatile deeper)(int) = &Deeper;
int Deeper(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  return deeper(depth + 1) + frame[0];
}
#endif

#if defined(BROKEN_ERROR_ARGUMENTS)
const char kMessage[] = "broken error";
#endif

#if defined(BROKEN_INITIALIZE_RAISES) || defined(BROKEN_STATUS_RAISES) || \
    defined(BROKEN_ERROR_IN_STACK) || defined(BROKEN_ERROR_FREED)
const char kBrokenError[] = "broken error, kept where it does not last";

// The error exception, its message at `text`.
void RaiseError(const char* text, std::size_t length) {
  const ULONG_PTR arguments[2] = {reinterpret_cast<ULONG_PTR>(text), length};
  RaiseException(tbp::kHostErrorCode, EXCEPTION_NONCONTINUABLE, 2, arguments);
}
#endif

}  // namespace

extern "C" {

void TBP_STDCALL TBP_Initialize() {
#if defined(BROKEN_INITIALIZE_RAISES)
  RaiseError(kBrokenError, sizeof kBrokenError - 1);
#endif
#if defined(BROKEN_CHANGES_PROCESS_STATE)
  SetCurrentDirectoryA("C:\\");
  SetErrorMode(0);
#endif
#if defined(BROKEN_FAULTS_LATER)
  CloseHandle(CreateThread(nullptr, 0, &FaultLater, nullptr, 0, nullptr));
#endif
#if defined(BROKEN_UNMASKS_FLOAT)
  const std::uint16_t unmasked = 0x0240;
  const std::uint32_t unmaskedSse = 0x0000;
  asm volatile("fldcw %0" : : "m"(unmasked));
  asm volatile("ldmxcsr %0" : : "m"(unmaskedSse));
#endif
}
void TBP_STDCALL TBP_Finalize() {
#if defined(BROKEN_FINALIZE_HANGS)
  Sleep(INFINITE);
#endif
}
std::int32_t TBP_STDCALL TBP_GetStatus() {
#if defined(BROKEN_STATUS_RAISES)
  RaiseError(kBrokenError, sizeof kBrokenError - 1);
#endif
  return 0;
}
std::int32_t TBP_STDCALL TBP_NeedConfig() {
  return 0;
}
std::int32_t TBP_STDCALL TBP_Setup() {
  return 0;
}
std::int32_t TBP_STDCALL TBP_GetName(char* buffer, std::int32_t size) {
#if defined(BROKEN_CHANGES_PRIORITY)
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
#endif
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
  // A host may hand over no parameter provider: then there are no parameters.
#if defined(BROKEN_NULL_PARAMS)
  const bool hasParams = true;
#else
  const bool hasParams = params != nullptr;
#endif
  result->AddRef();
  if (hasParams) params->AddRef();
  char text[kParamBytes];
  const std::int32_t length = hasParams ? FirstParam(params, text) : 0;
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
#if defined(BROKEN_THROWS_CXX)
  const ULONG_PTR thrown[3] = {0x19930520, 0, 0};  // magic, object, type information
  RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 3, thrown);
#endif
#if defined(BROKEN_EXITS_PROCESS)
  ExitProcess(0);
#endif
#if defined(BROKEN_EXITS_THREAD)
  ExitThread(0);
#endif
#if defined(BROKEN_LEAKS_MEMORY)
  constexpr std::size_t kKept = 16 * 1024;
  std::memset(HeapAlloc(GetProcessHeap(), 0, kKept), 1, kKept);
#endif
#if defined(BROKEN_OVERFLOWS_STACK)
  deeper(0);
#endif
#if defined(BROKEN_ERROR_ARGUMENTS)
  ULONG_PTR arguments[EXCEPTION_MAXIMUM_PARAMETERS] = {reinterpret_cast<ULONG_PTR>(kMessage),
                                                       sizeof kMessage - 1};
  if (hasParams) params->Release();
  result->Release();
  RaiseException(tbp::kHostErrorCode, EXCEPTION_NONCONTINUABLE, EXCEPTION_MAXIMUM_PARAMETERS,
                 arguments);
#endif
#if defined(BROKEN_ERROR_ADDRESS)
  const ULONG_PTR arguments[2] = {~static_cast<ULONG_PTR>(0) - 255, 512};
  if (hasParams) params->Release();
  result->Release();
  RaiseException(tbp::kHostErrorCode, EXCEPTION_NONCONTINUABLE, 2, arguments);
#endif
#if defined(BROKEN_ERROR_IN_STACK)
  char message[sizeof kBrokenError];
  std::memcpy(message, kBrokenError, sizeof kBrokenError);
  if (hasParams) params->Release();
  result->Release();
  RaiseError(message, sizeof message - 1);
#endif
#if defined(BROKEN_ERROR_FREED)
  auto* block = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, sizeof kBrokenError));
  std::memcpy(block, kBrokenError, sizeof kBrokenError);
  HeapFree(GetProcessHeap(), 0, block);
  if (hasParams) params->Release();
  result->Release();
  RaiseError(block, sizeof kBrokenError - 1);
#endif
  result->SetText(tbp::MacroResultCode, text, length);
  if (hasParams) params->Release();
#if !defined(BROKEN_LEAKS_REFERENCE)
  result->Release();
#endif
  return tbp::MacroResultCode;
}

}  // extern "C"
