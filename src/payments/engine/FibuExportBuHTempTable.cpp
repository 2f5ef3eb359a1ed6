#include "payments/engine/FibuExportBuHTempTable.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QStringList>

namespace {

// One row per engagement: the engagement's columns, the operator's, the accounts and the amounts,
// which the later steps fill.
const QString kFibuExportAuswahl = QStringLiteral(
    "CREATE TEMP TABLE tmp_FibuExportBuH AS SELECT qryEinsatz.EinsatzID, qryEinsatz.TBAnzeige, qryEinsatz.TBJahr, "
    "qryEinsatz.TBNr, qryEinsatz.TBWoche, qryEinsatz.ReAnzeige, qryEinsatz.ReTBAnzeige, qryEinsatz.Rechnungsnummer, "
    "qryEinsatz.Belegdatum, qryEinsatz.Buchungsdatum, qryEinsatz.Lizenzdatum, qryEinsatz.VerleihID, qryEinsatz.Ort, "
    "qryEinsatz.Verleihland, CAST(COALESCE(vl.Kuerzel, '') AS varchar(5)) AS VerleihlandKuerzel, "
    "COALESCE(vl.EULand, 0) AS EU, qryEinsatz.FilmID, qryEinsatz.Titel, qryEinsatz.BetreiberID, qryEinsatz.Betreiber, "
    "CAST('' AS varchar(20)) AS BetreiberUStID, 0 AS BetreiberOrtID, CAST('' AS varchar(255)) AS BetreiberLand, "
    "CAST('' AS varchar(10)) AS BetreiberLandKuerzel, CAST('' AS varchar(255)) AS BetreiberOrt, 0 AS BetreiberEULand, "
    "qryEinsatz.TerminVon, qryEinsatz.TerminBis, qryEinsatz.LMMwStID, qryEinsatz.LMMwStSatz, "
    "CAST('' AS varchar(255)) AS Notiz, qryEinsatz.FilmNr, COALESCE(be.Kundennummer, 0) AS Kundennummer, "
    "0 AS Kostenstelle1, 0 AS Kostenstelle2, 0 AS Konto, 0 AS Gegenkonto, "
    "CAST(0 AS numeric(19,2)) AS FilmmieteNetto, CAST(0 AS numeric(19,2)) AS FilmmieteBrutto, "
    "CAST(0 AS numeric(19,2)) AS NebenkostenNetto, CAST(0 AS numeric(19,2)) AS NebenkostenBrutto, "
    "CAST(0 AS numeric(19,2)) AS VerrechnungNetto, CAST(0 AS numeric(19,2)) AS VerrechnungBrutto, "
    "CAST(0 AS numeric(19,2)) AS RechnungsbetragNetto, CAST(0 AS numeric(19,2)) AS RechnungsbetragBrutto, "
    "CAST(0 AS numeric(19,2)) AS MwSt7Netto, CAST(0 AS numeric(19,2)) AS MwSt7, "
    "CAST(0 AS numeric(19,2)) AS MwSt7Brutto, CAST(0 AS numeric(19,2)) AS MwSt19Netto, "
    "CAST(0 AS numeric(19,2)) AS MwSt19, CAST(0 AS numeric(19,2)) AS MwSt19Brutto, "
    "CAST(0 AS numeric(19,2)) AS MwSt20Netto, CAST(0 AS numeric(19,2)) AS MwSt20, "
    "CAST(0 AS numeric(19,2)) AS MwSt20Brutto, CAST(localtimestamp AS timestamp(3)) AS Zeitstempel "
    "FROM qryEinsatz LEFT JOIN Verleihland vl ON vl.VerleihlandID = qryEinsatz.VerleihlandID "
    "LEFT JOIN Betreiber be ON be.BetreiberID = qryEinsatz.BetreiberID ");

// A journal group as the statements name it.
QString FibuExportGruppe(noxFibuGruppe gruppe)
{
  return QString::number(noxCode(gruppe));
}

// The groups whose lines make the invoice: film rent, side revenues and the settlement items.
QString FibuExportRechnungsGruppen()
{
  return noxCodeListe({noxFibuGruppe::Filmmiete, noxFibuGruppe::Nebenkosten, noxFibuGruppe::Verrechnung});
}

// The stamped lines of the row's engagement in the invoice's groups.
QString FibuExportGestempelt()
{
  return QStringLiteral("f.EinsatzID = t.EinsatzID AND f.GruppeID IN (") + FibuExportRechnungsGruppen()
         + QStringLiteral(") AND f.Exportstempel IS NOT NULL");
}

// The sum of an expression over the stamped lines of the invoice's groups that meet `bedingung`.
QString FibuExportSummeAusdruck(const QString& ausdruck, const QString& bedingung)
{
  return QStringLiteral("COALESCE((SELECT SUM(") + ausdruck + QStringLiteral(") FROM Fibu f WHERE ")
         + FibuExportGestempelt() + QStringLiteral(" AND ") + bedingung + QStringLiteral("), 0.0)");
}

// The stamped lines' column of one group as the journal holds it.
QString FibuExportSumme(const char* spalte, noxFibuGruppe gruppe)
{
  return FibuExportSummeAusdruck(QStringLiteral("f.") + QLatin1String(spalte),
                                 QStringLiteral("f.GruppeID = ") + FibuExportGruppe(gruppe));
}

// What the stamped lines of one VAT rate add to the invoice: the journal keeps each settlement
// item's stored sign, so the items (a deduction positive, interest and surcharges negative) are
// subtracted.
QString FibuExportRechnungsSumme(const char* spalte, int mwstID)
{
  const QString f = QStringLiteral("f.") + QLatin1String(spalte);
  return FibuExportSummeAusdruck(QStringLiteral("CASE WHEN f.GruppeID = ")
                                     + FibuExportGruppe(noxFibuGruppe::Verrechnung) + QStringLiteral(" THEN -") + f
                                     + QStringLiteral(" ELSE ") + f + QStringLiteral(" END"),
                                 QStringLiteral("f.MwStID = ") + QString::number(mwstID));
}

// The statements after the selection, in their order.
QStringList FibuExportBerechnung()
{
  return {
      // the operator, where there is one; its country's code and membership of the EU come with the
      // distribution country its town lies in
      QStringLiteral("UPDATE tmp_FibuExportBuH t SET BetreiberUStID = COALESCE(b.UstNr, ''), "
                     "BetreiberOrtID = COALESCE(b.OrtID, 0), BetreiberOrt = COALESCE(b.Ort, ''), "
                     "BetreiberLand = COALESCE(b.Land, ''), BetreiberLandKuerzel = COALESCE(vl.Kuerzel, ''), "
                     "BetreiberEULand = COALESCE(vl.EULand, 0) "
                     "FROM qryBetreiber b LEFT JOIN Verleihland vl ON vl.VerleihlandID = b.VerleihlandID "
                     "WHERE b.BetreiberID = t.BetreiberID"),
      QStringLiteral("UPDATE tmp_FibuExportBuH t SET FilmmieteNetto = ")
          + FibuExportSumme("NettoBetrag", noxFibuGruppe::Filmmiete) + QStringLiteral(", NebenkostenNetto = ")
          + FibuExportSumme("NettoBetrag", noxFibuGruppe::Nebenkosten) + QStringLiteral(", FilmmieteBrutto = ")
          + FibuExportSumme("BruttoBetrag", noxFibuGruppe::Filmmiete) + QStringLiteral(", NebenkostenBrutto = ")
          + FibuExportSumme("BruttoBetrag", noxFibuGruppe::Nebenkosten) + QStringLiteral(", VerrechnungNetto = ")
          + FibuExportSumme("NettoBetrag", noxFibuGruppe::Verrechnung) + QStringLiteral(", VerrechnungBrutto = ")
          + FibuExportSumme("BruttoBetrag", noxFibuGruppe::Verrechnung),
      // the rate of the latest stamped film-rent or side-revenue line
      QStringLiteral("UPDATE tmp_FibuExportBuH t SET LMMwStID = COALESCE((SELECT f.MwStID FROM Fibu f "
                     "WHERE f.EinsatzID = t.EinsatzID AND f.GruppeID IN (")
          + noxCodeListe({noxFibuGruppe::Filmmiete, noxFibuGruppe::Nebenkosten})
          + QStringLiteral(") AND f.Exportstempel IS NOT NULL ORDER BY f.FibuID DESC LIMIT 1), 0)"),
      QStringLiteral("UPDATE tmp_FibuExportBuH t SET LMMwStSatz = COALESCE((SELECT m.MwStSatz FROM MwSt m "
                     "WHERE m.MwStID = t.LMMwStID), 0)"),
      QStringLiteral("UPDATE tmp_FibuExportBuH t SET Kostenstelle1 = COALESCE((SELECT MAX(f.Kostenstelle1) FROM Fibu f "
                     "WHERE ")
          + FibuExportGestempelt()
          + QStringLiteral("), 0), Kostenstelle2 = COALESCE((SELECT MAX(f.Kostenstelle2) FROM Fibu f WHERE ")
          + FibuExportGestempelt() + QStringLiteral("), 0)"),
      // the VAT split of the invoice by rate (MwSt 1 = 7 %, 5 = 19 %, 6 = 20 %): film rent and side
      // revenues less the items
      QStringLiteral("UPDATE tmp_FibuExportBuH t SET MwSt7Netto = ") + FibuExportRechnungsSumme("NettoBetrag", 1)
          + QStringLiteral(", MwSt7Brutto = ") + FibuExportRechnungsSumme("BruttoBetrag", 1)
          + QStringLiteral(", MwSt19Netto = ") + FibuExportRechnungsSumme("NettoBetrag", 5)
          + QStringLiteral(", MwSt19Brutto = ") + FibuExportRechnungsSumme("BruttoBetrag", 5)
          + QStringLiteral(", MwSt20Netto = ") + FibuExportRechnungsSumme("NettoBetrag", 6)
          + QStringLiteral(", MwSt20Brutto = ") + FibuExportRechnungsSumme("BruttoBetrag", 6),
      QStringLiteral("UPDATE tmp_FibuExportBuH SET MwSt7 = MwSt7Brutto - MwSt7Netto, MwSt19 = MwSt19Brutto - "
                     "MwSt19Netto, MwSt20 = MwSt20Brutto - MwSt20Netto"),
      // the invoice as the engagement computes it: the items are subtracted with their stored sign
      QStringLiteral("UPDATE tmp_FibuExportBuH SET RechnungsbetragBrutto = round((FilmmieteNetto + NebenkostenNetto) "
                     "* (1 + LMMwStSatz), 2) - VerrechnungBrutto, RechnungsbetragNetto = FilmmieteNetto + "
                     "NebenkostenNetto - VerrechnungNetto"),
  };
}

// The cost centres and accounts customer 15 books by, written back to the journal lines too.
const QStringList kFibuExportHansekinoKonten = {
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Kostenstelle1 = FilmNr WHERE VerleihlandKuerzel <> 'AT'"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Konto = Kundennummer"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Kostenstelle1 = FilmNr + 10000 WHERE VerleihlandKuerzel = 'AT'"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Kostenstelle2 = Kundennummer"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Gegenkonto = 4000 WHERE VerleihlandKuerzel = 'AT'"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Gegenkonto = 4100 WHERE VerleihlandKuerzel <> 'AT'"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Gegenkonto = 2307 "
                   "WHERE EXTRACT(year FROM Buchungsdatum) > EXTRACT(year FROM TerminVon)"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Gegenkonto = 2308 WHERE VerleihlandKuerzel <> 'AT' "
                   "AND EXTRACT(year FROM Buchungsdatum) <> EXTRACT(year FROM TerminVon)"),
    QStringLiteral("UPDATE tmp_FibuExportBuH t SET Rechnungsnummer = e.Rechnungsnummer FROM Einsatz e "
                   "WHERE e.EinsatzID = t.EinsatzID"),
    QStringLiteral("UPDATE Fibu SET Kostenstelle1 = t.Kostenstelle1, Kostenstelle2 = t.Kostenstelle2, Konto = t.Konto, "
                   "Gegenkonto = t.Gegenkonto FROM tmp_FibuExportBuH t WHERE Fibu.EinsatzID = t.EinsatzID"),
};

