// The information page through the real Plugin.TBP: suites named Ru* run under code page 1251.
// The expected pages are put together here from Windows-1251 literals, apart from the
// plug-in's own UTF-8 texts and their conversion at run time.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/cp1251.hpp"
#include "e2e.hpp"

using namespace tbp::e2e;
using tbp::operator""_cp1251;
using tbp::host::PluginLibrary;

namespace {

template <std::size_t N>
std::string Bytes(const tbp::Cp1251Text<N>& text) {
  return std::string(text.view());
}

// Shared pieces S1 to S19, then the language pieces T1 to T22 of each language.
const std::vector<std::string> kSkeleton = {
    Bytes(R"(<html><head><style>BODY{backgorund:Window;COLOR:#000000;FONT:10pt arial,)"
          R"(sans-serif;}div{margin:0.5em;padding-left:4em;text-indent:-10em;)"
          R"(font-family:verdana,arial,sans-serif;font-size:8.5pt;line-height: 140%;)"
          R"(}span{color:#888077;width:10em;padding:40px;vertical-align:bottom;)"
          R"(white-space:nowrap;text-align: right;padding-right:3em;}TD{COLOR:#000000;)"
          R"(FONT:10pt arial,sans-serif;}</style></head><body><hr><table border="0" )"
          R"(bgcolor=#ffffcc width=100%><tr><td align=center width=100%><h1>Orvane’s )"
          R"(Plug-in</h1></tr></table><br><table align="center" border="0" width="90%"><tr )"
          R"(bgcolor="#f1f1f1"><td><div><span>[Macro]</span><b>%WINAMP</b></div><div><span>)"
          R"([Description]</span>)"_cp1251),                             // S1
    Bytes(R"(</div><div><span>[Example]</span>%WINAMP<br><b>)"_cp1251),  // S2
    Bytes(R"(</b></div></td></tr><tr><td><div><span>[Macro]</span><b>%WA_PLAY,%WA_STOP,)"
          R"(%WA_PAUSE</b></div><div><span>[Description]</span>)"_cp1251),  // S3
    Bytes(R"(</div><div><span>[Example]</span>%WA_PLAY,%WA_STOP,%WA_PAUSE</div></td></tr>)"
          R"(<tr bgcolor="#f1f1f1"><td><div><span>[Macro]</span><b>%WA_TRACK</b></div><div>)"
          R"(<span>[Description]</span>)"_cp1251),  // S4
    Bytes(R"(</div><div><span>[Example] </span>%WA_TRACK<br><b>30</b><br></div></td></tr>)"
          R"(<tr><td><div><span>[Macro]</span><b>%TAGINFO</b></div><div><span>)"
          R"([Description]</span>)"_cp1251),                              // S5
    Bytes(R"(<br>%TAGINFO("TagVersion","Track","Element")<br>)"_cp1251),  // S6
    Bytes(R"(Composer,OrigArtist,CopyRight,URL,EncodedBy</div><div><span>[Example]</span>)"
          R"(%TAGINFO(1,"C:\Music\Song.mp3",Artist)<br><b>Apocalyptica</b><br>%TAGINFO(2,)"
          R"(%WA_TRACK,URL)<br><b>http://www.example.com/</b></div></td></tr><tr )"
          R"(bgcolor="#f1f1f1"><td><div><span>[Macro]</span><b>%NEWYEAR</b></div><div>)"
          R"(<span>[Description]</span>)"_cp1251),  // S7
    Bytes(R"(<br></div><div><span>[Example]</span>%NEWYEAR<br><b>236</b><br></div></td>)"
          R"(</tr><tr><td><div><span>[Macro]</span><b>%DAYSTOL</b></div><div><span>)"
          R"([Description]</span>)"_cp1251),                    // S8
    Bytes(R"(:<br>%DAYSTO("Day"."Month"."Year")<br>)"_cp1251),  // S9
    Bytes(R"(</div><div><span>[Example]</span>%DAYSTO(7.01.2005)<br><b>243</b></div></td>)"
          R"(</tr><tr bgcolor="#f1f1f1"><td><div><span>[Macro]</span><b>%WINDOWS</b></div>)"
          R"(<div><span>[Description]</span>)"_cp1251),  // S10
    Bytes(R"(</div><div><span>[Example]</span>%WINDOWS<br><b>Windows XP Service Pack 1</b>)"
          R"(</div></td></tr><tr><td><div><span>[Macro]</span><b>%VIDEO</b></div><div>)"
          R"(<span>[Description]</span>)"_cp1251),  // S11
    Bytes(R"(</div><div><span>[Example]</span>%VIDEO<br><b>3dfx Voodoo 3000</b></div></td>)"
          R"(</tr><tr bgcolor="#f1f1f1"><td><div><span>[Macro]</span><b>%CPU_NAME</b></div>)"
          R"(<div><span>[Description]</span>)"_cp1251),  // S12
    Bytes(R"(</div><div><span>[Example]</span>%CPU_NAME<br><b>AMD Duron(tm) Processor,</b>)"
          R"(</div></td></tr><tr><td><div><span>[Macro]</span><b>%CPU_FQ</b></div><div>)"
          R"(<span>[Description]</span>)"_cp1251),  // S13
    Bytes(R"(</div><div><span>[Example]</span>%CPU_FQ<br><b>831.25</b></div></td></tr><tr )"
          R"(bgcolor="#f1f1f1"><td><div><span>[Macro]</span><b>%RAM</b></div><div><span>)"
          R"([Description]</span>)"_cp1251),  // S14
    Bytes(R"(</div><div><span>[Example]</span>%RAM<br><b>256</b></div></td></tr><tr><td>)"
          R"(<div><span>[Macro]</span><b>%DISKSPACE</b></div><div><span>)"
          R"([Description]</span>)"_cp1251),                  // S15
    Bytes(R"(<br>%DISKSPACE("Letter","Total")<br>)"_cp1251),  // S16
    Bytes(
        R"(</div><div><span>[Example]</span>%DISKSPACE(C,true)<br><b>10.1 Gb</b><br>)"
        R"(%DISKSPACE(C)<br><b>x2.5 Gb</b></div></td></tr><tr bgcolor="#f1f1f1"><td><div>)"
        R"(<span>[Macro]</span><b>%LYRIC</b></div><div><span>[Description]</span>)"_cp1251),  // S17
    Bytes(R"(<br>%LYRIC("C")<br>)"_cp1251),                                                   // S18
    Bytes(R"(</div><div><span>[Example]</span>%LYRIC(1)<br><b>Страдая всё жду я со злости )"
          R"(<br>Забывшись молюсь я в постели <br>В мученьях приду я со злости <br>Ликуя )"
          R"(сплю сладко разбойник.</b></div></td></tr></table><p align="right"><big><b>)"
          R"(Orvane</b><big></p><br><br></body></html>)"_cp1251),  // S19
};

const std::vector<std::string> kEnglishTexts = {
    Bytes(R"(Reurns status of Winamp and current song)"_cp1251),                        // T1
    Bytes(R"(Winamp is playing Manowar - Secret Of Steel)"_cp1251),                     // T2
    Bytes(R"(Winamp control - Play/Stop/Pause)"_cp1251),                                // T3
    Bytes(R"(Returns Winamp current track number)"_cp1251),                             // T4
    Bytes(R"(Returns information of the ID3 Tag ver 1.x, 2.x<br>Parameters:)"_cp1251),  // T5
    Bytes(R"(TagVersion - 1 or 2 -version of ID3 Tag<br>)"_cp1251),                     // T6
    Bytes(R"(Track - number of song in Winamp playlist, or path to the file. You can also )"
          R"(use %WA_TRACK)"_cp1251),  // T7
    Bytes(R"(<br>Element-Nescesary element:TrackNo,Title,Artist,Album,Year,Genre,)"
          R"(Comment.<br>)"_cp1251),                                                       // T8
    Bytes(R"(Only for ID3Tag ver2.x:)"_cp1251),                                            // T9
    Bytes(R"(Returns number of days, ramaining to New Year)"_cp1251),                      // T10
    Bytes(R"(Returns numer of days, remaining to indicated date<br>Parameters:)"_cp1251),  // T11
    Bytes(R"(Day - day<br>Month - month<br>Year - year)"_cp1251),                          // T12
    Bytes(R"(Returns Operating System’s name)"_cp1251),                                    // T13
    Bytes(R"(Returns Videocard’s name)"_cp1251),                                           // T14
    Bytes(R"(Returns CPU name)"_cp1251),                                                   // T15
    Bytes(R"(Returns CPU frequency)"_cp1251),                                              // T16
    Bytes(R"(Returns quantity of RAM in megabytes)"_cp1251),                               // T17
    Bytes(R"(Returns quantity of hard disk space<br>Parameters:)"_cp1251),                 // T18
    Bytes(R"(Letter - leter of disk<br>)"_cp1251),                                         // T19
    Bytes(R"(Total - should be true, if it’s nescesary to return total space, otherwise )"
          R"(free space will be returned<br>)"_cp1251),          // T20
    Bytes(R"(Return senseless poems. <br>Parameters:)"_cp1251),  // T21
    Bytes(R"(С - number of couplets<br>This macro was translated from MS Visual Basic of )"
          R"(the same name macro for MS Word)"_cp1251),  // T22
};

const std::vector<std::string> kRussianTexts = {
    Bytes(R"(Возвращает статус плеера Winamp и текущую песню)"_cp1251),                   // T1
    Bytes(R"(Winamp играет Manowar - Secret Of Steel)"_cp1251),                           // T2
    Bytes(R"(Управляют плеером Winamp - Прогирать/Снять с паузы, Стоп, Пауза.)"_cp1251),  // T3
    Bytes(R"(Возвращает номер текущей песни Winamp)"_cp1251),                             // T4
    Bytes(R"(Возвращает информацию ID3 тэгов версий 1.x, 2.x<br>Параметры:)"_cp1251),     // T5
    Bytes(R"(TagVersion - 1 или 2 -версии ID3 тегу<br>)"_cp1251),                         // T6
    Bytes(R"(Track - номер песни в плейлисте Winamp, или путь к файлу. Можна также )"
          R"(использовать %WA_TRACK)"_cp1251),  // T7
    Bytes(
        R"(<br>Element-искомый элемент:TrackNo,Title,Artist,Album,Year,Genre,Comment.<br>)"_cp1251),  // T8
    Bytes(R"(Только для ID3Tag ver2.x:)"_cp1251),                                         // T9
    Bytes(R"(Возвращает количество дней, оставшихся до Нового Года)"_cp1251),             // T10
    Bytes(R"(Возвращает количество дней до указаної даты<br>Параметры)"_cp1251),          // T11
    Bytes(R"(Day - день<br>Month - месяц<br>Year - год)"_cp1251),                         // T12
    Bytes(R"(Возвращает имя Операционной Системы)"_cp1251),                               // T13
    Bytes(R"(Возвращает имя видеокарты)"_cp1251),                                         // T14
    Bytes(R"(Возвращает имя процессора)"_cp1251),                                         // T15
    Bytes(R"(Возвращает частоту процессора)"_cp1251),                                     // T16
    Bytes(R"(Возвращает количество физической оперативной памяти в мегабайтах)"_cp1251),  // T17
    Bytes(R"(Возвращает количество места на диске<br>Параметры:)"_cp1251),                // T18
    Bytes(R"(Letter - буква нужного диска<br>)"_cp1251),                                  // T19
    Bytes(
        R"(Total - должно быть true, если нужно, чтобы макрос возвращал вместимость )"
        R"(диска, в иных случаях макрос будет возвращать количество свободного места<br>)"_cp1251),  // T20
    Bytes(R"(Возвращает стихи без смысла. <br>Параметры:)"_cp1251),  // T21
    Bytes(R"(С - количество куплетов<br>Этот макрос был переведен с языка Visual Basic )"
          R"(одноименного макроса для MS Word)"_cp1251),  // T22
};

const std::vector<std::string> kUkrainianTexts = {
    Bytes(R"(Повертає статус плеєра Winamp та поточну пісню)"_cp1251),  // T1
    Bytes(R"(Винампа грає Manowar - Secret Of Steel)"_cp1251),          // T2
    Bytes(
        R"(Керують плеєром Winamp - Програти/Зняти з паузи, Зупинити, Поставити на паузу.)"_cp1251),  // T3
    Bytes(R"(Повертає номер поточної пісні Winamp)"_cp1251),                         // T4
    Bytes(R"(Повертає інформацію ID3 тегів версій 1.x, 2.x<br>Параметри:)"_cp1251),  // T5
    Bytes(R"(TagVersion - 1 або 2 -версії ID3 тегу<br>)"_cp1251),                    // T6
    Bytes(R"(Track - номер пісні в плейлісті Winamp, або шлях до файлу, можна також )"
          R"(використовувати %WA_TRACK)"_cp1251),  // T7
    Bytes(
        R"(<br>Element-шуканий елемент:TrackNo,Title,Artist,Album,Year,Genre,Comment.<br>)"_cp1251),  // T8
    Bytes(R"(Тільки для ID3Tag ver2.x:)"_cp1251),                                     // T9
    Bytes(R"(Повертає кількість днів до Нового Року)"_cp1251),                        // T10
    Bytes(R"(Повертає кількість днів до вказаної дати<br>Параметри)"_cp1251),         // T11
    Bytes(R"(Day - день<br>Month - місяць<br>Year - рік)"_cp1251),                    // T12
    Bytes(R"(Повертає ім’я Операційної Системи)"_cp1251),                             // T13
    Bytes(R"(Повертає ім’я відеокарти)"_cp1251),                                      // T14
    Bytes(R"(Повертає ім’я процесора)"_cp1251),                                       // T15
    Bytes(R"(Повертає частоту процесора)"_cp1251),                                    // T16
    Bytes(R"(Повертає кількість фізичної оперативної пам’яті в мегабайтах)"_cp1251),  // T17
    Bytes(R"(Повертає кількість місця на диску<br>Параметри:)"_cp1251),               // T18
    Bytes(R"(Letter - буква потрібного диску<br>)"_cp1251),                           // T19
    Bytes(R"(Total - має бути true, якщо треба, щоб макрос повертав місткість диску,в )"
          R"(інших випадках макрос повертатиме кількість вільного місця<br>)"_cp1251),  // T20
    Bytes(R"(Повертає вірші без смислу. <br>Параметри:)"_cp1251),                       // T21
    Bytes(R"(С - кількість строф<br>Цей макрос був перекладений з мови Visual Basic )"
          R"(однойменного макроса для MS Word)"_cp1251),  // T22
};

// The page: pieces joined in this order with nothing between them.
std::string ExpectedPage(const std::vector<std::string>& texts) {
  std::istringstream order(
      "S1 T1 S2 T2 S3 T3 S4 T4 S5 T5 S6 T6 T7 T8 T9 S7 T10 S8 T11 S9 T12 S10 T13 S11 T14 S12 "
      "T15 S13 T16 S14 T17 S15 T18 S16 T19 T20 S17 T21 S18 T22 S19");
  std::string page;
  for (std::string piece; order >> piece;) {
    const auto& table = piece[0] == 'S' ? kSkeleton : texts;
    page += table.at(std::stoul(piece.substr(1)) - 1);
  }
  return page;
}

constexpr char kLanguageValue[] = "OVPluginLanguage";

// Stores the plug-in's language for one test and puts back what was stored before.
class StoredLanguage {
 public:
  explicit StoredLanguage(const char* name)
      : previous_(ReadRegistryString(HKEY_CURRENT_USER, kLanguageKey, kLanguageValue)) {
    Store(name);
  }
  ~StoredLanguage() {
    if (previous_) {
      SetRegistryString(HKEY_CURRENT_USER, kLanguageKey, kLanguageValue, *previous_);
      return;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kLanguageKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueA(key, kLanguageValue);
      RegCloseKey(key);
    }
  }
  StoredLanguage(const StoredLanguage&) = delete;
  StoredLanguage& operator=(const StoredLanguage&) = delete;
  void Store(const char* name) {
    SetRegistryString(HKEY_CURRENT_USER, kLanguageKey, kLanguageValue, name);
  }

