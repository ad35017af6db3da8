// Writes the macro answers a host should get from Plugin.TBP on this system, computed the way
// the tests here compute them (the same helpers and tables), so that a host not written in C++
// (tests/pascal) checks against the same facts. Run in the same prefix and locale as that host,
// just before it.
//   tbp_expected_answers FOLDER
// writes FOLDER\song.mp3 (for TAGINFO) and FOLDER\answers.tsv: one call a line, its fields
// separated by tabs (a backslash, tab, line feed or carriage return in a field written \\, \t,
// \n, \r):
//   CHECK  MACRO  PARAMETER_COUNT  PARAMETERS...  EXPECTED...
// where CHECK is
//   text   the answer is EXPECTED exactly
//   oneof  the answer is one of the two EXPECTED (a count of days, now and a day later)
//   error  the call raises the plug-in's error with the message EXPECTED
//   clock  the answer is a plausible clock in whole MHz (it is measured afresh at each call)
//   verse  the answer is a verse of EXPECTED stanzas
//   export a text export (MACRO names it) gives EXPECTED; the macro list gives the macros'
//          names, each a field
//   setup  TBP_Setup: the question box's caption and text, the notice box's caption and text,
//          the registry key and value the language is stored in, and the language stored when
//          the question is answered with Cancel
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/date_convert.hpp"
#include "common/macro_list.hpp"
#include "common/text.hpp"
#include "id3/id3.hpp"
#include "plugin/language.hpp"
#include "plugin/plugin_texts.hpp"
#include "sysinfo/resources.hpp"
#include "system_reference.hpp"
#include "tests/common/id3_tag_bytes.hpp"
#include "tests/common/windows_versions.hpp"
#include "tests/kit/test_kit.hpp"
#include "winamp/winamp_status.hpp"

