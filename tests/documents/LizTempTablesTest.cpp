// The licence and agency settlement tables over licence runs seeded per case, in a year far after
// the demo's: the period and its last month, the films kept (only those settled in the period), the
// counts in the period and before it, the VAT split from the licence-stamped journal lines, the
// agency share, one row per film and per film and VAT rate each summing only its own rows, and a
// bad period that leaves the last tables as they were.

#include "documents/engine/TempTableDataUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QTime>
#include <QtSql/QSqlQuery>

#include <gtest/gtest.h>

namespace {

constexpr int Y = 2041;

class TLizTempTablesTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    FilmA = NeuerFilm(QStringLiteral("Lizenzfilm A"));
    FilmB = NeuerFilm(QStringLiteral("Lizenzfilm B"));
  }

  static QString Text(const QString& sql, const QVariantList& params = {})
  {
    QSqlQuery query = noxGlobals->Run(sql, params);
    return query.next() ? query.value(0).toString() : QString();
  }
  static int Zahl(const QString& sql, const QVariantList& params = {}) { return Text(sql, params).toInt(); }

  int NeuerFilm(const QString& titel)
  {
    return Zahl(QStringLiteral("INSERT INTO Film (Titel, FilmNr, VerleihID) VALUES (?, (SELECT max(FilmNr) + 1 FROM "
                               "Film), 1) RETURNING FilmID"),
                {titel});
  }

  // A licence-settled engagement of the film: licence date (and time of day), distributor net,
  // licensor share and the distributor's VAT rate; amounts as text so they stay exact.
  int Lizenz(int filmID, const QDate& lizenzdatum, const char* verleihNetto, const char* prozent = "0.7",
             const char* satz = "0.19", int besucher = 100, const QTime& uhrzeit = QTime(0, 0))
  {
    const QDateTime stempel(lizenzdatum, uhrzeit);
    const int einsatz = Zahl(
        QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, FirmaID, "
                       "TerminVon, TerminBis, Lizenzdatum) VALUES ((SELECT COALESCE(max(TBNr), 0) + 1 FROM Einsatz "
                       "WHERE TBJahr = ?), 1, ?, ?, 9, 18, 5, 1, ?, ?, ?) RETURNING EinsatzID"),
        {Y, Y, filmID, lizenzdatum.addDays(-20), lizenzdatum.addDays(-14), stempel});
    const QString netto = QString::fromLatin1(verleihNetto);
    const QString rate = QString::fromLatin1(satz);
    ExecSQLCommand(QStringLiteral("INSERT INTO Lizenzabrechnung (EinsatzID, Zeitstempel, Bezahltdatum, "
                                  "ProzentLizenzgeber, LMMwStSatz, Besucher, TheaterBrutto, AnteilGesamt, "
                                  "VerleihBrutto, AnteilLizenzgeber) VALUES (?, ?, ?, CAST(? AS numeric), "
                                  "CAST(? AS numeric), ?, 1000.00, CAST(? AS numeric), round(CAST(? AS numeric) * (1 "
                                  "+ CAST(? AS numeric)), 2), round(CAST(? AS numeric) * CAST(? AS numeric), 2))"),
                   {einsatz, stempel, lizenzdatum, QString::fromLatin1(prozent), rate, besucher, netto, netto, rate,
                    netto, QString::fromLatin1(prozent)});
    return einsatz;
  }

  void Journal(int einsatzID, int gruppe, int belegart, int mwstID, const char* netto, const char* brutto,
               bool gestempelt = true)
  {
    const QDate tag(Y, 1, 1);
    ExecSQLCommand(QStringLiteral("INSERT INTO Fibu (EinsatzID, BetreiberID, Belegdatum, Buchungsdatum, "
                                  "Buchungsperiode, GruppeID, BelegartID, NettoBetrag, MwSt, BruttoBetrag, MwStID, "
                                  "Lizenzstempel) VALUES (?, 5, ?, ?, ?, ?, ?, CAST(? AS numeric), CAST(? AS numeric) "
                                  "- CAST(? AS numeric), CAST(? AS numeric), ?, ?)"),
                   {einsatzID, tag, tag, 100 * Y + 1, gruppe, belegart, QString::fromLatin1(netto),
                    QString::fromLatin1(brutto), QString::fromLatin1(netto), QString::fromLatin1(brutto), mwstID,
                    gestempelt ? QVariant(QDateTime(tag, QTime(12, 0))) : QVariant(QMetaType(QMetaType::QDateTime))});
  }

  // One value of the film's row of a sums table (of its row with that VAT rate).
  QString Summe(const QString& tabelle, int filmID, const char* spalte, const QString& satz = QString())
  {
    // as the server writes the value, so that 300.00 stays 300.00
    return Text(QStringLiteral("SELECT CAST(") + QLatin1String(spalte) + QStringLiteral(" AS text) FROM ") + tabelle
                    + QStringLiteral(" WHERE FilmID = ?")
                    + (satz.isEmpty() ? QString() : QStringLiteral(" AND VerleihMwStSatz = CAST(? AS numeric)")),
                satz.isEmpty() ? QVariantList{filmID} : QVariantList{filmID, satz});
  }
  int Zeilen(const QString& tabelle, int filmID)
  {
    return Zahl(QStringLiteral("SELECT count(*) FROM ") + tabelle + QStringLiteral(" WHERE FilmID = ?"), {filmID});
  }

  static void Bauen(int monat, int quartal = 0, int halbjahr = 0, int verleihland = -1)
  {
    TTempTableData::Instance().CreateLizTempTable(0, 0, verleihland, Y, monat, quartal, halbjahr);
  }

  int FilmA = 0;
  int FilmB = 0;
};

