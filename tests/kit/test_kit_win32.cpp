/*
 * Arranges and clears away what a plug-in finds around it, through the ANSI Win32 calls. Folder
 * strings end with a backslash, so a name can be appended directly; BuildFolder, TempFolder and
 * RemoveTree keep to this. The registry functions pass the key through KeyPath first, and the two
 * setters share CreateKey, whose open handle they must close. A folder, file, key, thread or
 * process that cannot be created throws std::runtime_error, while removal carries on silently past
 * whatever it cannot delete.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shlwapi.h>

#include <stdexcept>

#include "tests/kit/test_kit.hpp"

namespace tbp::testkit {

std::string BuildFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  // The + 1 keeps the backslash: "C:\b\t.exe" has its last one at 4, so five characters, "C:\b\",
  // remain. With no backslash npos + 1 wraps to 0 and the folder is empty.
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string PluginPath() {
  return BuildFolder() + "Plugin.TBP";
}

std::string ToolPath(std::string_view exeName) {
  return BuildFolder() + std::string(exeName);
}

namespace {
// A thread owns its body and frees it when the body returns.
DWORD WINAPI RunOwnedBody(void* body) {
  auto* const owned = static_cast<std::function<void()>*>(body);
  (*owned)();
  // Freed here and not by AllFinishWithin, which may have given up and returned while the body was
  // still running.
  delete owned;
  return 0;
}
}  // namespace

bool AllFinishWithin(DWORD limitMs, std::vector<std::function<void()>> bodies) {
  std::vector<HANDLE> threads;
  for (std::function<void()>& body : bodies) {
    // On the heap, because a thread that outlives the limit still needs its body after the vector
    // has gone.
    auto* const owned = new std::function<void()>(std::move(body));
    const HANDLE thread = CreateThread(nullptr, 0, RunOwnedBody, owned, 0, nullptr);
    if (thread == nullptr) {
      // No thread took this body over, so it is still ours to free.
      delete owned;
      for (const HANDLE started : threads) CloseHandle(started);
      throw std::runtime_error("cannot start a thread");
    }
    threads.push_back(thread);
  }
  const DWORD start = GetTickCount();
  bool finished = true;
  for (const HANDLE thread : threads) {
    const DWORD spent = GetTickCount() - start;
    // One limit for all threads together: with 1000 ms, if the first took 700, the second gets
    // 300. Once the limit is spent the wait is 0, which only asks whether the thread has ended.
    // The unsigned subtraction stays right when the tick count wraps.
    const DWORD left = spent < limitMs ? limitMs - spent : 0;
    // No early return on a timeout: the remaining handles still have to be closed.
    if (WaitForSingleObject(thread, left) != WAIT_OBJECT_0) finished = false;
    CloseHandle(thread);
  }
  return finished;
}

TempFolder::TempFolder() {
  char base[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, base);
  static unsigned counter = 0;
  for (;;) {
    path_ = std::string(base) + "tbp-e2e-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter) + "\\";
    if (CreateDirectoryA(path_.c_str(), nullptr)) return;
    // A folder left by an earlier process with the same id is passed over by taking the next
    // number; any other error would repeat forever, so it throws.
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create " + path_);
  }
}

namespace {
// Works depth first, since RemoveDirectoryA removes only an empty folder. The folder must come
// with its trailing backslash.
void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((folder + "*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = entry.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + name;
      // DeleteFileA refuses a read-only file, so the attributes are reset first. The directory
      // test below uses those read by the search, which this does not change.
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path + "\\");
      } else {
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(find, &entry));
    // An open search handle keeps the folder in use, so it is closed before the folder is removed.
    FindClose(find);
  }
  RemoveDirectoryA(folder.c_str());
}
}  // namespace

TempFolder::~TempFolder() {
  RemoveTree(path_);
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + path);
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // Closed before the check, so that a failed write does not leak the handle.
  CloseHandle(file);
  if (!ok || written != bytes.size()) throw std::runtime_error("short write " + path);
}

std::string KeyPath(std::string_view key) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  return std::string(key);
}

namespace {
HKEY CreateKey(HKEY root, std::string_view key) {
  HKEY handle = nullptr;
  if (RegCreateKeyExA(root, KeyPath(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                      nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot create key " + std::string(key));
  }
  return handle;
}
}  // namespace

void SetRegistryString(HKEY root, std::string_view key, std::string_view name,
                       const std::string& value, DWORD type) {
  HKEY handle = CreateKey(root, key);
  // The size counts the terminating zero, as the registry expects for strings: "abc" is stored as
  // 4 bytes.
  RegSetValueExA(handle, std::string(name).c_str(), 0, type,
                 reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(handle);
}

void SetRegistryDword(HKEY root, std::string_view key, std::string_view name, DWORD value) {
  HKEY handle = CreateKey(root, key);
  RegSetValueExA(handle, std::string(name).c_str(), 0, REG_DWORD,
                 reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(handle);
}

std::optional<std::string> ReadRegistryString(HKEY root, std::string_view key,
                                              std::string_view name) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(root, KeyPath(key).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
    return std::nullopt;
  char data[1024] = {};
  // A value longer than this makes the query fail, and is then reported as none, like a missing
  // value or one of another type.
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  const LONG status = RegQueryValueExA(handle, std::string(name).c_str(), nullptr, &type,
                                       reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::string(data, size > 0 ? size - 1 : 0);  // without the terminating zero
}

// SHDeleteKeyA rather than RegDeleteTreeA, which is Vista's: the test kit builds for the same
// floor as the product.
void DeleteRegistryTree(HKEY root, std::string_view key) {
  // The result is ignored, so a missing key is no error; ScopedUninstall::Set deletes first
  // whether or not the key is there.
  SHDeleteKeyA(root, KeyPath(key).c_str());
}

DWORD RunAndWait(const std::string& commandLine, DWORD timeoutMs) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessA takes a writable command line, hence the copy.
  std::string line = commandLine;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    throw std::runtime_error("cannot run " + commandLine);
  }
  // A process still running at the limit is not ended, and the exit code read for it is
  // STILL_ACTIVE (259).
  WaitForSingleObject(process.hProcess, timeoutMs);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

}  // namespace tbp::testkit
