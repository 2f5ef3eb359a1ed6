// Reading the box-office file: the variant of the whole file, the fields of a record in both
// variants, the days of a record, the takings as exact amounts, the lines that are invalid, the
// order of the records and the encodings of the file.

#include "framework/util/TFilterStream.h"
#include "settlement/engine/BoxofficeClassUnit.h"
#include "support/TestDatabase.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace {

// Checks how the text of a box-office file becomes records. Lines come either from sample files,
// read through TBoxofficeImport or LoadTextLines, or from Zeile, which builds a single line in
// memory. Parsed hands such a line to a TEDIZeile, which must be told its variant on construction,
// before SetString cuts the fields by position; TBoxofficeImport finds the variant itself during
// Load. An invalid data line shows as an ENoxError out of SetString. The tests share no fixture
// and no state, so each one builds its own objects.
QString Sample(const char* name)
{
  return QDir(TestSupportDir() + QStringLiteral("/data")).filePath(QString::fromLatin1(name));
}

QStringList SampleLines(const char* name)
{
  QStringList lines;
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. After
  // a failed read the list still goes back to the caller, who has to check its size before taking
  // lines from it.
  EXPECT_TRUE(LoadTextLines(Sample(name), lines)) << name;
  return lines;
}

// The caller must name the variant that fits the line, since nothing is detected here. An
// ENoxError from SetString passes through to the test.
TEDIZeile Parsed(const QString& line, bool isSix)
{
  TEDIZeile zeile(isSix);
  zeile.SetString(line);
  return zeile;
}

// A standard-variant data line built from its fields; `tage` fills the day groups (group 1 = the
// last day) as "takings|flag|admissions|flag".
QString Zeile(const QString& kino, const QString& ende, const QString& start, const QString& version,
              const QStringList& tage = {})
{
  // Counted from 0, the cinema starts at 2, the end date at 26, the start date at 34 and the
  // version at 42; the end stands before the start, both as month, day, year. The seven takings
  // groups of 11 characters start at 54, the seven admissions groups of 7 at 131, and the line is
  // 180 long. These positions hold only if the arguments have their full width: 10, 8, 8 and 5
  // characters.
  QString line = QStringLiteral("D0") + kino + QString(14, QLatin1Char(' ')) + ende + start + version
                 + QString(7, QLatin1Char(' '));
  QString kasse;
  QString besucher;
  for (int k = 0; k < 7; ++k) {
    // An entry needs exactly three bars, as all four parts are read by index. Days not given get
    // blank takings but 0 admissions, because a blank admissions field within the period makes the
    // line invalid.
    const QStringList teile = k < tage.size() ? tage.at(k).split(QLatin1Char('|')) : QStringList{"", " ", "0", " "};
    // rightJustified pads but does not cut: takings of more than 10 characters would shift every
    // field behind them.
    kasse += teile.at(0).rightJustified(10) + teile.at(1);
    besucher += teile.at(2).rightJustified(6) + teile.at(3);
  }
  return line + kasse + besucher;
}

TEST(BoxofficeParserTest, VariantComesFromTheFirstLineWhateverItsType)
{
  // reading the file needs no connection
  TnoxGlobals session;
  TBoxofficeImport sechs(session);
  sechs.SetFileName(Sample("boxoffice_sechsstellig.txt"));
  ASSERT_TRUE(sechs.Load());
  EXPECT_TRUE(sechs.IsSix());
  EXPECT_EQ(sechs.FileName(), QStringLiteral("boxoffice_sechsstellig.txt"));
  EXPECT_EQ(sechs.FilePath(), TestSupportDir() + QStringLiteral("/data/"));
  // The data line read in the six-digit variant: version 6 digits, then the release number.
  const TEDIZeile zeile = Parsed(sechs.StringList.at(1), true);
  EXPECT_EQ(zeile.TheaterNr(), 4711);
  EXPECT_EQ(zeile.FilmVersionNr(), 123);
  EXPECT_EQ(zeile.FilmReleaseNr(), 4567);
  EXPECT_EQ(zeile.EdiTag[0].Besucher, 10);
  EXPECT_EQ(zeile.EdiTag[0].Kasse, TnoxBetrag::FromCents(10000));

  TBoxofficeImport standard(session);
  standard.SetFileName(Sample("boxoffice_standard.txt"));
  ASSERT_TRUE(standard.Load());
  EXPECT_FALSE(standard.IsSix());
}

