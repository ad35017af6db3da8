/*
 * Inserts a UTF-8 declaration into an HTML page by finding one position and joining the bytes
 * before it, the declaration and the bytes after it.
 */
#include "host/page_charset.hpp"

#include <cstddef>

namespace tbp::host {

namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where the first "<head>" or "<head ...>" tag ends, or npos.
std::size_t HeadTagEnd(std::string_view page) {
  constexpr std::string_view kOpen = "<head";
  // The strict bound keeps the byte after the five of "<head" readable, so a page that ends right
  // there has no match.
  for (std::size_t at = 0; at + kOpen.size() < page.size(); ++at) {
    bool match = true;
    for (std::size_t i = 0; i < kOpen.size() && match; ++i) {
      match = LowerAscii(page[at + i]) == kOpen[i];
    }
    // This byte tells "<head>" from "<header>", where it is 'e'.
    const char next = page[at + kOpen.size()];
    if (!match || !(next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n')) {
      continue;
    }
    // An unclosed tag yields npos, and DeclareUtf8 then inserts at 0.
    const std::size_t close = page.find('>', at + kOpen.size());
    return close == std::string_view::npos ? close : close + 1;
  }
  return std::string_view::npos;
}

}  // namespace

std::string DeclareUtf8(std::string_view utf8Page) {
  std::size_t at = HeadTagEnd(utf8Page);
  if (at == std::string_view::npos) at = 0;
  std::string page;
  page.reserve(utf8Page.size() + kUtf8Declaration.size());
  page.append(utf8Page.substr(0, at));
  page.append(kUtf8Declaration);
  page.append(utf8Page.substr(at));
  return page;
}

}  // namespace tbp::host