// Customer 24's accounts by the operator's country and rate; later rules overwrite earlier ones.
const QStringList kFibuExportSpreefilmKonten = {
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Kostenstelle1 = FilmNr"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Kostenstelle2 = Kundennummer"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Konto = 8300, Notiz = '8300 = Einnahmen aus Deutschland 7% USt' "
                   "WHERE BetreiberLandKuerzel = 'DE' AND LMMwStSatz = 0.07"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Konto = 8400, Notiz = '8400 = Deutschland mit 19%' "
                   "WHERE BetreiberLandKuerzel = 'DE' AND LMMwStSatz = 0.19"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Konto = 8200, Notiz = '8200 = Einnahmen aus Drittland Türkei 0% USt' "
                   "WHERE BetreiberLandKuerzel = 'TR' AND LMMwStSatz = 0.0"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Konto = 8200, "
                   "Notiz = '8200 = Einnahmen aus den übrigen Drittländern (nicht EU)' "
                   "WHERE BetreiberLandKuerzel <> 'TR' AND BetreiberEULand = 0"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Konto = 8336, "
                   "Notiz = '8336 = Einnahmen aus der europäischen Union ( EU Länder)' "
                   "WHERE BetreiberLandKuerzel <> 'DE' AND BetreiberEULand = 1"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Gegenkonto = 10000, "
                   "Notiz = Notiz || ' / #10000 = Kunden aus Deutschland, außer Berlin' "
                   "WHERE BetreiberLandKuerzel = 'DE' AND BetreiberOrt <> 'Berlin'"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Gegenkonto = 10100, Notiz = Notiz || ' / 10100 = Kunden aus Berlin' "
                   "WHERE BetreiberLandKuerzel = 'DE' AND BetreiberOrt = 'Berlin'"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Gegenkonto = 10200, "
                   "Notiz = Notiz || ' / 10200 = Kunden aus Europa (europäische Union)' "
                   "WHERE BetreiberLandKuerzel <> 'DE' AND BetreiberEULand = 1"),
    QStringLiteral("UPDATE tmp_FibuExportBuH SET Gegenkonto = 10300, "
                   "Notiz = Notiz || ' / 10300 = Kunden aus Drittland (z.b. Schweiz, England, Aserbaidschan)' "
                   "WHERE BetreiberLandKuerzel <> 'TR' AND BetreiberEULand = 0"),
    QStringLiteral(
        "UPDATE tmp_FibuExportBuH SET Gegenkonto = 10400, Notiz = Notiz || ' / 10400 = Kunden aus der Türkei' "
        "WHERE BetreiberLandKuerzel = 'TR'"),
};

