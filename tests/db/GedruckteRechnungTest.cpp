// A printed invoice as the database guards it for an ordinary user, whatever client he uses: its
// number, its year, its document and its print date stay as they were printed, and another number
// comes only with a cancellation invoice (or the settlement's release for editing); a new number
// leaves no gap in its range; a collected debit stays collected; and the check of the invoice
// numbers counts the ranges the installation numbers in.

#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

#include "framework/db/noxTransactionScope.h"

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>

namespace {

// A document date of its own year's range; the numbers in it are read from the data.
const QDate kBeleg(2031, 5, 2);

QVariant BelegWert(const TnoxGlobals& session, const QString& sql, const QVariantList& params = {})
{
  QSqlQuery query = session.Run(sql, params);
  return query.next() ? query.value(0) : QVariant();
}

class TGedruckteRechnung : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fDemo = NewDemoSession();
    // two engagements of the demo without any invoice document
    const QString ohneBeleg = QStringLiteral(
        "SELECT min(e.EinsatzID) FROM Einsatz e WHERE e.EinsatzID > ? AND e.Rechnungsnummer = 0 AND NOT EXISTS "
        "(SELECT 1 FROM TBDruck t WHERE t.EinsatzID = e.EinsatzID AND t.Art IN (8, 9, 11))");
    fEinsatz = BelegWert(Session(), ohneBeleg, {0}).toInt();
    fAnderer = BelegWert(Session(), ohneBeleg, {fEinsatz}).toInt();
    ASSERT_GT(fEinsatz, 0);
    ASSERT_GT(fAnderer, 0);
    // invoiced and printed by the ordinary user as the settlement and the print run do it
    fNummer = Naechste();
    ASSERT_EQ(Demo(QStringLiteral("SELECT fnRechnungSpeichern(?, ?, ?, false, 8)"), {fEinsatz, fNummer, kBeleg}), 0);
    fJob = BelegWert(Session(), QStringLiteral("SELECT max(TBDruckID) FROM TBDruck WHERE EinsatzID = ? AND Art = 8"),
                     {fEinsatz})
               .toInt();
    Drucken(fJob);
  }
  void TearDown() override
  {
    fDemo.reset();
    TDatabaseTest::TearDown();
  }

  int Demo(const QString& sql, const QVariantList& params = {}) const { return BelegWert(*fDemo, sql, params).toInt(); }

  // The next free number of the range, as the settlement's "Neu" proposes it.
  int Naechste() const { return Demo(QStringLiteral("SELECT fnNextRechnungsnummer(?, NULL)"), {kBeleg}); }

  // As the print run stores the rendered document and then marks the job printed.
  void Drucken(int job) const
  {
    fDemo->Run(QStringLiteral("UPDATE TBDruck SET DokumentDatum = localtimestamp, Dokument = '', DokumentPDF = ?, "
                              "DokumentXML = NULL, Kompression = 0 WHERE TBDruckID = ? AND Datum IS NULL"),
               {QByteArray("%PDF-1.4 gedruckt"), job});
    fDemo->Run(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE TBDruckID = ? AND Datum IS NULL"),
               {job});
  }

  // Number and document date of the engagements, kind, dates and document of their invoice jobs
  // and of the job given.
  QString Stand(int weitererJob = 0)
  {
    return BelegWert(
               Session(),
               QStringLiteral(
                   "SELECT string_agg(z, ' | ' ORDER BY z) FROM ("
                   "SELECT 'E' || e.EinsatzID || ' ' || e.Rechnungsnummer || ' ' || COALESCE(e.Belegdatum::text, '-') "
                   "AS z FROM Einsatz e WHERE e.EinsatzID IN (?, ?) UNION ALL "
                   "SELECT 'J' || t.TBDruckID || ' ' || t.Art || ' ' || COALESCE(t.Rechnungsnummer::text, '-') || ' ' "
                   "|| COALESCE(t.Datum::text, '-') || ' ' || COALESCE(t.DokumentDatum::text, '-') || ' ' || "
                   "COALESCE(md5(t.DokumentPDF), '-') FROM TBDruck t "
                   "WHERE t.EinsatzID IN (?, ?) AND t.Art IN (8, 9, 11) OR t.TBDruckID = ?) s"),
               {fEinsatz, fAnderer, fEinsatz, fAnderer, weitererJob})
        .toString();
  }

  // A printed cancellation invoice of the demo.
  int GedruckteStornorechnung()
  {
    return BelegWert(Session(),
                     QStringLiteral("SELECT max(TBDruckID) FROM TBDruck WHERE Art = 11 AND Datum IS NOT NULL"))
        .toInt();
  }

  std::unique_ptr<TnoxGlobals> fDemo;
  int fEinsatz = 0; // invoiced and printed in SetUp
  int fAnderer = 0; // without invoice
  int fNummer = 0;  // the printed invoice's number
  int fJob = 0;     // the printed invoice's job
};

