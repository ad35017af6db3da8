// The system-fact macros through the real Plugin.TBP, each checked against what the system
// reports to this process: WINDOWS, CPU_NAME, CPU_FQ, RAM, VIDEO and DISKSPACE.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "common/text.hpp"
#include "e2e.hpp"
#include "sysinfo/resources.hpp"
#include "system_reference.hpp"
#include "tests/common/windows_versions.hpp"

using namespace tbp::e2e;
using tbp::host::PluginLibrary;
using tbp::testing::WineVersion;

namespace {

// A loaded and initialized plug-in, finalized at the end.
class LoadedPlugin {
 public:
  LoadedPlugin() : plugin_(PluginPath()) { plugin_.Initialize(); }
  ~LoadedPlugin() { plugin_.Finalize(); }
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  std::string Run(std::string_view name, std::vector<std::string> params = {}) {
    const auto outcome = plugin_.Exec(name, std::move(params));
    EXPECT_TRUE(outcome.completed) << name;
    EXPECT_FALSE(outcome.error.has_value()) << name;
    return outcome.text;
  }

 private:
  PluginLibrary plugin_;
};

bool IsDecimalNumber(const std::string& text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<ULARGE_INTEGER> TotalBytes(const std::string& root) {
  ULARGE_INTEGER toCaller{}, total{}, totalFree{};
  if (!GetDiskFreeSpaceExA(root.c_str(), &toCaller, &total, &totalFree)) return std::nullopt;
  return total;
}

std::optional<std::uint64_t> TotalFreeBytes(const std::string& root) {
  ULARGE_INTEGER toCaller{}, total{}, totalFree{};
  if (!GetDiskFreeSpaceExA(root.c_str(), &toCaller, &total, &totalFree)) return std::nullopt;
  return totalFree.QuadPart;
}

// A drive letter that names no drive here.
std::string MissingDriveLetter() {
  const DWORD drives = GetLogicalDrives();
  for (int letter = 'Y'; letter >= 'D'; --letter) {
    if ((drives & (1u << (letter - 'A'))) == 0) return std::string(1, static_cast<char>(letter));
  }
  return {};
}

}  // namespace

// The name from the version this process sees, followed directly by its service-pack text.
// Run once per Windows version by the version matrix, which names the version it set in
// TBP_WINDOWS_VERSION.
TEST(SysinfoWindows, NameFollowsTheReportedVersion) {
  OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  // The rows with the reported numbers; of these, the one the matrix set when it names one.
  const char* wanted = std::getenv("TBP_WINDOWS_VERSION");
  const WineVersion* version = tbp::testing::FindWineVersion(
      info.dwMajorVersion, info.dwMinorVersion, info.dwPlatformId, wanted);
  ASSERT_NE(version, nullptr) << info.dwMajorVersion << '.' << info.dwMinorVersion << " platform "
                              << info.dwPlatformId;
  if (wanted != nullptr) {
    // Windows 8.1 and 10 report themselves as Windows 8 to programs that do not declare they
    // know them.
    const bool reportedAsWin8 =
        (std::strcmp(wanted, "win81") == 0 || std::strcmp(wanted, "win10") == 0) &&
        std::strcmp(version->wineName, "win8") == 0;
    if (!reportedAsWin8) {
      EXPECT_STREQ(version->wineName, wanted);
    }
  }
  const std::string servicePack(info.szCSDVersion,
                                strnlen(info.szCSDVersion, sizeof info.szCSDVersion));

  LoadedPlugin plugin;
  const std::string name = plugin.Run("WINDOWS");
  EXPECT_EQ(name, version->name + servicePack);
  EXPECT_EQ(plugin.Run("WINDOWS"), name);
}

TEST(SysinfoProcessor, NameIsTheTrimmedBrandText) {
  LoadedPlugin plugin;
  const std::string name = plugin.Run("CPU_NAME");
  EXPECT_EQ(name, ProcessorBrandText());
  EXPECT_FALSE(name.empty());
}

TEST(SysinfoProcessor, ClockIsMeasuredAfreshInWholeMHz) {
  const DWORD classBefore = GetPriorityClass(GetCurrentProcess());
  const int priorityBefore = GetThreadPriority(GetCurrentThread());
  LoadedPlugin plugin;
  for (int call = 0; call < 2; ++call) {
    const DWORD start = GetTickCount();
    const std::string clock = plugin.Run("CPU_FQ");
    const DWORD elapsed = GetTickCount() - start;
    // A lower bound only: load makes a call longer, never shorter.
    EXPECT_GE(elapsed, 500u) << "each call measures over half a second";
    EXPECT_TRUE(IsPlausibleClock(clock)) << clock;
  }
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), classBefore);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), priorityBefore);
}

