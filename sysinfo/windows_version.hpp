// Naming the Windows version from the numbers that GetVersionExA reports.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tbp {

// The three fields of the version record that the naming reads.
struct TOSVersion {
  std::uint32_t majorVersion = 0;
  std::uint32_t minorVersion = 0;
  std::uint32_t platformId = 0;  // 0 Win32s, 1 Windows 95/98/ME, 2 NT family
};

// Platform id 2 and major above 5, or version 5.1 and later 5.x on any platform.
bool IsWinXPOrLater(const TOSVersion& version);
// Platform id 2 and major above 4.
bool IsWin2000OrLater(const TOSVersion& version);
// Platform id 2.
bool IsWinNT(const TOSVersion& version);
// Platform id 1 with major above 4, or version 4.90 and later 4.x.
bool IsWinME(const TOSVersion& version);

// A fresh version query; empty when the query fails.
using TVersionQuery = std::function<std::optional<TOSVersion>()>;

// The WINDOWS text: the name decided by the four tests over the cached numbers, or, when none
// of them holds, by a fresh query (made only then), followed directly by the service-pack text.
std::string WindowsName(const TOSVersion& cached, const TVersionQuery& freshQuery,
                        std::string_view servicePack);

}  // namespace tbp
