// The checked-in files under tests/data, read whole as bytes.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tbp::testing {

// The bytes of tests/data/<name>; throws when the file cannot be read.
inline std::string ReadTestData(std::string_view name) {
  const std::string path = std::string(TBP_TEST_DATA_DIR) + "/" + std::string(name);
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The information page in a language ("english", "russian", "ukrainian") as the plug-in hands
// it out on a system whose ANSI code page is 1251.
inline std::string InfoPageCp1251(std::string_view language) {
  return ReadTestData("info_page_" + std::string(language) + ".cp1251.html");
}

}  // namespace tbp::testing
