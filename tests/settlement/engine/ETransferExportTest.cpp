// The booking file against golden files, byte for byte: the weeks of one booking merged into one
// TERM, a note in a later week opening a new one, the Windows-1252 bytes and the escaping of the
// five XML characters, the layout (LF after the declaration, CR LF elsewhere, no final line end).
// Further the grouping rules for guarantees and cancellations, the amount format, the customers'
// variants, the empty selection and a file that cannot be written.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/XML.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxKunden.h"
#include "settlement/engine/ETransferExportUnit.h"
#include "support/FileSizeLimit.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <memory>

namespace {

QByteArray Golden(const char* name)
{
  return ReadFileBytes(TestSupportDir() + QStringLiteral("/data/") + QLatin1String(name));
}

// The values of every element `name` in document order.
QList<QByteArray> Values(const QByteArray& xml, const char* name)
{
  QList<QByteArray> values;
  const QRegularExpression element(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(name)));
  for (auto it = element.globalMatch(QString::fromLatin1(xml)); it.hasNext();)
    values << it.next().captured(1).toLatin1();
  return values;
}

// One booking of three weeks (9901, year 2099) of "Tom & Jerry's" at the demo's Hansa Lichtspiele,
// 47.5 % with SPIO 12.50 and freight 0.50, on film-board numbers the file shows.
class TETransferExportTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fVerleihID = ExecSQLInt(QStringLiteral("SELECT VerleihID FROM Film WHERE FilmID = 2"));
    ExecSQLCommand(QStringLiteral(
        "UPDATE Film SET FilmNr = 4711, Titel = 'Tom & Jerry''s \"<Abenteuer>\"', Kurztitel = 'Tom & Jerry', "
        "Originaltitel = 'Tom and Jerry', FSK = 3, FBW = ' wertvoll ', Bildformat = 'CS/BW', "
        "Tonformat = 'Dolby SR', Laenge = 96, EDINr = 5501 WHERE FilmID = 2"));
    ExecSQLCommand(QStringLiteral("UPDATE Verleih SET StNr = '27/123/45678', UStNr = 'DE811234567', FFANr = 345, "
                                  "ImNamenUndAufRechnung = 0 WHERE VerleihID = ?"),
                   {fVerleihID});
    ExecSQLCommand(QStringLiteral("UPDATE Theater SET Theater = 'Hansa Lichtspiele', FFANr = 123 WHERE TheaterID = 3"));
    ExecSQLCommand(QStringLiteral("UPDATE Haus SET Haus = 'Großer Saal', FFANr = 2 WHERE HausID = 6"));
    ExecSQLCommand(QStringLiteral("UPDATE Ort SET Ort = 'Hamburg' WHERE OrtID = (SELECT a.OrtID FROM Theater t "
                                  "JOIN Adresse a ON a.AdresseID = t.AdresseID WHERE t.TheaterID = 3)"));
    ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET BetreiberNr = 4321 WHERE BetreiberID = 2"));
    for (int woche = 1; woche <= 3; ++woche)
      ExecSQLCommand(
          QStringLiteral(
              "INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, FirmaID, "
              "TerminVon, TerminBis, LMSatz, LMGarantie, LMMwStID, Spio, Reklame, Fracht, TBEmpfaenger) "
              "VALUES (9901, ?, 2099, 2, 3, 6, 2, ?, DATE '2099-01-01' + ?::integer, DATE '2099-01-07' + ?::integer, "
              "0.475, 0, 5, 12.5, 0, 0.5, 1)"),
          {woche, fVerleihID, 7 * (woche - 1), 7 * (woche - 1)});
    ExecSQLCommand(QStringLiteral("UPDATE EinsatzSerie SET FassungID = 1 WHERE TBNr = 9901 AND TBJahr = 2099"));
    ExecSQLCommand(QStringLiteral("INSERT INTO FilmFassung (FilmID, FassungID, EDINr) VALUES (2, 1, 77001) "
                                  "ON CONFLICT (FilmID, FassungID) DO UPDATE SET EDINr = 77001"));
  }

  static void Woche(int woche, const QString& set)
  {
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET ") + set
                       + QStringLiteral(" WHERE TBNr = 9901 AND TBJahr = 2099 AND TBWoche = ?"),
                   {woche});
  }

  // The file of the booking; the server's date and time of its head checked and set to zeros, so that
  // the rest compares with a golden file.
  QByteArray Export(QString* list = nullptr)
  {
    const QString path = fFolder.filePath(QStringLiteral("buchungen.xml"));
    QString liste;
    const QDate heute = GetServerDate();
    EXPECT_TRUE(CreateETransfer(Session(), QStringLiteral(" WHERE TBNr = 9901 AND TBJahr = 2099"), path, liste));
    if (list)
      *list = liste;
    QByteArray xml = ReadFileBytes(path);
    const QList<QByteArray> datum = Values(xml, "EDATE");
    const QList<QByteArray> zeit = Values(xml, "ETIME");
    EXPECT_EQ(datum.size(), 1);
    EXPECT_EQ(zeit.size(), 1);
    if (datum.size() == 1 && zeit.size() == 1) {
      EXPECT_EQ(datum[0], heute.toString(QStringLiteral("yyyyMMdd")).toLatin1());
      EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}$")).match(QString::fromLatin1(zeit[0])).hasMatch());
      xml.replace(QByteArray("<EDATE>" + datum[0] + "</EDATE>"), "<EDATE>00000000</EDATE>");
      xml.replace(QByteArray("<ETIME>" + zeit[0] + "</ETIME>"), "<ETIME>000000</ETIME>");
    }
    return xml;
  }

  QTemporaryDir fFolder;
  int fVerleihID = 0;
};

} // namespace