// The condition of a new export on qryEinsatz and its bound values, and what the export is named by.
struct TFibuExportBedingung
{
  QString Sql;
  QVariantList Werte;
  QString Beschreibung;
};

// A whole number as it stands in a built condition.
QString FibuExportZahl(int n)
{
  return QString::number(n);
}

// The engagements of a new export: the distributor's and film's, those the mode selects, and only
// those not exported yet. The numbers come from the program; the dates are bound.
TFibuExportBedingung FibuExportNeuBedingung(const TFibuExportBuHAuswahl& auswahl)
{
  TFibuExportBedingung b;
  b.Sql = QStringLiteral(" WHERE (1=1 ");
  if (auswahl.VerleihID > 0) {
    b.Beschreibung = auswahl.Verleih;
    b.Sql += QStringLiteral(" AND qryEinsatz.VerleihID = ") + FibuExportZahl(auswahl.VerleihID);
  }
  // no film chosen is film 0, which selects every film
  if (auswahl.FilmID > 0) {
    if (!b.Beschreibung.isEmpty())
      b.Beschreibung += QStringLiteral(", ");
    b.Beschreibung += auswahl.Film;
    b.Sql += QStringLiteral(" AND qryEinsatz.FilmID = ") + FibuExportZahl(auswahl.FilmID);
  }
  if (!b.Beschreibung.isEmpty())
    b.Beschreibung += QStringLiteral(", ");
  const QString zeitraum = auswahl.Von.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ")
                           + auswahl.Bis.toString(QStringLiteral("dd.MM.yyyy"));
  const auto tage = [](const char* feld) -> QString {
    return QStringLiteral(" AND qryEinsatz.") + QLatin1String(feld) + QStringLiteral("::date >= ? AND qryEinsatz.")
           + QLatin1String(feld) + QStringLiteral("::date <= ?");
  };
  // beyond a mere booking: a flat price, settled, paid or licence-settled
  const QString abgerechnet =
      QStringLiteral(" AND qryEinsatz.TBStatusNeu > ") + FibuExportZahl(noxCode(noxTBStatusNeu::TB));
  switch (auswahl.Modus) {
  case 1:
    b.Beschreibung += QStringLiteral("Rechnungsnummer: ") + FibuExportZahl(auswahl.RechnungsnummerVon)
                      + QStringLiteral(" - ") + FibuExportZahl(auswahl.RechnungsnummerBis) + QStringLiteral("/")
                      + FibuExportZahl(auswahl.Jahr);
    b.Sql += abgerechnet + QStringLiteral(" AND EXTRACT(year FROM qryEinsatz.Belegdatum) = ")
             + FibuExportZahl(auswahl.Jahr) + QStringLiteral(" AND qryEinsatz.Rechnungsnummer >= ")
             + FibuExportZahl(auswahl.RechnungsnummerVon) + QStringLiteral(" AND qryEinsatz.Rechnungsnummer <= ")
             + FibuExportZahl(auswahl.RechnungsnummerBis);
    break;
  case 2:
    b.Beschreibung += QStringLiteral("Belegdatum: ") + zeitraum;
    b.Sql += abgerechnet + tage("Belegdatum");
    break;
  case 3:
    b.Beschreibung += QStringLiteral("Buchungsdatum: ") + zeitraum;
    b.Sql += abgerechnet + tage("Buchungsdatum");
    break;
  default:
    b.Beschreibung += QStringLiteral("Lizenzdatum: ") + zeitraum;
    b.Sql += QStringLiteral(" AND qryEinsatz.Lizenzdatum IS NOT NULL ") + tage("Lizenzdatum");
    break;
  }
  if (auswahl.Modus != 1)
    b.Werte = {auswahl.Von, auswahl.Bis};
  // only engagements not exported yet
  b.Sql += QStringLiteral(" AND qryEinsatz.FibuExportID = 0) ");
  return b;
}

