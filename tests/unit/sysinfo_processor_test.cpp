#include <gtest/gtest.h>

#include "sysinfo/processor.hpp"

using namespace tbp;
using namespace std::string_literals;

namespace {

// Packs four characters into a register value, first character in the lowest byte.
constexpr std::uint32_t Chars(const char (&text)[5]) {
  return static_cast<std::uint8_t>(text[0]) | static_cast<std::uint8_t>(text[1]) << 8 |
         static_cast<std::uint8_t>(text[2]) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3])) << 24;
}

}  // namespace

TEST(BrandText, TakesEachRegisterFromItsLowestByte) {
  const TBrandRegisters registers = {
      Chars("AMD "),
      Chars("Duro"),
      Chars("n(tm"),
      Chars(") Pr"),  // leaf 0x80000002
      Chars("oces"),
      Chars("sor\0"),
      0,
      0,  // leaf 0x80000003
      0,
      0,
      0,
      0,  // leaf 0x80000004
  };
  const std::string brand = BrandText(registers);
  EXPECT_EQ(brand, "AMD Duron(tm) Processor"s + std::string(25, '\0'));
  EXPECT_EQ(CPUNameFromBrand(brand), "AMD Duron(tm) Processor");
}

TEST(CPUNameFromBrand, CutsBlanksAndControlBytesAtBothEndsOnly) {
  const struct {
    std::string brand;
    std::string name;
  } cases[] = {
      // Right-aligned brand text: leading blanks go, trailing NULs go.
      {std::string(8, ' ') + "Intel(R) Pentium(R) 4 CPU 2.40GHz" + std::string(7, '\0'),
       "Intel(R) Pentium(R) 4 CPU 2.40GHz"},
      {"\t\x01 Core  i7\0x \x1f"s + std::string(35, '\0'), "Core  i7\0x"s},
      {std::string(48, ' '), ""},
      {std::string(48, '\0'), ""},
      {std::string(24, ' ') + std::string(24, '\0'), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CPUNameFromBrand(c.brand), c.name);
}

TEST(ClockText, CutsTheFractionOfTicksPer500000) {
  const struct {
    std::uint64_t ticks;
    const char* text;
  } cases[] = {
      {0, "0"},
      {499999, "0"},
      {500000, "1"},
      {1250000, "2"},        // 2.5 MHz: truncated, not rounded
      {1499999999, "2999"},  // 2999.999998
      {1500000000, "3000"},
      {0x80000000ull, "4294"},  // 2^31 ticks: the whole count is divided
      {0xFFFFFFFFull, "8589"},
      {0x100000000ull, "8589"},
      {3000000000000ull, "6000000"},
      {UINT64_MAX, "36893488147419"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks);
    EXPECT_EQ(ClockText(ClockFigure(c.ticks)), c.text);
  }
  EXPECT_EQ(ClockText(0.0), "0");
}

// The instructions themselves, on the machine running the tests: every x86-64 processor has
// CPUID, and the brand leaves always give 48 characters.
TEST(Processor, InstructionsAnswerOnThisMachine) {
  EXPECT_TRUE(HasCPUID());
  EXPECT_EQ(GetCPUBrandString().size(), 48u);
  const std::string name = GetCPUName();
  EXPECT_EQ(CPUNameFromBrand(name), name);
  const std::uint64_t first = ReadTimeStampTicks();
  EXPECT_NE(ReadTimeStampTicks(), first);
}