// Each statement is refused with a check violation, and nothing changes: neither the engagements'
// numbers nor the printed documents.
TEST_F(TGedruckteRechnung, PrintedInvoiceKeepsItsNumberDocumentAndDateAndNoNumberLeavesAGap)
{
  const int storno = GedruckteStornorechnung();
  ASSERT_GT(storno, 0) << "the demo has a printed cancellation invoice";
  const int naechste = Naechste();
  const struct
  {
    const char* Name;
    QString Sql;
    QVariantList Params;
  } cases[] = {
      {"number cleared", QStringLiteral("SELECT fnRechnungsnummerSetzen(?, 0, ?, false)"), {fEinsatz, kBeleg}},
      {"number replaced by the next free one",
       QStringLiteral("SELECT fnRechnungsnummerSetzen(?, ?, ?, false)"),
       {fEinsatz, naechste, kBeleg}},
      {"invoiced anew under the next free number",
       QStringLiteral("SELECT fnRechnungSpeichern(?, ?, ?, false, 8)"),
       {fEinsatz, naechste, kBeleg}},
      {"number moved into another year",
       QStringLiteral("UPDATE Einsatz SET Belegdatum = Belegdatum + 366 WHERE EinsatzID = ?"),
       {fEinsatz}},
      {"number beyond the next free one",
       QStringLiteral("SELECT fnRechnungsnummerSetzen(?, ?, ?, false)"),
       {fAnderer, naechste + 1, kBeleg}},
      {"invoice beyond the next free number",
       QStringLiteral("SELECT fnRechnungSpeichern(?, ?, ?, false, 8)"),
       {fAnderer, naechste + 1, kBeleg}},
      {"job deleted", QStringLiteral("DELETE FROM TBDruck WHERE TBDruckID = ?"), {fJob}},
      {"document overwritten", QStringLiteral("UPDATE TBDruck SET DokumentPDF = 'x' WHERE TBDruckID = ?"), {fJob}},
      {"print date cleared",
       QStringLiteral("UPDATE TBDruck SET Datum = NULL, DokumentPDF = NULL WHERE TBDruckID = ?"),
       {fJob}},
      {"print date moved",
       QStringLiteral("UPDATE TBDruck SET Datum = Datum - interval '1 day' WHERE TBDruckID = ?"),
       {fJob}},
      {"kind changed", QStringLiteral("UPDATE TBDruck SET Art = 9 WHERE TBDruckID = ?"), {fJob}},
      {"cancellation invoice deleted", QStringLiteral("DELETE FROM TBDruck WHERE TBDruckID = ?"), {storno}},
  };
  const QString vorher = Stand(storno);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto e = ExpectThrows<ENoxDatabaseError>([&] { fDemo->Run(c.Sql, c.Params); });
    if (e) {
      EXPECT_EQ(e->SqlState(), QStringLiteral("23514")) << e->Message().toStdString();
    }
  }
  EXPECT_EQ(Stand(storno), vorher);
  // what says how and to whom the printed document goes stays the user's
  EXPECT_NO_THROW(fDemo->Run(
      QStringLiteral("UPDATE TBDruck SET TBVersandart = 2, Drucktext = 'per Post', Old = 1 WHERE TBDruckID = ?"),
      {fJob}));
}

