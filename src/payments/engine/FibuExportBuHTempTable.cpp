#include "payments/engine/FibuExportBuHTempTable.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QStringList>
#include <QtSql/QSqlQuery>

namespace {

// The invoice documents (invoices, estimate invoices, credit notes) and the items booked after
// the invoice, as print-job kinds and item kinds.
QString FibuExportRechnungsarten()
{
  return noxCodeListe({noxDruckart::Rechnung, noxDruckart::Schaetzrechnung, noxDruckart::Stornorechnung});
}
QString FibuExportNachRechnungArten()
{
  return noxCodeListe({noxVerrechnungart::Verzugszins, noxVerrechnungart::Ausbuchung});
}

// The rows of one engagement (`e`): every invoice document with its own number and date; the
// settlement itself when no document was made; and every item booked after the invoice (interest,
// write-off) as a row of its own, unless a credit note took the claim back. Vorzeichen says how the
// document holds the engagement's invoice lines: a credit note takes them back (-1), one that names
// no invoice takes back none (0); an invoice that
// a credit note cancelled, or that is the engagement's newest invoice document, holds them (1); an
// older invoice document that no credit note cancelled states no claim of its own (0).
QString FibuExportBelege()
{
  const QString arten = FibuExportRechnungsarten();
  const QString storno = QString::number(noxCode(noxDruckart::Stornorechnung));
  return QStringLiteral(
             "CROSS JOIN LATERAL (SELECT d.TBDruckID, 0 AS VerrechnungID, d.Rechnungsnummer AS BelegNummer, "
             "d.Belegdatum AS BelegDatum, (CASE d.Art WHEN 8 THEN 'Rechnung' WHEN 9 THEN 'Schätzrechnung' "
             "ELSE 'Stornorechnung' END)::citext AS Belegart, fnRechnungsbelegAnzeige(d.TBDruckID)::citext AS Beleg, "
             "COALESCE(fnRechnungsbelegAnzeige(d.StornierteTBDruckID), '')::citext AS StornierteRechnung, "
             "CASE WHEN d.Art = ")
         + storno
         + QStringLiteral(
             " THEN CASE WHEN d.StornierteTBDruckID IS NULL THEN 0 ELSE -1 END WHEN EXISTS (SELECT 1 FROM TBDruck s WHERE s.StornierteTBDruckID = d.TBDruckID "
             "AND s.Art = ")
         + storno
         + QStringLiteral(") OR d.TBDruckID = (SELECT max(n.TBDruckID) FROM TBDruck n WHERE n.EinsatzID = "
                          "d.EinsatzID AND n.Art IN (")
         + arten
         + QStringLiteral(")) THEN 1 ELSE 0 END AS Vorzeichen FROM TBDruck d WHERE d.EinsatzID = "
                          "qryEinsatz.EinsatzID AND d.Art IN (")
         + arten
         + QStringLiteral(
             ") UNION ALL SELECT 0, 0, qryEinsatz.Rechnungsnummer, qryEinsatz.Belegdatum::date, "
             "'Abrechnung'::citext, qryEinsatz.ReAnzeige::citext, ''::citext, 1 WHERE NOT EXISTS (SELECT 1 "
             "FROM TBDruck d WHERE d.EinsatzID = qryEinsatz.EinsatzID AND d.Art IN (")
         + arten
         + QStringLiteral(")) UNION ALL SELECT 0, v.VerrechnungID, qryEinsatz.Rechnungsnummer, v.Belegdatum::date, "
                          "a.Verrechnungart::citext, qryEinsatz.ReAnzeige::citext, ''::citext, 1 FROM Verrechnung v "
                          "JOIN Verrechnungart a ON a.VerrechnungartID = v.VerrechnungartID WHERE v.EinsatzID = "
                          "qryEinsatz.EinsatzID AND v.VerrechnungartID IN (")
         + FibuExportNachRechnungArten()
         + QStringLiteral(") AND v.BruttoBetrag <> 0 AND NOT fnRechnungStorniert(qryEinsatz.EinsatzID)) b ");
}

// The rows with the engagement's columns, the operator's, the accounts and the amounts, which the
// later steps fill. Rechnungsnummer, Belegdatum and ReAnzeige are the row's document's.
QString FibuExportAuswahl()
{
  return QStringLiteral(
             "CREATE TEMP TABLE tmp_FibuExportBuH AS SELECT qryEinsatz.EinsatzID, qryEinsatz.TBAnzeige, "
             "qryEinsatz.TBJahr, qryEinsatz.TBNr, qryEinsatz.TBWoche, b.Beleg AS ReAnzeige, qryEinsatz.ReTBAnzeige, "
             "b.BelegNummer AS Rechnungsnummer, b.BelegDatum AS Belegdatum, qryEinsatz.Buchungsdatum, "
             "qryEinsatz.Lizenzdatum, qryEinsatz.VerleihID, qryEinsatz.Ort, "
             "qryEinsatz.Verleihland, CAST(COALESCE(vl.Kuerzel, '') AS varchar(5)) AS VerleihlandKuerzel, "
             "COALESCE(vl.EULand, 0) AS EU, qryEinsatz.FilmID, qryEinsatz.Titel, qryEinsatz.BetreiberID, "
             "qryEinsatz.Betreiber, CAST('' AS varchar(20)) AS BetreiberUStID, 0 AS BetreiberOrtID, "
             "CAST('' AS varchar(255)) AS BetreiberLand, CAST('' AS varchar(10)) AS BetreiberLandKuerzel, "
             "CAST('' AS varchar(255)) AS BetreiberOrt, 0 AS BetreiberEULand, "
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
             "CAST(0 AS numeric(19,2)) AS MwSt20Brutto, CAST(localtimestamp AS timestamp(3)) AS Zeitstempel, "
             "b.TBDruckID, b.VerrechnungID, b.Belegart, b.StornierteRechnung, b.Vorzeichen, "
             "CAST(0 AS numeric(19,2)) AS MwStSonstigeNetto, CAST(0 AS numeric(19,2)) AS MwStSonstige, "
             "CAST(0 AS numeric(19,2)) AS MwStSonstigeBrutto, CAST(0 AS numeric(19,2)) AS Steuerfrei "
             "FROM qryEinsatz LEFT JOIN Verleihland vl ON vl.VerleihlandID = qryEinsatz.VerleihlandID "
             "LEFT JOIN Betreiber be ON be.BetreiberID = qryEinsatz.BetreiberID ")
         + FibuExportBelege();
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

// The amounts of every row from the lines the invoice documents print (qryRechnungsposition), so
// that a row states its document to the cent: film rent (line 1), side revenues (lines 2 to 4), the
// items with the sign they are stored with (a deduction positive, interest and surcharges negative),
// and the split by rate; an item without VAT goes to Steuerfrei. Every row adds up: the net and VAT
// of each rate plus Steuerfrei is RechnungsbetragBrutto. A document row holds the invoice lines
// (without the items booked after the invoice) times its Vorzeichen; an item row holds its item.
QString FibuExportBetraege()
{
  const auto summe = [](const QString& spalte, const QString& filter) -> QString {
    return QStringLiteral("COALESCE(sum(r.") + spalte + QStringLiteral(") FILTER (WHERE ") + filter
           + QStringLiteral("), 0) * t.Vorzeichen");
  };
  const auto alle = [](const QString& spalte) -> QString {
    return QStringLiteral("COALESCE(sum(r.") + spalte + QStringLiteral("), 0) * t.Vorzeichen");
  };
  const QString posten = QStringLiteral("r.VerrechnungID <> 0");
  const auto satz = [](int mwstID) -> QString {
    return QStringLiteral("r.MwStSatz <> 0 AND r.MwStID = ") + QString::number(mwstID);
  };
  const QString sonstige = QStringLiteral("r.MwStSatz <> 0 AND r.MwStID NOT IN (1, 5, 6)");
  return QStringLiteral("UPDATE tmp_FibuExportBuH u SET FilmmieteNetto = s.FilmmieteNetto, FilmmieteBrutto = "
                        "s.FilmmieteBrutto, NebenkostenNetto = s.NebenkostenNetto, NebenkostenBrutto = "
                        "s.NebenkostenBrutto, VerrechnungNetto = s.VerrechnungNetto, VerrechnungBrutto = "
                        "s.VerrechnungBrutto, MwSt7Netto = s.MwSt7Netto, MwSt7 = s.MwSt7, MwSt7Brutto = s.MwSt7Brutto, "
                        "MwSt19Netto = s.MwSt19Netto, MwSt19 = s.MwSt19, MwSt19Brutto = s.MwSt19Brutto, "
                        "MwSt20Netto = s.MwSt20Netto, MwSt20 = s.MwSt20, MwSt20Brutto = s.MwSt20Brutto, "
                        "MwStSonstigeNetto = s.MwStSonstigeNetto, MwStSonstige = s.MwStSonstige, "
                        "MwStSonstigeBrutto = s.MwStSonstigeBrutto, Steuerfrei = s.Steuerfrei, "
                        "RechnungsbetragNetto = s.RechnungsbetragNetto, RechnungsbetragBrutto = "
                        "s.RechnungsbetragBrutto FROM (SELECT t.EinsatzID, t.TBDruckID, t.VerrechnungID, ")
         + summe(QStringLiteral("NettoBetrag"), QStringLiteral("r.UNIONID = 1"))
         + QStringLiteral(" AS FilmmieteNetto, ")
         + summe(QStringLiteral("BruttoBetrag"), QStringLiteral("r.UNIONID = 1"))
         + QStringLiteral(" AS FilmmieteBrutto, ")
         + summe(QStringLiteral("NettoBetrag"), QStringLiteral("r.UNIONID BETWEEN 2 AND 4"))
         + QStringLiteral(" AS NebenkostenNetto, ")
         + summe(QStringLiteral("BruttoBetrag"), QStringLiteral("r.UNIONID BETWEEN 2 AND 4"))
         + QStringLiteral(" AS NebenkostenBrutto, -") + summe(QStringLiteral("NettoBetrag"), posten)
         + QStringLiteral(" AS VerrechnungNetto, -") + summe(QStringLiteral("BruttoBetrag"), posten)
         + QStringLiteral(" AS VerrechnungBrutto, ") + summe(QStringLiteral("NettoBetrag"), satz(1))
         + QStringLiteral(" AS MwSt7Netto, ") + summe(QStringLiteral("MwSt"), satz(1)) + QStringLiteral(" AS MwSt7, ")
         + summe(QStringLiteral("BruttoBetrag"), satz(1)) + QStringLiteral(" AS MwSt7Brutto, ")
         + summe(QStringLiteral("NettoBetrag"), satz(5)) + QStringLiteral(" AS MwSt19Netto, ")
         + summe(QStringLiteral("MwSt"), satz(5)) + QStringLiteral(" AS MwSt19, ")
         + summe(QStringLiteral("BruttoBetrag"), satz(5)) + QStringLiteral(" AS MwSt19Brutto, ")
         + summe(QStringLiteral("NettoBetrag"), satz(6)) + QStringLiteral(" AS MwSt20Netto, ")
         + summe(QStringLiteral("MwSt"), satz(6)) + QStringLiteral(" AS MwSt20, ")
         + summe(QStringLiteral("BruttoBetrag"), satz(6)) + QStringLiteral(" AS MwSt20Brutto, ")
         + summe(QStringLiteral("NettoBetrag"), sonstige) + QStringLiteral(" AS MwStSonstigeNetto, ")
         + summe(QStringLiteral("MwSt"), sonstige) + QStringLiteral(" AS MwStSonstige, ")
         + summe(QStringLiteral("BruttoBetrag"), sonstige) + QStringLiteral(" AS MwStSonstigeBrutto, ")
         + summe(QStringLiteral("BruttoBetrag"), QStringLiteral("r.MwStSatz = 0")) + QStringLiteral(" AS Steuerfrei, ")
         + alle(QStringLiteral("NettoBetrag")) + QStringLiteral(" AS RechnungsbetragNetto, ")
         + alle(QStringLiteral("BruttoBetrag"))
         + QStringLiteral(" AS RechnungsbetragBrutto FROM tmp_FibuExportBuH t JOIN qryRechnungsposition r ON "
                          "r.EinsatzID = t.EinsatzID LEFT JOIN Verrechnung v ON v.VerrechnungID = r.VerrechnungID "
                          "WHERE CASE WHEN t.VerrechnungID = 0 THEN r.VerrechnungID = 0 OR v.VerrechnungartID NOT IN (")
         + FibuExportNachRechnungArten()
         + QStringLiteral(") ELSE r.VerrechnungID = t.VerrechnungID END GROUP BY t.EinsatzID, t.TBDruckID, "
                          "t.VerrechnungID, t.Vorzeichen) s WHERE u.EinsatzID = s.EinsatzID AND u.TBDruckID = "
                          "s.TBDruckID AND u.VerrechnungID = s.VerrechnungID");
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
      FibuExportBetraege(),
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
    // a document row keeps its document's number
    QStringLiteral("UPDATE tmp_FibuExportBuH t SET Rechnungsnummer = e.Rechnungsnummer FROM Einsatz e "
                   "WHERE e.EinsatzID = t.EinsatzID AND t.TBDruckID = 0"),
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
  const QString status = QStringLiteral("qryEinsatz.TBStatusNeu > ") + FibuExportZahl(noxCode(noxTBStatusNeu::TB));
  const QString abgerechnet = QStringLiteral(" AND ") + status;
  switch (auswahl.Modus) {
  case 1:
    b.Beschreibung += QStringLiteral("Rechnungsnummer: ") + FibuExportZahl(auswahl.RechnungsnummerVon)
                      + QStringLiteral(" - ") + FibuExportZahl(auswahl.RechnungsnummerBis) + QStringLiteral("/")
                      + FibuExportZahl(auswahl.Jahr);
    // the engagement's number, or any of its invoice documents', in the range: an engagement whose
    // invoice a credit note cancelled carries the credit note's number, its invoice another one
    b.Sql +=
        QStringLiteral(" AND ((") + status + QStringLiteral(" AND EXTRACT(year FROM qryEinsatz.Belegdatum) = ")
        + FibuExportZahl(auswahl.Jahr) + QStringLiteral(" AND qryEinsatz.Rechnungsnummer >= ")
        + FibuExportZahl(auswahl.RechnungsnummerVon) + QStringLiteral(" AND qryEinsatz.Rechnungsnummer <= ")
        + FibuExportZahl(auswahl.RechnungsnummerBis)
        + QStringLiteral(") OR EXISTS (SELECT 1 FROM TBDruck d WHERE d.EinsatzID = qryEinsatz.EinsatzID AND d.Art IN (")
        + FibuExportRechnungsarten() + QStringLiteral(") AND EXTRACT(year FROM d.Belegdatum) = ")
        + FibuExportZahl(auswahl.Jahr) + QStringLiteral(" AND d.Rechnungsnummer >= ")
        + FibuExportZahl(auswahl.RechnungsnummerVon) + QStringLiteral(" AND d.Rechnungsnummer <= ")
        + FibuExportZahl(auswahl.RechnungsnummerBis) + QStringLiteral("))");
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

// The engagements of an earlier export.
TFibuExportBedingung FibuExportWiederholenBedingung(int fibuExportID)
{
  TFibuExportBedingung b;
  b.Sql = QStringLiteral(" WHERE qryEinsatz.FibuExportID = ") + FibuExportZahl(fibuExportID);
  return b;
}

// The rows, amounts and accounts after the selection; a new export stamps its journal lines first.
void FibuExportFuellen(TnoxGlobals& session, const TFibuExportBedingung& bedingung, bool neu,
                       const QDateTime& zeitstempel)
{
  TTransactionScope transaktion(session);
  ExecSQLCommand(session, FibuExportAuswahl() + bedingung.Sql, bedingung.Werte);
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
    bedingung = FibuExportWiederholenBedingung(auswahl.FibuExportID);
  }
  FibuExportFuellen(session, bedingung, auswahl.Neu, gebaut.Zeitstempel);
  gebaut.Zeilen = ExecSQLInt(session, QStringLiteral("SELECT count(*) FROM tmp_FibuExportBuH"));
  return gebaut;
}

QStringList FibuExportUngedruckteRechnungen(TnoxGlobals& session, const TFibuExportBuHAuswahl& auswahl)
{
  if (!FibuExportBuHAuswahlFehler(auswahl).isEmpty() || (!auswahl.Neu && auswahl.FibuExportID <= 0))
    return {};
  const TFibuExportBedingung bedingung =
      auswahl.Neu ? FibuExportNeuBedingung(auswahl) : FibuExportWiederholenBedingung(auswahl.FibuExportID);
  // the engagements the export selects, as the build selects them
  QSqlQuery query = session.Run(
      QStringLiteral("SELECT fnRechnungsbelegAnzeige(d.TBDruckID)::text, qryEinsatz.TBAnzeige::text FROM TBDruck d "
                     "JOIN qryEinsatz ON qryEinsatz.EinsatzID = d.EinsatzID")
          + bedingung.Sql + QStringLiteral(" AND d.Datum IS NULL AND d.Art IN (") + FibuExportRechnungsarten()
          + QStringLiteral(") ORDER BY d.Rechnungsnummer, d.TBDruckID"),
      bedingung.Werte);
  QStringList belege;
  while (query.next())
    belege << QStringLiteral("%1 (Einsatz %2)").arg(query.value(0).toString(), query.value(1).toString());
  return belege;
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