TEST_F(TLizTempTablesTest, TheFirstQuarterKeepsFilmsSettledInItWithTheirEarlierRunsAndCountsBoth)
{
  // film A: one run in the quarter, two before it; film B only before it
  Lizenz(FilmA, QDate(Y, 2, 10), "1000.00");
  Lizenz(FilmA, QDate(Y - 1, 11, 5), "400.00");
  Lizenz(FilmA, QDate(Y - 1, 12, 5), "200.00");
  Lizenz(FilmB, QDate(Y - 1, 12, 20), "300.00");
  // after the quarter: not yet part of it
  Lizenz(FilmA, QDate(Y, 4, 1), "9999.00");
  Bauen(0, 1);

  EXPECT_EQ(Zeilen(QStringLiteral("tmp_LizEinsatz"), FilmA), 3);
  for (const char* tabelle : {"tmp_LizEinsatz", "tmp_LizSumme", "tmp_LizSummeGroupMwSt"})
    EXPECT_EQ(Zeilen(QLatin1String(tabelle), FilmB), 0) << tabelle;
  EXPECT_EQ(Zahl(QStringLiteral("SELECT count(DISTINCT Periode) FROM tmp_LizEinsatz")), 1);
  EXPECT_EQ(Zahl(QStringLiteral("SELECT min(Periode) FROM tmp_LizEinsatz")), 100 * Y + 3);
  EXPECT_EQ(Zahl(QStringLiteral("SELECT sum(InPeriode) FROM tmp_LizEinsatz WHERE FilmID = ?"), {FilmA}), 1);
  // the dialog passes month 0 for a quarter: the sums' period ends in 00
  EXPECT_EQ(Summe(QStringLiteral("tmp_LizSumme"), FilmA, "Periode").toInt(), 100 * Y);

  const struct
  {
    const char* Spalte;
    const char* Wert;
  } erwartet[] = {{"Anzahl", "1"},
                  {"AnzahlPeriode", "1"},
                  {"AnzahlBisher", "2"},
                  {"AnzahlGesamt", "3"},
                  {"VerleihNetto", "1000.00"},
                  {"VerleihNettoPeriode", "1000.00"},
                  {"VerleihNettoBisher", "600.00"},
                  {"VerleihNettoGesamt", "1600.00"},
                  {"BesucherGesamt", "300.00"},
                  // 1000 × (1 − 0.7) for the agency, with 19 % VAT
                  {"AgenturNetto", "300.00"},
                  {"AgenturMwSt", "57.00"},
                  {"AgenturBrutto", "357.00"}};
  for (const auto& e : erwartet)
    EXPECT_EQ(Summe(QStringLiteral("tmp_LizSumme"), FilmA, e.Spalte), QLatin1String(e.Wert)) << e.Spalte;
}

