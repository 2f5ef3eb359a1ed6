// The shared conversions of numbers, dates and texts, the per-user folders and temp names, the
// remembered paths, script files and the text scrambling.

#include "framework/util/noxUtilFunctions.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"
#include "support/TestText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTranslator>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlField>
#include <QtSql/QSqlRecord>

#include <cmath>
#include <limits>

namespace {

// Takes the parts in the order in which German dates are written, as QDate wants the year first.
QDate D(int day, int month, int year)
{
  return QDate(year, month, day);
}

// Creates missing parent folders and replaces an existing file. A failed ASSERT leaves this helper
// but not the calling test, which runs on with the failure recorded.
void WriteFile(const QString& path, const QByteArray& bytes)
{
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A file that cannot be opened reads as empty, so a comparison with real content fails without a
// check of its own.
QByteArray ReadFile(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- numbers ---------------------------------------------------------------------------------

TEST(TextToFloat, ReadsGermanNumbers)
{
  struct TCase
  {
    const char* Input;
    // With -1 the value is not rounded; 0 rounds to a whole number, so 1000000,5 becomes 1000001.
    int Decimals;
    double Expected;
  };
  // Points are dropped as grouping signs wherever they stand, which makes "1.5" fifteen. Reading
  // stops at a character that cannot belong to the number, so "12a3" gives 12 and "5-3" gives 5. A
  // second comma or a leading plus makes the whole text 0 instead, and no input here raises an
  // error.
  const TCase cases[] = {
      {"1.234,56", 2, 1234.56},
      {"-12,5 EUR", -1, -12.5},
      {"12a3", -1, 12},
      {"1.5", -1, 15},
      {"", -1, 0},
      {"   ", 2, 0},
      {"abc", -1, 0},
      {"1,2,3", -1, 0},
      {"-", -1, 0},
      {"5-3", -1, 5},
      {"  7,125 ", 2, 7.13},
      {"1.000.000,5", 0, 1000001},
      {"+5", -1, 0},
      {",5", -1, 0.5},
  };
  for (const TCase& c : cases)
    EXPECT_DOUBLE_EQ(TextToFloat(Utf8(c.Input), c.Decimals), c.Expected) << c.Input;
}

TEST(RoundDecimals, RoundsHalvesAwayFromZero)
{
  struct TCase
  {
    int Decimals;
    double Value;
    double Expected;
  };
  // 2.675 and 1.005 are stored slightly below their written value and must still round up. The
  // last three rows are whole numbers so large that a double has no room for decimals there, from
  // 2^52 on; they have to come back unchanged and not be damaged by scaling.
  const TCase cases[] = {
      {2, 2.675, 2.68},
      {2, -2.675, -2.68},
      {2, 1.005, 1.01},
      {2, 12345678.905, 12345678.91},
      {2, 2.674999, 2.67},
      {0, 0.5, 1},
      {0, -0.5, -1},
      {0, 1.4999, 1},
      {2, 0, 0},
      {3, 1.0005, 1.001},
      {2, -0.004, 0},
      {1, 0.05, 0.1},
      {2, 1e20, 1e20},
      {2, -1e20, -1e20},
      {0, 4503599627370497.0, 4503599627370497.0},
  };
  for (const TCase& c : cases)
    EXPECT_DOUBLE_EQ(RoundDecimals(c.Decimals, c.Value), c.Expected) << c.Value << " to " << c.Decimals;
  // NaN equals nothing, not even itself, so it needs std::isnan in place of a comparison.
  EXPECT_TRUE(std::isnan(RoundDecimals(2, std::nan(""))));
  EXPECT_EQ(RoundDecimals(2, std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

TEST(NormalizeNumberText, DisplayAndSqlForms)
{
  // With Decimals set, comma and point both turn into the text in Decimal, and a leading plus is
  // dropped. ListMode joins the parts between semicolons with Separator. The decimal sign must be
  // settled before the separator goes in: "1,5;2,5" becomes "1.5,2.5", where the remaining comma
  // is the separator.
  struct TCase
  {
    bool Decimals;
    const char* Input;
    const char* Decimal;
    bool ListMode;
    const char* Separator;
    const char* Expected;
  };
  const TCase cases[] = {
      {true, " 1,5 ", ".", false, ",", "1.5"},        {true, "+2.5", ",", false, ", ", "2,5"},
      {true, "-3,25", ".", false, ",", "-3.25"},      {false, "1,5", ".", false, ",", "1,5"}, // integers: unchanged
      {false, "1; 2;3", ".", true, ",", "1,2,3"},     {false, "1\t2", ".", true, ",", "1\t2"},
      {true, "1,5;2,5", ".", true, ",", "1.5,2.5"}, // decimals survive the list rule
      {true, "-1,5 ; 2", ",", true, ", ", "-1,5, 2"},
  };
  for (const TCase& c : cases) {
    QString result;
    NormalizeNumberText(c.Decimals, Utf8(c.Input), Utf8(c.Decimal), result, c.ListMode, Utf8(c.Separator));
    EXPECT_EQ(result, Utf8(c.Expected)) << c.Input;
  }
}

// ---- dates -----------------------------------------------------------------------------------

TEST(ParseDateInput, ShortFormsWithDefaultDate)
{
  // The default date fills in what was not typed: "7" is the 7th of its month, "1505" the 15th of
  // May of its year. With a point, as in "7.4", the year comes from today's date instead.
  const QDate defaultDate = D(15, 3, 2024);
  const int thisYear = QDate::currentDate().year();
  struct TCase
  {
    const char* Input;
    QDate Default;
    QDate Expected;
  };
  const TCase cases[] = {
      {"1505", defaultDate, D(15, 5, 2024)},     {"150524", defaultDate, D(15, 5, 2024)},
      {"15052025", defaultDate, D(15, 5, 2025)}, {"7", defaultDate, D(7, 3, 2024)},
      {"7.4", defaultDate, D(7, 4, thisYear)},   {"07.04.2023", defaultDate, D(7, 4, 2023)},
      {"150599", D(1, 1, 1999), D(15, 5, 1999)}, // two digits take the default's century
      {"150501", D(1, 1, 1999), D(15, 5, 1901)}, {"290224", defaultDate, D(29, 2, 2024)},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ParseDateInput(Utf8(c.Input), c.Default), c.Expected) << c.Input;
}

TEST(ParseDateInput, ImpossibleDatesRaise)
{
  // The digits split into day, month and year, and no part is carried over into the next: "3113"
  // asks for month 13, "290223" for 29 February in a year without one, and "32" for a day that
  // March does not have.
  for (const char* input : {"3113", "3002", "290223", "32", "0000"}) {
    SCOPED_TRACE(input);
    ExpectThrowsWithMessage<ENoxError>([&] { ParseDateInput(Utf8(input), D(15, 3, 2023)); }, Utf8("Ungültiges Datum"));
  }
}

TEST(WeekStartDate, SundayBeforeIsoWeekInEveryYearEnding)
{
  // One year per weekday of 31 December (2020 Thu, 2021 Fri, 2022 Sat, 2023 Sun, 2024 Tue,
  // 2025 Wed, 2026 Thu, 2027 Fri, 2028 Sun); the result is the Sunday before the week's Monday.
  struct TCase
  {
    int Week;
    int Year;
    QDate Expected;
  };
  // Week 1 of 2021 begins on Monday, 4 January, so the result is 3 January; week 1 of 2020 begins
  // on 30 December and gives a date in 2019. The last two rows leave the range: week 0 counts as 1
  // and week 60 as 53.
  const TCase cases[] = {
      {1, 2020, D(29, 12, 2019)}, {53, 2020, D(27, 12, 2020)}, {1, 2021, D(3, 1, 2021)},    {10, 2021, D(7, 3, 2021)},
      {1, 2022, D(2, 1, 2022)},   {52, 2022, D(25, 12, 2022)}, {1, 2023, D(1, 1, 2023)},    {1, 2024, D(31, 12, 2023)},
      {10, 2024, D(3, 3, 2024)},  {1, 2025, D(29, 12, 2024)},  {1, 2026, D(28, 12, 2025)},  {1, 2027, D(3, 1, 2027)},
      {1, 2028, D(2, 1, 2028)},   {0, 2024, D(31, 12, 2023)},  {60, 2020, D(27, 12, 2020)},
  };
  for (const TCase& c : cases) {
    const QDate start = WeekStartDate(c.Week, c.Year);
    EXPECT_EQ(start, c.Expected) << "week " << c.Week << " of " << c.Year;
    // A second check independent of the table: the day after the result must lie in the ISO week
    // asked for, once that week is limited to 1 to 53.
    EXPECT_EQ(start.addDays(1).weekNumber(), std::clamp(c.Week, 1, 53)) << "week " << c.Week << " of " << c.Year;
  }
}

TEST(DateParts, WeekdayQuarterSundayAndPeriodEnd)
{
  EXPECT_EQ(IsoDayOfWeek(D(11, 3, 2024)), 1);
  EXPECT_EQ(IsoDayOfWeek(D(17, 3, 2024)), 7);
  // The first days of January can belong to the last ISO week of the year before, here week 53 of
  // 2020.
  EXPECT_EQ(IsoWeekOf(D(1, 1, 2021)), 53);
  EXPECT_EQ(QuarterOf(D(31, 3, 2024)), 1);
  EXPECT_EQ(QuarterOf(D(1, 10, 2024)), 4);
  EXPECT_EQ(SundayBefore(D(13, 3, 2024)), D(10, 3, 2024));
  // From a Sunday the step goes back a full week, not to the day itself.
  EXPECT_EQ(SundayBefore(D(17, 3, 2024)), D(10, 3, 2024));
  // The arguments after the year select a month, a quarter or a half-year, with 0 for not given. A
  // month of 13 is passed over and the half-year decides, so the result is 30 June; when nothing
  // usable is left, as with half-year 3, an error is raised.
  EXPECT_EQ(PeriodEndDate(2024, 2, 0, 0), D(29, 2, 2024));
  EXPECT_EQ(PeriodEndDate(2024, 0, 1, 0), D(31, 3, 2024));
  EXPECT_EQ(PeriodEndDate(2024, 0, 0, 2), D(31, 12, 2024));
  EXPECT_EQ(PeriodEndDate(2024, 13, 0, 1), D(30, 6, 2024));
  ExpectThrowsWithMessage<ENoxError>([] { PeriodEndDate(2024, 0, 0, 3); }, Utf8("Invalid input parameters."));
}

// ---- texts -----------------------------------------------------------------------------------

TEST(TextRoutines, CopyNamesListsAndLineBreaks)
{
  // A number in closing brackets is counted up and the blank before it stays. Any other ending,
  // "(x)" included, gets "(2)" appended.
  EXPECT_EQ(NextCopyName(Utf8("Film (3)")), Utf8("Film (4)"));
  EXPECT_EQ(NextCopyName(Utf8("Film")), Utf8("Film(2)"));
  EXPECT_EQ(NextCopyName(Utf8("Film (x)")), Utf8("Film (x)(2)"));
  // Commas separate like semicolons, empty parts fall away, and the result is sorted. Entries that
  // differ in case alone count as one and keep the spelling met first, so "a" wins over "A".
  EXPECT_EQ(MergeSemicolonLists(Utf8("b;a"), Utf8("A,c")), Utf8("a;b;c"));
  EXPECT_EQ(MergeSemicolonLists(Utf8(" "), Utf8("x;;X; ")), Utf8("x"));
  EXPECT_EQ(MergeSemicolonLists(Utf8(""), Utf8("")), QString());
  // Sorting ignores case as well; by character code "B" would come before "a".
  EXPECT_EQ(NormalizeSemicolonList(Utf8(";B,a;")), Utf8("a;B"));
  // A carriage return followed by a line feed is one break and gives one blank; the reverse order
  // counts as two breaks and gives two.
  EXPECT_EQ(LineBreaksToBlanks(Utf8("a\r\nb\rc\nd\n\re")), Utf8("a b c d  e"));
}

TEST(LevenshteinDistance, EditDistances)
{
  struct TCase
  {
    const char* A;
    const char* B;
    int Expected;
  };
  // Upper and lower case count as different, and two swapped letters cost two steps, as there is
  // no step for swapping. From "Größe" to "Grösse" one letter is replaced and one inserted.
  const TCase cases[] = {{"", "", 0},           {"", "abc", 3},
                         {"abc", "", 3},        {"Kitten", "Sitting", 3},
                         {"Film", "film", 1},   {"Der Pate", "Der Pate 2", 2},
                         {"abc", "abc", 0},     {"ab", "ba", 2},
                         {"Größe", "Grösse", 2}};
  for (const TCase& c : cases)
    EXPECT_EQ(LevenshteinDistance(Utf8(c.A), Utf8(c.B)), c.Expected) << c.A << " / " << c.B;
}

TEST(FindPhoneNumbers, NumbersInTextOrder)
{
  // The list starts with an entry so that the test shows it is replaced and not added to. The
  // search without a hit below must empty it too.
  QStringList list{Utf8("old")};
  EXPECT_TRUE(FindPhoneNumbers(Utf8("Tel. (+49) 30 / 123-45, mobil 0171 2345678; Fax +49 30 99"), list));
  EXPECT_EQ(list, QStringList({Utf8("(+49) 30 / 123-45"), Utf8("0171 2345678"), Utf8("+49 30 99")}));
  EXPECT_FALSE(FindPhoneNumbers(Utf8("keine Nummer 5"), list));
  EXPECT_TRUE(list.isEmpty());
}

TEST(XMLEscape, EscapesAndDropsControlCharacters)
{
  // Tab, carriage return and line feed vanish altogether, which means that escaping and unescaping
  // restore just those texts that hold no control characters.
  EXPECT_EQ(XMLEscape(Utf8("a&b<c>'d\"\tÄ\r\n")), Utf8("a&amp;b&lt;c&gt;&apos;d&quot;Ä"));
  // Entity names are read in any case. The text is decoded once: "&amp;lt;" becomes "&lt;" and is
  // not turned into "<" in a second pass.
  EXPECT_EQ(XMLUnescape(Utf8("&LT;x&gt;&Apos;&quot;&deg;&amp;lt;")), Utf8("<x>'\"°&lt;"));
  EXPECT_EQ(XMLUnescape(XMLEscape(Utf8("Tom & \"Jerry\" <3"))), Utf8("Tom & \"Jerry\" <3"));
}

TEST(FontNames, KnownNamesAndTheirSpelling)
{
  EXPECT_TRUE(IsKnownFontName(Utf8("ARIAL black")));
  EXPECT_EQ(NormalizeFontName(Utf8("ARIAL black")), Utf8("Arial Black"));
  // The result is the spelling the program keeps for the font, which is lower case for this one.
  // An unknown font gives an empty text.
  EXPECT_EQ(NormalizeFontName(Utf8("Verdana")), Utf8("verdana"));
  EXPECT_EQ(NormalizeFontName(Utf8("trebuchet ms")), Utf8("Trebuchet MS"));
  EXPECT_FALSE(IsKnownFontName(Utf8("Comic Sans")));
  EXPECT_EQ(NormalizeFontName(Utf8("Comic Sans")), QString());
}

TEST(MatchSearchPattern, PatternsAgainstItems)
{
  const QList<TSearchItem> items = {{Utf8("ABC"), 1}, {Utf8("CAB"), 2},    {Utf8("AXYC"), 3},
                                    {Utf8("CA"), 4},  {Utf8("XX|ABD"), 5}, {Utf8("ZZ"), 6}};
  struct TCase
  {
    const char* Pattern;
    QVariantList Expected;
  };
  // A blank works like the percent sign and stands for any run of characters, so "a c" finds ABC
  // and AXYC but not CAB, where the order is wrong. Without "^" a match may begin anywhere. With
  // it, the match starts at the beginning or after a bar, which is how "^ab" finds "XX|ABD". An
  // empty pattern finds nothing, a lone "%" everything.
  const TCase cases[] = {
      {"^ab", {1, 5}}, {"a c", {1, 3}},           {"ab%", {1, 2, 5}}, {"b", {1, 2, 5}},          {"", {}},
      {"   ", {}},     {"%", {1, 2, 3, 4, 5, 6}}, {"^c%b", {2}},      {"^", {1, 2, 3, 4, 5, 6}}, {"q", {}},
  };
  for (const TCase& c : cases) {
    // Both outputs start with leftover values, so a routine that added to the list or did not
    // reset the position would fail here.
    QVariantList result{99};
    int position = 7;
    MatchSearchPattern(Utf8(c.Pattern), result, items, position);
    EXPECT_EQ(result, c.Expected) << c.Pattern;
    EXPECT_EQ(position, 0);
  }
}

// ---- text scrambling -------------------------------------------------------------------------

TEST(ScrambleText, RoundTripOverAllByteValues)
{
  QString all;
  // The counter is an int because a single byte could not reach 256, and the loop would not end.
  for (int code = 0; code < 256; ++code)
    all += QChar(char16_t(code));
  for (const quint16 key :
       {quint16(0), quint16(1), quint16(0x1234), quint16(0xFFFF), noxScrambleKeyStored, noxScrambleKeyCommandLine}) {
    const QString scrambled = ScrambleText(all, key);
    // Each character becomes two hexadecimal digits, 256 × 2 = 512.
    EXPECT_EQ(scrambled.size(), 512);
    EXPECT_EQ(scrambled, scrambled.toUpper());
    EXPECT_EQ(UnscrambleText(scrambled, key), all) << key;
  }
  // The keys differ in the high byte, the part that is combined with the first character, so the
  // texts differ from the start.
  EXPECT_NE(ScrambleText(Utf8("Geheim"), 0x1200), ScrambleText(Utf8("Geheim"), 0x3400));
  EXPECT_EQ(ScrambleText(QString(), 5), QString());
  EXPECT_EQ(UnscrambleText(QString(), 5), QString());
}

TEST(ScrambleText, KnownValuesAndBadInput)
{
  // First character: 'A' (0x41) XOR high byte 0x12 = 0x53; the key then becomes
  // ((0x1234 + 0x53) * 52845 + 22719) mod 65536 = 0xDE3A, so 'B' (0x42) XOR 0xDE = 0x9C.
  EXPECT_EQ(ScrambleText(Utf8("AB"), 0x1234), Utf8("539C"));
  EXPECT_EQ(UnscrambleText(Utf8("539C"), 0x1234), Utf8("AB"));
  EXPECT_EQ(UnscrambleText(Utf8("539C1"), 0x1234), Utf8("AB")); // odd last digit ignored
  // One bad digit empties the whole result; the readable "53" in front of it is not returned.
  EXPECT_EQ(UnscrambleText(Utf8("53ZZ"), 0x1234), QString());
  EXPECT_EQ(UnscrambleText(Utf8("5 9C"), 0x1234), QString());
  // The low byte of a character is what survives: 0x2041 loses its 0x20 and comes back as 0x41,
  // which is "A".
  EXPECT_EQ(UnscrambleText(ScrambleText(QString(QChar(char16_t(0x2041))), 7), 7), Utf8("A"));
  // The bytes C3 BF are the UTF-8 form of ÿ, a single character with code FF, so it gives two
  // digits and not four.
  EXPECT_EQ(TextToHex(Utf8("\n\xC3\xBF")), Utf8("0AFF"));
  EXPECT_EQ(HexToText(Utf8("0aff")), Utf8("\n\xC3\xBF"));
  // Here a bad digit raises an error, whereas UnscrambleText answers with an empty text.
  EXPECT_THROW(HexToText(Utf8("0G")), ENoxError);
}

// ---- folders and files -----------------------------------------------------------------------

// A session that is not connected: the folders follow its database name.
class TUserFolders : public ::testing::Test
{
protected:
  void SetDatabase(const QString& name) { fSession.SetDatenbankname(name); }
  QString ProgramFolder() const
  {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(Utf8("Brasko/ZR"));
  }

  TnoxGlobals fSession;
  // Has to stand after fSession: members are built in this order and destroyed in reverse, so the
  // session exists as long as it is in use.
  TUseSession fUse{fSession};
};

TEST_F(TUserFolders, DataFolderDropsLeadingZr)
{
  // The leading two letters go in any case, and a name of nothing else leaves the program folder
  // itself. In the middle of a name they stay. Slashes become underscores, so "a/../b" is one
  // folder and not a path.
  const struct
  {
    const char* Database;
    const char* Folder;
  } cases[] = {{"ZRKino", "Kino"},       {"zrkino", "kino"}, {"zR", ""},
               {"Mirandol", "Mirandol"}, {"xzr", "xzr"},     {"a/../b", "a_.._b"}};
  for (const auto& c : cases) {
    SetDatabase(Utf8(c.Database));
    EXPECT_EQ(GetUserDataFolder(), QDir(ProgramFolder()).filePath(Utf8(c.Folder)) + QLatin1Char('/')) << c.Database;
  }
  SetDatabase(Utf8("ZRKino"));
  EXPECT_EQ(GetUserTempFolder(), QDir(ProgramFolder()).filePath(Utf8("Kino/Temp/")));
  // The name is a tilde, 15 digits and the extension; the pattern is anchored at both ends, so
  // nothing else may stand in it.
  EXPECT_TRUE(QFileInfo(NewTempFileName()).fileName().contains(QRegularExpression(Utf8(R"(^~\d{15}\.tmp$)"))));
}

// With a connection, the folder follows the connected database.
class TUserFoldersConnected : public TDatabaseTest
{};

TEST_F(TUserFoldersConnected, DataFolderFollowsTheConnectedDatabase)
{
  // The session is given a name that differs from the connected database, so a folder built from
  // that name would fail the test.
  Session().SetDatenbankname(Utf8("ZRanders"));
  QString name = Session().Connection().databaseName();
  if (name.startsWith(Utf8("zr"), Qt::CaseInsensitive))
    name.remove(0, 2);
  const QDir base(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  EXPECT_EQ(GetUserDataFolder(), QDir(base.filePath(Utf8("Brasko/ZR"))).filePath(name) + QLatin1Char('/'));
}

TEST_F(TUserFolders, TempSubfoldersCountUpAndClearingEmptiesTemp)
{
  SetDatabase(Utf8("Test"));
  // Empties the folder first, as numbered folders left by an earlier run would shift the expected
  // count.
  ClearUserTempFolder();
  const QDir temp(GetUserTempFolder());
  ASSERT_TRUE(temp.mkpath(Utf8("0000001")));
  WriteFile(temp.filePath(Utf8("0000002")), "file, not folder");
  // The file named 0000002 also uses up its number. The next folder is therefore 3, although the
  // highest existing folder is 1.
  EXPECT_EQ(NewTempSubfolder(), temp.filePath(Utf8("0000003/")));
  EXPECT_TRUE(QFileInfo(temp.filePath(Utf8("0000003"))).isDir());
  EXPECT_EQ(NewTempSubfolder(), temp.filePath(Utf8("0000004/")));
  ClearUserTempFolder();
  EXPECT_TRUE(temp.exists());
  // Hidden entries are counted as well; the Temp folder itself has to survive the clearing.
  EXPECT_TRUE(temp.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(FolderRoutines, ExistsSizeDeleteAndList)
{
  QTemporaryDir root;
  const QDir dir(root.path());
  WriteFile(dir.filePath(Utf8("a.txt")), "12345");
  WriteFile(dir.filePath(Utf8("b.csv")), "1");
  WriteFile(dir.filePath(Utf8("sub/c.txt")), "1");
  WriteFile(dir.filePath(Utf8("sub/deep/d.txt")), "1");
  WriteFile(dir.filePath(Utf8("noext")), "1");

  // The extension is ignored on both sides: a.pdf is found through a.txt, and noext.doc through a
  // file without any. c.txt lies in the subfolder, where this check does not look.
  EXPECT_TRUE(FileExistsAnyExt(dir.filePath(Utf8("a.pdf"))));
  EXPECT_TRUE(FileExistsAnyExt(dir.filePath(Utf8("noext.doc"))));
  EXPECT_FALSE(FileExistsAnyExt(dir.filePath(Utf8("c.txt"))));
  EXPECT_EQ(FileSizeOf(dir.filePath(Utf8("a.txt"))), 5);
  EXPECT_THROW(FileSizeOf(dir.filePath(Utf8("missing.txt"))), ENoxError);

  QString list;
  // The last argument asks for full paths, the third for subfolders. "*.*" also matches a name
  // without a point.
  ListFolderFiles(root.path(), Utf8("*.txt"), false, list, false);
  EXPECT_EQ(list, Utf8("a.txt"));
  ListFolderFiles(root.path(), Utf8("*.*"), false, list, true);
  EXPECT_EQ(list, QStringList({dir.filePath(Utf8("a.txt")), dir.filePath(Utf8("b.csv")), dir.filePath(Utf8("noext"))})
                      .join(QLatin1Char(';')));
  // Files from subfolders come with their full path although plain names were asked for, since a
  // bare name would not say where they lie.
  ListFolderFiles(root.path(), Utf8("*"), true, list, false);
  EXPECT_EQ(list, QStringList({Utf8("a.txt"), Utf8("b.csv"), Utf8("noext"), dir.filePath(Utf8("sub/c.txt")),
                               dir.filePath(Utf8("sub/deep/d.txt"))})
                      .join(QLatin1Char(';')));
  // A missing folder is no error, but the list must be emptied of the earlier result.
  ListFolderFiles(dir.filePath(Utf8("missing")), Utf8("*"), true, list, false);
  EXPECT_EQ(list, QString());

  // Deleting a folder that is not there counts as success, as the wanted state already holds.
  EXPECT_TRUE(DeleteFolderTree(dir.filePath(Utf8("missing"))));
  EXPECT_TRUE(DeleteFolderTree(dir.filePath(Utf8("sub"))));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(Utf8("sub"))));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(Utf8("a.txt"))));
}

TEST_F(TUserFolders, BlobFieldsRoundTripPackedAndPlain)
{
  SetDatabase(Utf8("Blob"));
  QTemporaryDir root;
  const QDir dir(root.path());
  QByteArray content;
  // The bytes repeat after 251, so a piece that is lost or shifted shows in the comparison unless
  // its length is a multiple of that.
  for (int i = 0; i < 300000; ++i)
    content += char(i * 7 % 251);
  WriteFile(dir.filePath(Utf8("quelle.bin")), content);
  QSqlRecord record;
  record.append(QSqlField(Utf8("Datei"), QMetaType(QMetaType::QByteArray)));

  for (const bool packed : {false, true}) {
    ASSERT_TRUE(SaveFileToBlob(record, Utf8("datei"), dir.filePath(Utf8("quelle.bin")), packed));
    const QByteArray blob = record.value(0).toByteArray();
    // The plain blob must equal the file byte for byte, and the packed one must differ, which
    // proves that packing took place.
    EXPECT_EQ(blob == content, !packed);
    // Another file beside the target with the name of the packed entry is left alone.
    WriteFile(dir.filePath(Utf8("quelle.bin")), content);
    // The target's name differs from that of the source, so unpacking cannot rely on the name
    // stored in the packed data. The blank checks that such paths work too.
    const QString target = dir.filePath(packed ? Utf8("ziel gepackt.bin") : Utf8("ziel.bin"));
    ASSERT_TRUE(SaveBlobToFile(blob, target, packed));
    EXPECT_EQ(ReadFile(target), content) << packed;
  }
  // A field name that the record lacks and data that is not in the packed format both raise an
  // error; neither is passed over in silence.
  EXPECT_THROW(SaveFileToBlob(record, Utf8("Fehlt"), dir.filePath(Utf8("quelle.bin")), false), ENoxError);
  EXPECT_THROW(SaveBlobToFile("no cabinet", dir.filePath(Utf8("x.bin")), true), ENoxError);
}

TEST(PathSettings, EmptyValueForgetsOnlyThatName)
{
  WritePathSetting(Utf8("Import"), Utf8("/daten/import"));
  WritePathSetting(Utf8("Export"), Utf8("/daten/export"));
  EXPECT_EQ(ReadPathSetting(Utf8("Import")), Utf8("/daten/import"));
  // Reads past ReadPathSetting, directly from the settings, to pin down the group and name under
  // which the path is stored.
  EXPECT_EQ(QSettings(Utf8("Brasko"), Utf8("Mirandol")).value(Utf8("Pfad/Export")).toString(), Utf8("/daten/export"));
  WritePathSetting(Utf8("Import"), QString());
  EXPECT_EQ(ReadPathSetting(Utf8("Import")), QString());
  EXPECT_EQ(ReadPathSetting(Utf8("Export")), Utf8("/daten/export"));
  // A name that was never written reads like one that was emptied, so callers cannot tell the two
  // apart.
  EXPECT_EQ(ReadPathSetting(Utf8("Nie")), QString());
}

// A file dialog opens in the configured folder when there is one, else in the user's documents
// folder: never in the folder the program happens to run in.
TEST(FileDialogFolder, ConfiguredFolderElseDocumentsNeverTheWorkingFolder)
{
  QTemporaryDir dir;
  const QString configured = dir.filePath(Utf8("Export"));
  const QString documents = dir.filePath(Utf8("Dokumente"));
  const QString program = dir.filePath(Utf8("Programm"));
  for (const QString& folder : {configured, documents, program})
    ASSERT_TRUE(QDir().mkpath(folder));
  // On Linux Qt looks up the documents folder in this file, so writing it steers the fallback to a
  // folder made for the test. It is removed at the end, or later tests would be sent to a deleted
  // folder.
  const QString userDirs = qEnvironmentVariable("XDG_CONFIG_HOME") + Utf8("/user-dirs.dirs");
  WriteFile(userDirs, "XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
  const QString before = QDir::currentPath();
  // The working folder is a third, different one, so an answer taken from it cannot pass for a
  // right one.
  QDir::setCurrent(program);

  EXPECT_EQ(FileDialogFolder(configured), configured);
  // A file path gives its folder, even though the file itself does not exist.
  EXPECT_EQ(FileDialogFolder(configured + Utf8("/Liste.pdf")), configured);
  // "relativ.pdf" has no folder of its own; resolved in the usual way it would lead to the working
  // folder, the answer to be avoided.
  for (const QString& other : {QString(), Utf8("  "), dir.filePath(Utf8("fehlt/ganz")), Utf8("relativ.pdf")})
    EXPECT_EQ(FileDialogFolder(other), documents) << other.toStdString();
  // With the documents folder gone as well, the home folder is the last resort.
  ASSERT_TRUE(QDir(documents).removeRecursively());
  EXPECT_EQ(FileDialogFolder(), QDir::homePath());

  // The working folder belongs to the whole process and points into a temporary folder about to be
  // deleted.
  QDir::setCurrent(before);
  QFile::remove(userDirs);
}

// Qt's own dialogs take their texts from Qt's German translation.
TEST(InstallQtTranslations, QtsOwnTextsAreGerman)
{
  ASSERT_TRUE(InstallQtTranslations());
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), Utf8("Speichern unter"));
  // a second call adds no second translator
  EXPECT_TRUE(InstallQtTranslations());
  // The translator is looked up among the children of the application object, so it has to be
  // created with that object as its parent.
  EXPECT_EQ(QCoreApplication::instance()->findChildren<QTranslator*>().size(), 1);
}

// ---- scripts ---------------------------------------------------------------------------------

TEST(RunScriptFile, CommandLinesPerExtension)
{
  // The last argument chooses the windowed script host, otherwise the console one is used. The
  // extension is read in any case, and the path is quoted because it may hold blanks.
  EXPECT_EQ(ScriptCommandLine(Utf8("/x/a b.vbs"), Utf8("1 2"), true), Utf8("wscript.exe \"/x/a b.vbs\" 1 2"));
  EXPECT_EQ(ScriptCommandLine(Utf8("/x/a.VBS"), Utf8("1"), false), Utf8("cscript.exe \"/x/a.VBS\" 1"));
  EXPECT_EQ(ScriptCommandLine(Utf8("/x/a.sh"), Utf8("1"), false), Utf8("/x/a.sh 1"));
}

TEST(RunScriptFile, RunsShellScriptsAndReportsFailures)
{
  QTemporaryDir root;
  const QDir dir(root.path());
  const QString script = dir.filePath(Utf8("export.sh"));
  // The script prints its first parameter and exits with the second, so each call below sets the
  // output and exit code it expects: "Kino 4" prints Kino and ends with 4.
  WriteFile(script, "#!/bin/sh\necho \"Export $1\"\nexit $2\n");
  // A newly written file is not executable, and without this right the script could not be
  // started.
  QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  int exitCode = -1;
  QString output;
  EXPECT_TRUE(RunScriptFile(script, Utf8("Kino 0"), exitCode, false, output));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(output, Utf8("Export Kino\n"));
  // The script does run here; false stands for an exit code other than 0, and the code is handed
  // on unchanged.
  EXPECT_FALSE(RunScriptFile(script, Utf8("Kino 4"), exitCode, false, output));
  EXPECT_EQ(exitCode, 4);

  // When nothing could be started, the exit code is 1 and the reason stands in the output, where a
  // script's own text would be.
  EXPECT_FALSE(RunScriptFile(dir.filePath(Utf8("fehlt.cmd")), QString(), exitCode, false, output));
  EXPECT_EQ(exitCode, 1);
  EXPECT_TRUE(output.startsWith(Utf8("File or command not found:"))) << output.toStdString();

  EXPECT_FALSE(RunScriptFile(dir.filePath(Utf8("a.vbs")), QString(), exitCode, true, output));
  EXPECT_EQ(exitCode, 1);
  EXPECT_TRUE(output.contains(Utf8("VBScript"))) << output.toStdString();

  // A PowerShell script runs through the shell script of the same name, when there is one.
  EXPECT_TRUE(RunScriptFile(dir.filePath(Utf8("export.ps1")), Utf8("PS 0"), exitCode, false, output));
  EXPECT_EQ(output, Utf8("Export PS\n"));
  EXPECT_FALSE(RunScriptFile(dir.filePath(Utf8("anders.ps1")), QString(), exitCode, false, output));
  EXPECT_EQ(exitCode, 1);
  EXPECT_TRUE(output.contains(Utf8("anders.sh"))) << output.toStdString();
}

} // namespace