namespace {

using Texts = std::vector<std::string>;

struct Row {
  std::string check;
  std::string macro;
  Texts params;
  Texts expected;
};

constexpr unsigned long long kTicksPerDay = 864'000'000'000;  // 100 ns ticks

unsigned long long Ticks(const SYSTEMTIME& time) {
  FILETIME file{};
  SystemTimeToFileTime(&time, &file);
  return (static_cast<unsigned long long>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

// Whole days between the target and now, and between the target and a day from now: a day
// boundary may pass before the host asks.
Texts DaysTo(const SYSTEMTIME& target) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const auto days = [&](unsigned long long at) {
    const unsigned long long t = Ticks(target);
    return std::to_string((t > at ? t - at : at - t) / kTicksPerDay);
  };
  return {days(Ticks(now)), days(Ticks(now) + kTicksPerDay)};
}

std::string WindowsName() {
  OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  const auto* version = tbp::testing::FindWineVersion(info.dwMajorVersion, info.dwMinorVersion,
                                                      info.dwPlatformId, nullptr);
  const std::string servicePack(info.szCSDVersion,
                                strnlen(info.szCSDVersion, sizeof info.szCSDVersion));
  return version ? version->name + servicePack : "(a version no row names)";
}

std::string VideoAdapter() {
  DISPLAY_DEVICEA device;
  std::memset(&device, 0, sizeof device);
  device.cb = sizeof device;
  return EnumDisplayDevicesA(nullptr, 0, &device, 0) ? device.DeviceString : "";
}

std::string DiskTotal(const std::string& root) {
  ULARGE_INTEGER toCaller{}, total{}, totalFree{};
  if (!GetDiskFreeSpaceExA(root.c_str(), &toCaller, &total, &totalFree)) return "ERROR!";
  return tbp::DiskSizeText(total.QuadPart, '.');
}

std::string MissingDriveLetter() {
  const DWORD drives = GetLogicalDrives();
  for (int letter = 'Y'; letter >= 'D'; --letter) {
    if ((drives & (1u << (letter - 'A'))) == 0) return std::string(1, static_cast<char>(letter));
  }
  return "";
}

// The plug-in's language as it reads it from the registry.
tbp::TPluginLanguage StoredLanguage() {
  const auto stored = tbp::testkit::ReadRegistryString(HKEY_CURRENT_USER, tbp::kLanguageKeyPath,
                                                       tbp::kLanguageValueName);
  return tbp::LanguageFromStoredText(stored.value_or(""));
}

// A song with an ID3v2.3 tag (a Windows-1251 title, an artist) and an ID3v1.1 tag, as the
// TAGINFO end-to-end tests write it.
std::string SongBytes() {
  using namespace tbp::testing;
  return V2Tag(3, TextFrame("TIT2", "\xCF\xE5\xF1\xED\xFF") + TextFrame("TPE1", "Band")) +
         std::string(2000, '\xFF') +
         V1Tag("Old", "Singer", "Album", "1999", V11Comment("Note", 7), 17);
}

// The macros' names in the order of the macro list.
Texts MacroNames() {
  Texts names;
  tbp::ForEachMacroName(tbp::kMacroList, [&names](std::string_view name, std::string_view) {
    names.emplace_back(name);
  });
  return names;
}

Row SetupRow() {
  return {
      "setup",
      "TBP_Setup",
      {},
      {std::string(tbp::kSetupQuestionCaption), std::string(tbp::kSetupQuestionText),
       std::string(tbp::kSetupNoticeCaption), std::string(tbp::kSetupNoticeText),
       tbp::testkit::KeyPath(tbp::kLanguageKeyPath), std::string(tbp::kLanguageValueName),
       std::string(tbp::LanguageName(*tbp::LanguageForSetupAnswer(tbp::TSetupAnswer::Cancel)))}};
}

std::string Escaped(const std::string& field) {
  std::string escaped;
  for (const char c : field) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::vector<Row> Rows(const std::string& song, const std::string& missingSong) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const tbp::TPluginLanguage language = StoredLanguage();
  const std::string missingDrive = MissingDriveLetter();
  const std::string tagFailure(tbp::kTagFileFailure);
  return {
      {"export", "TBP_GetName", {}, {std::string(tbp::kPluginName)}},
      {"export", "TBP_GetVersion", {}, {std::string(tbp::kPluginVersion)}},
      {"export", "TBP_GetMacroList", {}, MacroNames()},
      SetupRow(),
      {"text",
       "WINAMP",
       {},
       {std::string(tbp::WinampStatusPhrase(tbp::TWinampRow::NotRunning, language))}},
      {"oneof", "NEWYEAR", {}, DaysTo(tbp::e2e::Midnight(now.wYear + 1, 1, 1))},
      {"text", "WINDOWS", {}, {WindowsName()}},
      {"text", "VIDEO", {}, {VideoAdapter()}},
      {"text", "CPU_NAME", {}, {tbp::e2e::ProcessorBrandText()}},
      {"clock", "CPU_FQ", {}, {}},
      {"text", "RAM", {}, {tbp::e2e::PhysicalMemoryText()}},
      {"text", "WA_PLAY", {}, {""}},
      {"text", "WA_PAUSE", {}, {""}},
      {"text", "WA_STOP", {}, {""}},
      {"text", "DISKSPACE", {"C", "TRUE"}, {DiskTotal("C:\\")}},
      {"text", "DISKSPACE", {missingDrive, "TRUE"}, {"ERROR!"}},
      {"verse", "LYRIC", {"1"}, {"1"}},
      {"verse", "LYRIC", {" 2"}, {"2"}},
      {"text", "LYRIC", {"0"}, {"."}},
      {"oneof", "DAYSTO", {"1/7/2005"}, DaysTo(tbp::e2e::Midnight(2005, 1, 7))},
      {"text", "WA_TRACK", {}, {std::string(tbp::LanguageName(language))}},
      {"text", "TAGINFO", {"2", song, "Title"}, {"\xCF\xE5\xF1\xED\xFF"}},
      {"text", "TAGINFO", {"2", song, "ARTIST"}, {"Band"}},
      {"text", "TAGINFO", {"1", song, "Genre"}, {"Rock"}},
      {"text", "TAGINFO", {"1", missingSong, "Title"}, {tagFailure}},
      {"text", "TAGINFO", {"3", song, "Title"}, {std::string(tbp::kTagVersionFailure)}},
      {"text", "NO_SUCH_MACRO", {"1"}, {""}},
      {"error", "LYRIC", {"abc"}, {tbp::InvalidIntegerMessage("abc")}},
      {"error", "LYRIC", {"2 "}, {tbp::InvalidIntegerMessage("2 ")}},
      {"error", "LYRIC", {}, {tbp::InvalidIntegerMessage("")}},
      {"error", "TAGINFO", {" two ", "3", "Title"}, {tbp::InvalidIntegerMessage("two")}},
      {"error", "DAYSTO", {"2/30/2005"}, {tbp::InvalidDateMessage("2/30/2005")}},
      {"error", "DAYSTO", {}, {tbp::InvalidDateMessage("")}},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tbp_expected_answers FOLDER\n");
    return 2;
  }
  std::string folder = argv[1];
  for (char& c : folder) c = c == '/' ? '\\' : c;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  const std::string song = folder + "song.mp3";
  tbp::testkit::WriteBytes(song, SongBytes());

  std::string table;
  for (const Row& row : Rows(song, folder + "missing.mp3")) {
    table += row.check + '\t' + row.macro + '\t' + std::to_string(row.params.size());
    for (const std::string& field : row.params) table += '\t' + Escaped(field);
    for (const std::string& field : row.expected) table += '\t' + Escaped(field);
    table += '\n';
  }
  tbp::testkit::WriteBytes(folder + "answers.tsv", table);
  return 0;
}
