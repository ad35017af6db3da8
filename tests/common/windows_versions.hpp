// The versions Wine can be set to (winecfg /v), what each reports, and the name WINDOWS gives
// before the service-pack text. Some report the same numbers (a server and the workstation of
// its time); a 64-bit prefix knows winxp64 and later only.
#pragma once

#include <cstdint>
#include <cstring>

namespace tbp::testing {

struct WineVersion {
  const char* wineName;
  std::uint32_t major, minor, platformId;
  const char* name;
};

inline constexpr WineVersion kWineVersions[] = {
    {"win95", 4, 0, 1, "Windows 95 "},   {"win98", 4, 10, 1, "Windows 98 "},
    {"winme", 4, 90, 1, "Windows ME "},  {"nt40", 4, 0, 2, "Windows NT "},
    {"win2k", 5, 0, 2, "Windows 2000 "}, {"winxp", 5, 1, 2, "Windows XP "},
    {"winxp64", 5, 2, 2, "Windows XP "}, {"win2003", 5, 2, 2, "Windows XP "},
    {"vista", 6, 0, 2, "Windows XP "},   {"win2008", 6, 0, 2, "Windows XP "},
    {"win7", 6, 1, 2, "Windows XP "},    {"win2008r2", 6, 1, 2, "Windows XP "},
    {"win8", 6, 2, 2, "Windows XP "},    {"win81", 6, 3, 2, "Windows XP "},
    {"win10", 10, 0, 2, "Windows XP "},
};

// The row with the reported numbers; of several, the one named `wanted` (when not null), else
// the first. Null when no row has them.
inline const WineVersion* FindWineVersion(std::uint32_t major, std::uint32_t minor,
                                          std::uint32_t platformId, const char* wanted) {
  const WineVersion* version = nullptr;
  for (const WineVersion& row : kWineVersions) {
    if (row.major == major && row.minor == minor && row.platformId == platformId &&
        (version == nullptr || (wanted != nullptr && std::strcmp(row.wineName, wanted) == 0))) {
      version = &row;
    }
  }
  return version;
}

}  // namespace tbp::testing
