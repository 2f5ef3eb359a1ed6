// The maccsbox7 booking files against the server: one file's exact text (codes, contract number,
// status, rental rate in hundredths of a percent), files per distributor read back from the archive
// through libzip, contracts that start anew in every file, the schema host from the settings, bad
// rows that fail before the archive is written, and end to end through the export run: a template
// whose type carries a trailing blank, and the delivered example over the demo bookings.

#include "OutputWriterTest.h"
#include "documents/engine/GRIMDataUnit.h"
#include "documents/outputs/XMLDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/archive/ZipArchive.h"
#include "support/ExpectThrow.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtSql/QSqlQuery>

namespace {

// One booking row: the columns the test varies; the others are fixed.
struct TBooking
{
  // Text rather than a number, so a test can pass a code such as "Nord" that the export has to
  // reject.
  const char* Code;
  // Year and Number together form the contract number: 2024 and 123 give 24000123, the last two
  // digits of the year and then the number padded to six places.
  int Year;
  int Number;
  // Comes back as no_period. BookingsSql puts it in quotes, so the export receives this column as
  // text, unlike the year and the number.
  int Week;
  int Cinema = 1234;
  // The file repeats the cinema in front of the screen, padded to two places: cinema 1234 with
  // screen 2 is expected as 123402.
  int Screen = 2;
  int Cancelled = 0;
  // A fraction of one, kept as text so that no floating-point rounding comes in before the cast to
  // numeric: 0.475 is 47.5 percent and is written as 4750.
  const char* Percent = "0.475";
  const char* Amount = "0";
};

// The statement of the virtual-print-fee rows, in the order the export gives them.
QString BookingsSql(std::initializer_list<TBooking> bookings)
{
  // An empty list would leave VALUES without a row, which is a syntax error. A test that wants no
  // rows appends a WHERE false to the finished statement instead, which works because the text
  // ends with the alias list of v.
  QStringList rows;
  for (const TBooking& b : bookings)
    rows << QStringLiteral("('%1', %2, %3, '%4', %5, %6, %7, %8::numeric(18,6), %9::numeric(18,2))")
                .arg(QLatin1String(b.Code))
                .arg(b.Year)
                .arg(b.Number)
                .arg(b.Week)
                .arg(b.Cinema)
                .arg(b.Screen)
                .arg(b.Cancelled)
                .arg(QLatin1String(b.Percent), QLatin1String(b.Amount));
  // The creation time is fixed, so file names and header fields can be compared as constants.
  // PostgreSQL folds the unquoted aliases to lower case, which is why the error messages name
  // code_external_distributor. Several tests replace pieces of this text literally: after a change
  // here that such a piece no longer matches, the replacement silently does nothing.
  return QStringLiteral("SELECT TIMESTAMP '2024-03-07 09:41:17' AS \"timestamp\", v.code AS Code_External_Distributor, "
                        "v.jahr AS booking_year, v.nr AS booking_no, v.woche AS booking_week, 'EDI-' || v.nr AS "
                        "code_edi_title, v.kino AS code_ffa_cinema, v.haus AS code_ffa_screen, 3 AS showcode, 1 AS "
                        "media_type, 2 AS dimension, 7 AS vpf_booking_scheme, DATE '2024-03-07' AS play_week, DATE "
                        "'2024-03-07' AS start_play_date, DATE '2024-03-13' AS end_play_date, v.storno AS "
                        "booking_cancelled, 'P' AS film_rental_method, v.satz AS frm_perc, v.betrag AS frm_amount "
                        "FROM (VALUES ")
         + rows.join(QStringLiteral(", "))
         + QStringLiteral(") v(code, jahr, nr, woche, kino, haus, storno, satz, betrag)");
}

// The contracts of a booking file: code_contract → the no_period of its bookings.
QList<QPair<QString, QStringList>> Contracts(const QByteArray& xml)
{
  // A list of pairs and not a map: a contract that the file opens twice shows up as two entries
  // instead of being merged, and the order of the file is kept.
  QList<QPair<QString, QStringList>> contracts;
  QXmlStreamReader reader(xml);
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement)
      continue;
    // readElementText moves the reader on to the end tag, so a period belongs to the contract read
    // last. A period ahead of any contract is dropped, and the comparison with the expected list
    // then fails.
    if (reader.name() == QLatin1String("code_contract"))
      contracts.append({reader.readElementText(), {}});
    else if (reader.name() == QLatin1String("no_period") && !contracts.isEmpty())
      contracts.last().second << reader.readElementText();
  }
  // The loop also ends at the first syntax error, so without this check a broken file would pass
  // for a short one.
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  return contracts;
}

