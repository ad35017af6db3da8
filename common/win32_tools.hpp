// Win32 helpers of the tools and the tests (tbphost, fakeamp, the test kit): a whole file's
// bytes, the system's words for an error, and paths in UTF-16 of any length. Apart from
// win32_helpers.hpp so that the plug-in, which needs none of them, does not carry them. Declared
// without <windows.h>; the definitions are in win32_tools_win32.cpp (Win32 builds only).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tbp {

// The whole file's bytes, read with read, write and delete access shared; none when it cannot
// be opened. The path in UTF-16, or in the ANSI code page.
std::optional<std::string> ReadWholeFile(const std::wstring& path);
std::optional<std::string> ReadWholeFile(const std::string& ansiPath);

// The system's message for an error number (ANSI code page), then the number:
// "The specified module could not be found. (126)"; "error 126" when the system has no text.
std::string DescribeSystemError(unsigned long error);

// UTF-8 and UTF-16, both ways. Empty for empty input; a malformed sequence becomes U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// The full form of a path (GetFullPathNameW, any length); the path itself when the system
// cannot make one.
std::wstring FullPath(const std::wstring& path);

// A full path in the form the file functions take at any length: past the classic limit a
// drive path gets the \\?\ prefix and a UNC path \\?\UNC\ (the prefix also turns off the
// system's rewriting of the path, which a full path no longer needs). Shorter paths, relative
// ones and prefixed ones are returned as they are.
std::wstring LongPathForm(const std::wstring& fullPath);

// The file of a loaded module (null: the program's own), at any length; empty when the system
// cannot tell.
std::wstring ModulePath(void* module);

}  // namespace tbp