// The rows, amounts and accounts after the selection; a new export stamps its journal lines first.
void FibuExportFuellen(TnoxGlobals& session, const TFibuExportBedingung& bedingung, bool neu,
                       const QDateTime& zeitstempel)
{
  TTransactionScope transaktion(session);
  ExecSQLCommand(session, kFibuExportAuswahl + bedingung.Sql, bedingung.Werte);
  if (neu)
    ExecSQLCommand(session,
                   QStringLiteral("UPDATE Fibu SET Exportstempel = ? WHERE EinsatzID IN (SELECT EinsatzID FROM "
                                  "tmp_FibuExportBuH)"),
                   {zeitstempel});
  ExecSQLCommand(session, QStringLiteral("UPDATE tmp_FibuExportBuH SET Zeitstempel = ?"), {zeitstempel});
  for (const QString& sql : FibuExportBerechnung())
    ExecSQLCommand(session, sql);
  const int kunde = session.noxKundennummer();
  if (kunde == kKundeHansekino || kunde == kKundeSpreefilm)
    for (const QString& sql : kunde == kKundeHansekino ? kFibuExportHansekinoKonten : kFibuExportSpreefilmKonten)
      ExecSQLCommand(session, sql);
  transaktion.Commit();
}

} // namespace

QString FibuExportBuHAuswahlFehler(const TFibuExportBuHAuswahl& auswahl)
{
  if (auswahl.Modus < 1 || auswahl.Modus > 4)
    return QStringLiteral("Unbekannte Auswahl für den Fibu-Export: %1").arg(auswahl.Modus);
  if (auswahl.Neu && auswahl.Modus == 1
      && (auswahl.RechnungsnummerVon < 0 || auswahl.RechnungsnummerBis < 0 || auswahl.Jahr < 0))
    return QStringLiteral("Bitte geben Sie für die Rechnungsnummern von, bis und das Jahr ganze Zahlen ein.");
  return {};
}