// The cancellation invoice is the way to another number: queued as the settlement queues it, it
// takes the number the printed invoice could not, and once it is printed the engagement is
// invoiced anew under the next number.
TEST_F(TGedruckteRechnung, AnotherNumberComesWithTheCancellationInvoice)
{
  const int naechste = Naechste();
  EXPECT_THROW(
      fDemo->Run(QStringLiteral("SELECT fnRechnungsnummerSetzen(?, ?, ?, false)"), {fEinsatz, naechste, kBeleg}),
      ENoxDatabaseError);
  {
    TTransactionScope scope(*fDemo);
    ASSERT_EQ(
        Demo(QStringLiteral("SELECT fnRechnungsnummerPruefen(?, ?, ?, false, false)"), {fEinsatz, naechste, kBeleg}),
        0);
    fDemo->Run(QStringLiteral("INSERT INTO TBDruck (EinsatzID, VerrechnungID, TBEmpfaenger, Art, TBVersandart, "
                              "Drucktext, Old) VALUES (?, 0, 1, 11, 0, '', 0)"),
               {fEinsatz});
    ASSERT_EQ(Demo(QStringLiteral("SELECT fnRechnungsnummerSetzen(?, ?, ?, false)"), {fEinsatz, naechste, kBeleg}), 0);
    scope.Commit();
  }
  const int storno =
      BelegWert(Session(), QStringLiteral("SELECT TBDruckID FROM TBDruck WHERE EinsatzID = ? AND Art = 11"), {fEinsatz})
          .toInt();
  EXPECT_EQ(BelegWert(Session(),
                      QStringLiteral("SELECT t.Rechnungsnummer || ' ' || t.StornierteTBDruckID || ' ' || "
                                     "e.Rechnungsnummer FROM TBDruck t JOIN Einsatz e ON e.EinsatzID = t.EinsatzID "
                                     "WHERE t.TBDruckID = ?"),
                      {storno})
                .toString(),
            QStringLiteral("%1 %2 %1").arg(naechste).arg(fJob));
  Drucken(storno);
  const int neu = Naechste();
  EXPECT_EQ(Demo(QStringLiteral("SELECT fnRechnungSpeichern(?, ?, ?, false, 8)"), {fEinsatz, neu, kBeleg}), 0);
  EXPECT_EQ(BelegWert(Session(), QStringLiteral("SELECT Rechnungsnummer FROM Einsatz WHERE EinsatzID = ?"), {fEinsatz})
                .toInt(),
            neu);
}

// The settlement's release for editing turns the engagement's current printed invoice back into an
// unprinted one through the database's routine, which the user may not do by hand; a cancellation
// invoice, and an invoice a cancellation invoice follows, are not released.
TEST_F(TGedruckteRechnung, ReleaseForEditingIsTheRoutinesAndOnlyForTheCurrentInvoice)
{
  const int storno = GedruckteStornorechnung();
  const int storniert =
      BelegWert(Session(), QStringLiteral("SELECT StornierteTBDruckID FROM TBDruck WHERE TBDruckID = ?"), {storno})
          .toInt();
  ASSERT_GT(storniert, 0);
  const QString freigeben = QStringLiteral("SELECT fnRechnungBearbeitungFreigeben(?)");
  const QString vorher = Stand(storno);
  EXPECT_EQ(Demo(freigeben, {storno}), 0);
  EXPECT_EQ(Demo(freigeben, {storniert}), 0);
  EXPECT_EQ(Stand(storno), vorher);

  EXPECT_EQ(Demo(freigeben, {fJob}), 1);
  EXPECT_EQ(
      BelegWert(Session(),
                QStringLiteral("SELECT (t.Datum IS NULL AND t.DokumentPDF IS NULL)::text || ' ' || e.ReStatus "
                               "FROM TBDruck t JOIN Einsatz e ON e.EinsatzID = t.EinsatzID WHERE t.TBDruckID = ?"),
                {fJob})
          .toString(),
      QStringLiteral("true 1"));
  // unprinted again, the invoice takes the next number, which its job carries
  const int naechste = Naechste();
  EXPECT_EQ(Demo(QStringLiteral("SELECT fnRechnungsnummerSetzen(?, ?, ?, false)"), {fEinsatz, naechste, kBeleg}), 0);
  EXPECT_EQ(
      BelegWert(Session(), QStringLiteral("SELECT Rechnungsnummer FROM TBDruck WHERE TBDruckID = ?"), {fJob}).toInt(),
      naechste);
}

