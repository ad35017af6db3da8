// Win32 helpers of the tools and the tests (tbphost, fakeamp, the test kit): a whole file's
// bytes and the system's words for an error. Apart from win32_helpers.hpp so that the plug-in,
// which needs neither, does not carry them. Declared without <windows.h>; the definitions are in
// win32_tools_win32.cpp (Win32 builds only).
#pragma once

#include <optional>
#include <string>

namespace tbp {

// The whole file's bytes, read with read, write and delete access shared; none when it cannot
// be opened.
std::optional<std::string> ReadWholeFile(const std::string& path);

// The system's message for an error number (ANSI code page), then the number:
// "The specified module could not be found. (126)"; "error 126" when the system has no text.
std::string DescribeSystemError(unsigned long error);

}  // namespace tbp
