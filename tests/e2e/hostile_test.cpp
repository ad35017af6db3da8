// Every export with hostile arguments ends with a defined answer or the documented error, never
// a crash.
#include <gtest/gtest.h>

#include <cstring>

#include "common/text.hpp"
#include "e2e.hpp"
#include "tests/common/misreporting_provider.hpp"

using namespace tbp::e2e;
using tbp::InvalidIntegerMessage;
using tbp::host::HostProvider;
using tbp::host::PluginLibrary;
using tbp::host::TMacroOutcome;
using tbp::testing::MisreportingProvider;

// The exports that copy a text share one contract, so one loop tries them all. The buffer's first
// byte must still be 0xCC after the calls, whatever size they were given.
TEST(Hostile, CopyExportsWithOddSizes) {
  PluginLibrary plugin(PluginPath());
  const auto& x = plugin.exports();
  char buffer[8];
  for (auto copy : {x.getName, x.getVersion, x.getMacroList, x.getInfo}) {
    std::memset(buffer, 0xCC, sizeof buffer);
    EXPECT_EQ(copy(buffer, 0), 0);
    EXPECT_EQ(copy(nullptr, -5), copy(nullptr, 0));
    // INT_MIN, written as a difference because 2147483648 does not fit an int. A negative size
    // makes the call a size query even with a real buffer.
    EXPECT_EQ(copy(buffer, -2147483647 - 1), copy(nullptr, 0));
    EXPECT_EQ(copy(reinterpret_cast<char*>(1), 8), 0);  // unwritable address
    EXPECT_EQ(static_cast<unsigned char>(buffer[0]), 0xCC);
  }
}

TEST(Hostile, NamesAndProviders) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  const auto exec = plugin.exports().execMacro;
  HostProvider result, params;
  EXPECT_EQ(exec(nullptr, 0, &result, &params), tbp::MacroResultCode);
  EXPECT_EQ(exec("RAM", -2147483647 - 1, &result, &params), tbp::MacroResultCode);
  EXPECT_EQ(exec("RAM", 3, &result, nullptr), tbp::MacroResultCode);
  // Without a parameter provider LYRIC's number reads as empty text, which is no integer. ExecWith
  // catches the error and puts it in the outcome.
  const TMacroOutcome missing = plugin.ExecWith("LYRIC", 5, &result, nullptr);
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(*missing.error, InvalidIntegerMessage(""));
  EXPECT_EQ(exec(reinterpret_cast<const char*>(1), 3, &result, &params), tbp::MacroResultCode);
  // The raw calls give no outcome, so the balance is read from the providers: what the calls above
  // took must have been given back.
  EXPECT_EQ(result.references, 0);
  EXPECT_EQ(params.references, 0);
  // A name with a zero byte inside matches nothing.
  const TMacroOutcome zero = plugin.ExecWith("RA\0M", 4, &result, &params);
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
      {Mode::ReportsNegative, {"2"}, false},
      {Mode::ReportsHuge, {"2"}, false},  // no memory for it: an error, not a crash
  };
  // New providers for each row, so that the counts belong to one call.
  for (const auto& row : rows) {
    HostProvider result;
    MisreportingProvider params(row.params, row.mode);
    const TMacroOutcome outcome = plugin.ExecWith("LYRIC", 5, &result, &params);
    EXPECT_EQ(outcome.completed, row.completes) << static_cast<int>(row.mode);
    EXPECT_EQ(result.references, 0);
    EXPECT_EQ(params.references, 0);
  }
  plugin.Finalize();
}

TEST(Hostile, ParametersWithZeroBytesAndTenMegabytes) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  // The explicit length keeps the bytes after the zero: '2', 0, '3'. The error must quote all
  // three.
  const std::string zeroInside("2\0003", 3);
  TMacroOutcome outcome = plugin.Exec("LYRIC", {zeroInside});
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(*outcome.error, InvalidIntegerMessage(zeroInside));

  const std::string huge(10 * 1024 * 1024, '7');
  outcome = plugin.Exec("LYRIC", {huge});
  ASSERT_TRUE(outcome.error);
  // The two quotes and the 29 bytes of " is not a valid integer value" make 31: 10,485,760 + 31 =
  // 10,485,791.
  EXPECT_EQ(outcome.error->size(), huge.size() + 31);  // the whole text is quoted back

  outcome = plugin.Exec("TAGINFO", {"1", huge, huge});
  EXPECT_TRUE(outcome.completed);
  outcome = plugin.Exec("DISKSPACE", {huge, huge});
  EXPECT_TRUE(outcome.completed);
  // DAYSTO raises an error for a text that is no date, where the two macros above complete.
  outcome = plugin.Exec("DAYSTO", {huge});
  EXPECT_FALSE(outcome.completed);
  plugin.Finalize();
}