TEST_F(TETransferExportTest, ThreeWeeksOnTheSameTermsAreOneTermOfTwentyOneDays)
{
  QString liste;
  EXPECT_EQ(Export(&liste), Golden("etransfer_drei_wochen.xml"));
  EXPECT_EQ(liste, QStringLiteral("9901-1/99 | 01.01. - 07.01.99 | Tom & Jerry | Hamburg - Hansa Lichtspiele - "
                                  "Großer Saal"));
}

TEST_F(TETransferExportTest, ANoteInWeekTwoOpensASecondTermWrittenEscapedInWindows1252)
{
  Woche(2, QStringLiteral("Notiz = ' Premiere & <Gäste> '"));
  QString liste;
  const QByteArray xml = Export(&liste);
  EXPECT_EQ(xml, Golden("etransfer_notiz_woche_zwei.xml"));
  EXPECT_TRUE(xml.contains("&lt;G\xE4ste&gt;"));
  EXPECT_EQ(liste.split(QStringLiteral("\r\n")).size(), 2);
  EXPECT_FALSE(liste.endsWith(QStringLiteral("\r\n")));
}

// How guarantees, fixed rents and cancellations group the three weeks: the TERMs' status and days,
// the weeks of each, the guarantee or fixed rent, and the rows counted in the foot.
TEST_F(TETransferExportTest, GuaranteesFixedRentsAndCancellationsGroupTheWeeks)
{
  using L = QList<QByteArray>;
  const struct
  {
    const char* Name;
    int Woche;
    const char* Set;
    L Status, LZ, WStat, GAR, FIX, LMP;
  } faelle[] = {
      {"a guarantee in week 1 keeps the weeks after it",
       1,
       "LMGarantie = 500",
       {"N"},
       {"21"},
       {"N", "P", "P"},
       {"50000"},
       {},
       {"4750"}},
      {"a guarantee in week 2 opens a term",
       2,
       "LMGarantie = 500",
       {"N", "P"},
       {"7", "14"},
       {"N", "P", "P"},
       {"50000"},
       {},
       {"4750", "4750"}},
      {"without a rate the guarantee is a fixed rent",
       1,
       "LMSatz = 0, LMGarantie = 500",
       {"N"},
       {"21"},
       {"N", "P", "P"},
       {},
       {"50000"},
       {}},
      {"a cancelled week has no days",
       1,
       "Stornodatum = DATE '2098-12-01'",
       {"C"},
       {},
       {"C", "P", "P"},
       {},
       {},
       {"4750"}},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMSatz = 0.475, LMGarantie = 0, Stornodatum = NULL "
                                  "WHERE TBNr = 9901 AND TBJahr = 2099"));
    Woche(fall.Woche, QString::fromLatin1(fall.Set));
    const QByteArray xml = Export();
    EXPECT_EQ(Values(xml, "STATUS"), fall.Status);
    EXPECT_EQ(Values(xml, "LZ"), fall.LZ);
    EXPECT_EQ(Values(xml, "WSTAT"), fall.WStat);
    EXPECT_EQ(Values(xml, "GAR"), fall.GAR);
    EXPECT_EQ(Values(xml, "FIX"), fall.FIX);
    EXPECT_EQ(Values(xml, "LMP"), fall.LMP);
    EXPECT_EQ(Values(xml, "CABR"), L{"3"});
  }
}