TEST(BoxofficeParserTest, SevenAndThreeDayRecordsOfTheStandardVariant)
{
  const QStringList lines = SampleLines("boxoffice_standard.txt");
  // The lines are taken by index below, so a short or unread file has to end the test here.
  ASSERT_EQ(lines.size(), 2);

  const TEDIZeile woche = Parsed(lines.at(0), false);
  EXPECT_EQ(woche.Typ, QStringLiteral("D"));
  EXPECT_EQ(woche.TheaterNr(), 4711);    // "0000004711"
  EXPECT_EQ(woche.FilmVersionNr(), 123); // "00123"
  EXPECT_EQ(woche.FilmReleaseNr(), 0);   // none in the standard variant
  EXPECT_EQ(woche.FStarttag, QDate(2024, 5, 3));
  EXPECT_EQ(woche.FEndtag, QDate(2024, 5, 9));
  EXPECT_EQ(woche.StarttagString, QStringLiteral("03.05.2024"));
  EXPECT_EQ(woche.AnzahlTage, 7);
  // group 1 is the last day, group 7 the first
  EXPECT_EQ(woche.EdiTag[0].fTag, QDate(2024, 5, 9));
  // The column names follow the date of the group, not its position: 9 May 2024 is a Thursday,
  // hence "Do" for group 1, and 3 May a Friday, hence "Fr" for group 7.
  EXPECT_EQ(woche.EdiTag[0].TagFieldName, QStringLiteral("Do"));
  EXPECT_EQ(woche.EdiTag[0].BesucherFieldName, QStringLiteral("BesDo"));
  EXPECT_EQ(woche.EdiTag[0].ZeitstempelFieldName, QStringLiteral("ZeitstempelDo"));
  EXPECT_EQ(woche.EdiTag[0].Besucher, 1);
  EXPECT_EQ(woche.EdiTag[0].BesucherFehlerString, QStringLiteral("Z"));
  EXPECT_EQ(woche.EdiTag[6].fTag, QDate(2024, 5, 3));
  EXPECT_EQ(woche.EdiTag[6].FehlerFieldName, QStringLiteral("FehlerFr"));
  EXPECT_EQ(woche.EdiTag[6].Besucher, 7);
  // "  1.234,50", "12,5x7" and a blank field
  EXPECT_EQ(woche.EdiTag[6].Kasse, TnoxBetrag::FromCents(123450));
  EXPECT_EQ(woche.EdiTag[5].Kasse, TnoxBetrag::FromCents(1250));
  EXPECT_EQ(woche.EdiTag[4].Kasse, TnoxBetrag());

  // Three days: groups 4 to 7 hold letters and are not read.
  const TEDIZeile drei = Parsed(lines.at(1), false);
  EXPECT_EQ(drei.TheaterNr(), 815);
  EXPECT_EQ(drei.AnzahlTage, 3);
  EXPECT_EQ(drei.EdiTag[0].Besucher, 3);
  EXPECT_EQ(drei.EdiTag[0].BesucherFehlerString, QStringLiteral("C"));
  EXPECT_EQ(drei.EdiTag[2].Besucher, 1);
  EXPECT_EQ(drei.EdiTag[2].Kasse, TnoxBetrag::FromCents(100));
  // A group beyond the period has no admissions, yet its date is set all the same.
  EXPECT_EQ(drei.EdiTag[3].Besucher, 0);
  EXPECT_EQ(drei.EdiTag[3].fTag, QDate(2024, 5, 9));
}

TEST(BoxofficeParserTest, TakingsFollowTheGermanReadingInWholeCents)
{
  // Points separate thousands and the comma starts the decimals, so "1.000.000" is a million.
  // Reading stops at the first foreign character: "12,5x7" gives 12,5. Half a cent is rounded away
  // from zero, so -3,255 becomes -326 cents. Without a leading number the amount is 0 and the line
  // stays valid.
  const struct
  {
    const char* Feld;
    qint64 Cents;
  } cases[] = {{"  1.234,50", 123450}, {"12,5x7", 1250}, {"", 0},
               {"-3,255", -326},       {"abc", 0},       {"1.000.000", 100000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Feld);
    // Start and end are the same day, so the record has one day and only group 1 counts.
    const TEDIZeile zeile =
        Parsed(Zeile(QStringLiteral("0000000001"), QStringLiteral("05032024"), QStringLiteral("05032024"),
                     QStringLiteral("00001"), {QString::fromLatin1(c.Feld) + QStringLiteral("| |1| ")}),
               false);
    EXPECT_EQ(zeile.EdiTag[0].Kasse.Cents(), c.Cents);
  }
}