TFibuExportBuH CreateFibuExportBuHTempTable(TnoxGlobals& session, const TFibuExportBuHAuswahl& auswahl)
{
  if (const QString fehler = FibuExportBuHAuswahlFehler(auswahl); !fehler.isEmpty())
    throw ENoxError(fehler);
  // pg_temp: a permanent table of the same name is never the one dropped
  ExecSQLCommand(session, QStringLiteral("DROP TABLE IF EXISTS pg_temp.tmp_FibuExportBuH"));
  TFibuExportBuH gebaut;
  TFibuExportBedingung bedingung;
  if (auswahl.Neu) {
    bedingung = FibuExportNeuBedingung(auswahl);
    gebaut.Zeitstempel = GetServerDateTime(session, true);
    gebaut.Beschreibung = bedingung.Beschreibung;
  } else {
    // without a chosen export nothing is selected
    if (auswahl.FibuExportID <= 0)
      return gebaut;
    const QVariantList zeile =
        ExecSQLRow(session, QStringLiteral("SELECT Beschreibung, Zeitstempel FROM FibuExport WHERE FibuExportID = ?"),
                   {auswahl.FibuExportID});
    if (zeile.isEmpty())
      return gebaut;
    gebaut.Beschreibung = zeile.value(0).toString();
    gebaut.Zeitstempel = zeile.value(1).toDateTime();
    bedingung.Sql = QStringLiteral(" WHERE qryEinsatz.FibuExportID = ") + FibuExportZahl(auswahl.FibuExportID);
  }
  FibuExportFuellen(session, bedingung, auswahl.Neu, gebaut.Zeitstempel);
  gebaut.Zeilen = ExecSQLInt(session, QStringLiteral("SELECT count(*) FROM tmp_FibuExportBuH"));
  return gebaut;
}