// A debit run stamps the engagements it collects; the ordinary user can neither clear nor move the
// stamp, or the next run would collect them again. An administrator may correct it.
TEST_F(TGedruckteRechnung, CollectedDebitStaysCollected)
{
  const QString stempeln = QStringLiteral(
      "UPDATE Einsatz SET LastschriftDruckDatum = localtimestamp WHERE EinsatzID = ? AND LastschriftDruckDatum IS NULL");
  const QString stempel =
      QStringLiteral("SELECT COALESCE(LastschriftDruckDatum::text, '-') FROM Einsatz WHERE EinsatzID = ?");
  fDemo->Run(stempeln, {fAnderer});
  const QString gestempelt = BelegWert(Session(), stempel, {fAnderer}).toString();
  ASSERT_NE(gestempelt, QStringLiteral("-"));
  const char* refused[] = {
      "UPDATE Einsatz SET LastschriftDruckDatum = NULL WHERE EinsatzID = ?",
      "UPDATE Einsatz SET LastschriftDruckDatum = LastschriftDruckDatum - interval '1 day' WHERE EinsatzID = ?",
  };
  for (const char* sql : refused) {
    SCOPED_TRACE(sql);
    const auto e = ExpectThrows<ENoxDatabaseError>([&] { fDemo->Run(QString::fromLatin1(sql), {fAnderer}); });
    if (e) {
      EXPECT_EQ(e->SqlState(), QStringLiteral("42501"));
    }
  }
  EXPECT_EQ(BelegWert(Session(), stempel, {fAnderer}).toString(), gestempelt);
  Session().Run(QStringLiteral("UPDATE Einsatz SET LastschriftDruckDatum = NULL WHERE EinsatzID = ?"), {fAnderer});
  EXPECT_EQ(BelegWert(Session(), stempel, {fAnderer}).toString(), QStringLiteral("-"));
}

// The check of this year's invoice numbers runs over the ranges the installation numbers in: the
// demo numbers per year without a gap, and per distributor record its ranges are the distributors'.
TEST_F(TGedruckteRechnung, NumberCheckCountsTheRangesTheInstallationNumbersIn)
{
  const QString befunde =
      QStringLiteral("SELECT count(*) FILTER (WHERE Befund <> ''), count(*), count(DISTINCT VerleihID), "
                     "max(Rechnungsnummer) - min(Rechnungsnummer) + 1 FROM qryRechnungsnummernPruefung");
  QSqlQuery jahr = fDemo->Run(befunde);
  ASSERT_TRUE(jahr.next());
  ASSERT_GT(jahr.value(1).toInt(), 0) << "the demo has invoices of this year";
  EXPECT_EQ(jahr.value(0).toInt(), 0) << "gaps or duplicates in a year the demo numbers without them";
  EXPECT_EQ(jahr.value(2).toInt(), 1) << "one range for the year";
  EXPECT_EQ(jahr.value(1).toInt(), jahr.value(3).toInt());

  Session().Run(QStringLiteral("UPDATE DB SET Kundennummer = 15"));
  // every row of a document lies in the range of that document's distributor, and each distributor
  // of this year's documents has its range
  EXPECT_EQ(Demo(QStringLiteral("SELECT count(*) FROM qryRechnungsnummernPruefung q JOIN TBDruck t "
                                "ON t.TBDruckID = q.TBDruckID WHERE q.VerleihID <> COALESCE(t.VerleihID, 0)")),
            0);
  EXPECT_EQ(Demo(QStringLiteral("SELECT count(DISTINCT VerleihID) FROM qryRechnungsnummernPruefung")),
            Demo(QStringLiteral("SELECT count(DISTINCT COALESCE(VerleihID, 0)) FROM TBDruck WHERE Art IN (8, 9, 11) "
                                "AND Rechnungsnummer > 0 AND extract(year FROM Belegdatum) = extract(year FROM "
                                "localtimestamp)")));
}

} // namespace