class TMaccsbox7Test : public TOutputWriterTest
{
protected:
  void SetUp() override
  {
    // The base comes first because it prepares the database and checks the temporary folder. The
    // XML output is installed anew for each test, as the base TearDown resets the module's steps
    // and the report services.
    TOutputWriterTest::SetUp();
    InstallXMLData();
  }
  void TearDown() override
  {
    // The settings outlive a single test: a host left behind here would change the schema location
    // that the exact comparison of another test expects.
    ProgramSettings().remove(kMaccsbox7SchemaHostKey);
    TOutputWriterTest::TearDown();
  }

  // Works on the rows in the run state, so OpenRows has to come first. The path only sets the
  // folder and the base name: the booking files go beside it and the archive becomes vpf.zip.
  void Export() { TXMLData().ExportMaccsbox7(Path(QStringLiteral("vpf.xml"))); }
};

TEST_F(TMaccsbox7Test, OneDistributorGivesOneFileWithCodesStatusAndRatesAsTheCinemasReadThem)
{
  // The amount 12.345 is rounded to 12.35 by the cast to two decimals and appears as 1235. The two
  // rows differ in week, cancellation, rate and amount, so the second one shows what changes
  // within a contract.
  OpenRows(
      BookingsSql({{"17", 2024, 123, 1, 1234, 2, 0, "0.475", "12.345"}, {"17", 2024, 123, 2, 1234, 2, 1, "0.5", "0"}}));
  Export();
  const QString name = QStringLiteral("booking_17_20240307094117.xml");
  // Covers the file up to the end of the first booking. The time 09:41:17 appears as 0941 here,
  // while the file name keeps the seconds.
  const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<booking_file xsi:noNamespaceSchemaLocation=\"http://www.brasko.de/xmlschemes/"
                              "maccsbox7.xsd\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                              "  <file_interface_version>7</file_interface_version>\n"
                              "  <file_content_type>BOOKING</file_content_type>\n"
                              "  <file_creation_date>20240307</file_creation_date>\n"
                              "  <file_creation_time>0941</file_creation_time>\n"
                              "  <booking_distributor>\n"
                              "    <code_external_distributor>17</code_external_distributor>\n"
                              "    <booking_contract>\n"
                              "      <code_contract>24000123</code_contract>\n"
                              "      <booking>\n"
                              "        <no_period>1</no_period>\n"
                              "        <code_external_title>EDI-123</code_external_title>\n"
                              "        <code_external_cinema>1234</code_external_cinema>\n"
                              "        <code_external_screen>123402</code_external_screen>\n"
                              "        <showcode>03</showcode>\n"
                              "        <media_type>01</media_type>\n"
                              "        <digital_projection_type>00</digital_projection_type>\n"
                              "        <dimension>02</dimension>\n"
                              "        <language_version/>\n"
                              "        <play_week>20240307</play_week>\n"
                              "        <booking_status>023</booking_status>\n"
                              "        <start_play_date>20240307</start_play_date>\n"
                              "        <end_play_date>20240313</end_play_date>\n"
                              "        <film_rental_method>P</film_rental_method>\n"
                              "        <frm_perc>4750</frm_perc>\n"
                              "        <frm_amount>1235</frm_amount>\n"
                              "        <frm_amount_capita>0</frm_amount_capita>\n"
                              "        <vpf_booking_scheme>07</vpf_booking_scheme>\n"
                              "      </booking>\n";
  const QByteArray file = ReadFileBytes(Path(name));
  // Only the beginning is compared, cut to the length of the expected text; the checks below deal
  // with the second booking and the closing tags.
  EXPECT_EQ(QString::fromUtf8(file.left(expected.size())), QString::fromUtf8(expected));
  // the second week: same contract, cancelled
  EXPECT_EQ(Contracts(file), (QList<QPair<QString, QStringList>>{{QStringLiteral("24000123"), {"1", "2"}}}));
  EXPECT_TRUE(file.contains("<no_period>2</no_period>"));
  EXPECT_TRUE(file.contains("<booking_status>130</booking_status>"));
  EXPECT_TRUE(file.contains("<frm_perc>5000</frm_perc>"));
  EXPECT_TRUE(file.endsWith("    </booking_contract>\n  </booking_distributor>\n</booking_file>\n"));
  // the archive beside the files holds them, compressed; the XML output itself is not written
  const TZipReader archive(Path(QStringLiteral("vpf.zip")));
  // The entry is the bare file name, without the temporary folder in front of it.
  EXPECT_EQ(archive.Names(), QStringList{name});
  EXPECT_EQ(archive.Read(name), file);
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("vpf.xml"))));
}

