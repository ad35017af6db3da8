// Test helpers for the tag readers: fixture bytes in temporary files and in memory.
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

// Big-endian 32-bit frame size bytes.
inline std::string Size32(std::uint32_t size) {
  return {static_cast<char>(size >> 24), static_cast<char>(size >> 16),
          static_cast<char>(size >> 8), static_cast<char>(size)};
}

// One version-3 frame: ID, big-endian data size, zero flags, data.
inline std::string Frame(std::string_view id, std::string_view data) {
  return std::string(id) + Size32(static_cast<std::uint32_t>(data.size())) + std::string(2, '\0') +
         std::string(data);
}

// A text frame as a Latin-1 tagger writes it: encoding byte 0, then the text.
inline std::string TextFrame(std::string_view id, std::string_view text) {
  return Frame(id, std::string(1, '\0') + std::string(text));
}

// An ID3v2 header of the given major version whose size bytes count `bodySize` bytes (each
// below 128 per byte, so both readings of the size agree), followed by the body.
inline std::string V2Tag(std::uint8_t majorVersion, std::string_view body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string tag = "ID3";
  tag += static_cast<char>(majorVersion);
  tag += std::string(2, '\0');  // revision, flags
  tag += {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
          static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
  return tag + std::string(body);
}

}  // namespace tbp::testing