TEST(SysinfoMemory, RamIsThePhysicalMemoryInMB) {
  MEMORYSTATUS status;
  std::memset(&status, 0, sizeof status);
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  LoadedPlugin plugin;
  const std::string ram = plugin.Run("RAM");
  EXPECT_EQ(ram, tbp::RAMText(status.dwTotalPhys));
  ASSERT_GT(ram.size(), 3u);
  EXPECT_TRUE(IsDecimalNumber(ram.substr(0, ram.size() - 3))) << ram;
  EXPECT_NE(ram, "0 MB");
}

TEST(SysinfoVideo, FirstAdapterDescription) {
  DISPLAY_DEVICEA device;
  std::memset(&device, 0, sizeof device);
  device.cb = sizeof device;
  ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &device, 0));
  LoadedPlugin plugin;
  const std::string video = plugin.Run("VIDEO");
  EXPECT_EQ(video, device.DeviceString);
  EXPECT_FALSE(video.empty());
}

TEST(SysinfoDiskSpace, TotalSizeOfDriveC) {
  const auto total = TotalBytes("C:\\");
  ASSERT_TRUE(total.has_value());
  const std::string expected = tbp::DiskSizeText(total->QuadPart, '.');
  LoadedPlugin plugin;
  for (const char* flag : {"TRUE", "true", "True"}) {
    EXPECT_EQ(plugin.Run("DISKSPACE", {"C", flag}), expected) << flag;
  }
}

TEST(SysinfoDiskSpace, FreeSpaceOfDriveC) {
  LoadedPlugin plugin;
  // Other programs write to the disk meanwhile: look for a call with the same figure before
  // and after it.
  bool steady = false;
  for (int attempt = 0; attempt < 10 && !steady; ++attempt) {
    const auto before = TotalFreeBytes("C:\\");
    ASSERT_TRUE(before.has_value());
    const std::string text = plugin.Run("DISKSPACE", {"C", attempt % 2 == 0 ? "" : "FALSE"});
    const auto after = TotalFreeBytes("C:\\");
    const std::string expected = tbp::DiskSizeText(*before, '.');
    if (expected != tbp::DiskSizeText(*after, '.')) continue;
    steady = true;
    EXPECT_EQ(text, expected);
  }
  EXPECT_TRUE(steady) << "the free space never held still";
}

TEST(SysinfoDiskSpace, ErrorWhenTheDriveCannotBeQueried) {
  const std::string missing = MissingDriveLetter();
  ASSERT_FALSE(missing.empty());
  LoadedPlugin plugin;
  for (const std::string& drive : {missing, std::string("C:")}) {
    SCOPED_TRACE(drive);
    EXPECT_EQ(plugin.Run("DISKSPACE", {drive}), "ERROR!");
    EXPECT_EQ(plugin.Run("DISKSPACE", {drive, "TRUE"}), "ERROR!");
  }
  // Whatever the system makes of other drive texts, the macro agrees with it.
  for (const std::string& drive :
       {std::string(""), std::string("c"), std::string(" C"), std::string("C:\\")}) {
    SCOPED_TRACE(drive);
    const auto total = TotalBytes(tbp::DiskRootPath(drive));
    EXPECT_EQ(plugin.Run("DISKSPACE", {drive, "TRUE"}),
              total ? tbp::DiskSizeText(total->QuadPart, '.') : "ERROR!");
  }
}

// Runs under ru_RU: the thread locale's decimal separator is a comma.
TEST(RuSysinfoDiskSpace, DecimalComma) {
  char separator[8] = {};
  ASSERT_GT(GetLocaleInfoA(GetThreadLocale(), LOCALE_SDECIMAL, separator, sizeof separator), 0);
  ASSERT_STREQ(separator, ",");
  LoadedPlugin plugin;
  bool sawComma = false;
  for (const char* drive : {"C", "Z"}) {
    const auto total = TotalBytes(std::string(drive) + ":\\");
    if (!total) continue;
    const std::string text = plugin.Run("DISKSPACE", {drive, "TRUE"});
    EXPECT_EQ(text, tbp::DiskSizeText(total->QuadPart, ','));
    EXPECT_EQ(text.find('.'), std::string::npos) << text;
    sawComma = sawComma || text.find(',') != std::string::npos;
  }
  EXPECT_TRUE(sawComma) << "no drive size with a fraction to show the separator";
}