TEST_F(TLizTempTablesTest, EachPeriodKindEndsInItsLastMonth)
{
  Lizenz(FilmA, QDate(Y, 6, 30), "10.00");
  const struct
  {
    int Monat, Quartal, Halbjahr;
    int Periode; // 0: the film is not in the period
  } faelle[] = {{6, 0, 0, 100 * Y + 6}, {5, 0, 0, 0}, {0, 2, 0, 100 * Y + 6}, {0, 3, 0, 0},
                {0, 0, 1, 100 * Y + 6}, {0, 0, 2, 0}, {0, 0, 0, 100 * Y + 12}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.Monat << "/" << f.Quartal << "/" << f.Halbjahr);
    Bauen(f.Monat, f.Quartal, f.Halbjahr);
    if (f.Periode == 0) {
      EXPECT_EQ(Zeilen(QStringLiteral("tmp_LizEinsatz"), FilmA), 0);
    } else {
      EXPECT_EQ(Zahl(QStringLiteral("SELECT Periode FROM tmp_LizEinsatz WHERE FilmID = ?"), {FilmA}), f.Periode);
      EXPECT_EQ(Summe(QStringLiteral("tmp_LizSumme"), FilmA, "Periode").toInt(), 100 * Y + f.Monat);
    }
  }
}

TEST_F(TLizTempTablesTest, ThePeriodEndsWithTheLastMomentOfItsLastMonth)
{
  // licence stamps carry a time of day: the last moment of March is March's, midnight of 1 April
  // is April's
  const int maerz = Lizenz(FilmA, QDate(Y, 3, 31), "10.00", "0.7", "0.19", 100, QTime(23, 59, 59, 999));
  const int april = Lizenz(FilmA, QDate(Y, 4, 1), "20.00");
  const int vorjahr = Lizenz(FilmA, QDate(Y - 1, 12, 31), "5.00", "0.7", "0.19", 100, QTime(23, 59, 59, 999));
  const struct
  {
    int Monat, Quartal;
    const char* Zeilen; // the engagements kept, with InPeriode
    const char* Netto;  // VerleihNetto / VerleihNettoBisher / VerleihNettoGesamt of the film
  } faelle[] = {{3, 0, "m1 v0", "10.00/5.00/15.00"},
                {0, 1, "m1 v0", "10.00/5.00/15.00"},
                {4, 0, "a1 m0 v0", "20.00/15.00/35.00"},
                {0, 2, "a1 m0 v0", "20.00/15.00/35.00"}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.Monat << "/" << f.Quartal);
    Bauen(f.Monat, f.Quartal);
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(CASE EinsatzID WHEN ? THEN 'm' WHEN ? THEN 'a' WHEN ? THEN 'v' "
                                  "END || InPeriode, ' ' ORDER BY Lizenzdatum DESC, EinsatzID) FROM tmp_LizEinsatz "
                                  "WHERE FilmID = ?"),
                   {maerz, april, vorjahr, FilmA}),
              QLatin1String(f.Zeilen));
    EXPECT_EQ(Summe(QStringLiteral("tmp_LizSumme"), FilmA, "VerleihNetto") + u'/'
                  + Summe(QStringLiteral("tmp_LizSumme"), FilmA, "VerleihNettoBisher") + u'/'
                  + Summe(QStringLiteral("tmp_LizSumme"), FilmA, "VerleihNettoGesamt"),
              QLatin1String(f.Netto));
  }
}

TEST_F(TLizTempTablesTest, EveryGroupSumsOnlyItsOwnRows)
{
  // one film, two VAT rates: one row per film, one per film and rate, none counted twice
  Lizenz(FilmA, QDate(Y, 3, 1), "100.00", "0.5", "0.19");
  Lizenz(FilmA, QDate(Y, 3, 2), "200.00", "0.5", "0.19");
  Lizenz(FilmA, QDate(Y, 3, 3), "50.00", "0.5", "0.07");
  Bauen(3);
  EXPECT_EQ(Zeilen(QStringLiteral("tmp_LizSumme"), FilmA), 1);
  EXPECT_EQ(Zeilen(QStringLiteral("tmp_LizSummeGroupMwSt"), FilmA), 2);
  EXPECT_EQ(Summe(QStringLiteral("tmp_LizSumme"), FilmA, "VerleihNetto"), QStringLiteral("350.00"));
  EXPECT_EQ(Summe(QStringLiteral("tmp_LizSummeGroupMwSt"), FilmA, "VerleihNetto", QStringLiteral("0.19")),
            QStringLiteral("300.00"));
  EXPECT_EQ(Summe(QStringLiteral("tmp_LizSummeGroupMwSt"), FilmA, "Anzahl", QStringLiteral("0.19")),
            QStringLiteral("2"));
  EXPECT_EQ(Summe(QStringLiteral("tmp_LizSummeGroupMwSt"), FilmA, "VerleihNettoGesamt", QStringLiteral("0.07")),
            QStringLiteral("50.00"));

  // the same film under two distributors (the film changed hands): two rows, each with its own sums
  const int zweiter = Zahl(QStringLiteral("SELECT max(VerleihID) FROM Verleih WHERE VerleihID <> 1"));
  ExecSQLCommand(QStringLiteral("UPDATE tmp_LizEinsatz SET VerleihID = ?, Verleih = 'Zweiter Verleih' WHERE "
                                "VerleihNetto = 200.00"),
                 {zweiter});
  TTempTableData::Instance().CreateLizSummenTempTable(0, Y, 3);
  EXPECT_EQ(Zeilen(QStringLiteral("tmp_LizSumme"), FilmA), 2);
  EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(VerleihNetto::text || '/' || AnzahlGesamt::text, ' ' ORDER BY "
                                "VerleihID) FROM tmp_LizSumme WHERE FilmID = ?"),
                 {FilmA}),
            QStringLiteral("150.00/2 200.00/1"));
}

