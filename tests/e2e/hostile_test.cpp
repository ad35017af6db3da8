// Every export with hostile arguments ends with a defined answer or the documented error, never
// a crash.
#include <gtest/gtest.h>

#include <cstring>

#include "e2e.hpp"

using namespace tbp::e2e;
using tbp::host::HostProvider;
using tbp::host::MacroOutcome;
using tbp::host::PluginLibrary;

namespace {


// Providers that report one size and then copy fewer bytes, or claim to have copied more.
class MisreportingProvider : public HostProvider {
 public:
  enum class Mode { CopiesFewer, ClaimsMore, ClaimsNegative, ReportsHuge, CopiesNothing };
  MisreportingProvider(Mode mode, std::vector<std::string> params)
      : HostProvider(std::move(params)), mode_(mode) {}

  std::int32_t TBP_STDCALL GetText(std::int32_t index, char* buffer, std::int32_t size) override {
    const std::int32_t honest = HostProvider::GetText(index, buffer, size);
    if (index < 0 || static_cast<std::size_t>(index) >= params.size()) return honest;
    switch (mode_) {
      case Mode::CopiesFewer:
        return buffer == nullptr ? honest : std::min(honest, 1);
      case Mode::ClaimsMore:
        return buffer == nullptr ? honest : honest + 1000;
      case Mode::ClaimsNegative:
        return buffer == nullptr ? honest : -7;
      case Mode::ReportsHuge:
        return buffer == nullptr ? 0x7FFFFFFF : honest;
      case Mode::CopiesNothing:
        return buffer == nullptr ? honest : 0;
    }
    return honest;
  }

 private:
  Mode mode_;
};

}  // namespace

TEST(Hostile, CopyExportsWithOddSizes) {
  PluginLibrary plugin(PluginPath());
  const auto& x = plugin.exports();
  char buffer[8];
  for (auto copy : {x.GetName, x.GetVersion, x.GetMacroList, x.GetInfo}) {
    std::memset(buffer, 0xCC, sizeof buffer);
    EXPECT_EQ(copy(buffer, 0), 0);
    EXPECT_EQ(copy(nullptr, -5), copy(nullptr, 0));
    EXPECT_EQ(copy(buffer, -2147483647 - 1), copy(nullptr, 0));
    EXPECT_EQ(copy(reinterpret_cast<char*>(1), 8), 0);  // unwritable address
    EXPECT_EQ(static_cast<unsigned char>(buffer[0]), 0xCC);
  }
}

TEST(Hostile, NamesAndProviders) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  const auto exec = plugin.exports().ExecMacro;
  HostProvider result, params;
  EXPECT_EQ(exec(nullptr, 0, &result, &params), tbp::MacroResultCode);
  EXPECT_EQ(exec("RAM", -2147483647 - 1, &result, &params), tbp::MacroResultCode);
  EXPECT_EQ(exec("RAM", 3, &result, nullptr), tbp::MacroResultCode);
  const MacroOutcome missing = plugin.ExecWith("LYRIC", 5, &result, nullptr);
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(*missing.error, "'' is not a valid integer value");
  EXPECT_EQ(exec(reinterpret_cast<const char*>(1), 3, &result, &params), tbp::MacroResultCode);
  EXPECT_EQ(result.references, 0);
  EXPECT_EQ(params.references, 0);
  // A name with a zero byte inside matches nothing.
  const MacroOutcome zero = plugin.ExecWith("RA\0M", 4, &result, &params);
  EXPECT_TRUE(zero.completed);
  EXPECT_EQ(zero.text, "");
  plugin.Finalize();
}

TEST(Hostile, ProvidersThatMisreportSizes) {
  using Mode = MisreportingProvider::Mode;
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  const struct {
    Mode mode;
    std::vector<std::string> params;
    bool completes;
  } rows[] = {
      {Mode::CopiesFewer, {"12"}, true},  // LYRIC(1)
      {Mode::ClaimsMore, {"2"}, true},
      {Mode::ClaimsNegative, {"2"}, false},  // an empty text is no integer
      {Mode::CopiesNothing, {"2"}, false},
      {Mode::ReportsHuge, {"2"}, false},  // no memory for it: an error, not a crash
  };
  for (const auto& row : rows) {
    HostProvider result;
    MisreportingProvider params(row.mode, row.params);
    const MacroOutcome outcome = plugin.ExecWith("LYRIC", 5, &result, &params);
    EXPECT_EQ(outcome.completed, row.completes) << static_cast<int>(row.mode);
    EXPECT_EQ(result.references, 0);
    EXPECT_EQ(params.references, 0);
  }
  plugin.Finalize();
}

TEST(Hostile, ParametersWithZeroBytesAndTenMegabytes) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  const std::string zeroInside("2\0003", 3);
  MacroOutcome outcome = plugin.Exec("LYRIC", {zeroInside});
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(*outcome.error, "'" + zeroInside + "' is not a valid integer value");

  const std::string huge(10 * 1024 * 1024, '7');
  outcome = plugin.Exec("LYRIC", {huge});
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->size(), huge.size() + 31);  // the whole text is quoted back

  outcome = plugin.Exec("TAGINFO", {"1", huge, huge});
  EXPECT_TRUE(outcome.completed);
  outcome = plugin.Exec("DISKSPACE", {huge, huge});
  EXPECT_TRUE(outcome.completed);
  outcome = plugin.Exec("DAYSTO", {huge});
  EXPECT_FALSE(outcome.completed);
  plugin.Finalize();
}
