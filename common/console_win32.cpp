/*
 * Sends text or raw bytes to a standard stream, looping until the system has taken everything or a
 * call fails. Text takes the UTF-16 route only when the handle proves to be a console. The handle
 * is looked up afresh on each write, so UseParentConsoleForMissingStreams only has to replace the
 * process's standard handles, and must run before the writes it is to help.
 */
#include <windows.h>

#include <string>

#include "common/console.hpp"
#include "common/file_open.hpp"

namespace tbp {
namespace {

HANDLE StreamHandle(TStandardStream stream) {
  return GetStdHandle(stream == TStandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// GetConsoleMode succeeds only on console handles, so its failure marks a file or a pipe.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

unsigned long WriteAllBytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return GetLastError();
    }
    // A successful call that took nothing would otherwise repeat forever.
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return 0;
}

std::wstring Utf8ToWide(std::string_view text) {
  // MultiByteToWideChar rejects a zero length, so empty text returns early.
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // The first call only measures; the second fills the string.
  std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

// In pieces, since older consoles take at most some tens of kilobytes a call; a piece never
// ends between the two halves of a surrogate pair.
unsigned long WriteAllCharacters(HANDLE handle, std::wstring_view text) {
  constexpr size_t kPiece = 8192;
  while (!text.empty()) {
    size_t count = text.size() < kPiece ? text.size() : kPiece;
    // With 10000 units left and a high surrogate at index 8191, 8191 units go out and the pair
    // opens the next piece.
    if (count < text.size() && IS_HIGH_SURROGATE(text[count - 1])) --count;
    DWORD written = 0;
    if (!WriteConsoleW(handle, text.data(), static_cast<DWORD>(count), &written, nullptr)) {
      return GetLastError();
    }
    if (written == 0) return ERROR_WRITE_FAULT;
    text.remove_prefix(written);
  }
  return 0;
}

// GetStdHandle gives null when no handle is set and INVALID_HANDLE_VALUE when it fails.
bool HasHandle(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

unsigned long WriteText(TStandardStream stream, std::string_view utf8) {
  const HANDLE handle = StreamHandle(stream);
  if (!HasHandle(handle)) return ERROR_INVALID_HANDLE;
  return IsConsole(handle) ? WriteAllCharacters(handle, Utf8ToWide(utf8))
                           : WriteAllBytes(handle, utf8);
}

unsigned long WriteBytes(TStandardStream stream, std::string_view bytes) {
  const HANDLE handle = StreamHandle(stream);
  if (!HasHandle(handle)) return ERROR_INVALID_HANDLE;
  return WriteAllBytes(handle, bytes);
}

void UseParentConsoleForMissingStreams() {
  const bool outputMissing = !HasHandle(GetStdHandle(STD_OUTPUT_HANDLE));
  const bool errorMissing = !HasHandle(GetStdHandle(STD_ERROR_HANDLE));
  if (!outputMissing && !errorMissing) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  // Kept open for the rest of the process: the standard handles refer to it.
  UniqueHandle opened =
      OpenFileHandle(std::wstring(L"CONOUT$"),
                     {.access = TFileAccess::ReadWrite, .sharing = TFileSharing::ReadWrite});
  if (!opened.IsValid()) return;
  const HANDLE console = opened.Release();
  // A stream that already had a handle, such as a redirected one, keeps it.
  if (outputMissing) SetStdHandle(STD_OUTPUT_HANDLE, console);
  if (errorMissing) SetStdHandle(STD_ERROR_HANDLE, console);
}

}  // namespace tbp
