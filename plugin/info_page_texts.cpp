/*
 * Assembles the plug-in's HTML help page in one of three languages by interleaving two tables of
 * text fragments. One table holds the markup, macro names and samples common to every language;
 * the other holds one row of translated phrases per language. A third table fixes the sequence in
 * which fragments of both are joined, so a new translation needs a row of phrases but no change to
 * the layout. The builder first looks up the language's row, then sums the lengths, then walks the
 * sequence and appends. The tables are constants, so calls share no changing state and need no
 * particular order.
 */
#include "plugin/info_page_texts.hpp"

#include <cstdint>

namespace tbp {

// S1 to S19: the banner, the table of macros with their labels, headings, parameter lists and
// examples, and the closing signature.
constexpr TInfoPageSkeleton InfoPageSkeleton = {
    // S1
    R"(<html><head><style>BODY{backgorund:Window;COLOR:#000000;FONT:10pt arial,sans-serif;)"
    R"(}div{margin:0.5em;padding-left:4em;text-indent:-10em;font-family:verdana,arial,)"
    R"(sans-serif;font-size:8.5pt;line-height: 140%;}span{color:#888077;width:10em;)"
    R"(padding:40px;vertical-align:bottom;white-space:nowrap;text-align: right;)"
    R"(padding-right:3em;}TD{COLOR:#000000;FONT:10pt arial,sans-serif;}</style></head>)"
    R"(<body><hr><table border="0" bgcolor=#ffffcc width=100%><tr><td align=center )"
    R"(width=100%><h1>Orvane’s Plug-in</h1></tr></table><br><table align="center" )"
    R"(border="0" width="90%"><tr bgcolor="#f1f1f1"><td><div><span>[Macro]</span><b>)"
    R"(%WINAMP</b></div><div><span>[Description]</span>)",
    // S2
    R"(</div><div><span>[Example]</span>%WINAMP<br><b>)",
    // S3
    R"(</b></div></td></tr><tr><td><div><span>[Macro]</span><b>%WA_PLAY,%WA_STOP,)"
    R"(%WA_PAUSE</b></div><div><span>[Description]</span>)",
    // S4
    R"(</div><div><span>[Example]</span>%WA_PLAY,%WA_STOP,%WA_PAUSE</div></td></tr><tr )"
    R"(bgcolor="#f1f1f1"><td><div><span>[Macro]</span><b>%WA_TRACK</b></div><div><span>)"
    R"([Description]</span>)",
    // S5
    R"(</div><div><span>[Example] </span>%WA_TRACK<br><b>30</b><br></div></td></tr><tr><td>)"
    R"(<div><span>[Macro]</span><b>%TAGINFO</b></div><div><span>[Description]</span>)",
    // S6
    R"(<br>%TAGINFO("TagVersion","Track","Element")<br>)",
    // S7
    R"(Composer,OrigArtist,CopyRight,URL,EncodedBy</div><div><span>[Example]</span>)"
    R"(%TAGINFO(1,"C:\Music\Song.mp3",Artist)<br><b>Apocalyptica</b><br>%TAGINFO(2,)"
    R"(%WA_TRACK,URL)<br><b>http://www.example.com/</b></div></td></tr><tr )"
    R"(bgcolor="#f1f1f1"><td><div><span>[Macro]</span><b>%NEWYEAR</b></div><div><span>)"
    R"([Description]</span>)",
    // S8
    R"(<br></div><div><span>[Example]</span>%NEWYEAR<br><b>236</b><br></div></td></tr><tr>)"
    R"(<td><div><span>[Macro]</span><b>%DAYSTOL</b></div><div><span>[Description]</span>)",
    // S9
    R"(:<br>%DAYSTO("Day"."Month"."Year")<br>)",
    // S10
    R"(</div><div><span>[Example]</span>%DAYSTO(7.01.2005)<br><b>243</b></div></td></tr>)"
    R"(<tr bgcolor="#f1f1f1"><td><div><span>[Macro]</span><b>%WINDOWS</b></div><div><span>)"
    R"([Description]</span>)",
    // S11
    R"(</div><div><span>[Example]</span>%WINDOWS<br><b>Windows XP Service Pack 1</b></div>)"
    R"(</td></tr><tr><td><div><span>[Macro]</span><b>%VIDEO</b></div><div><span>)"
    R"([Description]</span>)",
    // S12
    R"(</div><div><span>[Example]</span>%VIDEO<br><b>3dfx Voodoo 3000</b></div></td></tr>)"
    R"(<tr bgcolor="#f1f1f1"><td><div><span>[Macro]</span><b>%CPU_NAME</b></div><div><span>)"
    R"([Description]</span>)",
    // S13
    R"(</div><div><span>[Example]</span>%CPU_NAME<br><b>AMD Duron(tm) Processor,</b></div>)"
    R"(</td></tr><tr><td><div><span>[Macro]</span><b>%CPU_FQ</b></div><div><span>)"
    R"([Description]</span>)",
    // S14
    R"(</div><div><span>[Example]</span>%CPU_FQ<br><b>831.25</b></div></td></tr><tr )"
    R"(bgcolor="#f1f1f1"><td><div><span>[Macro]</span><b>%RAM</b></div><div><span>)"
    R"([Description]</span>)",
    // S15
    R"(</div><div><span>[Example]</span>%RAM<br><b>256</b></div></td></tr><tr><td><div>)"
    R"(<span>[Macro]</span><b>%DISKSPACE</b></div><div><span>[Description]</span>)",
    // S16
    R"(<br>%DISKSPACE("Letter","Total")<br>)",
    // S17
    R"(</div><div><span>[Example]</span>%DISKSPACE(C,true)<br><b>10.1 Gb</b><br>)"
    R"(%DISKSPACE(C)<br><b>x2.5 Gb</b></div></td></tr><tr bgcolor="#f1f1f1"><td><div><span>)"
    R"([Macro]</span><b>%LYRIC</b></div><div><span>[Description]</span>)",
    // S18
    R"(<br>%LYRIC("C")<br>)",
    // S19
    R"(</div><div><span>[Example]</span>%LYRIC(1)<br><b>Страдая всё жду я со злости <br>)"
    R"(Забывшись молюсь я в постели <br>В мученьях приду я со злости <br>Ликуя сплю сладко )"
    R"(разбойник.</b></div></td></tr></table><p align="right"><big><b>Orvane</b><big></p>)"
    R"(<br><br></body></html>)",
};

namespace {

// The language pieces of each language, indexed by TPluginLanguage.
constexpr std::array<TInfoPageTexts, 3> kTexts = {{
    // Ukrainian
    {
        R"(Повертає статус плеєра Winamp та поточну пісню)",                                  // T1
        R"(Винампа грає Manowar - Secret Of Steel)",                                          // T2
        R"(Керують плеєром Winamp - Програти/Зняти з паузи, Зупинити, Поставити на паузу.)",  // T3
        R"(Повертає номер поточної пісні Winamp)",                                            // T4
        R"(Повертає інформацію ID3 тегів версій 1.x, 2.x<br>Параметри:)",                     // T5
        R"(TagVersion - 1 або 2 -версії ID3 тегу<br>)",                                       // T6
        R"(Track - номер пісні в плейлісті Winamp, або шлях до файлу, можна також )"
        R"(використовувати %WA_TRACK)",                                                       // T7
        R"(<br>Element-шуканий елемент:TrackNo,Title,Artist,Album,Year,Genre,Comment.<br>)",  // T8
        R"(Тільки для ID3Tag ver2.x:)",                                                       // T9
        R"(Повертає кількість днів до Нового Року)",                                          // T10
        R"(Повертає кількість днів до вказаної дати<br>Параметри)",                           // T11
        R"(Day - день<br>Month - місяць<br>Year - рік)",                                      // T12
        R"(Повертає ім’я Операційної Системи)",                                               // T13
        R"(Повертає ім’я відеокарти)",                                                        // T14
        R"(Повертає ім’я процесора)",                                                         // T15
        R"(Повертає частоту процесора)",                                                      // T16
        R"(Повертає кількість фізичної оперативної пам’яті в мегабайтах)",                    // T17
        R"(Повертає кількість місця на диску<br>Параметри:)",                                 // T18
        R"(Letter - буква потрібного диску<br>)",                                             // T19
        R"(Total - має бути true, якщо треба, щоб макрос повертав місткість диску,в інших )"
        R"(випадках макрос повертатиме кількість вільного місця<br>)",  // T20
        R"(Повертає вірші без смислу. <br>Параметри:)",                 // T21
        R"(С - кількість строф<br>Цей макрос був перекладений з мови Visual Basic однойменного )"
        R"(макроса для MS Word)",  // T22
    },
    // English
    {
        R"(Reurns status of Winamp and current song)",                        // T1
        R"(Winamp is playing Manowar - Secret Of Steel)",                     // T2
        R"(Winamp control - Play/Stop/Pause)",                                // T3
        R"(Returns Winamp current track number)",                             // T4
        R"(Returns information of the ID3 Tag ver 1.x, 2.x<br>Parameters:)",  // T5
        R"(TagVersion - 1 or 2 -version of ID3 Tag<br>)",                     // T6
        R"(Track - number of song in Winamp playlist, or path to the file. You can also use )"
        R"(%WA_TRACK)",  // T7
        R"(<br>Element-Nescesary element:TrackNo,Title,Artist,Album,Year,Genre,Comment.<br>)",  // T8
        R"(Only for ID3Tag ver2.x:)",                                            // T9
        R"(Returns number of days, ramaining to New Year)",                      // T10
        R"(Returns numer of days, remaining to indicated date<br>Parameters:)",  // T11
        R"(Day - day<br>Month - month<br>Year - year)",                          // T12
        R"(Returns Operating System’s name)",                                    // T13
        R"(Returns Videocard’s name)",                                           // T14
        R"(Returns CPU name)",                                                   // T15
        R"(Returns CPU frequency)",                                              // T16
        R"(Returns quantity of RAM in megabytes)",                               // T17
        R"(Returns quantity of hard disk space<br>Parameters:)",                 // T18
        R"(Letter - leter of disk<br>)",                                         // T19
        R"(Total - should be true, if it’s nescesary to return total space, otherwise free )"
        R"(space will be returned<br>)",               // T20
        R"(Return senseless poems. <br>Parameters:)",  // T21
        R"(С - number of couplets<br>This macro was translated from MS Visual Basic of the )"
        R"(same name macro for MS Word)",  // T22
    },
    // Russian
    {
        R"(Возвращает статус плеера Winamp и текущую песню)",                   // T1
        R"(Winamp играет Manowar - Secret Of Steel)",                           // T2
        R"(Управляют плеером Winamp - Прогирать/Снять с паузы, Стоп, Пауза.)",  // T3
        R"(Возвращает номер текущей песни Winamp)",                             // T4
        R"(Возвращает информацию ID3 тэгов версий 1.x, 2.x<br>Параметры:)",     // T5
        R"(TagVersion - 1 или 2 -версии ID3 тегу<br>)",                         // T6
        R"(Track - номер песни в плейлисте Winamp, или путь к файлу. Можна также использовать )"
        R"(%WA_TRACK)",                                                                       // T7
        R"(<br>Element-искомый элемент:TrackNo,Title,Artist,Album,Year,Genre,Comment.<br>)",  // T8
        R"(Только для ID3Tag ver2.x:)",                                                       // T9
        R"(Возвращает количество дней, оставшихся до Нового Года)",                           // T10
        R"(Возвращает количество дней до указаної даты<br>Параметры)",                        // T11
        R"(Day - день<br>Month - месяц<br>Year - год)",                                       // T12
        R"(Возвращает имя Операционной Системы)",                                             // T13
        R"(Возвращает имя видеокарты)",                                                       // T14
        R"(Возвращает имя процессора)",                                                       // T15
        R"(Возвращает частоту процессора)",                                                   // T16
        R"(Возвращает количество физической оперативной памяти в мегабайтах)",                // T17
        R"(Возвращает количество места на диске<br>Параметры:)",                              // T18
        R"(Letter - буква нужного диска<br>)",                                                // T19
        R"(Total - должно быть true, если нужно, чтобы макрос возвращал вместимость диска, в )"
        R"(иных случаях макрос будет возвращать количество свободного места<br>)",  // T20
        R"(Возвращает стихи без смысла. <br>Параметры:)",                           // T21
        R"(С - количество куплетов<br>Этот макрос был переведен с языка Visual Basic )"
        R"(одноименного макроса для MS Word)",  // T22
    },
}};

// Where each piece of the page comes from: a skeleton piece or a language piece, numbered
// from 1. Language pieces follow the "[Description]</span>" that ends the skeleton piece before
// them; T6 to T9 and T19 and T20 follow one another directly.
struct TPagePiece {
  // Selects the table that number counts in: true for the skeleton that all languages use, false
  // for the row of the language being built. The order can therefore be written once, without
  // naming a language.
  bool shared;
  // Counts from 1, to match the S1 and T1 labels beside the texts, and is lowered by one at the
  // lookup. Valid values are 1 to 19 for a skeleton piece and 1 to 22 for a language piece.
  // Nothing checks this at run time, and 0 would read in front of the table.
  std::uint8_t number;
};

// Shorthand that keeps the order table readable as a sequence of labels. It is constexpr so that
// the whole table is built at compile time; S(3) becomes {true, 3}, the third skeleton piece.
constexpr TPagePiece S(std::uint8_t number) {
  return {true, number};
}
// The counterpart for translated pieces: T(3) becomes {false, 3}, which stands for a different
// text in each language but for the same place on the page.
constexpr TPagePiece T(std::uint8_t number) {
  return {false, number};
}

// Each of the 19 skeleton and 22 language pieces appears exactly once. The start shows the
// pattern: S1 ends at the description label of %WINAMP, T1 fills it in, S2 closes that block and
// opens the example in bold, T2 is the sample answer, and S3 closes the bold text and moves on to
// the next macro. Tags opened in one piece are closed in a later one, so moving an entry breaks
// the markup as well as the reading order. S7 even continues the sentence that T9 begins, with the
// list of further tag elements.
constexpr TPagePiece kPageOrder[] = {
    S(1),  T(1),  S(2),  T(2),  S(3),  T(3),  S(4),  T(4),  S(5),  T(5),  S(6),
    T(6),  T(7),  T(8),  T(9),  S(7),  T(10), S(8),  T(11), S(9),  T(12), S(10),
    T(13), S(11), T(14), S(12), T(15), S(13), T(16), S(14), T(17), S(15), T(18),
    S(16), T(19), T(20), S(17), T(21), S(18), T(22), S(19),
};
// Stops the build when a piece is added to a table but not placed on the page, or the reverse: 19
// + 22 = 41 entries. It compares counts only, so listing one piece twice and leaving another out
// would still compile; whoever edits the order has to keep every piece in it once.
static_assert(std::size(kPageOrder) == kInfoPageSkeletonSize + kInfoPageTextsSize);

}  // namespace

// Gives the row of phrases for a language, or null for a value that is none of the three. The
// pointer leads into a constant table with static lifetime, so the caller neither frees it nor
// needs to copy it.
const TInfoPageTexts* InfoPageTexts(TPluginLanguage language) {
  // The switch serves as the range check for the index below: only the named enumerators reach the
  // table, whatever number was converted to the enum type. With no default label, a compiler that
  // warns about unhandled enumerators can point here when a language is added.
  switch (language) {
    case lgUkrainian:
    case lgEnglish:
    case lgRussian:
      // The enumerator itself is the index, so the rows of kTexts must stay in the order of the
      // enumerators' values, which have to be 0 to 2. A new language needs a row at its own
      // position, a larger array size and a case label here.
      return &kTexts[language];
  }
  // Reached only by a value outside the named enumerators; callers must test for null before using
  // the row.
  return nullptr;
}

// Joins the pieces byte for byte, with no conversion and no escaping. The page thus has the
// encoding in which the literals were compiled, and characters such as < or & in a translated
// phrase act as HTML.
std::string BuildInfoPageUtf8(TPluginLanguage language) {
  const TInfoPageTexts* texts = InfoPageTexts(language);
  // An unknown language gives an empty string, not a skeleton with blank descriptions.
  if (texts == nullptr) return {};
  // Because the order uses each piece once, the sum over both tables is the exact length of the
  // finished page. The single reservation then covers all the appends below, and the string does
  // not have to grow and copy itself along the way.
  std::size_t size = 0;
  for (std::string_view piece : InfoPageSkeleton) size += piece.size();
  for (std::string_view piece : *texts) size += piece.size();
  std::string page;
  page.reserve(size);
  for (const TPagePiece& piece : kPageOrder) {
    // Both tables store their string views contiguously, so one pointer type serves either and the
    // lookup below is the same for both.
    const std::string_view* table = piece.shared ? InfoPageSkeleton.data() : texts->data();
    // Turns the 1-based label into an index: T(1) reads element 0 of the language row, S(19)
    // element 18 of the skeleton. No separator is added between pieces; where a line break is
    // wanted, as between T19 and T20, the piece carries its own <br>.
    page += table[piece.number - 1];
  }
  return page;
}

}  // namespace tbp
