// What a file is, read from the start of its bytes: empty, not a Windows program at all, an
// MS-DOS program, or a PE file (program or DLL) for some processor. A host reads this before
// it asks the system to load a plug-in, so that a file it cannot load is named in words instead
// of "Bad EXE format".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tbp::host {

// How many leading bytes ReadPeHeader looks at; a PE header further in is not found.
inline constexpr std::size_t kPeHeaderReadLimit = 64 * 1024;

enum class TFileKind {
  Empty,       // no bytes at all
  NotWindows,  // no "MZ" at the start: a text file, an archive, ...
  Dos,         // "MZ" but no PE header: an MS-DOS program (or a cut-off file)
  Pe,          // a Windows program or DLL
};

// Processor types of the COFF header that a user may meet.
enum class TMachine : std::uint16_t {
  I386 = 0x014C,
  Amd64 = 0x8664,
  Arm = 0x01C4,
  Arm64 = 0xAA64,
  Ia64 = 0x0200,
};

struct TPeFacts {
  TFileKind kind = TFileKind::Empty;
  std::uint16_t machine = 0;          // COFF machine (TMachine values, or another number)
  std::uint16_t characteristics = 0;  // COFF characteristics
  std::uint16_t optionalMagic = 0;    // 0x10B PE32, 0x20B PE32+
  std::uint16_t subsystem = 0;        // 2 GUI, 3 console

  bool IsDll() const { return (characteristics & 0x2000) != 0; }
  bool IsLargeAddressAware() const { return (characteristics & 0x0020) != 0; }
  // 32 or 64 for the two x86 processors, 0 for anything else.
  int X86Bits() const;
};

// `head` is the file's first bytes (up to kPeHeaderReadLimit of them), `fileSize` its size.
TPeFacts ReadPeHeader(std::string_view head, std::uint64_t fileSize);

// "a 32-bit DLL (x86)", "a 64-bit program (x64)", "an ARM64 DLL", "an MS-DOS program",
// "not a Windows program or DLL", "an empty file (0 bytes)".
std::string DescribeFile(const TPeFacts& facts);

// Why a host of `hostBits` cannot load the file as a plug-in, in words, or nothing when it can
// (a DLL for the host's own processor). For the other x86 bitness it names the host to use:
// "it is a 64-bit DLL (x64); this tbphost is 32-bit and loads 32-bit plug-ins only: use the
// 64-bit tbphost (tools\x64\tbphost.exe in the package)".
std::optional<std::string> WhyNotLoadable(const TPeFacts& facts, int hostBits);

}  // namespace tbp::host
