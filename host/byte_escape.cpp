/*
 * Formats one byte through a caller's printf format, cutting the result to seven characters.
 */
#include "host/byte_escape.hpp"

#include <cstdio>

namespace tbp::host {

std::string NumberedByte(const char* format, unsigned char byte) {
  char written[8];
  std::snprintf(written, sizeof written, format, static_cast<unsigned>(byte));
  return written;
}

}  // namespace tbp::host
