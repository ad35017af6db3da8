// Arbitrary bytes as a message template through the host's expander, with a few macro names
// and a runner that echoes each call as NAME[a|b|c]: no fault and no endless walk, only listed
// names are run, a template without a run comes back as typed, each call's text stands in the
// result, the result grows by at most one byte per call, and what a macro gives back is never
// expanded again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/template_expander.hpp"

namespace {

const std::set<std::string> kNames = {"A", "BC", "LONG_NAME_1"};
constexpr std::size_t kSearchWork = 4'000'000;

struct Call {
  std::string name;
  std::string result;
};

std::string Echo(const std::string& name, const std::vector<std::string>& params) {
  std::string out = name + "[";
  for (std::size_t i = 0; i < params.size(); ++i) out += (i ? "|" : "") + params[i];
  return out + "]";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t percents = 0;
  for (const char c : text) percents += c == '%';

  std::vector<Call> calls;
  const std::string expanded = tbp::host::ExpandTemplate(
      text, kNames, [&](const std::string& name, const std::vector<std::string>& params) {
        if (kNames.count(name) == 0) std::abort();
        // A parameter holds the text of its calls, each at most one byte longer than typed.
        for (const std::string& param : params) {
          if (param.size() > size + percents) std::abort();
        }
        std::string result = Echo(name, params);
        calls.push_back({name, result});
        return result;
      });

  if (calls.empty() && expanded != text) std::abort();
  if (calls.size() > percents) std::abort();
  // "%NAME" gives NAME[] (one byte more); "%NAME(a,b)" gives NAME[a|b] (as long); quotes only
  // take bytes away.
  if (expanded.size() > size + calls.size()) std::abort();
  // A call's text is in its caller's parameter, and so in the result. Deep nesting makes this
  // search quadratic, so it stops after a fixed amount of work.
  std::size_t work = 0;
  for (auto call = calls.rbegin(); call != calls.rend() && work < kSearchWork; ++call) {
    if (expanded.find(call->result) == std::string::npos) std::abort();
    work += call->result.size() * expanded.size();
  }

  // Macro texts that look like templates are taken as they are: the same names run, in the
  // same order.
  std::vector<std::string> names;
  const std::string opaque = tbp::host::ExpandTemplate(
      text, kNames, [&](const std::string& name, const std::vector<std::string>&) {
        names.push_back(name);
        return std::string("%A(%BC,\"");
      });
  if (names.size() != calls.size()) std::abort();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] != calls[i].name) std::abort();
  }
  if (calls.empty() && opaque != text) std::abort();
  return 0;
}