// Customers 7, 17 and 24 take the version's release number as film number and name it first; 9
// writes its own licence number, 7 that of the distributor, everyone else that of the company;
// 17 names the company's tax numbers unless the distributor invoices in its own name.
TEST_F(TETransferExportTest, CustomersChooseNumbersAndTaxNumbers)
{
  const int firma = ExecSQLInt(QStringLiteral("SELECT min(VerleihID) FROM Verleih WHERE VerleihID <> ?"), {fVerleihID});
  ASSERT_GT(firma, 0);
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET StNr = ' ', UStNr = 'ATU999', FFANr = 678 WHERE VerleihID = ?"),
                 {firma});
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET FirmaID = ? WHERE TBNr = 9901 AND TBJahr = 2099"), {firma});
  const struct
  {
    int Kunde;
    QByteArray VLC, EDI, Erste, STNOV, UIDV;
  } faelle[] = {
      {kKundeDemo, "678", "5501", "RTTN", "27/123/45678", "DE811234567"},
      {kKundeElbufer, "9", "5501", "RTTN", "27/123/45678", "DE811234567"},
      {kKundeRheinfilm, "345", "77001", "RTRN", "27/123/45678", "DE811234567"},
      {kKundeMainfilm, "678", "77001", "RTRN", "", "ATU999"},
      {kKundeSpreefilm, "678", "77001", "RTRN", "27/123/45678", "DE811234567"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Kunde);
    Session().SetNoxKundennummer(fall.Kunde);
    const QByteArray xml = Export();
    EXPECT_EQ(Values(xml, "VLC"), QList<QByteArray>{fall.VLC});
    EXPECT_EQ(Values(xml, "EDI"), QList<QByteArray>{fall.EDI});
    EXPECT_LT(xml.indexOf(QByteArray("<" + fall.Erste + ">")), xml.indexOf(fall.Erste == "RTTN" ? "<RTRN>" : "<RTTN>"));
    EXPECT_EQ(Values(xml, "STNOV"), fall.STNOV.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{fall.STNOV});
    EXPECT_EQ(Values(xml, "UIDV"), QList<QByteArray>{fall.UIDV});
  }
  // with "Im Namen und auf Rechnung" customer 17 names the distributor's tax numbers again
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET ImNamenUndAufRechnung = 1 WHERE VerleihID = ?"), {fVerleihID});
  Session().SetNoxKundennummer(kKundeMainfilm);
  EXPECT_EQ(Values(Export(), "UIDV"), QList<QByteArray>{"DE811234567"});
}

TEST_F(TETransferExportTest, AFilmWithoutCodesOrNumbersLeavesTheirElementsOutOrEmpty)
{
  ExecSQLCommand(QStringLiteral("UPDATE Film SET Bildformat = '1:1,85', FSK = NULL, Originaltitel = ' ', FBW = NULL, "
                                "Tonformat = '', Laenge = 0 WHERE FilmID = 2"));
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET FFANr = 0 WHERE TheaterID = 3"));
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET BetreiberNr = 0 WHERE BetreiberID = 2"));
  const QByteArray xml = Export();
  for (const char* fehlt : {"PICF", "OTIT", "FBW", "SFOR", "LEN", "INH"})
    EXPECT_FALSE(xml.contains(QByteArray(QByteArray("<") + fehlt))) << fehlt;
  EXPECT_TRUE(xml.contains("\r\n  <FSK/>\r\n"));
  EXPECT_EQ(Values(xml, "FNO"), QList<QByteArray>{"000002"});
}

TEST_F(TETransferExportTest, AnEmptySelectionWritesNothingAndAnswersFalse)
{
  const QString path = fFolder.filePath(QStringLiteral("alt.xml"));
  QFile alt(path);
  ASSERT_TRUE(alt.open(QIODevice::WriteOnly) && alt.write("alt") == 3);
  alt.close();
  QString liste = QStringLiteral("alt");
  EXPECT_FALSE(CreateETransfer(Session(), QStringLiteral(" WHERE TBNr = 9901 AND TBJahr = 2098"), path, liste));
  EXPECT_EQ(ReadFileBytes(path), QByteArray("alt"));
  EXPECT_TRUE(liste.isEmpty());
  EXPECT_FALSE(CreateETransfer(Session(), QStringLiteral(" WHERE TBNr = 9901 AND TBJahr = 2098"),
                               fFolder.filePath(QStringLiteral("neu.xml")), liste));
  EXPECT_FALSE(QFile::exists(fFolder.filePath(QStringLiteral("neu.xml"))));
}

