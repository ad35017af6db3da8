/*
 * Classifies a file from its leading bytes and puts the outcome into words. ReadPeHeader goes from
 * the "MZ" mark through the offset stored in the MS-DOS header to the PE signature, then fills
 * TPeFacts from the COFF and optional headers through bounds-checked reads. DescribeFile words
 * those facts, and WhyNotLoadable builds on that wording to refuse whatever does not fit the
 * host's bitness.
 */
#include "host/pe_header.hpp"

namespace tbp::host {

namespace {

// Little-endian reads that answer nothing past the end of the bytes.
std::optional<std::uint16_t> Word(std::string_view bytes, std::uint64_t offset) {
  // The offset is compared first so that the unsigned subtraction cannot wrap. With 10 bytes,
  // offset 8 is the last that can be read.
  if (offset > bytes.size() || bytes.size() - offset < 2) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::optional<std::uint32_t> Dword(std::string_view bytes, std::uint64_t offset) {
  const auto low = Word(bytes, offset);
  const auto high = Word(bytes, offset + 2);
  if (!low || !high) return std::nullopt;
  return static_cast<std::uint32_t>(*low | (static_cast<std::uint32_t>(*high) << 16));
}

constexpr std::uint64_t kNewHeaderOffsetField = 0x3C;  // e_lfanew in the MS-DOS header
constexpr std::uint64_t kCoffSize = 20;
constexpr std::uint64_t kSubsystemOffset = 68;  // in the optional header, PE32 and PE32+ alike

// "x86", "x64", "ARM64", ... or the machine number in hexadecimal.
std::string MachineName(std::uint16_t machine) {
  switch (static_cast<TMachine>(machine)) {
    case TMachine::I386:
      return "x86";
    case TMachine::Amd64:
      return "x64";
    case TMachine::Arm:
      return "ARM";
    case TMachine::Arm64:
      return "ARM64";
    case TMachine::Ia64:
      return "Itanium";
  }
  // Four digits, highest first, leading zeros kept: 0x01F0 gives "machine 0x01F0".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex = "machine 0x";
  for (int shift = 12; shift >= 0; shift -= 4) hex += kHex[(machine >> shift) & 0xF];
  return hex;
}

}  // namespace

int TPeFacts::X86Bits() const {
  if (kind != TFileKind::Pe) return 0;
  if (machine == static_cast<std::uint16_t>(TMachine::I386)) return 32;
  if (machine == static_cast<std::uint16_t>(TMachine::Amd64)) return 64;
  return 0;
}

TPeFacts ReadPeHeader(std::string_view head, std::uint64_t fileSize) {
  TPeFacts facts;
  if (fileSize == 0 || head.empty()) return facts;  // Empty
  if (head.substr(0, 2) != "MZ") {
    facts.kind = TFileKind::NotWindows;
    return facts;
  }
  facts.kind = TFileKind::Dos;
  const auto peOffset = Dword(head, kNewHeaderOffsetField);
  // An offset below 0x40 would point back into the MS-DOS header. The min stops the subtraction
  // from wrapping when the offset lies past the bytes read, and 24 bytes must remain for signature
  // and COFF header. This size test has to precede substr, which throws for a start past the end.
  if (!peOffset || *peOffset < kNewHeaderOffsetField + 4 ||
      head.size() - std::min<std::uint64_t>(head.size(), *peOffset) < 4 + kCoffSize ||
      head.substr(*peOffset, 4) != std::string_view("PE\0\0", 4)) {
    return facts;
  }
  const std::uint64_t coff = *peOffset + 4;
  facts.kind = TFileKind::Pe;
  facts.machine = Word(head, coff).value_or(0);
  facts.characteristics = Word(head, coff + 18).value_or(0);
  // The optional header's declared size decides which of its fields are read: the magic needs 2
  // bytes, the subsystem 70. A field that is not covered, or that lies past the bytes read, stays
  // 0.
  const std::uint16_t optionalSize = Word(head, coff + 16).value_or(0);
  const std::uint64_t optional = coff + kCoffSize;
  if (optionalSize >= 2) facts.optionalMagic = Word(head, optional).value_or(0);
  if (optionalSize >= kSubsystemOffset + 2) {
    facts.subsystem = Word(head, optional + kSubsystemOffset).value_or(0);
  }
  return facts;
}

std::string DescribeFile(const TPeFacts& facts) {
  switch (facts.kind) {
    case TFileKind::Empty:
      return "an empty file (0 bytes)";
    case TFileKind::NotWindows:
      return "not a Windows program or DLL";
    case TFileKind::Dos:
      return "an MS-DOS program (or a damaged Windows file), not a Windows DLL";
    case TFileKind::Pe:
      break;
  }
  const std::string what = facts.IsDll() ? "DLL" : "program";
  const int bits = facts.X86Bits();
  if (bits != 0) {
    return "a " + std::to_string(bits) + "-bit " + what + " (" + MachineName(facts.machine) + ")";
  }
  return "a " + what + " for " + MachineName(facts.machine) + " processors";
}

// The order matters: the DLL flag means something only for a PE file, and the advice to use the
// other tbphost only for an x86 DLL. A 64-bit DLL in a 32-bit host reaches that last refusal.
std::optional<std::string> WhyNotLoadable(const TPeFacts& facts, int hostBits) {
  const std::string is = "it is " + DescribeFile(facts);
  if (facts.kind != TFileKind::Pe) return is;
  if (!facts.IsDll()) return is + ", not a DLL (a plug-in is a DLL)";
  const int bits = facts.X86Bits();
  const std::string host = std::to_string(hostBits);
  if (bits == 0) return is + "; this tbphost loads " + host + "-bit x86 plug-ins only";
  if (bits != hostBits) {
    return is + "; this tbphost is " + host + "-bit and loads " + host +
           "-bit plug-ins only: use the " + std::to_string(bits) + "-bit tbphost (tools\\" +
           (bits == 64 ? "x64" : "x86") + "\\tbphost.exe in the package)";
  }
  return std::nullopt;
}

}  // namespace tbp::host
