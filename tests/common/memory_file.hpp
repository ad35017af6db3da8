// A file held in memory, for the tag readers' tests and fuzzers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "id3/read_only_file.hpp"

namespace tbp::testing {

// Answers positioned reads from its own copy of the bytes, so the source span need not outlive
// construction; each read names its offset and no position is kept between calls.
class MemoryFile final : public IReadOnlyFile {
 public:
  explicit MemoryFile(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

  std::uint64_t Size() override { return bytes_.size(); }

  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    // Also keeps the narrowing cast and the subtraction below from wrapping.
    if (offset >= bytes_.size()) return 0;
    const auto start = static_cast<std::size_t>(offset);
    // With 10 bytes, offset 8 and a buffer of 4, this copies 2.
    const std::size_t count = std::min(buffer.size(), bytes_.size() - start);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(start), count, buffer.begin());
    return count;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace tbp::testing