TEST(BoxofficeParserTest, InvalidDataLines)
{
  // A valid day, so that each line using it fails for the reason in its name alone.
  const QString tag = QStringLiteral("1,00| |1| ");
  // 3 to 10 May are eight days, one more than a line has groups for. The line cut to 133
  // characters keeps the whole takings block, which ends at 131, and only two blanks of the first
  // admissions field, so its digit is missing.
  const struct
  {
    const char* Name;
    QString Line;
  } cases[] = {
      {"CinemaAllZeros", Zeile("0000000000", "05032024", "05032024", "00001", {tag})},
      {"CinemaBlank", Zeile("          ", "05032024", "05032024", "00001", {tag})},
      {"VersionAllZeros", Zeile("0000000001", "05032024", "05032024", "00000", {tag})},
      {"CinemaNoNumber", Zeile("00000047x1", "05032024", "05032024", "00001", {tag})},
      {"EightDays", Zeile("0000000001", "05102024", "05032024", "00001", {tag})},
      {"MonthThirteen", Zeile("0000000001", "13032024", "05032024", "00001", {tag})},
      {"ThirtiethOfFebruary", Zeile("0000000001", "02302024", "02282024", "00001", {tag})},
      {"BlankAdmissionsInThePeriod", Zeile("0000000001", "05032024", "05032024", "00001", {"1,00| |      | "})},
      {"LineEndsBeforeTheAdmissions", Zeile("0000000001", "05032024", "05032024", "00001", {tag}).left(133)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TEDIZeile zeile(false);
    EXPECT_THROW(zeile.SetString(c.Line), ENoxError);
  }
  // Six-digit variant: an all-zero release number is invalid as well.
  QString sechs = QStringLiteral("D6") + QStringLiteral("0000000001") + QString(14, QLatin1Char(' '))
                  + QStringLiteral("0503202405032024") + QStringLiteral("000001") + QStringLiteral("0000000")
                  + QStringLiteral("      1,00 ") + QString(66, QLatin1Char(' ')) + QStringLiteral("     1 ");
  // The release number makes the head one character longer than in the standard variant: version
  // at 42, release at 48, takings from 55. The takings block is again 77 characters, here one
  // group of 11 and 66 blanks.
  TEDIZeile sechsZeile(true);
  EXPECT_THROW(sechsZeile.SetString(sechs), ENoxError);
  // Only the seven digits of the release number change, which shows that they alone made the line
  // invalid. The same object then reads the corrected line, so a failed SetString must not spoil
  // the next one.
  sechs.replace(48, 7, QStringLiteral("0000009"));
  EXPECT_NO_THROW(sechsZeile.SetString(sechs));
  EXPECT_EQ(sechsZeile.FilmReleaseNr(), 9);

  // An end before the start is no error: the record has no days.
  const TEDIZeile leer = Parsed(Zeile("0000000001", "05022024", "05032024", "00001", {}), false);
  // From 3 May back to 2 May the count comes to 0 or less, so code that walks the days must cope
  // with a count that is not positive.
  EXPECT_LE(leer.AnzahlTage, 0);
  // Other record types stop after the type; their numbers are asked for in vain.
  const TEDIZeile kopf = Parsed(QStringLiteral("H6 KOPF"), true);
  EXPECT_EQ(kopf.Typ, QStringLiteral("H"));
  EXPECT_THROW(kopf.TheaterNr(), ENoxError);
}

TEST(BoxofficeParserTest, RecordsSortByVersionThenCinema)
{
  // Each record carries one complete day, because SetString would throw on an invalid line before
  // anything is compared.
  const auto zeile = [](const char* kino, const char* version) {
    return Parsed(Zeile(kino, "05032024", "05032024", version, {"1,00| |1| "}), false);
  };
  // The cinemas alone would give the opposite order, 900 against 1, so the version has to decide
  // first.
  EXPECT_LT(CompareEDIZeilen(zeile("0000000900", "00010"), zeile("0000000001", "00020")), 0);
  EXPECT_GT(CompareEDIZeilen(zeile("0000000900", "00020"), zeile("0000000100", "00020")), 0);
  EXPECT_EQ(CompareEDIZeilen(zeile("0000000100", "00020"), zeile("0000000100", "00020")), 0);
  // compared as numbers: 9 before 10
  EXPECT_LT(CompareEDIZeilen(zeile("0000000009", "00020"), zeile("0000000010", "00020")), 0);
}

TEST(BoxofficeParserTest, ByteOrderMarkSelectsTheEncodingElseWindows1252)
{
  // The dash tells Windows-1252 from Latin-1, which has no such character. The text ends with a
  // line feed, yet two lines are expected: the final line end adds no empty third one.
  const QString text = QStringLiteral("H Kinoübersicht – März\nD zweite Zeile\n");
  const struct
  {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {
      {"Utf8", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
      {"Utf16LE", QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)},
      {"Windows1252", TFilterStream::ToWindows1252(QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")))},
  };
  QTemporaryDir folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString file = folder.filePath(QString::fromLatin1(c.Name));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(c.Bytes);
    // Closing writes out the buffered bytes before LoadTextLines opens the file by its name.
    out.close();
    QStringList lines;
    ASSERT_TRUE(LoadTextLines(file, lines));
    // The Windows-1252 file has CR LF line ends, so this also shows that no CR stays at the end of
    // a line.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("H Kinoübersicht – März"), QStringLiteral("D zweite Zeile")}));
  }
  QStringList lines;
  // A missing file is answered with false, not with an exception.
  EXPECT_FALSE(LoadTextLines(folder.filePath(QStringLiteral("fehlt")), lines));
}

} // namespace
