// Arbitrary bytes as Winamp's uninstall command line: the folder is empty or ends with a
// backslash, is the start of the line after one leading double quote, and agrees with a plain
// reference reading that walks back from the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "winamp/playlist.hpp"

namespace {

std::string ModelFolder(std::string_view uninstall) {
  std::string text(uninstall);
  if (!text.empty() && text[0] == '"') text.erase(0, 1);
  while (!text.empty() && text.back() != '\\') text.pop_back();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view uninstall(reinterpret_cast<const char*>(data), size);
  const std::string folder = tbp::FolderFromUninstallString(uninstall);

  if (!folder.empty() && folder.back() != '\\') std::abort();
  std::string_view unquoted = uninstall;
  if (!unquoted.empty() && unquoted.front() == '"') unquoted.remove_prefix(1);
  if (!unquoted.starts_with(folder)) std::abort();
  if (folder.size() > uninstall.size()) std::abort();
  // Nothing after the folder holds a backslash, and an empty folder means there was none.
  if (unquoted.substr(folder.size()).find('\\') != std::string_view::npos) std::abort();

  if (folder != ModelFolder(uninstall)) std::abort();
  return 0;
}
