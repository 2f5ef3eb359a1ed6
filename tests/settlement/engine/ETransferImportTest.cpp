// The settlement-statement import on the real server: the value readings and the decoding on their
// own, then whole files imported through the run (the world: ETransferImportTestSupport.h).

#include "ETransferImportTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "settlement/engine/ETransferZuweisungUnit.h"
#include "support/HoldingSession.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringDecoder>
#include <QtSql/QSqlRecord>

namespace {

// ---- readings without a database ----------------------------------------------------------------

TEST(ETransferLesungen, AmountsRatesAndNumbers)
{
  // One text goes through three readers, so a row shows how the same digits differ by unit. "1250"
  // is 12.50 as an amount, 12.5 percent and hence 0.125000 as a rate, and plain 1250 as an
  // integer. Blanks around the number and a leading sign are accepted. A text with a comma, a
  // letter or a sign alone gives zero in all three readers, never the part that could be read. The
  // last row is 99999999999, which still fits the two decimal readings but exceeds a 32-bit int,
  // so the integer reader answers 0 instead of a wrapped value.
  const struct
  {
    const char* Text;
    const char* Betrag; // hundredths
    const char* Satz;   // hundredths of a percent
    int Ganzzahl;
  } faelle[] = {
      {"5", "0.05", "0.000500", 5},
      {"-5", "-0.05", "-0.000500", -5},
      {"1250", "12.50", "0.125000", 1250},
      {"1900", "19.00", "0.190000", 1900},
      {" 042 ", "0.42", "0.004200", 42},
      {"+7", "0.07", "0.000700", 7},
      {"", "0.00", "0.000000", 0},
      {"12,50", "0.00", "0.000000", 0},
      {"12a", "0.00", "0.000000", 0},
      {"-", "0.00", "0.000000", 0},
      {"99999999999", "999999999.99", "9999999.999900", 0},
  };
  for (const auto& fall : faelle) {
    const QString text = QString::fromLatin1(fall.Text);
    // The comparison is on the decimal text, which pins the number of places as well as the value:
    // two for an amount, six for a rate. "5" must therefore give "0.000500", not "0.0005".
    EXPECT_EQ(ETransferBetrag(text).ToText(), QLatin1String(fall.Betrag)) << fall.Text;
    EXPECT_EQ(ETransferSatz(text).ToText(), QLatin1String(fall.Satz)) << fall.Text;
    EXPECT_EQ(ETransferGanzzahl(text), fall.Ganzzahl) << fall.Text;
  }
  // Letters, hyphens and blanks are dropped and the remaining digits are joined, so "AB-123 45"
  // becomes 12345. When no digit remains the result is 0.
  EXPECT_EQ(ETransferEDI(QStringLiteral("AB-123 45")), 12345);
  EXPECT_EQ(ETransferEDI(QStringLiteral("ABC")), 0);
  // A longer number is cut to its last six characters, which turns "DE00012302" into "012302" and
  // keeps the leading zero because the result is text. A shorter one stays as it is and is not
  // padded, so "12302" and "012302" remain different strings.
  EXPECT_EQ(ETransferFNO(QStringLiteral("DE00012302")), QStringLiteral("012302"));
  EXPECT_EQ(ETransferFNO(QStringLiteral("12302")), QStringLiteral("12302"));
  EXPECT_EQ(ETransferDatum(QStringLiteral("20250109")), QDate(2025, 1, 9));
  // Both bad dates must come back invalid: the first has eight digits but names month 13 and day
  // 40, the second has only seven digits.
  EXPECT_FALSE(ETransferDatum(QStringLiteral("20251340")).isValid());
  EXPECT_FALSE(ETransferDatum(QStringLiteral("2025019")).isValid());
  EXPECT_EQ(ETransferZeit(QStringLiteral("0815")), QTime(8, 15));
  EXPECT_EQ(ETransferZeit(QStringLiteral("081530")), QTime(8, 15, 30));
  // Five digits are read as hours and minutes, and the odd fifth digit is left aside: "08153"
  // gives 08:15 without seconds. Only the full six digits bring seconds in.
  EXPECT_EQ(ETransferZeit(QStringLiteral("08153")), QTime(8, 15));
  EXPECT_FALSE(ETransferZeit(QStringLiteral("2570")).isValid());
  // Four characters are not enough, they have to be digits. The import relies on this invalid
  // result when it falls back to midnight for a header time.
  EXPECT_FALSE(ETransferZeit(QStringLiteral("8:15")).isValid());
}

// The three numbers are taken from the end of the text, so a prefix as in "K/1234/2/25" does not
// disturb them. Slash, hyphen and backslash all separate. A short year is counted from 2000, so 7
// becomes 2007 and 25 becomes 2025. If one part fails, all three results are 0 and no half-read
// number is handed on: the closing slash in "1234/2/25/" leaves an empty last part, and "12025" is
// no acceptable year.
TEST(ETransferLesungen, BookingNumbersSplitIntoNumberWeekAndYear)
{
  const struct
  {
    const char* TB;
    int Nr, Woche, Jahr;
  } faelle[] = {
      {"1234/2/25", 1234, 2, 2025},
      {"1234-2-2025", 1234, 2, 2025},
      {"1234\\12\\7", 1234, 12, 2007},
      {"K/1234/2/25", 1234, 2, 2025},
      {"1234/2/25/", 0, 0, 0},
      {"1234/25", 0, 0, 0},
      {"1234", 0, 0, 0},
      {"1234/2/12025", 0, 0, 0},
      {"12a4/2/25", 0, 0, 0},
      {"1234/x/25", 0, 0, 0},
  };
  for (const auto& fall : faelle) {
    const TeTransferTB tb = ETransferTBZerlegen(QString::fromLatin1(fall.TB));
    EXPECT_EQ(tb.Nr, fall.Nr) << fall.TB;
    EXPECT_EQ(tb.Woche, fall.Woche) << fall.TB;
    EXPECT_EQ(tb.Jahr, fall.Jahr) << fall.TB;
  }
}

// Gives the text as little-endian UTF-16 bytes. The encoder writes no byte order mark of its own
// here, so the mark is put in front by hand when bom is set. That allows the same document to be
// tried with and without it.
QByteArray Utf16Le(const QString& text, bool bom)
{
  QStringEncoder encoder(QStringEncoder::Utf16LE);
  // Calling the encoder yields a lazy result object, and naming QByteArray here makes it encode at
  // once. The two branches of the return then have a common type.
  QByteArray bytes = encoder(text);
  return bom ? QByteArray("\xFF\xFE", 2) + bytes : bytes;
}

// Each case runs the raw bytes through ETransferDekodieren and the decoded text through
// ETransferParsen, then reads the element S. Either step may throw ENoxError, and both count as a
// refusal.
TEST(ETransferLesungen, TheDeclaredEncodingAndTheByteOrderMarkHold)
{
  // The text stops right after the opening quote, so each case that uses it supplies the encoding
  // name, the closing quote and the end of the declaration.
  const QByteArray kopf = "<?xml version=\"1.0\" encoding=\"";
  const struct
  {
    // Bytes outside ASCII are written as hex escapes, which keeps them independent of the encoding
    // of this source. A hex escape swallows every hex digit that follows it, so the character
    // after one must not be 0-9 or a-f; the "l" in "K\xF6ln" ends it. Byte A4 appears twice on
    // purpose: it is the euro sign in ISO-8859-15 and the currency sign in ISO-8859-1, which shows
    // that the declared name really selects the table.
    QByteArray Bytes;
    QString Text;   // the SENDER read; empty when refused
    QString Fehler; // a part of the refusal
  } faelle[] = {
      {kopf + "windows-1252\"?>\n<R><S>\x80 K\xF6ln</S></R>", QStringLiteral("€ Köln"), {}},
      {kopf + "ISO-8859-15\"?>\n<R><S>\xA4 K\xF6ln</S></R>", QStringLiteral("€ Köln"), {}},
      {kopf + "iso-8859-1\"?>\n<R><S>\xA4 K\xF6ln</S></R>", QStringLiteral("¤ Köln"), {}},
      {kopf + "UTF-8\"?>\n<R><S>K\xC3\xB6ln</S></R>", QStringLiteral("Köln"), {}},
      {"\xEF\xBB\xBF<R><S>K\xC3\xB6ln</S></R>", QStringLiteral("Köln"), {}},
      // without declaration: UTF-8 where the bytes are, else Windows-1252
      {"<R><S>K\xC3\xB6ln</S></R>", QStringLiteral("Köln"), {}},
      {"<R><S>\x84K\xF6ln\x93</S></R>", QStringLiteral("„Köln“"), {}},
      {Utf16Le(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><R><S>Köln</S></R>"), true),
       QStringLiteral("Köln"),
       {}},
      {kopf + "UTF-8\"?>\n<R>\n<S>K\xF6ln</S></R>", {}, QStringLiteral("(Zeile 3, Spalte 5)")},
      {Utf16Le(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><R><S>Köln</S></R>"), false),
       {},
       QStringLiteral("Byte-Order-Markierung")},
      {kopf + "UTF-16\"?>\n<R><S>Koeln</S></R>", {}, QStringLiteral("UTF-16 braucht")},
      {"\xEF\xBB\xBF" + kopf + "iso-8859-1\"?><R/>", {}, QStringLiteral("widerspricht der Deklaration")},
      {Utf16Le(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><R/>"), true),
       {},
       QStringLiteral("widerspricht der Deklaration")},
      {kopf + "windows-1252\"?>\n<R><S>\x81</S></R>", {}, QStringLiteral("(Zeile 2, Spalte 7)")},
      {kopf + "us-ascii\"?>\n<R><S>K\xF6ln</S></R>", {}, QStringLiteral("(Zeile 2, Spalte 8)")},
      {kopf + "ebcdic-de\"?><R/>", {}, QStringLiteral("\"ebcdic-de\" der Datei wird nicht unterstützt")},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Bytes.toStdString());
    // Each way out checks the column that should have kept the case from taking it. A file that
    // should be refused but is read fails on the Fehler check, and a file that should be read but
    // throws fails on the Text check, with the message shown.
    try {
      const TeTransferKnoten wurzel = ETransferParsen(ETransferDekodieren(fall.Bytes));
      EXPECT_TRUE(fall.Fehler.isEmpty());
      EXPECT_EQ(wurzel.Wert(QStringLiteral("S")), fall.Text);
    } catch (const ENoxError& error) {
      EXPECT_TRUE(fall.Text.isEmpty()) << error.Message().toStdString();
      EXPECT_TRUE(error.Message().contains(fall.Fehler)) << error.Message().toStdString();
    }
  }
}

// Pins the two kinds of lookup on a parsed node. Wert ignores case and takes the first match,
// which suits single fields, while KindExakt compares case and so keeps DET and det apart. The
// import depends on that difference when it collects the days of a statement.
TEST(ETransferLesungen, ElementsAreMatchedAsTheFormatWrites)
{
  const TeTransferKnoten wurzel =
      ETransferParsen(QStringLiteral("<r><abr><Tb> 1/2/3 </Tb><TB>zweites</TB><DET><DAY>1</DAY></DET>"
                                     "<det><DAY>2</DAY></det><x>a &amp; b<!-- c --> <![CDATA[<d>]]></x></abr></r>"));
  ASSERT_EQ(wurzel.Kinder.size(), 1u);
  const TeTransferKnoten& abr = wurzel.Kinder.front();
  // any case, the first of that name counts, blanks around it go, entities are decoded
  EXPECT_EQ(abr.Wert(QStringLiteral("TB")), QStringLiteral("1/2/3"));
  // The text is pieced together from what surrounds the comment: "a & b" from the decoded entity,
  // then the blank, then "<d>" from the CDATA section, which stays text and opens no element.
  EXPECT_EQ(abr.Wert(QStringLiteral("X")), QStringLiteral("a & b <d>"));
  // The assertion ends the test if the node is missing, because the next line dereferences the
  // pointer.
  ASSERT_NE(abr.KindExakt(QStringLiteral("DET")), nullptr);
  EXPECT_EQ(abr.KindExakt(QStringLiteral("DET"))->Wert(QStringLiteral("DAY")), QStringLiteral("1"));
  EXPECT_EQ(abr.KindExakt(QStringLiteral("det"))->Wert(QStringLiteral("DAY")), QStringLiteral("2"));
  // An entity that XML does not predefine cannot be resolved, and an element that is never closed
  // leaves the document malformed. Both must surface as ENoxError, the type by which the callers
  // recognise a refusal.
  EXPECT_THROW(ETransferParsen(QStringLiteral("<r><a>&b;</a></r>")), ENoxError);
  EXPECT_THROW(ETransferParsen(QStringLiteral("<r><a></r>")), ENoxError);
}

// ---- imports on the server ----------------------------------------------------------------------

TEST_F(ETransferImportTest, EachStatementIsStoredAssignedProposedOrLeftOutAsItMatches)
{
  // One file carries a statement for each outcome, so the checks below follow a single run: first
  // the file row and its log, then each statement by its TB, and last the messages of the run.
  const QString datei = Kopie("etransfer_import_standard.xml");
  const TeTransferImportErgebnis ergebnis = Importieren(datei);
  // Both assertions guard the front() below. On failure the whole log is printed, since it names
  // the step at which the run stopped.
  ASSERT_EQ(ergebnis.Status, TeTransferImportErgebnis::TStatus::Importiert) << Protokoll.join(u'\n').toStdString();
  ASSERT_EQ(ergebnis.DateiIDs.size(), 1);
  const int dateiID = ergebnis.DateiIDs.front();

  // the file row: header texts, the file's time stamp, the bytes as read, the import's time
  QSqlQuery kopf = Session().Run(QStringLiteral("SELECT * FROM eTransferDatei WHERE eTransferDateiID = ?"), {dateiID});
  ASSERT_TRUE(kopf.next());
  EXPECT_EQ(kopf.value("Importquelle").toString(), QStringLiteral("etransfer_import_standard.xml"));
  EXPECT_EQ(kopf.value("SENDER").toString(), QStringLiteral("KINO TEST"));
  EXPECT_EQ(kopf.value("EDATE").toString(), QStringLiteral("20250117"));
  EXPECT_EQ(kopf.value("ETIME").toString(), QStringLiteral("0815"));
  // The time stamp is put together from the header fields EDATE and ETIME, 20250117 and 0815, and
  // not from the file system. The header texts themselves are stored unchanged beside it.
  EXPECT_EQ(kopf.value("DateiZeitstempel").toDateTime(), QDateTime(QDate(2025, 1, 17), QTime(8, 15)));
  EXPECT_EQ(kopf.value("ImportZeitstempel").toDateTime(), ergebnis.Zeitstempel);
  // The run reports its time in whole seconds, so the equality with the database column above does
  // not hang on fractions that one side might drop.
  EXPECT_EQ(ergebnis.Zeitstempel.time().msec(), 0);
  EXPECT_EQ(kopf.value("Version").toInt(), 2);
  QFile original(datei);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  // The column holds the bytes of the file, not the decoded text, so the comparison is byte for
  // byte.
  EXPECT_EQ(kopf.value("Datei").toByteArray(), original.readAll());
  // the log, packed as a cabinet archive
  const QString meldungen = fOrdner.filePath(QStringLiteral("meldungen.txt"));
  ASSERT_TRUE(SaveBlobToFile(kopf.value("Meldungen").toByteArray(), meldungen, true));
  QFile log(meldungen);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // The stored log is the list of log lines joined by CRLF. Splitting it must give exactly the
  // lines the run reported, empty ones and the closing ones included, so nothing may be logged
  // after the log has been stored.
  EXPECT_EQ(QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n")), Protokoll);
  // A successful import leaves the folder Imported beside the file. The test of refused files
  // checks the opposite.
  EXPECT_TRUE(QDir(fOrdner.filePath(QStringLiteral("Imported"))).exists());

  // assigned: booking number, film and screen all found
  EXPECT_EQ(Zeile(QStringLiteral("97123/2/25"), {"EinsatzID",
                                                 "PotentielleEinsatzID",
                                                 "FilmID",
                                                 "TheaterID",
                                                 "HausID",
                                                 "TBNr",
                                                 "TBWoche",
                                                 "TBJahr",
                                                 "FilmNr",
                                                 "EDINr",
                                                 "BetreiberNr",
                                                 "FNO",
                                                 "HausFFANr",
                                                 "BetreiberStNr",
                                                 "VerleihStNr",
                                                 "UStNr",
                                                 "TerminVon",
                                                 "TerminBis",
                                                 "LMSatz",
                                                 "SPIO",
                                                 "Reklame",
                                                 "Trailer",
                                                 "Fracht",
                                                 "FFASatz",
                                                 "MwStSatz",
                                                 "Garantie",
                                                 "Besucher",
                                                 "Kasse",
                                                 "Freikarten",
                                                 "FFA",
                                                 "TheaterNetto",
                                                 "Filmmiete",
                                                 "RZ",
                                                 "IKZ",
                                                 "MwSt",
                                                 "Rechnungsbetrag",
                                                 "RZ2P",
                                                 "RZ2",
                                                 "Rechnungsnummer",
                                                 "xmlindex",
                                                 "Aktiv",
                                                 "IstStapelMaster",
                                                 "StapelmasterID"}),
            (QStringList{QStringLiteral("EinsatzID=%1").arg(Einsatz1),
                         QStringLiteral("PotentielleEinsatzID=%1").arg(Einsatz1),
                         QStringLiteral("FilmID=%1").arg(Film1),
                         QStringLiteral("TheaterID=%1").arg(Theater),
                         QStringLiteral("HausID=%1").arg(Saal2),
                         "TBNr=97123",
                         "TBWoche=2",
                         "TBJahr=2025",
                         "FilmNr=97001",
                         "EDINr=12345",
                         "BetreiberNr=4321",
                         "FNO=012302",
                         "HausFFANr=12302",
                         "BetreiberStNr=12/345/67890",
                         "VerleihStNr=27/123/45678",
                         "UStNr=DE811234567",
                         "TerminVon=2025-01-09",
                         "TerminBis=2025-01-15",
                         "LMSatz=0.475000",
                         "SPIO=0.05",
                         "Reklame=-0.05",
                         "Trailer=12.50",
                         "Fracht=20.00",
                         "FFASatz=0.030000",
                         "MwStSatz=0.070000",
                         "Garantie=500.00",
                         "Besucher=162",
                         "Kasse=1701.00",
                         "Freikarten=9",
                         "FFA=51.03",
                         "TheaterNetto=1589.67",
                         "Filmmiete=755.09",
                         "RZ=12.00",
                         "IKZ=0.00",
                         "MwSt=111.28",
                         "Rechnungsbetrag=866.37",
                         "RZ2P=0.190000",
                         "RZ2=0.00",
                         "Rechnungsnummer=Kasse & Co. 2025/3318",
                         "xmlindex=1",
                         "Aktiv=1",
                         "IstStapelMaster=0",
                         "StapelmasterID=0"}));
  const int abrechnung = ExecSQL(QStringLiteral("SELECT AbrechnungID FROM Abrechnung WHERE TB = '97123/2/25'"));
  // The field holds 19 where the rate reader expects hundredths of a percent. Read plainly that
  // would be 0.19 percent, or 0.001900; the row above has 0.190000, so the value was raised to 19
  // percent and this note asks for a check. The log carries the same sentence with the booking
  // number in front, while the note has a line break after it.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT ImportNotiz FROM Abrechnung WHERE AbrechnungID = ?"), {abrechnung}),
            QStringLiteral("Ungültiger Wert in <RZ2P>: 19. Wert wurde korrigiert. Bitte überprüfen!\r\n"));
  const QString roh =
      ExecSQLString(QStringLiteral("SELECT rawxml FROM Abrechnung WHERE AbrechnungID = ?"), {abrechnung});
  // rawxml keeps the statement as markup with line breaks between the elements. It is compared at
  // its start, in the middle and at its end instead of as a whole. The ampersand is escaped again
  // here, whereas the Rechnungsnummer column holds the decoded character.
  EXPECT_TRUE(roh.startsWith(QStringLiteral("<ABR>\n<TB>97123/2/25</TB>\n<PIC>97001</PIC>\n"))) << roh.toStdString();
  EXPECT_TRUE(roh.contains(QStringLiteral("<BILLNO>Kasse &amp; Co. 2025/3318</BILLNO>\n")));
  EXPECT_TRUE(roh.contains(QStringLiteral("<SHW>\n<STM>202501091730</STM>\n")));
  EXPECT_TRUE(roh.endsWith(QStringLiteral("</TIC>\n</ABR>\n")));

  // days with their shows, and ticket kinds
  QStringList tage;
  // The left join keeps a day that has no stored shows. 9 January has two and so appears twice,
  // and they add up to the day: 20 + 44 = 64 visitors, 210.00 + 462.00 = 672.00. 10 January
  // reports five shows but has no show rows, which leaves the right half blank. The two days
  // together give the 162 visitors and 1701.00 of the statement. Casting to text keeps the stored
  // decimals, so 672.00 is not shortened to 672.
  QSqlQuery tag = Session().Run(
      QStringLiteral(
          "SELECT t.Datum, t.Besucher, t.Kasse::text, t.Vorstellungen, v.Datum, v.Besucher::text, v.Kasse::text "
          "FROM Tagesinformation t LEFT JOIN Vorstellung v ON v.TagesinformationID = t.TagesinformationID "
          "WHERE t.AbrechnungID = ? ORDER BY t.Datum, v.Datum"),
      {abrechnung});
  while (tag.next())
    tage << QStringLiteral("%1 %2 %3 %4 | %5 %6 %7")
                .arg(tag.value(0).toDate().toString(Qt::ISODate), tag.value(1).toString(), tag.value(2).toString(),
                     tag.value(3).toString(), tag.value(4).toDateTime().toString(QStringLiteral("dd.MM. hh:mm")),
                     tag.value(5).toString(), tag.value(6).toString());
  EXPECT_EQ(tage, (QStringList{"2025-01-09 64 672.00 2 | 09.01. 17:30 20 210.00",
                               "2025-01-09 64 672.00 2 | 09.01. 20:15 44 462.00", "2025-01-10 98 1029.00 5 |   "}));
  QStringList karten;
  // Reading by KarteID expects the ticket kinds in the order of their ids. Number ranges include
  // both ends: 1001 to 1120 is 120 tickets and 2001 to 2042 is 42, together again the 162
  // visitors.
  QSqlQuery karte =
      Session().Run(QStringLiteral("SELECT Karte, Anzahl, NummerVon, NummerBis, Preis::text, Vorverkauf::text, "
                                   "KasseVorverkauf, AnzahlStorno FROM Karte WHERE AbrechnungID = ? "
                                   "ORDER BY KarteID"),
                    {abrechnung});
  while (karte.next()) {
    QStringList werte;
    // The bound is the number of columns in the select list above; a column added there is ignored
    // until this is raised too.
    for (int i = 0; i < 8; ++i)
      werte << karte.value(i).toString();
    karten << werte.join(u' ');
  }
  EXPECT_EQ(karten, (QStringList{"Normal 120 1001 1120 11.00 0.50 3 2", "Ermäßigt 42 2001 2042 9.00 0.00 0 0"}));

  // proposed: the booking number is unknown, film, cinema and period fit engagement 1, whose
  // numbers the statement takes; elements in lower case count, "det" is no day, a loose show is noted
  EXPECT_EQ(Zeile(QStringLiteral("55555/1/25"), {"EinsatzID", "PotentielleEinsatzID", "TBNr", "TBWoche", "TBJahr",
                                                 "Garantie", "Kasse", "RZ2P", "ImportNotiz"}),
            (QStringList{"EinsatzID=0", QStringLiteral("PotentielleEinsatzID=%1").arg(Einsatz1), "TBNr=97123",
                         "TBWoche=2", "TBJahr=2025", "Garantie=300.00", "Kasse=12.50", "RZ2P=0.190000",
                         "ImportNotiz=TB-Nr wurde nicht erkannt\r\nVorstellungsangaben <SHW> außerhalb eines Tages "
                         "<DET> wurden ignoriert.\r\n"}));
  // The rows are looked up by TB because that column keeps the text of the file. The statement
  // still reads 55555/1/25 there although its TBNr, TBWoche and TBJahr now hold 97123, 2 and 2025.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Tagesinformation t JOIN Abrechnung a USING (AbrechnungID) "
                                   "WHERE a.TB = '55555/1/25'")),
            0);
  // found by booking number without PIC or EDI: proposed only
  EXPECT_EQ(Zeile(QStringLiteral("97124/2/25"),
                  {"EinsatzID", "PotentielleEinsatzID", "FilmID", "HausID", "RZ2P", "ImportNotiz"}),
            (QStringList{"EinsatzID=0", QStringLiteral("PotentielleEinsatzID=%1").arg(Einsatz2), "FilmID=0",
                         QStringLiteral("HausID=%1").arg(Saal3), "RZ2P=0.000000",
                         "ImportNotiz=Keine PIC/EDI Information im Import\r\n"}));
  // the booking number names another film's engagement: proposed, never assigned
  EXPECT_EQ(Zeile(QStringLiteral("97125-2-2025"), {"EinsatzID", "PotentielleEinsatzID", "FilmID"}),
            (QStringList{"EinsatzID=0", QStringLiteral("PotentielleEinsatzID=%1").arg(Einsatz3),
                         QStringLiteral("FilmID=%1").arg(Film1)}));
  // neither way, and a missing required field: not stored
  EXPECT_TRUE(Zeile(QStringLiteral("44444/1/25"), {"TB"}).isEmpty());
  EXPECT_TRUE(Zeile(QStringLiteral("33333/1/25"), {"TB"}).isEmpty());
  // Anzahl takes the text that follows FROM, so a condition can be appended to the table name. The
  // four are the statements assigned or proposed above: 97123, 55555, 97124 and 97125.
  EXPECT_EQ(Anzahl(QStringLiteral("Abrechnung WHERE eTransferDateiID = ") + QString::number(dateiID)), 4);

