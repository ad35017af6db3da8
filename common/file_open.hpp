// The one way the plug-in, the tools and the benchmark open a file: the access, the sharing, the
// creation and the kinds of file accepted are arguments. Declared without <windows.h>. The ANSI
// entry, which the plug-in uses, is in file_open_win32.cpp (the common library); the UTF-16 entry
// of the tools is in file_open_wide_win32.cpp (the tools' library), so that the plug-in imports
// no wide file function.
#pragma once

#include <string>

#include "common/win32_helpers.hpp"

namespace tbp {

// What the handle may do.
enum class TFileAccess {
  Read,
  ReadAttributes,  // its attributes and identity only, not its bytes
  Write,
  Append,  // writes go to the end, whatever the others write meanwhile
  ReadWrite,
};

// What others may do with the file while it is open.
enum class TFileSharing { Read, ReadWrite, ReadWriteDelete };

enum class TFileCreation {
  OpenExisting,
  OpenAlways,    // made empty when it is missing
  CreateAlways,  // made anew, emptied when it is there
};

// The kinds of file a path may name, to be combined. A folder opens only when folders are
// accepted; the others open, and the system's type of what opened is asked only when one of
// them is refused (refused kinds cost one call more; accepting all but folders costs none).
enum TFileKind : unsigned {
  fkDiskFile = 1,
  fkFolder = 2,  // typed by the system as a disk file once open: a set with it takes those too
  fkPipe = 4,
  fkDevice = 8,  // a character device: a console, NUL, a serial port
  fkAnyButFolder = fkDiskFile | fkPipe | fkDevice,
  fkAnyKind = fkAnyButFolder | fkFolder,
};

struct TFileOpen {
  TFileAccess access = TFileAccess::Read;
  TFileSharing sharing = TFileSharing::ReadWriteDelete;
  TFileCreation creation = TFileCreation::OpenExisting;
  unsigned kinds = fkAnyButFolder;  // TFileKind values
  bool sequentialScan = false;      // read from start to end: the cache reads ahead
  bool linkItself = false;          // a symbolic link or junction is opened itself, not followed
};

// The file the path names, opened as `how` says; no handle when it cannot be opened, when the
// path is empty or holds a zero byte (such a path names no file), or when it names a kind of
// file not accepted (the handle is closed then). The system's last error tells why, but for a
// kind not accepted. Allocates nothing.
UniqueHandle OpenFileHandle(const std::string& ansiPath, const TFileOpen& how);
// The same with a UTF-16 path, as the tools have it (tools' library only).
UniqueHandle OpenFileHandle(const std::wstring& path, const TFileOpen& how);

// What the two entries share: the system's arguments for `how`, the check of what opened, the
// last error for a path that names no file, and the entry itself around the system's open,
// `open(path, arguments)`.
struct TFileOpenArguments {
  unsigned long access;
  unsigned long sharing;
  unsigned long creation;
  unsigned long flags;
};
TFileOpenArguments FileOpenArguments(const TFileOpen& how);
UniqueHandle KeepIfAccepted(void* opened, unsigned kinds);
UniqueHandle NoFileNamed(bool emptyPath);

template <typename Path, typename Open>
UniqueHandle OpenFileWith(const Path& path, const TFileOpen& how, Open open) {
  const bool empty = path.empty();
  if (empty || path.find(typename Path::value_type{}) != Path::npos) return NoFileNamed(empty);
  return KeepIfAccepted(open(path.c_str(), FileOpenArguments(how)), how.kinds);
}

}  // namespace tbp
