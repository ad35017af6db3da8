// The entry points, the dispatcher and the language setting through the real Plugin.TBP.
#include <gtest/gtest.h>

#include <cstring>

#include "common/date_convert.hpp"
#include "common/text.hpp"
#include "e2e.hpp"
#include "language_fixture.hpp"
#include "plugin/language.hpp"
#include "plugin/plugin_texts.hpp"
#include "setup_boxes.hpp"
#include "tbp_version.hpp"
#include "tests/common/described_macro_list.hpp"

using namespace tbp::e2e;
using tbp::InvalidDateMessage;
using tbp::InvalidIntegerMessage;
using tbp::host::HostProvider;
using tbp::host::PluginLibrary;
using tbp::host::TMacroOutcome;

namespace {

const std::string kName(tbp::kPluginName);

// A page of memory with the given protection, released at the end.
class Page {
 public:
  // The page starts out writable whatever protection is asked for, because the fill with 0xCC
  // would fault on a read-only or no-access page. VirtualAlloc begins each reservation on a 64 KB
  // boundary, so no other one can start right behind these 4096 bytes.
  explicit Page(DWORD protection, DWORD allocation = MEM_COMMIT | MEM_RESERVE) {
    address_ = static_cast<char*>(VirtualAlloc(nullptr, 4096, allocation, PAGE_READWRITE));
    std::memset(address_, 0xCC, 4096);
    // VirtualProtect fails without a place for the old protection, so it is taken though nothing
    // reads it.
    DWORD old = 0;
    VirtualProtect(address_, 4096, protection, &old);
  }
  // MEM_RELEASE requires size 0 and frees the whole reservation.
  ~Page() { VirtualFree(address_, 0, MEM_RELEASE); }
  char* get() const { return address_; }

 private:
  char* address_ = nullptr;
};

}  // namespace

TEST(Exports, ConstantAnswers) {
  PluginLibrary plugin(PluginPath());
  const auto& x = plugin.exports();
  char buffer[128];

  EXPECT_EQ(x.getName(nullptr, 0), 15);
  std::memset(buffer, 0xCC, sizeof buffer);
  EXPECT_EQ(x.getName(buffer, 100), 15);
  EXPECT_EQ(std::string(buffer, 15), kName);
  EXPECT_EQ(static_cast<unsigned char>(buffer[15]), 0xCC);  // no terminating zero

  std::memset(buffer, 0xCC, sizeof buffer);
  EXPECT_EQ(x.getVersion(buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 3), std::string(tbp::kPluginVersion.substr(0, 2)) + "\xCC");
  EXPECT_EQ(plugin.Version(), tbp::kPluginVersion);

  std::memset(buffer, 0xCC, sizeof buffer);
  EXPECT_EQ(x.getMacroList(buffer, 0), 0);
  EXPECT_EQ(static_cast<unsigned char>(buffer[0]), 0xCC);
  const auto listLength = static_cast<std::int32_t>(tbp::kMacroList.size());
  EXPECT_EQ(x.getMacroList(buffer, -1), listLength);
  EXPECT_EQ(x.getMacroList(nullptr, 500), listLength);
  EXPECT_EQ(plugin.MacroList(), tbp::kMacroList);
  EXPECT_EQ(plugin.MacroNames(), tbp::testing::DescribedMacroNames());

  EXPECT_EQ(plugin.Status(), 0);
  EXPECT_EQ(plugin.NeedConfig(), 1);
  plugin.Initialize();
  EXPECT_EQ(plugin.Status(), 0);
  EXPECT_EQ(plugin.NeedConfig(), 1);
  EXPECT_EQ(plugin.Name(), kName);
  plugin.Finalize();
}

TEST(Exports, BuffersThatCannotBeWrittenGiveZero) {
  PluginLibrary plugin(PluginPath());
  const auto& x = plugin.exports();
  const Page readOnly(PAGE_READONLY);
  const Page noAccess(PAGE_NOACCESS);
  // A failed copy answers 0, not the number of bytes that would have fitted, and leaves the page
  // as it was.
  EXPECT_EQ(x.getName(readOnly.get(), 15), 0);
  EXPECT_EQ(static_cast<unsigned char>(readOnly.get()[0]), 0xCC);
  EXPECT_EQ(x.getMacroList(noAccess.get(), 200), 0);
  EXPECT_EQ(x.getVersion(reinterpret_cast<char*>(16), 3), 0);
  // A buffer whose end runs into memory that cannot be written.
  const Page writable(PAGE_READWRITE);
  // Four bytes of the name would fit into the page and eleven would not: the answer is 0, not 4.
  // In the next line the 15 bytes end exactly at the page's last byte, which is allowed.
  EXPECT_EQ(x.getName(writable.get() + 4096 - 4, 15), 0);
  EXPECT_EQ(x.getName(writable.get() + 4096 - 15, 15), 15);
  // Still alive, still answering.
  EXPECT_EQ(plugin.Name(), kName);
}