TEST_F(TMaccsbox7Test, EachDistributorGetsItsFileAndEveryFileStartsItsOwnContracts)
{
  // the second distributor's first row has the same year and number as the first one's last
  OpenRows(BookingsSql({{"3", 2024, 123, 1},
                        {"3", 2024, 123, 2},
                        {"3", 2024, 123, 3},
                        {"3", 2025, 7, 1},
                        {"12", 2025, 7, 2},
                        {"12", 2025, 8, 1}}));
  Export();
  const TZipReader archive(Path(QStringLiteral("vpf.zip")));
  const QStringList names{QStringLiteral("booking_3_20240307094117.xml"),
                          QStringLiteral("booking_12_20240307094117.xml")};
  // Code 3 stands before 12 as in the rows, whereas sorting by name would put booking_12 first.
  // The test stops here on a mismatch, since the reads below rely on both names.
  ASSERT_EQ(archive.Names(), names);
  using TContracts = QList<QPair<QString, QStringList>>;
  EXPECT_EQ(Contracts(archive.Read(names[0])),
            (TContracts{{QStringLiteral("24000123"), {"1", "2", "3"}}, {QStringLiteral("25000007"), {"1"}}}));
  // If the last contract were carried over from the first file, week 2 of 25000007 would be
  // written without a code_contract of its own, and Contracts would not list it.
  EXPECT_EQ(Contracts(archive.Read(names[1])),
            (TContracts{{QStringLiteral("25000007"), {"2"}}, {QStringLiteral("25000008"), {"1"}}}));
  for (const QString& name : names)
    EXPECT_EQ(ReadFileBytes(Path(name)), archive.Read(name)) << name.toStdString();
  EXPECT_TRUE(archive.Read(names[1]).contains("<code_external_distributor>12</code_external_distributor>"));
}

TEST_F(TMaccsbox7Test, TheSchemaLocationNamesTheHostOfTheSettings)
{
  const struct
  {
    QString Setting;
    QString Location;
  } cases[] = {
      {QString(), QStringLiteral("http://www.brasko.de/xmlschemes/maccsbox7.xsd")},
      {QStringLiteral(" schemas.example.org/ "), QStringLiteral("http://schemas.example.org/xmlschemes/maccsbox7.xsd")},
      {QStringLiteral("https://schemas.example.org"),
       QStringLiteral("https://schemas.example.org/xmlschemes/maccsbox7.xsd")},
  };
  // Opened once for all cases: an export leaves the rows in place, and the next one replaces the
  // booking file of the same name.
  OpenRows(BookingsSql({{"3", 2024, 1, 1}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Setting.toStdString());
    ProgramSettings().setValue(kMaccsbox7SchemaHostKey, c.Setting);
    Export();
    // The quotes are part of the searched text, so the whole attribute value has to match and a
    // doubled slash would be noticed.
    EXPECT_TRUE(ReadFileBytes(Path(QStringLiteral("booking_3_20240307094117.xml")))
                    .contains(QByteArray("xsi:noNamespaceSchemaLocation=\"" + c.Location.toUtf8() + "\"")));
  }
}

TEST_F(TMaccsbox7Test, RowsThatCannotBeReadFailBeforeTheArchiveIsWritten)
{
  // The bad row is often not the first: with "Nord" in second place, a good row precedes it and
  // still no archive may appear. In the order 3, 4, 3 the code 3 would need a second file, whose
  // name, built from code and time, would equal that of the first.
  const struct
  {
    QString Sql;
    const char* Message;
  } cases[] = {
      {BookingsSql({{"3", 2024, 1, 1}}).replace(QStringLiteral("'P' AS film_rental_method, "), QString()),
       "Die Spalte \"film_rental_method\" fehlt in der Abfrage der maccsbox7-Buchungsdateien"},
      {BookingsSql({{"3", 2024, 1, 1}}) + QStringLiteral(" WHERE false"),
       "Die Abfrage der maccsbox7-Buchungsdateien liefert keine Zeilen"},
      {BookingsSql({{"3", 2024, 1, 1}, {"Nord", 2024, 2, 1}}),
       "Der Wert \"Nord\" der Spalte \"code_external_distributor\" ist keine ganze Zahl"},
      {BookingsSql({{"3", 2024, 1, 1}})
           .replace(QStringLiteral("DATE '2024-03-13' AS end_play_date"),
                    QStringLiteral("NULL::date AS end_play_date")),
       "Die Spalte \"end_play_date\" ist in einer Zeile leer"},
      {BookingsSql({{"3", 2024, 1, 1}})
           .replace(QStringLiteral("v.nr AS booking_no"), QStringLiteral("NULL::integer AS booking_no")),
       "Die Spalte \"booking_no\" ist in einer Zeile leer"},
      {BookingsSql({{"3", 2024, 1, 1}, {"4", 2024, 2, 1}, {"3", 2024, 3, 1}}),
       "nicht nach dem Verleihercode sortiert: 3 kommt getrennt ein zweites Mal vor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    OpenRows(c.Sql);
    ExpectThrowsWithMessage<ENoxError>([&] { Export(); }, testing::HasSubstr(c.Message));
    // The cases share one temporary folder. None of them may complete an export, so an archive
    // found here comes from a failed one.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("vpf.zip"))));
  }
}

// A control character from the database cannot go into XML: the file stays well-formed for the
// cinema's reader.
TEST_F(TMaccsbox7Test, AControlCharacterInADatabaseTextLeavesTheFileWellFormed)
{
  // chr(11) is a vertical tab, which XML 1.0 does not allow even as a character reference. The
  // title is expected without it and without a substitute: "EDI", the tab and "1" become "EDI1".
  OpenRows(BookingsSql({{"3", 2024, 1, 1}})
               .replace(QStringLiteral("'EDI-' || v.nr"), QStringLiteral("'EDI' || chr(11) || v.nr")));
  Export();
  const TZipReader archive(Path(QStringLiteral("vpf.zip")));
  ASSERT_EQ(archive.Names().size(), 1);
  QXmlStreamReader reader(archive.Read(archive.Names().first()));
  QString title;
  while (!reader.atEnd())
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("code_external_title"))
      title = reader.readElementText();
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  EXPECT_EQ(title, QStringLiteral("EDI1"));
}

TEST_F(TMaccsbox7Test, ATemplateOfTypeMaccsbox7WithATrailingBlankWritesTheArchiveThroughTheRun)
{
  const int folder = ExecSQL(QStringLiteral("INSERT INTO RADOFolder (RADOParentFolderID, RADOFolderName) "
                                            "VALUES (0, 'Test') RETURNING RADOFolderID"));
  // with a target: the archive is the run's only output and must reach it
  const int id =
      ExecSQL(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLNoContext, UseXML, "
                             "UseXMLTemplate, XMLTemplate, TargetDir) VALUES ('VPF', ?, ?, 1, 1, "
                             "'<template type=\"maccsbox7 \"/>', ?) RETURNING RADOQueryID"),
              {folder, BookingsSql({{"3", 2024, 1, 1}, {"4", 2024, 1, 1}}), Path(QStringLiteral("ziel.xml"))});
  TFormServicesRecorder recorder;
  QString path;
  ASSERT_TRUE(Module().ExecRADO(id, QStringLiteral("VPF"), QString(), QString(), QString(), QString(), path, QString(),
                                QString(), QString(), true, true, QString(), noxReportForm::None, nullptr))
      << Module().LastErrorMessage().toStdString();
  // The run reports the XML target although the output is the archive beside it, so a caller has
  // to derive ziel.zip from this path.
  EXPECT_EQ(path, Path(QStringLiteral("ziel.xml")));
  const TZipReader archive(Path(QStringLiteral("ziel.zip")));
  EXPECT_EQ(archive.Names(), (QStringList{QStringLiteral("booking_3_20240307094117.xml"),
                                          QStringLiteral("booking_4_20240307094117.xml")}));
}

