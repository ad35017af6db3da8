// The file opener's ANSI entry, which the plug-in uses, and what both entries share: the system's
// arguments for an open, and the check of the kind of file that opened.
#include <windows.h>

#include <string>

#include "common/file_open.hpp"

namespace tbp {

namespace {

constexpr DWORD kAccess[] = {GENERIC_READ, FILE_READ_ATTRIBUTES, GENERIC_WRITE, FILE_APPEND_DATA,
                             GENERIC_READ | GENERIC_WRITE};
constexpr DWORD kSharing[] = {FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
constexpr DWORD kCreation[] = {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS};

}  // namespace

TFileOpenArguments FileOpenArguments(const TFileOpen& how) {
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (how.sequentialScan) flags |= FILE_FLAG_SEQUENTIAL_SCAN;
  if (how.linkItself) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  // Without it the system opens no folder.
  if ((how.kinds & fkFolder) != 0) flags |= FILE_FLAG_BACKUP_SEMANTICS;
  return {kAccess[static_cast<int>(how.access)], kSharing[static_cast<int>(how.sharing)],
          kCreation[static_cast<int>(how.creation)], flags};
}

UniqueHandle KeepIfAccepted(void* opened, unsigned kinds) {
  UniqueHandle file(opened);
  if (!file.IsValid() || (kinds & fkAnyButFolder) == fkAnyButFolder) return file;
  // A pipe, a console or a serial port opens like a file, but its read may wait for ever.
  const DWORD type = GetFileType(file.Get());
  const bool accepted = (type == FILE_TYPE_DISK && (kinds & (fkDiskFile | fkFolder)) != 0) ||
                        (type == FILE_TYPE_PIPE && (kinds & fkPipe) != 0) ||
                        (type == FILE_TYPE_CHAR && (kinds & fkDevice) != 0);
  if (!accepted) file.Reset();
  return file;
}

UniqueHandle NoFileNamed(bool emptyPath) {
  // What the system's open says of an empty path, and of a name it cannot take.
  SetLastError(emptyPath ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME);
  return {};
}

UniqueHandle OpenFileHandle(const std::string& ansiPath, const TFileOpen& how) {
  return OpenFileWith(ansiPath, how, [](const char* name, const TFileOpenArguments& call) {
    return CreateFileA(name, call.access, call.sharing, nullptr, call.creation, call.flags,
                       nullptr);
  });
}

}  // namespace tbp
