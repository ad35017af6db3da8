#include "host/plugin_path.hpp"

namespace tbp::host {

namespace {

constexpr std::string_view kSeparators = "\\/";
constexpr std::string_view kPluginFile = "Plugin.TBP";

// The folder of a path, with its separator; empty when the path has none.
std::string_view Folder(std::string_view path) {
  const auto last = path.find_last_of(kSeparators);
  return last == std::string_view::npos ? std::string_view() : path.substr(0, last + 1);
}

}  // namespace

std::vector<std::string> DefaultPluginCandidates(std::string_view exePath, int bits) {
  const std::string_view folder = Folder(exePath);
  std::vector<std::string> candidates = {std::string(folder) + std::string(kPluginFile)};
  // Two folders up: drop the separator at the end, then the last two names.
  std::string_view up = folder;
  for (int level = 0; level < 2 && !up.empty(); ++level) up = Folder(up.substr(0, up.size() - 1));
  if (!up.empty()) {
    candidates.push_back(std::string(up) + (bits == 64 ? "x64" : "x86") + std::string(1, '\\') +
                         std::string(kPluginFile));
  }
  return candidates;
}

}  // namespace tbp::host