  // The opening of the log is compared in order, line by line. The later messages are only looked
  // up, so their order among each other is left open.
  EXPECT_EQ(Protokoll.mid(0, 5),
            (QStringList{"Importiere Datei etransfer_import_standard.xml",
                         QStringLiteral("Verzeichnis ") + QDir::toNativeSeparators(fOrdner.path()),
                         "Beginne Import der Datei: KINO TEST*20250117*0815", "", "TB-Nr 97123/2/25 importiert"}));
  for (const char* zeile :
       {"TB-Nr 97123/2/25: Ungültiger Wert in <RZ2P>: 19. Wert wurde korrigiert. Bitte überprüfen!",
        "TB-Nr 55555/1/25 importiert", "TB-Nr 55555/1/25: TB-Nr wurde nicht erkannt",
        "TB-Nr 44444/1/25 Keine Übereinstimmung",
        "TB-Nr 33333/1/25 wurde wegen eines fehlenden Feldes nicht importiert (INH)",
        "TB-Nr 97124/2/25: Keine PIC/EDI Information im Import",
        "TB-Nr 97125-2-2025: Film oder Theater der Abrechnung passen nicht zum Einsatz dieser TB-Nr",
        "Import abgeschlossen", "Aufgetretene Fehler", "Ungültiger Knoten <ABR>: INH fehlt in 33333/1/25"})
    EXPECT_TRUE(Protokoll.contains(QString::fromUtf8(zeile))) << zeile;
  // The lookups above would not notice an additional error. The count does, and the list is
  // printed when it differs.
  EXPECT_EQ(ergebnis.Fehler.size(), 6) << ergebnis.Fehler.join(u'\n').toStdString();
}