TEST(ExecMacro, CompletesWithTheResultCode) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  // Names that match no macro, such as NOPE, complete like the others. The host cannot tell them
  // from a macro with an empty answer: SetText is called once in both cases.
  for (const char* name : {"RAM", "ram", "NOPE", "WA_PLAY", "WA_PAUSE", "WA_STOP"}) {
    const TMacroOutcome outcome = plugin.Exec(name, {});
    EXPECT_TRUE(outcome.completed) << name;
    EXPECT_EQ(outcome.returned, tbp::MacroResultCode);
    EXPECT_EQ(outcome.resultCode, tbp::MacroResultCode);
    EXPECT_EQ(outcome.setTextCalls, 1);
    EXPECT_EQ(outcome.resultReferences, 0);
    EXPECT_EQ(outcome.paramReferences, 0);
    EXPECT_FALSE(outcome.resultAddressWasNull);
  }
  // The lower-case "ram" gives nothing, so names are matched by case. RAM itself is left out here,
  // as its text is not checked.
  for (const char* name : {"ram", "NOPE", "WA_PLAY", "WA_PAUSE", "WA_STOP"}) {
    EXPECT_EQ(plugin.Exec(name, {}).text, "") << name;
  }
  // Length 0 and a negative length give the empty name.
  HostProvider result, params;
  // The length decides, not the zero at the end of the name: "RAM" with length 0 is no macro name,
  // so the call completes with an empty text.
  TMacroOutcome empty = plugin.ExecWith("RAM", 0, &result, &params);
  EXPECT_TRUE(empty.completed);
  EXPECT_EQ(empty.text, "");
  empty = plugin.ExecWith("RAM", -3, &result, &params);
  EXPECT_TRUE(empty.completed);
  EXPECT_EQ(empty.text, "");
  plugin.Finalize();
}

TEST(ExecMacro, ConversionErrorsReachTheHost) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  // A blank after the number is an error, though " 2" below is accepted. TAGINFO trims its version
  // first, so the message quotes "two" without the blanks. A parameter that is not given reads as
  // empty text.
  const struct {
    const char* name;
    std::vector<std::string> params;
    std::string message;
  } rows[] = {
      {"LYRIC", {"2 "}, InvalidIntegerMessage("2 ")},
      {"LYRIC", {"abc"}, InvalidIntegerMessage("abc")},
      {"LYRIC", {}, InvalidIntegerMessage("")},
      {"TAGINFO", {" two ", "3", "Title"}, InvalidIntegerMessage("two")},
      {"DAYSTO", {"2/30/2005"}, InvalidDateMessage("2/30/2005")},
      {"DAYSTO", {"7.01.2005"}, InvalidDateMessage("7.01.2005")},  // M/d/yyyy here
      {"DAYSTO", {}, InvalidDateMessage("")},
  };
  for (const auto& row : rows) {
    const TMacroOutcome outcome = plugin.Exec(row.name, row.params);
    EXPECT_FALSE(outcome.completed) << row.name;
    ASSERT_TRUE(outcome.error) << row.name;
    EXPECT_EQ(*outcome.error, row.message);
    // The error must come before any hand-over: the host gets either a text or an error, and both
    // providers are released even so.
    EXPECT_EQ(outcome.setTextCalls, 0);
    EXPECT_EQ(outcome.resultReferences, 0);
    EXPECT_EQ(outcome.paramReferences, 0);
  }
  // The host goes on: the next call works.
  EXPECT_TRUE(plugin.Exec("LYRIC", {" 2"}).completed);
  EXPECT_TRUE(plugin.Exec("DAYSTO", {"1/7/2005"}).completed);
  plugin.Finalize();
}

TEST(RuExecMacro, DatesFollowDayMonthYear) {
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  EXPECT_TRUE(plugin.Exec("DAYSTO", {"7.01.2005"}).completed);
  EXPECT_TRUE(plugin.Exec("DAYSTO", {"7.01"}).completed);
  // The form is right for this locale, but February has no 31st day, so the calendar check is what
  // fails. The "7.01" above shows that the year may be left out.
  const TMacroOutcome february = plugin.Exec("DAYSTO", {"31.02.2005"});
  ASSERT_TRUE(february.error);
  EXPECT_EQ(*february.error, InvalidDateMessage("31.02.2005"));
  plugin.Finalize();
}