TEST_F(TLizTempTablesTest, TheVatColumnsComeFromTheLicenceStampedJournalLines)
{
  const int einsatz = Lizenz(FilmA, QDate(Y, 1, 15), "500.00");
  Journal(einsatz, 1, 0, 5, "100.00", "119.00");
  Journal(einsatz, 2, 0, 1, "10.00", "10.70");
  Journal(einsatz, 3, 7, 5, "-20.00", "-23.80");         // a distributor's surcharge raises the invoice
  Journal(einsatz, 3, 5, 5, "30.00", "35.70");           // the cinema's RZ lowers it and is no other surcharge
  Journal(einsatz, 1, 0, 5, "999.00", "1188.81", false); // not licence-stamped
  Journal(einsatz, 4, 1, 0, "119.00", "119.00");         // payments carry no VAT split
  Bauen(1);
  const auto wert = [&](const char* spalte) {
    return Text(QStringLiteral("SELECT CAST(") + QLatin1String(spalte)
                    + QStringLiteral(" AS text) FROM tmp_LizEinsatz WHERE EinsatzID = ?"),
                {einsatz});
  };
  const struct
  {
    const char* Spalte;
    const char* Wert;
  } erwartet[] = {{"MwSt19Netto", "90.00"},
                  {"MwSt19", "17.10"},
                  {"MwSt19Brutto", "107.10"},
                  {"MwSt7Netto", "10.00"},
                  {"MwSt7", "0.70"},
                  {"MwSt7Brutto", "10.70"},
                  {"MwSt5Netto", "0.00"},
                  {"MwSt20Brutto", "0.00"},
                  {"SonstigeVerrechnungNetto", "-20.00"},
                  {"SonstigeVerrechnungMwSt", "-3.80"},
                  {"SonstigeVerrechnungBrutto", "-23.80"},
                  {"VerleihMwSt", "95.00"}};
  for (const auto& e : erwartet)
    EXPECT_EQ(wert(e.Spalte), QLatin1String(e.Wert)) << e.Spalte;
}

TEST_F(TLizTempTablesTest, ABadPeriodFailsBeforeAnyStatementAndTheCountryFilterNeedsZeroOrMore)
{
  const int einsatz = Lizenz(FilmA, QDate(Y, 5, 5), "10.00");
  Bauen(5);
  ASSERT_EQ(Zeilen(QStringLiteral("tmp_LizEinsatz"), FilmA), 1);
  ExpectThrowsWithMessage<ENoxError>([] { Bauen(13); },
                                     QStringLiteral("Der Monat 13 ist ungültig (erlaubt: 1 bis 12)."));
  ExpectThrowsWithMessage<ENoxError>([] { Bauen(0, 5); },
                                     QStringLiteral("Das Quartal 5 ist ungültig (erlaubt: 1 bis 4)."));
  EXPECT_EQ(Zeilen(QStringLiteral("tmp_LizEinsatz"), FilmA), 1) << "the last tables stay";

  const int land =
      Zahl(QStringLiteral("SELECT VerleihlandID FROM qryLizenzabrechnungV2 WHERE EinsatzID = ?"), {einsatz});
  Bauen(5, 0, 0, land);
  EXPECT_EQ(Zeilen(QStringLiteral("tmp_LizEinsatz"), FilmA), 1);
  Bauen(5, 0, 0, land + 1);
  EXPECT_EQ(Zeilen(QStringLiteral("tmp_LizEinsatz"), FilmA), 0);
}

} // namespace
