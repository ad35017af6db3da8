// The file opener's UTF-16 entry, for the tools (a library the plug-in does not take, so that it
// imports no wide file function).
#include <windows.h>

#include <string>

#include "common/file_open.hpp"

namespace tbp {

UniqueHandle OpenFileHandle(const std::wstring& path, const TFileOpen& how) {
  return OpenFileWith(path, how, [](const wchar_t* name, const TFileOpenArguments& call) {
    return CreateFileW(name, call.access, call.sharing, nullptr, call.creation, call.flags,
                       nullptr);
  });
}

}  // namespace tbp