TEST(ExecMacro, HostileArgumentsGetDefinedAnswers) {
  PluginLibrary plugin(PluginPath());
  const auto exec = plugin.exports().execMacro;
  HostProvider result, params;
  // Null providers: no hand-over is possible, but the call completes.
  EXPECT_EQ(exec("RAM", 3, nullptr, nullptr), tbp::MacroResultCode);
  // A name that cannot be read counts as no name.
  EXPECT_EQ(plugin.ExecWith(nullptr, 6, &result, &params).text, "");
  const Page noAccess(PAGE_NOACCESS);
  TMacroOutcome unreadable = plugin.ExecWith(noAccess.get(), 3, &result, &params);
  EXPECT_TRUE(unreadable.completed);
  EXPECT_EQ(unreadable.text, "");
  EXPECT_EQ(result.references, 0);
  EXPECT_EQ(params.references, 0);
}

TEST(Language, WaTrackReadsTheStoredLanguage) {
  const ScopedLanguage savedLanguage;
  // A stored name counts in any case of letters and in either string type, but it must be whole
  // and without blanks. All else gives English. The answer has the plug-in's own spelling, so
  // "RUSSIAN" comes back as "Russian".
  const struct {
    std::optional<std::string> stored;
    DWORD type;
    const char* name;
  } rows[] = {
      {std::nullopt, REG_SZ, "English"}, {"Ukrainian", REG_SZ, "Ukrainian"},
      {"RUSSIAN", REG_SZ, "Russian"},    {"rUsSiAn", REG_EXPAND_SZ, "Russian"},
      {" Russian", REG_SZ, "English"},   {"Rus", REG_SZ, "English"},
      {"English", REG_SZ, "English"},    {"", REG_SZ, "English"},
  };
  PluginLibrary plugin(PluginPath());
  for (const auto& row : rows) {
    // Cleared first, so that the row without a stored value finds no key at all and no row sees
    // the value of the one before. One loaded plug-in serves all rows, because WA_TRACK reads the
    // setting each time.
    ScopedLanguage::Clear();
    if (row.stored) {
      ScopedLanguage::Store(*row.stored, row.type);
    }
    EXPECT_EQ(plugin.Exec("WA_TRACK", {}).text, row.name) << row.stored.value_or("(none)");
  }
  ScopedLanguage::Clear();
  // A number in place of a text is not taken as a language, so the answer is the default.
  SetRegistryDword(HKEY_CURRENT_USER, kLanguageKeyPath, kLanguageValueName, 2);
  EXPECT_EQ(plugin.Exec("WA_TRACK", {}).text, "English");
}

TEST(Setup, AnswersStoreTheLanguage) {
  const ScopedLanguage savedLanguage;
  using Action = BoxAnswerer::Action;
  // Cancel and Close are answers too: they store English and do not keep the language that was
  // there.
  const struct {
    Action action;
    const char* stored;
    const char* waTrack;
  } rows[] = {
      {Action::Yes, "Ukrainian", "Ukrainian"},
      {Action::No, "Russian", "Russian"},
      {Action::Cancel, "English", "English"},
      {Action::Close, "English", "English"},
  };
  PluginLibrary plugin(PluginPath());
  for (const auto& row : rows) {
    ScopedLanguage::Clear();
    // Every row starts from Russian, so the rows that store another language must really change
    // the value. Initialize comes after it.
    ScopedLanguage::Store("Russian");
    plugin.Initialize();
    const auto languageBefore = plugin.Exec("WA_TRACK", {}).text;
    BoxAnswerer answerer{row.action, {}, {}, false, {}};
    // Started before Setup, which does not return until its boxes are answered.
    HANDLE thread = CreateThread(nullptr, 0, BoxAnswerer::Run, &answerer, 0, nullptr);
    const auto error = plugin.Setup();
    // The answerer writes its fields on the other thread, so they are read only after this wait.
    WaitForSingleObject(thread, 70000);
    CloseHandle(thread);
    EXPECT_FALSE(error);
    EXPECT_EQ(answerer.questionText, tbp::kSetupQuestionText);
    EXPECT_TRUE(answerer.noticeShown);
    EXPECT_EQ(answerer.noticeText, tbp::kSetupNoticeText);
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kLanguageKeyPath, kLanguageValueName),
              row.stored);
    EXPECT_EQ(languageBefore, "Russian");
    EXPECT_EQ(plugin.Exec("WA_TRACK", {}).text, row.waTrack);  // read again, no restart
    plugin.Finalize();
  }
}