// An export on another workstation's session works through that session: it reads the freight
// that session changed in its open transaction and writes the numbers of that session's customer,
// while an export on the program's session at the same time still reads the old terms.
TEST_F(TETransferExportTest, AnExportOnAnotherSessionReadsThroughThatSession)
{
  const QString bedingung = QStringLiteral(" WHERE TBNr = 9901 AND TBJahr = 2099");
  const QString path = fFolder.filePath(QStringLiteral("buchungen.xml"));
  const std::unique_ptr<TnoxGlobals> andere = NewSession();
  andere->SetNoxKundennummer(kKundeElbufer);
  const bool aussen = andere->StartTransaction();
  ExecSQLCommand(*andere, QStringLiteral("UPDATE Einsatz SET Fracht = 7.25 WHERE TBNr = 9901 AND TBJahr = 2099"));
  QString liste;
  ASSERT_TRUE(CreateETransfer(*andere, bedingung, path, liste));
  QByteArray xml = ReadFileBytes(path);
  EXPECT_EQ(Values(xml, "FRC"), QList<QByteArray>{"725"});
  EXPECT_EQ(Values(xml, "VLC"), QList<QByteArray>{"9"});

  ASSERT_TRUE(CreateETransfer(Session(), bedingung, path, liste));
  xml = ReadFileBytes(path);
  EXPECT_EQ(Values(xml, "FRC"), QList<QByteArray>{"050"});
  EXPECT_EQ(Values(xml, "VLC"), QList<QByteArray>{"345"});
  andere->Rollback(aussen);
}

namespace {

// What CreateETransfer raised, empty when it raised nothing.
QString Fehler(const std::function<void()>& schritt)
{
  try {
    schritt();
  } catch (const ENoxError& fehler) {
    return fehler.Message();
  }
  return QString();
}

} // namespace

// The new file replaces the old one only once it is complete. A file that cannot be made (in a
// folder nobody may write into) or whose writing breaks off raises a German message with the
// reason and leaves the old file as it was, with no half-written file beside it.
TEST_F(TETransferExportTest, AFileThatCannotBeWrittenLeavesTheOldOneAndSaysWhy)
{
  const QString bedingung = QStringLiteral(" WHERE TBNr = 9901 AND TBJahr = 2099");
  const QString path = fFolder.filePath(QStringLiteral("buchungen.xml"));
  QFile alt(path);
  ASSERT_TRUE(alt.open(QIODevice::WriteOnly) && alt.write("alt") == 3);
  alt.close();
  QString liste;
  ASSERT_TRUE(CreateETransfer(Session(), bedingung, path, liste));
  const QByteArray ganz = ReadFileBytes(path);
  EXPECT_TRUE(ganz.endsWith("</BOOKINGS>"));

  QString fehler;
  {
    TFileSizeLimit voll(100);
    fehler = Fehler([&] { CreateETransfer(Session(), bedingung, path, liste); });
  }
  EXPECT_TRUE(fehler.startsWith(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: ").arg(path)))
      << fehler.toStdString();
  EXPECT_EQ(ReadFileBytes(path), ganz);
  EXPECT_EQ(QDir(fFolder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("buchungen.xml")});

  const QString geschuetzt = QStringLiteral("/proc/version");
  const QByteArray vorher = ReadFileBytes(geschuetzt);
  ASSERT_FALSE(vorher.isEmpty());
  fehler = Fehler([&] { CreateETransfer(Session(), bedingung, geschuetzt, liste); });
  EXPECT_TRUE(fehler.startsWith(QStringLiteral("Die Datei /proc/version kann nicht angelegt werden: ")))
      << fehler.toStdString();
  EXPECT_EQ(ReadFileBytes(geschuetzt), vorher);
}

TEST(ETransferFormat, AmountsInHundredthsWithAtLeastThreeDigits)
{
  const struct
  {
    const char* Wert;
    const char* Text;
  } faelle[] = {{"12.5", "1250"},   {"0", "000"},        {"0.5", "050"},   {"-1.5", "-150"},
                {"19.000", "1900"}, {"47.5000", "4750"}, {"0.005", "001"}, {"-0.05", "-005"}};
  for (const auto& fall : faelle)
    EXPECT_EQ(FormatFloatETransfer(TnoxDezimal::FromText(QString::fromLatin1(fall.Wert))),
              QString::fromLatin1(fall.Text))
        << fall.Wert;
}
