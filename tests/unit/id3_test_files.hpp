// Test helpers for the tag readers: fixture bytes in temporary files and in memory (the tag
// bytes themselves come from tests/common/id3_tag_bytes.hpp).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "id3/read_only_file.hpp"
#include "tests/common/memory_file.hpp"

namespace tbp::testing {

// A temporary file holding the given bytes, removed when the object goes.
class TempFile {
 public:
  explicit TempFile(std::string_view bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tbp_id3_XXXXXX").string();
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) throw std::runtime_error("mkstemp failed");
    const bool written =
        ::write(descriptor, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(descriptor);
    path_ = pattern;
    if (!written) throw std::runtime_error("write failed");
  }
  ~TempFile() { std::filesystem::remove(path_); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Files held in memory by name; any other name cannot be opened.
class MemoryFiles {
 public:
  void Add(const std::string& name, std::string_view bytes) { files_[name] = std::string(bytes); }

  FileOpener Opener() const {
    return [this](std::string_view name) -> std::unique_ptr<IReadOnlyFile> {
      const auto found = files_.find(std::string(name));
      if (found == files_.end()) return nullptr;
      const auto* data = reinterpret_cast<const std::uint8_t*>(found->second.data());
      return std::make_unique<MemoryFile>(std::span(data, found->second.size()));
    };
  }

 private:
  std::map<std::string, std::string> files_;
};

}  // namespace tbp::testing
