/*
 * Turns a text into a quoted JSON string byte by byte, passing whatever needs no escape through
 * unchanged.
 */
#include "host/json_string.hpp"

#include "host/byte_escape.hpp"

namespace tbp::host {

std::string JsonString(std::string_view utf8) {
  std::string json = "\"";
  for (const char c : utf8) {
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        if (const auto byte = static_cast<unsigned char>(c); IsControlByte(byte)) {
          json += NumberedByte("\\u%04X", byte);
        } else {
          json += c;
        }
    }
  }
  return json + "\"";
}

}  // namespace tbp::host