 private:
  std::optional<std::string> previous_;
};

bool HasControlByte(const std::string& page) {
  return std::any_of(page.begin(), page.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

TEST(RuInfoPage, EachStoredLanguageGivesItsPageByteForByte) {
  const struct {
    const char* stored;
    const std::vector<std::string>& texts;
  } cases[] = {
      {"English", kEnglishTexts}, {"Russian", kRussianTexts}, {"Ukrainian", kUkrainianTexts}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const StoredLanguage language(c.stored);
    PluginLibrary plugin(PluginPath());
    plugin.Initialize();
    const std::string page = plugin.Info();
    EXPECT_EQ(page, ExpectedPage(c.texts));
    EXPECT_FALSE(HasControlByte(page));
    plugin.Finalize();
  }
}

TEST(RuInfoPage, BeforeInitializeThePageIsUkrainian) {
  const StoredLanguage language("English");
  PluginLibrary plugin(PluginPath());
  EXPECT_EQ(plugin.Info(), ExpectedPage(kUkrainianTexts));
}

TEST(RuInfoPage, SizeQueryGivesTheLengthOfTheCopiedPage) {
  const StoredLanguage language("Russian");
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  const std::string expected = ExpectedPage(kRussianTexts);
  const auto getInfo = plugin.exports().GetInfo;
  const std::int32_t size = getInfo(nullptr, 0);
  EXPECT_EQ(size, static_cast<std::int32_t>(expected.size()));
  std::vector<char> buffer(static_cast<std::size_t>(size) + 16, '\xCC');
  EXPECT_EQ(getInfo(buffer.data(), size), size);
  EXPECT_EQ(std::string(buffer.data(), static_cast<std::size_t>(size)), expected);
  EXPECT_EQ(buffer[static_cast<std::size_t>(size)], '\xCC');  // no terminating zero
  plugin.Finalize();
}

TEST(RuInfoPage, LanguageStoredLaterShowsOnlyAfterWaTrack) {
  StoredLanguage language("English");
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  language.Store("Russian");
  EXPECT_EQ(plugin.Info(), ExpectedPage(kEnglishTexts));
  EXPECT_TRUE(plugin.Exec("WA_TRACK", {}).completed);
  EXPECT_EQ(plugin.Info(), ExpectedPage(kRussianTexts));
  plugin.Finalize();
}

// Under code page 1252 the Cyrillic letters have no byte; the page is still delivered, every
// other character in place.
TEST(InfoPage, CodePageWithoutCyrillicLosesOnlyCyrillicLetters) {
  const StoredLanguage language("Russian");
  PluginLibrary plugin(PluginPath());
  plugin.Initialize();
  const std::string expected = ExpectedPage(kRussianTexts);
  const std::string page = plugin.Info();
  ASSERT_EQ(page.size(), expected.size());
  for (std::size_t i = 0; i < page.size(); ++i) {
    const auto byte = static_cast<unsigned char>(expected[i]);
    if (byte < 0x80 || byte == 0x92) {
      ASSERT_EQ(page[i], expected[i]) << "at " << i;
    } else {
      ASSERT_EQ(page[i], '?') << "at " << i;
    }
  }
  plugin.Finalize();
}
