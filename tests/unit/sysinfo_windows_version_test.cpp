#include <gtest/gtest.h>

#include "sysinfo/windows_version.hpp"

using namespace tbp;

namespace {

struct NamingCase {
  TOSVersion cached;
  std::optional<TOSVersion> fresh;  // what a fresh query would report; empty: it fails
  const char* servicePack;
  const char* name;
};

// A fresh query that must not be made.
std::optional<TOSVersion> NoFreshQuery() {
  ADD_FAILURE() << "fresh version query made although a version test named the system";
  return std::nullopt;
}

}  // namespace

TEST(WindowsName, NamesFromTheCachedVersionNumbers) {
  const NamingCase cases[] = {
      {{5, 1, 2}, {}, "Service Pack 1", "Windows XP Service Pack 1"},
      {{5, 1, 2}, {}, "", "Windows XP "},
      {{5, 2, 2}, {}, "Service Pack 2", "Windows XP Service Pack 2"},
      {{6, 0, 2}, {}, "Service Pack 2", "Windows XP Service Pack 2"},
      {{10, 0, 2}, {}, "", "Windows XP "},
      // Version 5.1 and later 5.x count as XP whatever the platform id says.
      {{5, 1, 1}, {}, "", "Windows XP "},
      {{5, 1, 0}, {}, "", "Windows XP "},
      {{5, 99, 7}, {}, "", "Windows XP "},
      {{5, 0, 2}, {}, "Service Pack 4", "Windows 2000 Service Pack 4"},
      {{4, 0, 2}, {}, "Service Pack 6", "Windows NT Service Pack 6"},
      {{3, 51, 2}, {}, "", "Windows NT "},
      {{4, 90, 1}, {}, " A ", "Windows ME  A "},  // appended as it is, blanks and all
      {{4, 91, 1}, {}, "", "Windows ME "},
      // Platform 1 with a major version above 4 is ME, not XP: the XP test wants platform 2
      // for major versions above 5.
      {{6, 0, 1}, {}, "", "Windows ME "},
      {{5, 0, 1}, {}, "", "Windows ME "},
  };
  for (const NamingCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowsName(c.cached, NoFreshQuery, c.servicePack), c.name);
  }
}

TEST(WindowsName, OldestSystemsComeFromAFreshQuery) {
  const NamingCase cases[] = {
      {{4, 0, 1}, TOSVersion{4, 0, 1}, "", "Windows 95 "},
      {{4, 10, 1}, TOSVersion{4, 10, 1}, " A ", "Windows 98  A "},
      {{4, 89, 1}, TOSVersion{4, 89, 1}, "", "Windows 98 "},
      {{3, 10, 0}, TOSVersion{3, 10, 0}, "", "Win 3.1 with Win32s "},
      {{4, 0, 3}, TOSVersion{4, 0, 3}, "Service Pack 1", "Windows Service Pack 1"},
      {{6, 2, 3}, TOSVersion{6, 2, 3}, "", "Windows "},
      // The fresh answer decides, not the cached one; only minor 0 is Windows 95.
      {{0, 0, 0}, TOSVersion{4, 0, 1}, "", "Windows 95 "},
      {{0, 0, 0}, TOSVersion{5, 0, 1}, "", "Windows 95 "},
      {{0, 0, 0}, TOSVersion{0, 1, 1}, "", "Windows 98 "},
      {{0, 0, 0}, TOSVersion{5, 1, 2}, "", "Windows "},
      // A failed fresh query keeps "Windows " and the service-pack text.
      {{0, 0, 0}, std::nullopt, "", "Windows "},
      {{4, 10, 1}, std::nullopt, "x", "Windows x"},
  };
  for (const NamingCase& c : cases) {
    SCOPED_TRACE(c.name);
    int queries = 0;
    const TVersionQuery fresh = [&] {
      ++queries;
      return c.fresh;
    };
    EXPECT_EQ(WindowsName(c.cached, fresh, c.servicePack), c.name);
    EXPECT_EQ(queries, 1);
  }
}

TEST(VersionTests, FollowTheirConditions) {
  struct TestCase {
    TOSVersion version;
    bool xp, win2000, nt, me;
  };
  const TestCase cases[] = {
      {{5, 1, 2}, true, true, true, false},    {{5, 0, 2}, false, true, true, false},
      {{6, 0, 2}, true, true, true, false},    {{4, 0, 2}, false, false, true, false},
      {{5, 1, 1}, true, false, false, true},   {{5, 0, 1}, false, false, false, true},
      {{4, 90, 1}, false, false, false, true}, {{4, 10, 1}, false, false, false, false},
      {{6, 0, 0}, false, false, false, false}, {{5, 2, 0}, true, false, false, false},
      {{0, 0, 0}, false, false, false, false},
  };
  for (const TestCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version.majorVersion << '.' << c.version.minorVersion
                                    << " platform " << c.version.platformId);
    EXPECT_EQ(IsWinXPOrLater(c.version), c.xp);
    EXPECT_EQ(IsWin2000OrLater(c.version), c.win2000);
    EXPECT_EQ(IsWinNT(c.version), c.nt);
    EXPECT_EQ(IsWinME(c.version), c.me);
  }
}
