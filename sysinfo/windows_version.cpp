/*
 * Turns a version record into the product's Windows name. WindowsName tries the family tests on
 * the cached record and runs the caller's query only when none holds, leaving OldWindowsName to
 * choose. Each name ends in a space, so the service pack text can follow directly.
 */
#include "sysinfo/windows_version.hpp"

namespace tbp {

namespace {

constexpr std::uint32_t kPlatformWin32s = 0;
constexpr std::uint32_t kPlatformWindows = 1;
constexpr std::uint32_t kPlatformNT = 2;

struct TFamilyName {
  bool (*test)(const TOSVersion&);
  std::string_view name;
};

// Tested in this order; the first test that holds names the version.
constexpr TFamilyName kFamilyNames[] = {
    {IsWinXPOrLater, "XP "},
    {IsWin2000OrLater, "2000 "},
    {IsWinNT, "NT "},
    {IsWinME, "ME "},
};

// The oldest systems, named from a fresh query.
std::string_view OldWindowsName(const std::optional<TOSVersion>& fresh) {
  if (!fresh) return "Windows ";
  switch (fresh->platformId) {
    case kPlatformWin32s:
      return "Win 3.1 with Win32s ";
    case kPlatformWindows:
      return fresh->minorVersion == 0 ? "Windows 95 " : "Windows 98 ";
    default:
      return "Windows ";
  }
}

}  // namespace

bool IsWinXPOrLater(const TOSVersion& v) {
  // Version 6.0 needs the first clause, as its minor number 0 would fail the second.
  return (v.platformId == kPlatformNT && v.majorVersion > 5) ||
         (v.majorVersion == 5 && v.minorVersion >= 1);
}

bool IsWin2000OrLater(const TOSVersion& v) {
  return v.majorVersion > 4 && v.platformId == kPlatformNT;
}

bool IsWinNT(const TOSVersion& v) {
  return v.platformId == kPlatformNT;
}

bool IsWinME(const TOSVersion& v) {
  // 4.90 passes; 4.10 fails and ends up as "Windows 98 " in OldWindowsName.
  return v.platformId == kPlatformWindows &&
         (v.majorVersion > 4 || (v.majorVersion == 4 && v.minorVersion >= 90));
}

std::string WindowsName(const TOSVersion& cached, const TVersionQuery& freshQuery,
                        std::string_view servicePack) {
  std::string text;
  // The tests overlap, so the newest family must come first: NT 5.1 passes the first three and is
  // named XP.
  for (const TFamilyName& family : kFamilyNames) {
    if (family.test(cached)) {
      text = "Windows ";
      text += family.name;
      break;
    }
  }
  if (text.empty()) text = OldWindowsName(freshQuery());
  text += servicePack;
  return text;
}

}  // namespace tbp
