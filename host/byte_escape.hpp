// The one rule for the bytes the tools never write as they are in their machine-read output
// (the check's records, JSON): control bytes, written as their number.
#pragma once

#include <string>

namespace tbp::host {

// Below 32, or 127.
inline bool IsControlByte(unsigned char byte) {
  return byte < 32 || byte == 127;
}

// The byte as its number in `format`, a printf format with one unsigned argument ("%%%02X",
// "\\u%04X").
std::string NumberedByte(const char* format, unsigned char byte);

}  // namespace tbp::host