TEST_F(TMaccsbox7Test, TheExampleDefinitionWritesTheDemoBookingsPerDistributor)
{
  const int id = ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = 800030 "
                                           "AND RADOQueryName = 'Buchungen maccsbox7'"));
  ASSERT_GT(id, 0);
  const int distributors = ExecSQLInt(QStringLiteral("SELECT count(DISTINCT VerleihID) FROM qryVPFListe"));
  const int bookings = ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryVPFListe"));
  // With a single distributor the split into files would not be tested.
  ASSERT_GT(distributors, 1);
  TFormServicesRecorder recorder;
  QString path;
  ASSERT_TRUE(Module().ExecRADO(id, QStringLiteral("VPF"), QString(), QString(), QString(), QString(), path, QString(),
                                QString(), QString(), false, true, QString(), noxReportForm::None, nullptr))
      << Module().LastErrorMessage().toStdString();
  // No target is passed in here, so the archive is looked for beside the path the run returns,
  // with only the last suffix exchanged.
  const QFileInfo target(path);
  const TZipReader archive(target.dir().filePath(target.completeBaseName() + QStringLiteral(".zip")));
  EXPECT_EQ(archive.Names().size(), distributors);
  int written = 0;
  for (const QString& name : archive.Names()) {
    EXPECT_TRUE(name.startsWith(QStringLiteral("booking_"))) << name.toStdString();
    for (const auto& contract : Contracts(archive.Read(name))) {
      EXPECT_EQ(contract.first.size(), 8) << contract.first.toStdString();
      written += static_cast<int>(contract.second.size());
    }
  }
  // Summed over all files and contracts, so a booking lost or written twice at a change of
  // distributor or contract shows up as a different total.
  EXPECT_EQ(written, bookings);
}

} // namespace