TEST(Exports, VersionResource) {
  const std::string path = PluginPath();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  // The pointers that VerQueryValueA gives below point into this block, so it has to live as long
  // as they are used.
  std::string data(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, data.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  // The major number is in the high word and the minor in the low one: 2.1 would be 0x00020001.
  // The patch number goes into the high word of the LS half, whose low word stays 0.
  constexpr DWORD kVersionMS = TBP_VERSION_MAJOR << 16 | TBP_VERSION_MINOR;
  EXPECT_EQ(fixed->dwFileVersionMS, kVersionMS);
  EXPECT_EQ(fixed->dwProductVersionMS, kVersionMS);
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(TBP_VERSION_PATCH) << 16);
  char* text = nullptr;
  // The block's name joins language 0409 and code page 04E4, which is 1252. The texts are found
  // under exactly this name.
  ASSERT_TRUE(VerQueryValueA(data.data(), "\\StringFileInfo\\040904E4\\FileVersion",
                             reinterpret_cast<void**>(&text), &length));
  // The whole version (MAJOR.MINOR.PATCH), as the package names it; TBP_GetVersion gives two.
  EXPECT_EQ(std::string_view(text), TBP_VERSION_TEXT);
  ASSERT_TRUE(VerQueryValueA(data.data(), "\\StringFileInfo\\040904E4\\FileDescription",
                             reinterpret_cast<void**>(&text), &length));
  EXPECT_GT(std::strlen(text), 10u);
}

namespace {

// Gives Everyone exactly `access` to the key (the owner keeps the right to change that).
bool SetKeyAccess(std::string_view path, DWORD access) {
  HKEY key = nullptr;
  // Asks for no more than the right to read and change the key's access. The owner has that even
  // after an earlier call left KEY_READ, so a second call can undo the first.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(path).c_str(), 0, WRITE_DAC | READ_CONTROL, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  // An ACL must be aligned to a DWORD, which a plain byte array does not promise. 256 bytes are
  // ample for the header and one entry.
  alignas(DWORD) BYTE aclBuffer[256];
  auto* acl = reinterpret_cast<PACL>(aclBuffer);
  InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION);
  AddAccessAllowedAce(acl, ACL_REVISION, access, everyone);
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  // The list has a single entry, so what it does not grant is refused. The descriptor only points
  // at the list, which must therefore stay in place until RegSetKeySecurity has run.
  SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
  const bool ok = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
  FreeSid(everyone);
  RegCloseKey(key);
  return ok;
}

}  // namespace

TEST(Language, KeyTheUserMayOnlyReadIsStillRead) {
  const ScopedLanguage savedLanguage;
  PluginLibrary plugin(PluginPath());
  ScopedLanguage::Clear();
  ScopedLanguage::Store("Russian");
  ASSERT_TRUE(SetKeyAccess(kLanguageKeyPath, KEY_READ));
  HKEY full = nullptr;
  // Tries whether the restriction takes effect. Where full access is still given, reading the key
  // would prove nothing, and the test is skipped below.
  const bool fullAccessRefused = RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(kLanguageKeyPath).c_str(),
                                               0, KEY_ALL_ACCESS, &full) != ERROR_SUCCESS;
  if (full != nullptr) RegCloseKey(full);
  const std::string language = plugin.Exec("WA_TRACK", {}).text;
  // The access is given back before anything is checked, so that the key can be deleted and the
  // saved language restored whatever the result.
  SetKeyAccess(kLanguageKeyPath, KEY_ALL_ACCESS);
  ScopedLanguage::Clear();
  if (!fullAccessRefused) GTEST_SKIP() << "this registry does not enforce key access";
  EXPECT_EQ(language, "Russian");
}

TEST(Setup, FailedRegistryWriteReachesTheHost) {
  const ScopedLanguage savedLanguage;
  PluginLibrary plugin(PluginPath());
  ScopedLanguage::Clear();
  ScopedLanguage::Store("English");
  ASSERT_TRUE(SetKeyAccess(kLanguageKeyPath, KEY_READ));
  // Yes would store Ukrainian over English, so a write that got through would show in the stored
  // value.
  BoxAnswerer answerer{BoxAnswerer::Action::Yes, {}, {}, false, {}};
  HANDLE thread = CreateThread(nullptr, 0, BoxAnswerer::Run, &answerer, 0, nullptr);
  const auto error = plugin.Setup();
  if (!answerer.noticeShown) {
    // The notice box is not shown after a failed write: stop the answerer's wait for it.
    TerminateThread(thread, 0);
  }
  WaitForSingleObject(thread, 70000);
  CloseHandle(thread);
  // The order matters: access first, then the value is read, then the key is removed. The
  // assertion that can end the test comes after all three, so no restricted key is left behind.
  SetKeyAccess(kLanguageKeyPath, KEY_ALL_ACCESS);
  const auto stored = ReadRegistryString(HKEY_CURRENT_USER, kLanguageKeyPath, kLanguageValueName);
  ScopedLanguage::Clear();
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, tbp::kRegistryWriteError);
  EXPECT_FALSE(answerer.noticeShown);
  // The failed write must leave the old value whole.
  EXPECT_EQ(stored, "English");
  // The host goes on.
  EXPECT_EQ(plugin.Name(), kName);
}
