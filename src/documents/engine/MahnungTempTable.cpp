// The dunning table tmp_mahnung: the letter rows of qryMahnung for one dunning run or account
// statement, made complete in the one statement that creates it (document date, remark, address
// lines, the operator's credit), so the table costs little more than reading the view's rows.

#include "documents/engine/TempTableDataUnit.h"
#include "framework/db/noxFunctions.h"

namespace {

// The columns in the order the letter templates know them.
const char* const kMahnungSpalten =
    "SELECT UnionID, Heute, %1 AS ZahlungenBeruecksichtigtBis, EinsatzID, TBAnzeige, ReTBAnzeige, Terminanzeige, "
    "FilmNr, TBNr, TBWoche, TBJahr, TerminVon, Mahnstufe, TageSeitLetzterMahnung, LetzteMahnung, TBStatusNeu, "
    "AbrechnungFehlerID, AbrechnungFehler, AdresseEmpfaenger AS Betreiber, OrtAnzeige, Titel, Ort, Theater, "
    "Rechnungsbetrag::numeric(19,2) AS Rechnungsbetrag, Zahlung::numeric(19,2) AS Zahlung, "
    "Restbetrag::numeric(19,2) AS Restbetrag, 0.0::numeric(19,2) AS Mahnkosten, "
    "COALESCE(g.Guthaben, 0)::numeric(19,2) AS BetreiberGuthaben, "
    "COALESCE(g.VorkasseKaution, 0)::numeric(19,2) AS BetreiberVorkasseKaution, "
    "Verzugzins::numeric(19,2) AS Verzugzins, Verrechnung::numeric(19,2) AS Verrechnung, "
    "(CASE WHEN TBStatusNeu = 3 AND Restbetrag = 0 THEN 1 ELSE 0 END) AS NurAbrechnungFehlt, "
    "TheaterID, BetreiberID, KonzernID, NurVerzugzins, ''::varchar(512) AS Adresse, AdresseID, AdresseEmpfaenger, "
    "AdresseStrasse, AdressePLZ, AdresseOrt, AnschriftZusatz, "
    "left(COALESCE(AdresseEmpfaenger, ''), 255)::varchar(255) AS AdresseZeile1, "
    "left(CASE WHEN z.Zusatz THEN AnschriftZusatz ELSE AdresseStrasse END, 255)::varchar(255) AS AdresseZeile2, "
    "left(CASE WHEN z.Zusatz THEN AdresseStrasse ELSE z.PLZOrt END, 255)::varchar(255) AS AdresseZeile3, "
    "left(CASE WHEN z.Zusatz THEN z.PLZOrt ELSE '' END, 255)::varchar(255) AS AdresseZeile4, "
    "(CASE WHEN upper(COALESCE(VerleihLandkuerzel, '')) = 'DE' THEN '' ELSE upper(COALESCE(VerleihLand, '')) END)"
    "::varchar(255) AS AdresseZeile5, "
    "Konzern, VerleihID, FirmaID, VerleihLand, VerleihLandkuerzel, OP::numeric(19,2) AS OP, OP0::numeric(19,2) AS OP0, "
    "OP1::numeric(19,2) AS OP1, OP30::numeric(19,2) AS OP30, OP60::numeric(19,2) AS OP60, "
    "OP90::numeric(19,2) AS OP90, OP120::numeric(19,2) AS OP120, Schaetzrechnung, OPStatus, "
    "FilmmieteRechnungsbetrag::numeric(19,2) AS FilmmieteRechnungsbetrag, "
    "FilmmieteVerrechnung::numeric(19,2) AS FilmmieteVerrechnung, current_date AS Belegdatum, Rechnungsnummer, "
    "VerleihlandID, "
    // the remark: an estimate before a settlement error before interest only before a missing settlement
    "(CASE WHEN Schaetzrechnung > 0 THEN 'Schätzrechnung' "
    "WHEN AbrechnungFehlerID > 0 THEN left(COALESCE(AbrechnungFehler, ''), 255) "
    "WHEN NurVerzugzins <> 0 THEN 'Verzugszins' WHEN TBStatusNeu = 3 THEN 'Abrechnung fehlt' ELSE '' END)"
    "::varchar(255) AS Bemerkung, "
    // the letter's header: the operator's customer number, and the letter's level, the highest of
    // the items it dunns (the dunning run sets it again after raising the levels, as the fee)
    "(SELECT b.Kundennummer FROM Betreiber b WHERE b.BetreiberID = q.BetreiberID) AS Kundennummer, "
    "max(q.Mahnstufe) OVER (PARTITION BY q.BetreiberID) AS BriefMahnstufe "
    "FROM (SELECT * FROM qryMahnung %2) q "
    // an address supplement counts unless it is empty or holds only line breaks; a missing one is empty
    "CROSS JOIN LATERAL (SELECT translate(COALESCE(q.AnschriftZusatz, ''), E'\\r\\n', '') > '' AS Zusatz, "
    "COALESCE(q.AdressePLZ, '') || ' ' || COALESCE(q.AdresseOrt, '') AS PLZOrt) z "
    // the operator's unallocated receipts: credit (kind 1), prepayment and deposit (kinds 2 and 3);
    // 0 without such receipts, so that the statement's balance is never empty; cancelled receipts hold
    // nothing
    "LEFT JOIN (SELECT BetreiberID AS GuthabenBetreiberID, "
    "sum(Restbetrag) FILTER (WHERE ZahlungseingangArtID = 1) AS Guthaben, "
    "sum(Restbetrag) FILTER (WHERE ZahlungseingangArtID IN (2, 3)) AS VorkasseKaution "
    "FROM Zahlungseingang WHERE Stornodatum IS NULL AND ZahlungseingangArtID IN (1, 2, 3) GROUP BY BetreiberID) g "
    "ON g.GuthabenBetreiberID = q.BetreiberID";

} // namespace

void TTempTableData::CreateMahnungTempTable(const QString& aSQLWhere, const QDate& aZahlungenBeruecksichtigtBis,
                                            bool aNurGuthaben)
{
  // CREATE TABLE AS takes no parameters: the date is written as an ISO literal made of its numbers;
  // it is only written into the letters' data and limits nothing
  const QString bis =
      aZahlungenBeruecksichtigtBis.isValid()
          ? QStringLiteral("DATE '") + aZahlungenBeruecksichtigtBis.toString(Qt::ISODate) + QLatin1Char('\'')
          : QStringLiteral("NULL::date");
  QString select = QString::fromUtf8(kMahnungSpalten).arg(bis, BracketedWhere(aSQLWhere));
  // the credit kind: only operators whose credit is not 0 (no receipt counts as 0)
  if (aNurGuthaben)
    select += QStringLiteral(" WHERE COALESCE(g.Guthaben, 0) <> 0");
  BuildTempTable(QStringLiteral("#mahnung"), select);
}
