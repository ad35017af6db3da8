/*
 * Tests how the leading bytes of a file are read as a PE header and put into words. PeBytes builds
 * a small header in memory, ReadPeHeader turns such bytes and a file size into facts, and
 * DescribeFile or WhyNotLoadable makes a sentence of them. The cases cover both bit widths, other
 * processors, programs, and files that are empty, cut short or of another kind.
 */
#include "host/pe_header.hpp"

#include <gtest/gtest.h>

#include <string>

using tbp::host::DescribeFile;
using tbp::host::ReadPeHeader;
using tbp::host::TFileKind;
using tbp::host::WhyNotLoadable;

namespace {

// Writes the low byte first, as PE files store numbers: 0x014C becomes 4C 01. Both at and at + 1
// must lie inside the string, which doesn't grow.
void PutWord(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// The start of a PE file: an MS-DOS header pointing at a PE header at 0x80, the COFF header and
// an optional header of 224 bytes with its magic and subsystem.
std::string PeBytes(std::uint16_t machine, std::uint16_t characteristics,
                    std::uint16_t magic = 0x10B) {
  // 376 bytes, all zero, so fields not set below read as 0.
  std::string bytes(0x80 + 4 + 20 + 224, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  PutWord(bytes, 0x3C, 0x80);  // e_lfanew
  // The count of 4 is needed, as the signature ends in two zero bytes that a C string would lose.
  bytes.replace(0x80, 4, "PE\0\0", 4);
  PutWord(bytes, 0x84, machine);   // COFF: Machine
  PutWord(bytes, 0x84 + 16, 224);  // SizeOfOptionalHeader
  PutWord(bytes, 0x84 + 18, characteristics);
  // 0x98 is 0x80 plus the 4-byte signature and the 20-byte COFF header.
  PutWord(bytes, 0x98, magic);   // optional header: Magic
  PutWord(bytes, 0x98 + 68, 2);  // Subsystem: GUI
  return bytes;
}

// Bit 0x2000 marks a DLL and bit 0x0020 large address awareness: this value has the first, kExe
// the second.
constexpr std::uint16_t kDll = 0x2102;  // executable image, 32-bit words, DLL
constexpr std::uint16_t kExe = 0x0122;  // executable image, large address aware, 32-bit words

}  // namespace

TEST(PeHeader, ReadsTheFactsOfPeFiles) {
  // The file size is passed apart from the bytes, which may be just the start of the file: here
  // 376 of 4096.
  const auto dll32 = ReadPeHeader(PeBytes(0x014C, kDll), 4096);
  EXPECT_EQ(dll32.kind, TFileKind::Pe);
  EXPECT_EQ(dll32.X86Bits(), 32);
  EXPECT_TRUE(dll32.IsDll());
  EXPECT_EQ(dll32.optionalMagic, 0x10B);
  EXPECT_EQ(dll32.subsystem, 2);

  const auto exe64 = ReadPeHeader(PeBytes(0x8664, kExe, 0x20B), 4096);
  EXPECT_EQ(exe64.X86Bits(), 64);
  EXPECT_FALSE(exe64.IsDll());
  EXPECT_TRUE(exe64.IsLargeAddressAware());
}

TEST(PeHeader, NamesEveryKindOfFileInWords) {
  // 0x90 keeps the signature and 12 of the 20 COFF bytes, so the characteristics at 0x96 are gone.
  std::string cut = PeBytes(0x014C, kDll).substr(0, 0x90);  // the COFF header cut off
  std::string farAway = PeBytes(0x014C, kDll);
  PutWord(farAway, 0x3C, 0xF000);  // e_lfanew past the bytes there are
  const struct {
    const char* what;
    std::string bytes;
    std::uint64_t size;
    const char* description;
  } cases[] = {
      {"empty", "", 0, "an empty file (0 bytes)"},
      {"text", "hello, world\n", 13, "not a Windows program or DLL"},
      {"zip", "PK\x03\x04", 4, "not a Windows program or DLL"},
      {"MS-DOS", "MZ" + std::string(62, '\0'), 64,
       "an MS-DOS program (or a damaged Windows file), not a Windows DLL"},
      {"cut PE header", cut, cut.size(),
       "an MS-DOS program (or a damaged Windows file), not a Windows DLL"},
      {"PE header past the end", farAway, farAway.size(),
       "an MS-DOS program (or a damaged Windows file), not a Windows DLL"},
      {"just MZ", "MZ", 2, "an MS-DOS program (or a damaged Windows file), not a Windows DLL"},
      {"32-bit DLL", PeBytes(0x014C, kDll), 4096, "a 32-bit DLL (x86)"},
      {"64-bit DLL", PeBytes(0x8664, kDll, 0x20B), 4096, "a 64-bit DLL (x64)"},
      {"32-bit program", PeBytes(0x014C, kExe), 4096, "a 32-bit program (x86)"},
      {"ARM64 DLL", PeBytes(0xAA64, kDll, 0x20B), 4096, "a DLL for ARM64 processors"},
      {"unknown machine", PeBytes(0x01F0, kDll), 4096, "a DLL for machine 0x01F0 processors"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescribeFile(ReadPeHeader(c.bytes, c.size)), c.description) << c.what;
  }
}

// A matching bit width isn't enough: the ARM64 DLL is refused by a 64-bit host because of its
// processor.
TEST(PeHeader, SaysWhyAHostCannotLoadAFile) {
  const struct {
    const char* what;
    std::string bytes;
    int hostBits;
    const char* why;  // empty: loadable
  } cases[] = {
      {"own bitness", PeBytes(0x014C, kDll), 32, ""},
      {"own bitness, 64", PeBytes(0x8664, kDll, 0x20B), 64, ""},
      {"64-bit DLL, 32-bit host", PeBytes(0x8664, kDll, 0x20B), 32,
       "it is a 64-bit DLL (x64); this tbphost is 32-bit and loads 32-bit plug-ins only: use the "
       "64-bit tbphost (tools\\x64\\tbphost.exe in the package)"},
      {"32-bit DLL, 64-bit host", PeBytes(0x014C, kDll), 64,
       "it is a 32-bit DLL (x86); this tbphost is 64-bit and loads 64-bit plug-ins only: use the "
       "32-bit tbphost (tools\\x86\\tbphost.exe in the package)"},
      {"program", PeBytes(0x014C, kExe), 32,
       "it is a 32-bit program (x86), not a DLL (a plug-in is a DLL)"},
      {"ARM64", PeBytes(0xAA64, kDll, 0x20B), 64,
       "it is a DLL for ARM64 processors; this tbphost loads 64-bit x86 plug-ins only"},
      {"empty", "", 32, "it is an empty file (0 bytes)"},
      {"text", "not a DLL", 32, "it is not a Windows program or DLL"},
  };
  for (const auto& c : cases) {
    const auto why = WhyNotLoadable(ReadPeHeader(c.bytes, c.bytes.size()), c.hostBits);
    // No value means loadable, which value_or turns into the empty text that such cases expect.
    EXPECT_EQ(why.value_or(""), c.why) << c.what;
  }
}
