// A structured exception of the host's own, raised inside one of its providers, leaves the
// plug-in's frames only after they released both providers and freed their buffers, and reaches
// the host unchanged: the same code, flags and arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/structured_exception.hpp"
#include "e2e.hpp"
#include "host/conformance.hpp"

using namespace tbp::e2e;
using tbp::TStructuredException;
using tbp::host::HostProvider;
using tbp::host::PluginLibrary;
using tbp::host::TMacroOutcome;

namespace {

// The kind of exception a Delphi host raises: its own code, non-continuable, three arguments.
constexpr DWORD kHostCode = 0x0EEDFADE;
constexpr ULONG_PTR kHostArguments[] = {0x12345678, 0x0BADF00D, 0x7FFE0042};

void RaiseHostException(DWORD flags) {
  RaiseException(kHostCode, flags, 3, kHostArguments);
}

// A provider that raises the host's exception from GetText (once the plug-in hands it a buffer)
// or from SetText; or raises one and handles it itself, so that the call goes on.
class RaisingProvider : public HostProvider {
 public:
  enum class Raises { FromGetText, FromSetText, AndHandlesIt };
  RaisingProvider(Raises raises, DWORD flags, std::vector<std::string> params = {})
      : HostProvider(std::move(params)), raises_(raises), flags_(flags) {}

  std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer, std::int32_t size) override {
    if (buffer != nullptr && raises_ == Raises::FromGetText) RaiseHostException(flags_);
    if (raises_ == Raises::AndHandlesIt) {
      handledOwnException =
          tbp::CatchStructuredException([this] { RaiseHostException(flags_); }).has_value();
    }
    return HostProvider::GetText(index, buffer, size);
  }
  std::int32_t TBP_STDCALL SetText(std::int32_t code, const char* text,
                                   std::int32_t length) override {
    if (raises_ == Raises::FromSetText) RaiseHostException(flags_);
    return HostProvider::SetText(code, text, length);
  }

  bool handledOwnException = false;

 private:
  Raises raises_;
  DWORD flags_;
};

struct RaisingCall {
  const char* name;
  std::vector<std::string> params;
  RaisingProvider::Raises raises;
  bool resultProviderRaises;  // otherwise the parameter provider does
  DWORD flags;
};

using Raises = RaisingProvider::Raises;

const RaisingCall kRaisingCalls[] = {
    {"LYRIC", {"3"}, Raises::FromGetText, false, EXCEPTION_NONCONTINUABLE},
    {"DAYSTO", {"1/7/2030"}, Raises::FromGetText, false, 0},
    {"TAGINFO",
     {"2", "C:\\missing.mp3", "Title"},
     Raises::FromGetText,
     false,
     EXCEPTION_NONCONTINUABLE},
    {"RAM", {}, Raises::FromSetText, true, EXCEPTION_NONCONTINUABLE},
    {"LYRIC", {"2"}, Raises::FromSetText, true, 0},
};

TMacroOutcome ExecRaising(PluginLibrary& plugin, const RaisingCall& call, HostProvider& plain,
                          RaisingProvider& raising) {
  HostProvider* result = call.resultProviderRaises ? &raising : &plain;
  HostProvider* params = call.resultProviderRaises ? &plain : &raising;
  const std::string name(call.name);
  return plugin.ExecWith(name.data(), static_cast<std::int32_t>(name.size()), result, params);
}

}  // namespace

TEST(ProviderException, ReachesTheHostUnchangedAfterTheProvidersAreReleased) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  for (const RaisingCall& call : kRaisingCalls) {
    SCOPED_TRACE(std::string(call.name) + (call.resultProviderRaises ? " SetText" : " GetText"));
    HostProvider plain(call.params);
    RaisingProvider raising(call.raises, call.flags, call.params);
    const TMacroOutcome outcome = ExecRaising(plugin, call, plain, raising);
    EXPECT_FALSE(outcome.completed);
    EXPECT_FALSE(outcome.error) << *outcome.error;
    ASSERT_TRUE(outcome.raised);
    EXPECT_EQ(outcome.raised->code, kHostCode);
    EXPECT_EQ(outcome.raised->flags, call.flags);
    ASSERT_EQ(outcome.raised->argumentCount, 3u);
    for (std::uint32_t i = 0; i < 3; ++i)
      EXPECT_EQ(outcome.raised->arguments[i], kHostArguments[i]);
    EXPECT_EQ(plain.references, 0);
    EXPECT_EQ(raising.references, 0);
  }
  // The plug-in goes on answering afterwards.
  const TMacroOutcome after = plugin.Exec("LYRIC", {"x"});
  ASSERT_TRUE(after.error);
  EXPECT_EQ(*after.error, "'x' is not a valid integer value");
  EXPECT_TRUE(plugin.Exec("RAM", {}).completed);
  plugin.Finalize();
}

TEST(ProviderException, ExceptionTheProviderHandlesItselfDoesNotEndTheCall) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  HostProvider result;
  RaisingProvider params(Raises::AndHandlesIt, EXCEPTION_NONCONTINUABLE, {"1"});
  const TMacroOutcome outcome = plugin.ExecWith("LYRIC", 5, &result, &params);
  EXPECT_TRUE(params.handledOwnException);
  EXPECT_TRUE(outcome.completed);
  EXPECT_FALSE(outcome.raised);
  EXPECT_GT(outcome.text.size(), 20u);
  EXPECT_EQ(result.references, 0);
  EXPECT_EQ(params.references, 0);
  plugin.Finalize();
}

// The scratch buffer holds a 256 KiB parameter when GetText raises, and the result a verse of
// 40 stanzas when SetText does: 1,000 calls that leaked either would grow by far more than the
// bound.
TEST(ProviderException, ThousandRaisingCallsDoNotGrowPrivateMemory) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  const std::string bigParameter(256 * 1024, '7');
  const RaisingCall calls[] = {
      {"LYRIC", {bigParameter}, Raises::FromGetText, false, EXCEPTION_NONCONTINUABLE},
      {"LYRIC", {"40"}, Raises::FromSetText, true, EXCEPTION_NONCONTINUABLE},
  };
  const auto runCalls = [&](int count) {
    int wrong = 0;
    for (int i = 0; i < count; ++i) {
      const RaisingCall& call = calls[i % 2];
      HostProvider plain(call.params);
      RaisingProvider raising(call.raises, call.flags, call.params);
      const TMacroOutcome outcome = ExecRaising(plugin, call, plain, raising);
      if (!outcome.raised || outcome.raised->code != kHostCode || plain.references != 0 ||
          raising.references != 0) {
        ++wrong;
      }
    }
    return wrong;
  };
  EXPECT_EQ(runCalls(100), 0);
  const std::uint64_t before = tbp::host::CurrentProcessUse().privateBytes;
  EXPECT_EQ(runCalls(1000), 0);
  const std::uint64_t after = tbp::host::CurrentProcessUse().privateBytes;
  constexpr SIZE_T kBound = 4 * 1024 * 1024;
  EXPECT_LE(after, before + kBound) << "grew from " << before << " to " << after;
  plugin.Finalize();
}
