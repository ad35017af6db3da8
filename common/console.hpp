// Text for the user on standard output and standard error, shared by tbphost and fakeamp. A
// console is written in UTF-16 (WriteConsoleW), so that the text shows whatever the console's
// code page; a file or a pipe gets the UTF-8 bytes themselves. Declared without <windows.h>;
// the definitions are in console_win32.cpp (Win32 builds only).
#pragma once

#include <string_view>

namespace tbp {

enum class TStandardStream { Output, Error };

// Writes UTF-8 text whole: to a console as characters, elsewhere as UTF-8 bytes. 0 when all of
// it was written, else the system's error number (a stream with no handle gives
// ERROR_INVALID_HANDLE).
[[nodiscard]] unsigned long WriteText(TStandardStream stream, std::string_view utf8);

// Writes the bytes as they are, console or not (a page whose bytes are the point). 0 or the
// system's error number, as WriteText.
[[nodiscard]] unsigned long WriteBytes(TStandardStream stream, std::string_view bytes);

// For a program of the Windows subsystem, which gets standard handles only when its starter
// hands some over: a stream with no handle is pointed at the console of the process that
// started it, if that has one. Later writes then reach that console.
void UseParentConsoleForMissingStreams();

}  // namespace tbp
