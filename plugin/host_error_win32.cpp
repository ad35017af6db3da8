// Each thread's text hangs in one TLS slot made at load. The texts of all threads are also
// linked in a list, so that the unload frees those of threads still running; the list's lock
// is held only to link or unlink one text.
#include <windows.h>

#include <new>

#include "common/state_lock.hpp"
#include "common/tbp_interface.hpp"
#include "plugin/host_error.hpp"

namespace tbp {

namespace {

struct TKeptText {
  std::string text;
  TKeptText* previous = nullptr;
  TKeptText* next = nullptr;
};

DWORD textSlot = TLS_OUT_OF_INDEXES;
StateLock* listLock = nullptr;  // made at load, with the slot
TKeptText* keptTexts = nullptr;

void Link(TKeptText* kept) {
  const StateHold hold(*listLock);
  kept->next = keptTexts;
  if (keptTexts != nullptr) keptTexts->previous = kept;
  keptTexts = kept;
}

void Unlink(TKeptText* kept) {
  const StateHold hold(*listLock);
  if (kept->previous != nullptr) kept->previous->next = kept->next;
  if (kept->next != nullptr) kept->next->previous = kept->previous;
  if (keptTexts == kept) keptTexts = kept->next;
}

// Frees the calling thread's text, keeping the thread's last error code.
void FreeOwnText() {
  if (textSlot == TLS_OUT_OF_INDEXES) return;
  const DWORD lastError = GetLastError();
  auto* kept = static_cast<TKeptText*>(TlsGetValue(textSlot));
  if (kept != nullptr) {
    TlsSetValue(textSlot, nullptr);
    Unlink(kept);
    delete kept;
  }
  SetLastError(lastError);
}

}  // namespace

void StartHostErrorTexts() {
  listLock = new (std::nothrow) StateLock;
  if (listLock != nullptr) textSlot = TlsAlloc();
}

void StopHostErrorTexts() {
  if (textSlot != TLS_OUT_OF_INDEXES) {
    TlsFree(textSlot);
    textSlot = TLS_OUT_OF_INDEXES;
  }
  while (keptTexts != nullptr) {
    TKeptText* const kept = keptTexts;
    keptTexts = kept->next;
    delete kept;
  }
  delete listLock;
  listLock = nullptr;
}

void DropHostErrorText() {
  FreeOwnText();
}

std::string_view KeepHostErrorText(std::string message) noexcept {
  if (textSlot == TLS_OUT_OF_INDEXES) return kUnexpectedFailure;
  FreeOwnText();
  auto* kept = new (std::nothrow) TKeptText{std::move(message)};
  if (kept == nullptr) return kUnexpectedFailure;
  Link(kept);
  TlsSetValue(textSlot, kept);
  return kept->text;
}

void RaiseHostError(std::string_view kept) {
  ULONG_PTR arguments[kHostErrorArgumentCount] = {};
  arguments[kHostErrorTextAddress] = reinterpret_cast<ULONG_PTR>(kept.data());
  arguments[kHostErrorTextLength] = static_cast<ULONG_PTR>(kept.size());
  // The system does not let a non-continuable exception return here.
  for (;;) {
    RaiseException(kHostErrorCode, EXCEPTION_NONCONTINUABLE, kHostErrorArgumentCount, arguments);
  }
}

}  // namespace tbp