// Every case imports the same booking number, week and period and varies only the fields that
// identify film and cinema. The booking number always leads to Einsatz1, so what changes is
// whether the film and cinema found agree with it. If they do the statement is assigned, otherwise
// it is stored unassigned with one error.
TEST_F(ETransferImportTest, TheImportFindsTheFilmAndTheCinemaEachWayTheyAreGiven)
{
  // EDI of the film, of the version; cinema without its screen
  ExecSQLCommand(QStringLiteral("INSERT INTO FilmFassung (FilmID, FassungID, EDINr) VALUES (?, 1, 97666)"), {Film2});
  // Film and Haus are small keys, because the real ids exist only at run time; the loop translates
  // them. The fourth case shows that a cinema found without its screen is enough for the
  // assignment: 012399 gives the cinema, no HausID and no error. The third finds Film2 through the
  // version's number, which is not the film of the engagement, so it fails to match although both
  // lookups succeed.
  const struct
  {
    const char* Felder;
    int Film;
    bool Theater;
    int Haus;
    // A null pointer marks a case that must end assigned and without errors. Otherwise this is a
    // part of the single error expected.
    const char* Fehler;
  } faelle[] = {
      {"<PIC>97001</PIC><FNO>012302</FNO>", 1, true, 2, nullptr},
      {"<EDI>97-555</EDI><FNO>012302</FNO>", 1, true, 2, nullptr},
      {"<EDI>97666</EDI><FNO>012302</FNO>", 2, true, 2, "Film oder Theater"},
      {"<PIC>97001</PIC><FNO>012399</FNO>", 1, true, 0, nullptr},
      {"<PIC>96999</PIC><FNO>012302</FNO>", 0, true, 2, "Keinen gültigen Film gefunden"},
      {"<PIC>97001</PIC><FNO>000099</FNO>", 1, false, 0, "Kein gültiges Theater gefunden"},
      {"<PIC>96999</PIC><FNO>999902</FNO>", 0, false, 0, "Keinen gültigen Film/Theater gefunden"},
  };
  int nummer = 0;
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Felder);
    // An engagement takes only one statement, so the one from the previous case has to be gone
    // before the next can be assigned. Removing the file row is expected to take its statements
    // with it.
    ExecSQLCommand(QStringLiteral("DELETE FROM eTransferDatei"));
    // The running number goes into the file name here and into SENDER below, so each case has a
    // path and a header of its own.
    const QString datei = fOrdner.filePath(QStringLiteral("fall%1.xml").arg(++nummer));
    QFile file(datei);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("<ETRANSFER><HEAD><EDATE>20250117</EDATE><ETIME>0815</ETIME><SENDER>S")
               + QByteArray::number(nummer)
               + "</SENDER></HEAD><ABR><TB>97123/2/25</TB><INH>1</INH><STD>20250109</STD><EDT>20250115</EDT>"
               + fall.Felder + "</ABR></ETRANSFER>");
    // The data has to leave the buffer of this QFile before the import opens the file by its path.
    file.close();
    const TeTransferImportErgebnis ergebnis = Importieren(datei);
    const int film = fall.Film == 1 ? Film1 : fall.Film == 2 ? Film2 : 0;
    const int haus = fall.Haus == 2 ? Saal2 : 0;
    const bool zugewiesen = !fall.Fehler;
    EXPECT_EQ(Zeile(QStringLiteral("97123/2/25"), {"FilmID", "TheaterID", "HausID", "EinsatzID"}),
              (QStringList{QStringLiteral("FilmID=%1").arg(film),
                           QStringLiteral("TheaterID=%1").arg(fall.Theater ? Theater : 0),
                           QStringLiteral("HausID=%1").arg(haus),
                           QStringLiteral("EinsatzID=%1").arg(zugewiesen ? Einsatz1 : 0)}));
    if (fall.Fehler) {
      // Asserted, not just expected, because front() below needs an element.
      ASSERT_EQ(ergebnis.Fehler.size(), 1);
      EXPECT_TRUE(ergebnis.Fehler.front().contains(QString::fromUtf8(fall.Fehler)))
          << ergebnis.Fehler.front().toStdString();
    } else {
      EXPECT_TRUE(ergebnis.Fehler.isEmpty()) << ergebnis.Fehler.join(u'\n').toStdString();
    }
  }
}

