// The shared conversions of numbers, dates and texts, the per-user folders and temp names, the
// remembered paths, script files and the text scrambling.

#include "framework/util/noxUtilFunctions.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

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

QString Text(const char* utf8)
{
  return QString::fromUtf8(utf8);
}

QDate D(int day, int month, int year)
{
  return QDate(year, month, day);
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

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
    int Decimals;
    double Expected;
  };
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
    EXPECT_DOUBLE_EQ(TextToFloat(Text(c.Input), c.Decimals), c.Expected) << c.Input;
}

TEST(RoundDecimals, RoundsHalvesAwayFromZero)
{
  struct TCase
  {
    int Decimals;
    double Value;
    double Expected;
  };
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
  EXPECT_TRUE(std::isnan(RoundDecimals(2, std::nan(""))));
  EXPECT_EQ(RoundDecimals(2, std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

TEST(NormalizeNumberText, DisplayAndSqlForms)
{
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
    NormalizeNumberText(c.Decimals, Text(c.Input), Text(c.Decimal), result, c.ListMode, Text(c.Separator));
    EXPECT_EQ(result, Text(c.Expected)) << c.Input;
  }
}

// ---- dates -----------------------------------------------------------------------------------

TEST(ParseDateInput, ShortFormsWithDefaultDate)
{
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
    EXPECT_EQ(ParseDateInput(Text(c.Input), c.Default), c.Expected) << c.Input;
}

TEST(ParseDateInput, ImpossibleDatesRaise)
{
  for (const char* input : {"3113", "3002", "290223", "32", "0000"}) {
    SCOPED_TRACE(input);
    ExpectThrowsWithMessage<ENoxError>([&] { ParseDateInput(Text(input), D(15, 3, 2023)); }, Text("Ungültiges Datum"));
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
  const TCase cases[] = {
      {1, 2020, D(29, 12, 2019)}, {53, 2020, D(27, 12, 2020)}, {1, 2021, D(3, 1, 2021)},    {10, 2021, D(7, 3, 2021)},
      {1, 2022, D(2, 1, 2022)},   {52, 2022, D(25, 12, 2022)}, {1, 2023, D(1, 1, 2023)},    {1, 2024, D(31, 12, 2023)},
      {10, 2024, D(3, 3, 2024)},  {1, 2025, D(29, 12, 2024)},  {1, 2026, D(28, 12, 2025)},  {1, 2027, D(3, 1, 2027)},
      {1, 2028, D(2, 1, 2028)},   {0, 2024, D(31, 12, 2023)},  {60, 2020, D(27, 12, 2020)},
  };
  for (const TCase& c : cases) {
    const QDate start = WeekStartDate(c.Week, c.Year);
    EXPECT_EQ(start, c.Expected) << "week " << c.Week << " of " << c.Year;
    EXPECT_EQ(start.addDays(1).weekNumber(), std::clamp(c.Week, 1, 53)) << "week " << c.Week << " of " << c.Year;
  }
}

TEST(DateParts, WeekdayQuarterSundayAndPeriodEnd)
{
  EXPECT_EQ(IsoDayOfWeek(D(11, 3, 2024)), 1);
  EXPECT_EQ(IsoDayOfWeek(D(17, 3, 2024)), 7);
  EXPECT_EQ(IsoWeekOf(D(1, 1, 2021)), 53);
  EXPECT_EQ(QuarterOf(D(31, 3, 2024)), 1);
  EXPECT_EQ(QuarterOf(D(1, 10, 2024)), 4);
  EXPECT_EQ(SundayBefore(D(13, 3, 2024)), D(10, 3, 2024));
  EXPECT_EQ(SundayBefore(D(17, 3, 2024)), D(10, 3, 2024));
  EXPECT_EQ(PeriodEndDate(2024, 2, 0, 0), D(29, 2, 2024));
  EXPECT_EQ(PeriodEndDate(2024, 0, 1, 0), D(31, 3, 2024));
  EXPECT_EQ(PeriodEndDate(2024, 0, 0, 2), D(31, 12, 2024));
  EXPECT_EQ(PeriodEndDate(2024, 13, 0, 1), D(30, 6, 2024));
  ExpectThrowsWithMessage<ENoxError>([] { PeriodEndDate(2024, 0, 0, 3); }, Text("Invalid input parameters."));
}

// ---- texts -----------------------------------------------------------------------------------

TEST(TextRoutines, CopyNamesListsAndLineBreaks)
{
  EXPECT_EQ(NextCopyName(Text("Film (3)")), Text("Film (4)"));
  EXPECT_EQ(NextCopyName(Text("Film")), Text("Film(2)"));
  EXPECT_EQ(NextCopyName(Text("Film (x)")), Text("Film (x)(2)"));
  EXPECT_EQ(MergeSemicolonLists(Text("b;a"), Text("A,c")), Text("a;b;c"));
  EXPECT_EQ(MergeSemicolonLists(Text(" "), Text("x;;X; ")), Text("x"));
  EXPECT_EQ(MergeSemicolonLists(Text(""), Text("")), QString());
  EXPECT_EQ(NormalizeSemicolonList(Text(";B,a;")), Text("a;B"));
  EXPECT_EQ(LineBreaksToBlanks(Text("a\r\nb\rc\nd\n\re")), Text("a b c d  e"));
}

TEST(LevenshteinDistance, EditDistances)
{
  struct TCase
  {
    const char* A;
    const char* B;
    int Expected;
  };
  const TCase cases[] = {{"", "", 0},           {"", "abc", 3},
                         {"abc", "", 3},        {"Kitten", "Sitting", 3},
                         {"Film", "film", 1},   {"Der Pate", "Der Pate 2", 2},
                         {"abc", "abc", 0},     {"ab", "ba", 2},
                         {"Größe", "Grösse", 2}};
  for (const TCase& c : cases)
    EXPECT_EQ(LevenshteinDistance(Text(c.A), Text(c.B)), c.Expected) << c.A << " / " << c.B;
}

TEST(FindPhoneNumbers, NumbersInTextOrder)
{
  QStringList list{Text("old")};
  EXPECT_TRUE(FindPhoneNumbers(Text("Tel. (+49) 30 / 123-45, mobil 0171 2345678; Fax +49 30 99"), list));
  EXPECT_EQ(list, QStringList({Text("(+49) 30 / 123-45"), Text("0171 2345678"), Text("+49 30 99")}));
  EXPECT_FALSE(FindPhoneNumbers(Text("keine Nummer 5"), list));
  EXPECT_TRUE(list.isEmpty());
}

TEST(XMLEscape, EscapesAndDropsControlCharacters)
{
  EXPECT_EQ(XMLEscape(Text("a&b<c>'d\"\tÄ\r\n")), Text("a&amp;b&lt;c&gt;&apos;d&quot;Ä"));
  EXPECT_EQ(XMLUnescape(Text("&LT;x&gt;&Apos;&quot;&deg;&amp;lt;")), Text("<x>'\"°&lt;"));
  EXPECT_EQ(XMLUnescape(XMLEscape(Text("Tom & \"Jerry\" <3"))), Text("Tom & \"Jerry\" <3"));
}

TEST(FontNames, KnownNamesAndTheirSpelling)
{
  EXPECT_TRUE(IsKnownFontName(Text("ARIAL black")));
  EXPECT_EQ(NormalizeFontName(Text("ARIAL black")), Text("Arial Black"));
  EXPECT_EQ(NormalizeFontName(Text("Verdana")), Text("verdana"));
  EXPECT_EQ(NormalizeFontName(Text("trebuchet ms")), Text("Trebuchet MS"));
  EXPECT_FALSE(IsKnownFontName(Text("Comic Sans")));
  EXPECT_EQ(NormalizeFontName(Text("Comic Sans")), QString());
}

TEST(MatchSearchPattern, PatternsAgainstItems)
{
  const QList<TSearchItem> items = {{Text("ABC"), 1}, {Text("CAB"), 2},    {Text("AXYC"), 3},
                                    {Text("CA"), 4},  {Text("XX|ABD"), 5}, {Text("ZZ"), 6}};
  struct TCase
  {
    const char* Pattern;
    QVariantList Expected;
  };
  const TCase cases[] = {
      {"^ab", {1, 5}}, {"a c", {1, 3}},           {"ab%", {1, 2, 5}}, {"b", {1, 2, 5}},          {"", {}},
      {"   ", {}},     {"%", {1, 2, 3, 4, 5, 6}}, {"^c%b", {2}},      {"^", {1, 2, 3, 4, 5, 6}}, {"q", {}},
  };
  for (const TCase& c : cases) {
    QVariantList result{99};
    int position = 7;
    MatchSearchPattern(Text(c.Pattern), result, items, position);
    EXPECT_EQ(result, c.Expected) << c.Pattern;
    EXPECT_EQ(position, 0);
  }
}

// ---- text scrambling -------------------------------------------------------------------------

TEST(ScrambleText, RoundTripOverAllByteValues)
{
  QString all;
  for (int code = 0; code < 256; ++code)
    all += QChar(char16_t(code));
  for (const quint16 key :
       {quint16(0), quint16(1), quint16(0x1234), quint16(0xFFFF), noxScrambleKeyStored, noxScrambleKeyCommandLine}) {
    const QString scrambled = ScrambleText(all, key);
    EXPECT_EQ(scrambled.size(), 512);
    EXPECT_EQ(scrambled, scrambled.toUpper());
    EXPECT_EQ(UnscrambleText(scrambled, key), all) << key;
  }
  EXPECT_NE(ScrambleText(Text("Geheim"), 0x1200), ScrambleText(Text("Geheim"), 0x3400));
  EXPECT_EQ(ScrambleText(QString(), 5), QString());
  EXPECT_EQ(UnscrambleText(QString(), 5), QString());
}

TEST(ScrambleText, KnownValuesAndBadInput)
{
  // First character: 'A' (0x41) XOR high byte 0x12 = 0x53; the key then becomes
  // ((0x1234 + 0x53) * 52845 + 22719) mod 65536 = 0xDE3A, so 'B' (0x42) XOR 0xDE = 0x9C.
  EXPECT_EQ(ScrambleText(Text("AB"), 0x1234), Text("539C"));
  EXPECT_EQ(UnscrambleText(Text("539C"), 0x1234), Text("AB"));
  EXPECT_EQ(UnscrambleText(Text("539C1"), 0x1234), Text("AB")); // odd last digit ignored
  EXPECT_EQ(UnscrambleText(Text("53ZZ"), 0x1234), QString());
  EXPECT_EQ(UnscrambleText(Text("5 9C"), 0x1234), QString());
  EXPECT_EQ(UnscrambleText(ScrambleText(QString(QChar(char16_t(0x2041))), 7), 7), Text("A"));
  EXPECT_EQ(TextToHex(Text("\n\xC3\xBF")), Text("0AFF"));
  EXPECT_EQ(HexToText(Text("0aff")), Text("\n\xC3\xBF"));
  EXPECT_THROW(HexToText(Text("0G")), ENoxError);
}

// ---- folders and files -----------------------------------------------------------------------

// A session that is not connected: the folders follow its database name.
class TUserFolders : public ::testing::Test
{
protected:
  void SetDatabase(const QString& name) { fSession.SetDatenbankname(name); }
  QString ProgramFolder() const
  {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(Text("Brasko/ZR"));
  }

  TnoxGlobals fSession;
  TUseSession fUse{fSession};
};

TEST_F(TUserFolders, DataFolderDropsLeadingZr)
{
  const struct
  {
    const char* Database;
    const char* Folder;
  } cases[] = {{"ZRKino", "Kino"},       {"zrkino", "kino"}, {"zR", ""},
               {"Mirandol", "Mirandol"}, {"xzr", "xzr"},     {"a/../b", "a_.._b"}};
  for (const auto& c : cases) {
    SetDatabase(Text(c.Database));
    EXPECT_EQ(GetUserDataFolder(), QDir(ProgramFolder()).filePath(Text(c.Folder)) + QLatin1Char('/')) << c.Database;
  }
  SetDatabase(Text("ZRKino"));
  EXPECT_EQ(GetUserTempFolder(), QDir(ProgramFolder()).filePath(Text("Kino/Temp/")));
  EXPECT_TRUE(QFileInfo(NewTempFileName()).fileName().contains(QRegularExpression(Text(R"(^~\d{15}\.tmp$)"))));
}

// With a connection, the folder follows the connected database.
class TUserFoldersConnected : public TDatabaseTest
{};

TEST_F(TUserFoldersConnected, DataFolderFollowsTheConnectedDatabase)
{
  Session().SetDatenbankname(Text("ZRanders"));
  QString name = Session().Connection().databaseName();
  if (name.startsWith(Text("zr"), Qt::CaseInsensitive))
    name.remove(0, 2);
  const QDir base(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  EXPECT_EQ(GetUserDataFolder(), QDir(base.filePath(Text("Brasko/ZR"))).filePath(name) + QLatin1Char('/'));
}

TEST_F(TUserFolders, TempSubfoldersCountUpAndClearingEmptiesTemp)
{
  SetDatabase(Text("Test"));
  ClearUserTempFolder();
  const QDir temp(GetUserTempFolder());
  ASSERT_TRUE(temp.mkpath(Text("0000001")));
  WriteFile(temp.filePath(Text("0000002")), "file, not folder");
  EXPECT_EQ(NewTempSubfolder(), temp.filePath(Text("0000003/")));
  EXPECT_TRUE(QFileInfo(temp.filePath(Text("0000003"))).isDir());
  EXPECT_EQ(NewTempSubfolder(), temp.filePath(Text("0000004/")));
  ClearUserTempFolder();
  EXPECT_TRUE(temp.exists());
  EXPECT_TRUE(temp.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(FolderRoutines, ExistsSizeDeleteAndList)
{
  QTemporaryDir root;
  const QDir dir(root.path());
  WriteFile(dir.filePath(Text("a.txt")), "12345");
  WriteFile(dir.filePath(Text("b.csv")), "1");
  WriteFile(dir.filePath(Text("sub/c.txt")), "1");
  WriteFile(dir.filePath(Text("sub/deep/d.txt")), "1");
  WriteFile(dir.filePath(Text("noext")), "1");

  EXPECT_TRUE(FileExistsAnyExt(dir.filePath(Text("a.pdf"))));
  EXPECT_TRUE(FileExistsAnyExt(dir.filePath(Text("noext.doc"))));
  EXPECT_FALSE(FileExistsAnyExt(dir.filePath(Text("c.txt"))));
  EXPECT_EQ(FileSizeOf(dir.filePath(Text("a.txt"))), 5);
  EXPECT_THROW(FileSizeOf(dir.filePath(Text("missing.txt"))), ENoxError);

  QString list;
  ListFolderFiles(root.path(), Text("*.txt"), false, list, false);
  EXPECT_EQ(list, Text("a.txt"));
  ListFolderFiles(root.path(), Text("*.*"), false, list, true);
  EXPECT_EQ(list, QStringList({dir.filePath(Text("a.txt")), dir.filePath(Text("b.csv")), dir.filePath(Text("noext"))})
                      .join(QLatin1Char(';')));
  ListFolderFiles(root.path(), Text("*"), true, list, false);
  EXPECT_EQ(list, QStringList({Text("a.txt"), Text("b.csv"), Text("noext"), dir.filePath(Text("sub/c.txt")),
                               dir.filePath(Text("sub/deep/d.txt"))})
                      .join(QLatin1Char(';')));
  ListFolderFiles(dir.filePath(Text("missing")), Text("*"), true, list, false);
  EXPECT_EQ(list, QString());

  EXPECT_TRUE(DeleteFolderTree(dir.filePath(Text("missing"))));
  EXPECT_TRUE(DeleteFolderTree(dir.filePath(Text("sub"))));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(Text("sub"))));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(Text("a.txt"))));
}

TEST_F(TUserFolders, BlobFieldsRoundTripPackedAndPlain)
{
  SetDatabase(Text("Blob"));
  QTemporaryDir root;
  const QDir dir(root.path());
  QByteArray content;
  for (int i = 0; i < 300000; ++i)
    content += char(i * 7 % 251);
  WriteFile(dir.filePath(Text("quelle.bin")), content);
  QSqlRecord record;
  record.append(QSqlField(Text("Datei"), QMetaType(QMetaType::QByteArray)));

  for (const bool packed : {false, true}) {
    ASSERT_TRUE(SaveFileToBlob(record, Text("datei"), dir.filePath(Text("quelle.bin")), packed));
    const QByteArray blob = record.value(0).toByteArray();
    EXPECT_EQ(blob == content, !packed);
    // Another file beside the target with the name of the packed entry is left alone.
    WriteFile(dir.filePath(Text("quelle.bin")), content);
    const QString target = dir.filePath(packed ? Text("ziel gepackt.bin") : Text("ziel.bin"));
    ASSERT_TRUE(SaveBlobToFile(blob, target, packed));
    EXPECT_EQ(ReadFile(target), content) << packed;
  }
  EXPECT_THROW(SaveFileToBlob(record, Text("Fehlt"), dir.filePath(Text("quelle.bin")), false), ENoxError);
  EXPECT_THROW(SaveBlobToFile("no cabinet", dir.filePath(Text("x.bin")), true), ENoxError);
}

TEST(PathSettings, EmptyValueForgetsOnlyThatName)
{
  WritePathSetting(Text("Import"), Text("/daten/import"));
  WritePathSetting(Text("Export"), Text("/daten/export"));
  EXPECT_EQ(ReadPathSetting(Text("Import")), Text("/daten/import"));
  EXPECT_EQ(QSettings(Text("Brasko"), Text("Mirandol")).value(Text("Pfad/Export")).toString(), Text("/daten/export"));
  WritePathSetting(Text("Import"), QString());
  EXPECT_EQ(ReadPathSetting(Text("Import")), QString());
  EXPECT_EQ(ReadPathSetting(Text("Export")), Text("/daten/export"));
  EXPECT_EQ(ReadPathSetting(Text("Nie")), QString());
}

// A file dialog opens in the configured folder when there is one, else in the user's documents
// folder: never in the folder the program happens to run in.
TEST(FileDialogFolder, ConfiguredFolderElseDocumentsNeverTheWorkingFolder)
{
  QTemporaryDir dir;
  const QString configured = dir.filePath(Text("Export"));
  const QString documents = dir.filePath(Text("Dokumente"));
  const QString program = dir.filePath(Text("Programm"));
  for (const QString& folder : {configured, documents, program})
    ASSERT_TRUE(QDir().mkpath(folder));
  const QString userDirs = qEnvironmentVariable("XDG_CONFIG_HOME") + Text("/user-dirs.dirs");
  WriteFile(userDirs, "XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
  const QString before = QDir::currentPath();
  QDir::setCurrent(program);

  EXPECT_EQ(FileDialogFolder(configured), configured);
  EXPECT_EQ(FileDialogFolder(configured + Text("/Liste.pdf")), configured);
  for (const QString& other : {QString(), Text("  "), dir.filePath(Text("fehlt/ganz")), Text("relativ.pdf")})
    EXPECT_EQ(FileDialogFolder(other), documents) << other.toStdString();
  ASSERT_TRUE(QDir(documents).removeRecursively());
  EXPECT_EQ(FileDialogFolder(), QDir::homePath());

  QDir::setCurrent(before);
  QFile::remove(userDirs);
}

// Qt's own dialogs take their texts from Qt's German translation.
TEST(InstallQtTranslations, QtsOwnTextsAreGerman)
{
  ASSERT_TRUE(InstallQtTranslations());
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), Text("Speichern unter"));
  // a second call adds no second translator
  EXPECT_TRUE(InstallQtTranslations());
  EXPECT_EQ(QCoreApplication::instance()->findChildren<QTranslator*>().size(), 1);
}

// ---- scripts ---------------------------------------------------------------------------------

TEST(RunScriptFile, CommandLinesPerExtension)
{
  EXPECT_EQ(ScriptCommandLine(Text("/x/a b.vbs"), Text("1 2"), true), Text("wscript.exe \"/x/a b.vbs\" 1 2"));
  EXPECT_EQ(ScriptCommandLine(Text("/x/a.VBS"), Text("1"), false), Text("cscript.exe \"/x/a.VBS\" 1"));
  EXPECT_EQ(ScriptCommandLine(Text("/x/a.sh"), Text("1"), false), Text("/x/a.sh 1"));
}

TEST(RunScriptFile, RunsShellScriptsAndReportsFailures)
{
  QTemporaryDir root;
  const QDir dir(root.path());
  const QString script = dir.filePath(Text("export.sh"));
  WriteFile(script, "#!/bin/sh\necho \"Export $1\"\nexit $2\n");
  QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  int exitCode = -1;
  QString output;
  EXPECT_TRUE(RunScriptFile(script, Text("Kino 0"), exitCode, false, output));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(output, Text("Export Kino\n"));
  EXPECT_FALSE(RunScriptFile(script, Text("Kino 4"), exitCode, false, output));
  EXPECT_EQ(exitCode, 4);

  EXPECT_FALSE(RunScriptFile(dir.filePath(Text("fehlt.cmd")), QString(), exitCode, false, output));
  EXPECT_EQ(exitCode, 1);
  EXPECT_TRUE(output.startsWith(Text("File or command not found:"))) << output.toStdString();

  EXPECT_FALSE(RunScriptFile(dir.filePath(Text("a.vbs")), QString(), exitCode, true, output));
  EXPECT_EQ(exitCode, 1);
  EXPECT_TRUE(output.contains(Text("VBScript"))) << output.toStdString();

  // A PowerShell script runs through the shell script of the same name, when there is one.
  EXPECT_TRUE(RunScriptFile(dir.filePath(Text("export.ps1")), Text("PS 0"), exitCode, false, output));
  EXPECT_EQ(output, Text("Export PS\n"));
  EXPECT_FALSE(RunScriptFile(dir.filePath(Text("anders.ps1")), QString(), exitCode, false, output));
  EXPECT_EQ(exitCode, 1);
  EXPECT_TRUE(output.contains(Text("anders.sh"))) << output.toStdString();
}

} // namespace
