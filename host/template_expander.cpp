#include "host/template_expander.hpp"

namespace tbp::host {

namespace {

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

class Expander {
 public:
  Expander(std::string_view text, const std::set<std::string>& names, const MacroRunner& run)
      : text_(text), names_(names), run_(run) {}

  // Expands until the end, or (inside a parameter list) until a ',' or ')' at depth 0.
  std::string Expand(bool inParameter) {
    std::string out;
    int depth = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (inParameter && depth == 0 && (c == ',' || c == ')')) break;
      if (c == '%') {
        out += Macro();
      } else if (inParameter && c == '"') {
        out += Quoted();
      } else {
        if (inParameter && c == '(') ++depth;
        if (inParameter && c == ')') --depth;
        out += c;
        ++pos_;
      }
    }
    return out;
  }

 private:
  // At a '%': a listed name is run, with its parameters when a '(' follows directly.
  std::string Macro() {
    const std::size_t start = pos_++;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    const std::string name(text_.substr(start + 1, pos_ - start - 1));
    if (name.empty() || names_.count(name) == 0)
      return std::string(text_.substr(start, pos_ - start));
    std::vector<std::string> params;
    if (pos_ < text_.size() && text_[pos_] == '(') {
      ++pos_;
      while (true) {
        params.push_back(Expand(true));
        if (pos_ >= text_.size()) break;  // unclosed list: the rest of the text
        if (text_[pos_++] == ')') break;
      }
    }
    return run_(name, params);
  }

  // At a '"': the text up to the closing quote, literally; "" stands for one quote.
  std::string Quoted() {
    std::string out;
    ++pos_;
    while (pos_ < text_.size()) {
      if (text_[pos_] == '"') {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
          out += '"';
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      out += text_[pos_++];
    }
    return out;
  }

  std::string_view text_;
  const std::set<std::string>& names_;
  const MacroRunner& run_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string ExpandTemplate(std::string_view text, const std::set<std::string>& macroNames,
                           const MacroRunner& run) {
  return Expander(text, macroNames, run).Expand(false);
}

}  // namespace tbp::host