// ETransferZeit rejects "8:15", and the import goes on with midnight instead of refusing the file.
// The file also shows how little is needed: another root name, header fields in lower case and no
// statement at all still count as imported.
TEST_F(ETransferImportTest, AnUnreadableHeaderTimeBecomesMidnight)
{
  const QString datei = fOrdner.filePath(QStringLiteral("zeit.xml"));
  QFile file(datei);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<X><head><edate>20250117</edate><etime>8:15</etime><sender>Zeit</sender></head></X>");
  file.close();
  const TeTransferImportErgebnis ergebnis = Importieren(datei);
  ASSERT_EQ(ergebnis.Status, TeTransferImportErgebnis::TStatus::Importiert);
  // The replacement reaches the stored header text itself, not only the time stamp. It also shows
  // in the line that names the header in the log, so all three places agree.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT ETIME FROM eTransferDatei WHERE SENDER = 'Zeit'")),
            QStringLiteral("000000"));
  EXPECT_EQ(ExecSQLDateTime(QStringLiteral("SELECT DateiZeitstempel FROM eTransferDatei WHERE SENDER = 'Zeit'")),
            QDateTime(QDate(2025, 1, 17), QTime(0, 0)));
  EXPECT_TRUE(Protokoll.contains(QStringLiteral("Beginne Import der Datei: Zeit*20250117*000000")));
}

