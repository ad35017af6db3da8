#include "common/structured_exception.hpp"
#include "plugin/dispatcher.hpp"
#include "plugin/guarded_provider.hpp"

namespace tbp {

namespace {

// Runs one call into the host's code; a structured exception leaving it is thrown on as a
// ProviderException.
template <typename F>
auto Guarded(F&& call) {
  decltype(call()) answer = 0;
  if (const auto raised = CatchStructuredException([&] { answer = call(); })) {
    throw ProviderException{*raised};
  }
  return answer;
}

}  // namespace

std::uint32_t GuardedProvider::AddRef() {
  return Guarded([&] { return host_.AddRef(); });
}

std::uint32_t GuardedProvider::Release() {
  return Guarded([&] { return host_.Release(); });
}

std::int32_t GuardedProvider::GetText(std::int32_t index, char* buffer, std::int32_t bufferSize) {
  return Guarded([&] { return host_.GetText(index, buffer, bufferSize); });
}

std::int32_t GuardedProvider::SetText(std::int32_t code, const char* text,
                                      std::int32_t textLength) {
  return Guarded([&] { return host_.SetText(code, text, textLength); });
}

}  // namespace tbp