int FibuExportUngedruckteRechnungen(TnoxGlobals& session)
{
  return ExecSQLInt(
      session, QStringLiteral("SELECT COUNT(*) FROM qryTBDruck WHERE Datum IS NULL AND Art IN (")
                   + noxCodeListe({noxDruckart::Rechnung, noxDruckart::Schaetzrechnung, noxDruckart::Stornorechnung})
                   + QStringLiteral(")"));
}

int FibuExportMarkieren(TnoxGlobals& session, const QDateTime& zeitstempel, const QString& beschreibung)
{
  TTransactionScope transaktion(session);
  const int id = ExecSQLInt(
      session,
      QStringLiteral("INSERT INTO FibuExport (Zeitstempel, Beschreibung) VALUES (?, ?) RETURNING FibuExportID"),
      {zeitstempel, beschreibung});
  const int ausgewaehlt =
      ExecSQLInt(session, QStringLiteral("SELECT count(DISTINCT EinsatzID) FROM tmp_FibuExportBuH"));
  // only engagements no other workstation has marked meanwhile
  const int markiert = ExecSQLInt(
      session,
      QStringLiteral("WITH m AS (UPDATE Einsatz SET FibuExportID = ? WHERE FibuExportID = 0 AND EinsatzID IN "
                     "(SELECT DISTINCT EinsatzID FROM tmp_FibuExportBuH) RETURNING 1) SELECT count(*) FROM m"),
      {id});
  if (markiert < ausgewaehlt)
    return 0; // the scope rolls back
  transaktion.Commit();
  return id;
}

void FibuExportZuruecksetzen(TnoxGlobals& session, int fibuExportID)
{
  // the journal lines keep their export stamps
  TTransactionScope transaktion(session);
  ExecSQLCommand(session, QStringLiteral("UPDATE Einsatz SET FibuExportID = 0 WHERE FibuExportID = ?"), {fibuExportID});
  ExecSQLCommand(session, QStringLiteral("DELETE FROM FibuExport WHERE FibuExportID = ?"), {fibuExportID});
  transaktion.Commit();
}