TEST_F(ETransferImportTest, AnEngagementKeepsItsOneStatement)
{
  ASSERT_EQ(Importieren(Kopie("etransfer_import_standard.xml")).Status, TeTransferImportErgebnis::TStatus::Importiert);
  // a second statement for engagement 1 from another file: stored, proposed, not assigned
  const TeTransferImportErgebnis zweiter = Importieren(Kopie("etransfer_import_tag_fehlt.xml"));
  // Only EinsatzID is counted. A mere proposal sits in PotentielleEinsatzID and would not raise
  // the number.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Abrechnung WHERE EinsatzID = ?"), {Einsatz1}), 1);
  EXPECT_TRUE(zweiter.Fehler.contains(QStringLiteral("TB-Nr 97123/2/25: Diesem Einsatz wurde bereits eine andere "
                                                     "Abrechnung zugeordnet")))
      << zweiter.Fehler.join(u'\n').toStdString();
}

// The unit of failure is the statement, not the file. One statement breaks on its second day,
// after its row and first day were already on their way to the database, and the run must take
// back exactly that much and still end as imported with the following statement in place.
TEST_F(ETransferImportTest, AFailingDayRollsBackOnlyItsOwnStatement)
{
  const TeTransferImportErgebnis ergebnis = Importieren(Kopie("etransfer_import_tag_fehlt.xml"));
  EXPECT_EQ(ergebnis.Status, TeTransferImportErgebnis::TStatus::Importiert);
  // the statement whose second day has no date: nothing of it, neither row nor first day nor ticket
  EXPECT_TRUE(Zeile(QStringLiteral("97123/2/25"), {"TB"}).isEmpty());
  // This counts the whole table, which works because the surviving statement brings no tickets.
  // The day below is narrowed by date and visitors, since that statement does store a day.
  EXPECT_EQ(Anzahl(QStringLiteral("Karte")), 0);
  EXPECT_EQ(
      ExecSQL(QStringLiteral("SELECT count(*) FROM Tagesinformation WHERE Datum = '2025-01-09' AND Besucher = 64")), 0);
  // The whole list is compared, so the broken statement yields one error and the good one none.
  // The message has a plain line feed between its two parts.
  EXPECT_EQ(ergebnis.Fehler, QStringList{QStringLiteral("Fehler beim Import von TB 97123/2/25\nXML - Knoten NULL")});
  EXPECT_TRUE(Protokoll.contains(QStringLiteral("Fehler beim Import von TB 97123/2/25\nXML - Knoten NULL")));
  // the next statement went on, assigned, with its day
  EXPECT_EQ(Zeile(QStringLiteral("97124/2/25"), {"EinsatzID"}),
            QStringList{QStringLiteral("EinsatzID=%1").arg(Einsatz2)});
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT t.Besucher FROM Tagesinformation t JOIN Abrechnung a USING (AbrechnungID) "
                                   "WHERE a.TB = '97124/2/25'")),
            30);
  // The result lists only the statements that stayed, so the id of the one rolled back must not be
  // in it.
  EXPECT_EQ(ergebnis.AbrechnungIDs.size(), 1);
}

// Goes through three runs of one file: a first import, a repeat answered with no that must leave
// every row as it was, and a repeat answered with yes that replaces the old file row and all that
// hangs on it. Between them a batch is built that reaches across two files, to see what becomes of
// a member whose master is removed.
TEST_F(ETransferImportTest, TheSameFileAgainIsOverwrittenOnlyAfterYes)
{
  const QString datei = Kopie("etransfer_import_standard.xml");
  const TeTransferImportErgebnis erster = Importieren(datei);
  ASSERT_EQ(erster.Status, TeTransferImportErgebnis::TStatus::Importiert);
  // Kept from the first run, because overwriting creates a new file row with another id and the
  // old one has to be shown to be gone.
  const int alteDatei = erster.DateiIDs.front();
  const int abrechnung = ExecSQL(QStringLiteral("SELECT AbrechnungID FROM Abrechnung WHERE TB = '97123/2/25'"));
  // a batch of another file whose master came with this one
  ExecSQLCommand(QStringLiteral("INSERT INTO eTransferDatei (SENDER) VALUES ('ANDERE')"));
  // The insert just above returns no id, so the highest one is taken; that holds as long as ids
  // ascend and nobody else inserts.
  const int andere = ExecSQL(QStringLiteral("SELECT max(eTransferDateiID) FROM eTransferDatei"));
  // The batch is set up directly in the tables. The assigned statement becomes the master, and the
  // row below, which belongs to the other file, points to it.
  ExecSQLCommand(QStringLiteral("UPDATE Abrechnung SET IstStapelMaster = 1 WHERE AbrechnungID = ?"), {abrechnung});
  const int mitglied = Insert(QStringLiteral("INSERT INTO Abrechnung (eTransferDateiID, TB, StapelmasterID) VALUES "
                                             "(?, 'M1', ?) RETURNING AbrechnungID"),
                              {andere, abrechnung});
  // The counts are queried at each call, so the text describes the moment of calling. The first
  // one is taken after the batch has been set up and therefore includes the extra file and its
  // member.
  const auto stand = [&] {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(Anzahl(QStringLiteral("eTransferDatei")))
        .arg(Anzahl(QStringLiteral("Abrechnung")))
        .arg(Anzahl(QStringLiteral("Tagesinformation")))
        .arg(Anzahl(QStringLiteral("Vorstellung")));
  };
  const QString vorher = stand();

  // Antworten holds the answers given to the question of the import, here a no. The questions
  // asked are collected in Fragen across the runs, while Protokoll holds only the lines of the
  // latest one.
  Antworten = {false};
  const TeTransferImportErgebnis nein = Importieren(datei);
  EXPECT_EQ(nein.Status, TeTransferImportErgebnis::TStatus::Abgebrochen);
  EXPECT_EQ(Fragen, QStringList{QStringLiteral(
                        "Die Datei mit Header 'KINO TEST*20250117*0815' wurde bereits importiert\r\nSoll die Datei "
                        "überschrieben werden?\r\nDabei gehen alle vorhandenen Zuordnungen verloren.")});
  // The first two lines name file and folder. After a no there is nothing else in the log but the
  // abort and an empty line, so the import proper never began.
  EXPECT_EQ(Protokoll.mid(2), (QStringList{"Vorgang abgebrochen", ""}));
  EXPECT_EQ(stand(), vorher);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT StapelmasterID FROM Abrechnung WHERE AbrechnungID = ?"), {mitglied}),
            abrechnung);

  Antworten = {true};
  const TeTransferImportErgebnis ja = Importieren(datei);
  EXPECT_EQ(ja.Status, TeTransferImportErgebnis::TStatus::Importiert);
  EXPECT_EQ(Fragen.size(), 2);
  // Replaced, not updated: the old id has vanished and there is still only one row with this
  // sender. Equal counts afterwards show that nothing was doubled and nothing of the old import
  // was left behind.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM eTransferDatei WHERE eTransferDateiID = ?"), {alteDatei}), 0);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM eTransferDatei WHERE SENDER = 'KINO TEST'")), 1);
  EXPECT_EQ(stand(), vorher);
  // the member of the other file is free again, and the engagement has its statement anew
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT StapelmasterID FROM Abrechnung WHERE AbrechnungID = ?"), {mitglied}), 0);
  EXPECT_EQ(Zeile(QStringLiteral("97123/2/25"), {"EinsatzID"}),
            QStringList{QStringLiteral("EinsatzID=%1").arg(Einsatz1)});
}

// Every file here must stop the whole run before anything is stored, in contrast to a faulty
// statement, which costs only itself. The reasons come from different stages: the size, the
// decoding, the document type declaration and the header.
TEST_F(ETransferImportTest, HostileAndBrokenFilesAreRefusedWithoutWritingAnything)
{
  const QString gross = fOrdner.filePath(QStringLiteral("gross.xml"));
  {
    QFile file(gross);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?><SETTLEMENTS>");
    // Growing the file by resize gives it one byte more than the limit without writing that much
    // data. The content is an unfinished document, so the message about the size also shows that
    // the size is judged before the parser gets to it.
    ASSERT_TRUE(file.resize(kETransferMaxDateigroesse + 1));
  }
  // The header has no ETIME at all. That is refused, whereas an ETIME that is present but
  // unreadable becomes midnight.
  const QString ohneKopf = fOrdner.filePath(QStringLiteral("ohne_kopf.xml"));
  {
    QFile file(ohneKopf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<X><HEAD><EDATE>20250117</EDATE><SENDER>S</SENDER></HEAD><ABR><TB>1/2/3</TB></ABR></X>");
  }
  const struct
  {
    QString Datei;
    // Only a part of the reason is compared. The document type cases end at "Spalte " and so leave
    // the column open, while the encoding case pins line and column.
    const char* Grund;
  } faelle[] = {
      {Kopie("etransfer_import_billion_laughs.xml"), "Dokumenttyp-Deklaration (DOCTYPE) (Zeile 2, Spalte "},
      {Kopie("etransfer_import_externe_entitaet.xml"), "Dokumenttyp-Deklaration (DOCTYPE) (Zeile 2, Spalte "},
      {gross, "eTransfer-Dateien über 64 MB werden nicht importiert"},
      {Kopie("etransfer_import_latin1_als_utf8.xml"), "kein gültiges UTF-8 (Zeile 6, Spalte 17)"},
      {Kopie("etransfer_import_utf16_ohne_bom.xml"), "keine Byte-Order-Markierung"},
      {ohneKopf, "Ungültiges HEAD-Format"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Grund);
    const TeTransferImportErgebnis ergebnis = Importieren(fall.Datei);
    EXPECT_EQ(ergebnis.Status, TeTransferImportErgebnis::TStatus::Abgebrochen);
    EXPECT_TRUE(ergebnis.Abbruchgrund.contains(QString::fromUtf8(fall.Grund))) << ergebnis.Abbruchgrund.toStdString();
    EXPECT_EQ(Protokoll.last(), QStringLiteral("Vorgang abgebrochen"));
    // The counts cover the whole tables, which is possible because no case may leave a row for the
    // next one.
    EXPECT_EQ(Anzahl(QStringLiteral("eTransferDatei")), 0);
    EXPECT_EQ(Anzahl(QStringLiteral("Abrechnung")), 0);
    EXPECT_FALSE(QDir(fOrdner.filePath(QStringLiteral("Imported"))).exists());
  }
}

// Two sessions import the same file at once, and the lock taken by the first has to keep the
// second from storing it again. The second does not ask about overwriting, because the first is
// not finished yet; it gives up and says so.
TEST_F(ETransferImportTest, TwoWorkstationsImportingOneFileLeaveOneFileRow)
{
  const QString datei = Kopie("etransfer_import_standard.xml");
  // Declared outside the block because the other session fills it through the reference in the
  // lambda and the checks after the block read it. It may be read only after Join.
  TeTransferImportErgebnis andere;
  {
    // the other workstation has imported the file and not yet committed; this one runs into its lock
    THoldingSession zweite(fDatabase->Params(), [&](TnoxGlobals& session) {
      TeTransferImport import(session, {});
      andere = import.Importieren(datei);
    });
    const TeTransferImportErgebnis diese = Importieren(datei);
    zweite.Join();
    // Shows that the two runs really overlapped. Without the wait the abort above could have come
    // from somewhere else than the lock.
    EXPECT_TRUE(zweite.Waited());
    EXPECT_EQ(diese.Status, TeTransferImportErgebnis::TStatus::Abgebrochen);
    EXPECT_TRUE(diese.Abbruchgrund.contains(QStringLiteral("gerade an einem anderen Arbeitsplatz importiert")))
        << diese.Abbruchgrund.toStdString();
  }
  EXPECT_EQ(andere.Status, TeTransferImportErgebnis::TStatus::Importiert);
  EXPECT_EQ(Anzahl(QStringLiteral("eTransferDatei")), 1);
  // The same number as one import of this file alone, so the run that gave up added nothing.
  EXPECT_EQ(Anzahl(QStringLiteral("Abrechnung")), 4);
  // tried again, this workstation is asked
  Antworten = {false};
  // The first import is now committed and its header can be found, so the run asks where it gave
  // up before. The answer is no, and only the question matters here.
  Importieren(datei);
  EXPECT_EQ(Fragen.size(), 1);
}

// Another workstation imports a statement for engagement 1 and has not yet committed when this one
// stores its own for the same engagement: this one waits for the engagement, then keeps its
// statement unassigned and says why.
TEST_F(ETransferImportTest, TwoImportsForOneEngagementAtOnceAssignOneAndKeepBoth)
{
  // The two sessions import different files, so they do not meet at the file row. The engagement
  // that both statements name is the only thing they compete for.
  const QString standard = Kopie("etransfer_import_standard.xml");
  TeTransferImportErgebnis andere;
  TeTransferImportErgebnis diese;
  {
    THoldingSession zweite(fDatabase->Params(), [&](TnoxGlobals& session) {
      TeTransferImport import(session, {});
      andere = import.Importieren(standard);
    });
    diese = Importieren(Kopie("etransfer_zweite_abrechnung.xml"));
    zweite.Join();
    EXPECT_TRUE(zweite.Waited());
  }
  // Here both runs succeed, unlike two imports of the same file, where one is aborted. Losing the
  // engagement costs the assignment, not the statement.
  ASSERT_EQ(andere.Status, TeTransferImportErgebnis::TStatus::Importiert);
  ASSERT_EQ(diese.Status, TeTransferImportErgebnis::TStatus::Importiert);
  EXPECT_EQ(diese.AbrechnungIDs.size(), 1) << diese.Fehler.join(u'\n').toStdString();
  EXPECT_EQ(diese.Fehler, QStringList{QStringLiteral("TB-Nr 97123/2/25: Diesem Einsatz wurde bereits eine andere "
                                                     "Abrechnung zugeordnet")});
  EXPECT_TRUE(Protokoll.contains(diese.Fehler.value(0)));
  // the other workstation's statement carries the engagement; this one's is proposed, with its day
  QSqlQuery zeilen =
      Session().Run(QStringLiteral("SELECT a.eTransferDateiID, a.EinsatzID, a.PotentielleEinsatzID, a.Besucher, "
                                   "(SELECT count(*) FROM Tagesinformation t WHERE t.AbrechnungID = a.AbrechnungID) "
                                   "FROM Abrechnung a WHERE a.TB = '97123/2/25' ORDER BY a.AbrechnungID"));
  // Each row is turned into a short text: whose file it came from, the assignment, the proposal,
  // visitors and number of days. Ids known only at run time become words, so the expectation can
  // be written down in full; another id would appear as its number and fail the comparison.
  QStringList gefunden;
  while (zeilen.next())
    gefunden << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(zeilen.value(0).toInt() == andere.DateiIDs.value(0) ? QStringLiteral("andere")
                                                                             : QStringLiteral("diese"))
                    .arg(zeilen.value(1).toInt() == Einsatz1 ? QStringLiteral("zugewiesen")
                                                             : zeilen.value(1).toString())
                    .arg(zeilen.value(2).toInt() == Einsatz1 ? QStringLiteral("E1") : zeilen.value(2).toString())
                    .arg(zeilen.value(3).toInt())
                    .arg(zeilen.value(4).toInt());
  // The other session stored first, so its row has the lower id and comes first. Its 162 visitors
  // and two days are those of the standard file; the second statement holds 0 as its engagement
  // but keeps its own 410 visitors and one day.
  EXPECT_EQ(gefunden, (QStringList{"andere zugewiesen E1 162 2", "diese 0 E1 410 1"}));
}

// A batch whose master came with another file loses a member when this file is imported again:
// the master keeps the totals of the members it still has, which the settlement dialog shows and
// takes over.
TEST_F(ETransferImportTest, OverwritingAFileLeavesTheOtherFilesBatchMasterWithItsRemainingMembersTotals)
{
  const QString standard = Kopie("etransfer_import_standard.xml");
  ASSERT_EQ(Importieren(standard).Status, TeTransferImportErgebnis::TStatus::Importiert);
  const TeTransferImportErgebnis zweite = Importieren(Kopie("etransfer_zweite_abrechnung.xml"));
  // front() below needs this one id. The statement itself is unassigned at this point, since the
  // first file already holds the engagement.
  ASSERT_EQ(zweite.AbrechnungIDs.size(), 1);
  // the second statement joins the engagement's: the master takes the second file
  const int master = ETransferStapelMachen(Session(), zweite.AbrechnungIDs.front(), Einsatz1);
  // The names serve twice, as the columns of the query and as labels in the result, so the order
  // here has to match the expected lists below.
  const QStringList summen{"Besucher", "Kasse",           "Freikarten", "Garantie", "TheaterNetto", "Filmmiete",
                           "MwSt",     "Rechnungsbetrag", "Trailer",    "Fracht",   "TerminVon",    "TerminBis"};
  // Reads the master anew at each call, with every column cast to text so that amounts keep their
  // two places and dates appear in ISO form.
  const auto masterZeile = [&] {
    QStringList ausdruecke;
    for (const QString& spalte : summen)
      ausdruecke << spalte + QStringLiteral("::text");
    const QVariantList werte = ExecSQLRow(Session(),
                                          QStringLiteral("SELECT ") + ausdruecke.join(u',')
                                              + QStringLiteral(" FROM Abrechnung WHERE AbrechnungID = ?"),
                                          {master});
    QStringList zeile;
    // Names and values are paired by position, which works because the select list was built from
    // the same list in the same order.
    for (qsizetype i = 0; i < werte.size(); ++i)
      zeile << summen.at(i) + QLatin1Char('=') + werte.at(i).toString();
    return zeile;
  };
  // The master adds up its two members: 162 + 410 = 572 visitors, 1701.00 + 4100.00 = 5801.00,
  // 500.00 + 200.00 = 700.00. The period is not added but spans both, from the earliest start, 9
  // January, to the latest end, 15 January.
  ASSERT_EQ(masterZeile(),
            (QStringList{"Besucher=572", "Kasse=5801.00", "Freikarten=13", "Garantie=700.00", "TheaterNetto=5421.45",
                         "Filmmiete=2575.19", "MwSt=238.69", "Rechnungsbetrag=2813.88", "Trailer=12.50", "Fracht=20.00",
                         "TerminVon=2025-01-09", "TerminBis=2025-01-15"}));

  // The yes removes the standard file with its statement, one of the two members. The master
  // belongs to the second file and survives, so its figures must drop to the remaining member: 572
  // - 162 = 410 visitors. The start moves from 9 to 10 January, which no subtraction could give;
  // it has to come from the members that are left.
  Antworten = {true};
  const TeTransferImportErgebnis wieder = Importieren(standard);
  ASSERT_EQ(wieder.Status, TeTransferImportErgebnis::TStatus::Importiert);
  // the master keeps the engagement and its member of the second file, with that member's figures
  EXPECT_EQ(masterZeile(),
            (QStringList{"Besucher=410", "Kasse=4100.00", "Freikarten=4", "Garantie=200.00", "TheaterNetto=3831.78",
                         "Filmmiete=1820.10", "MwSt=127.41", "Rechnungsbetrag=1947.51", "Trailer=0.00", "Fracht=0.00",
                         "TerminVon=2025-01-10", "TerminBis=2025-01-15"}));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT EinsatzID FROM Abrechnung WHERE AbrechnungID = ?"), {master}), Einsatz1);
  // One member remains. The statement imported anew does not return to the batch by itself.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Abrechnung WHERE StapelmasterID = ?"), {master}), 1);
  // the statement imported anew finds the engagement taken by the batch
  EXPECT_TRUE(wieder.Fehler.contains(QStringLiteral("TB-Nr 97123/2/25: Diesem Einsatz wurde bereits eine andere "
                                                    "Abrechnung zugeordnet")))
      << wieder.Fehler.join(u'\n').toStdString();
}

// The hook sees each row before it is stored and may alter it or keep it out by returning false.
// The first run shows a refusal, the second that altered values arrive in the table.
TEST_F(ETransferImportTest, TheHookMayChangeOrRefuseAStatement)
{
  // The row comes by reference, so what Setzen writes here is what gets stored. The hook stays in
  // place for both imports of this test.
  VorSpeichern = [](TeTransferZeile& zeile) {
    if (zeile.Wert(QStringLiteral("TB")).toString() == QLatin1String("97124/2/25"))
      return false;
    // The third decimal is deliberate: the row must end up with 1234.57, so a value set by the
    // hook is still brought to two places.
    zeile.Setzen(QStringLiteral("Kasse"), 1234.565);
    zeile.Setzen(QStringLiteral("Rechnungsnummer"), QStringLiteral("geprüft"));
    return true;
  };
  const TeTransferImportErgebnis ergebnis = Importieren(Kopie("etransfer_import_tag_fehlt.xml"));
  EXPECT_EQ(ergebnis.Status, TeTransferImportErgebnis::TStatus::Importiert);
  EXPECT_TRUE(Zeile(QStringLiteral("97124/2/25"), {"TB"}).isEmpty());
  // Neither statement of this file survives, one refused by the hook and the other broken by its
  // day. A refused statement must not leave its day behind either.
  EXPECT_EQ(Anzahl(QStringLiteral("Tagesinformation")), 0);
  EXPECT_TRUE(Protokoll.contains(QStringLiteral("TB-Nr 97124/2/25 importiert")));
  // the statement refused by its day stays refused whatever the hook did
  EXPECT_EQ(Anzahl(QStringLiteral("Abrechnung")), 0);

  // The first run stored no statement, so the engagement is still free and the tables hold nothing
  // that could be mistaken for the rows checked next.
  ASSERT_EQ(Importieren(Kopie("etransfer_import_standard.xml")).Status, TeTransferImportErgebnis::TStatus::Importiert);
  EXPECT_EQ(Zeile(QStringLiteral("97123/2/25"), {"Kasse", "Rechnungsnummer"}),
            (QStringList{"Kasse=1234.57", "Rechnungsnummer=geprüft"}));
}
} // namespace
