// The dunning table tmp_mahnung: the letter rows of qryMahnung for one dunning run or account
// statement, completed in the session table before the letters are rendered from it.

#include "documents/engine/TempTableDataUnit.h"
#include "framework/db/noxFunctions.h"

namespace {

// The columns in the order the letter templates know them; the run's own columns start empty.
const char* const kMahnungSpalten =
    "SELECT UnionID, Heute, Heute AS ZahlungenBeruecksichtigtBis, EinsatzID, TBAnzeige, ReTBAnzeige, Terminanzeige, "
    "FilmNr, TBNr, TBWoche, TBJahr, TerminVon, Mahnstufe, TageSeitLetzterMahnung, LetzteMahnung, TBStatusNeu, "
    "AbrechnungFehlerID, AbrechnungFehler, AdresseEmpfaenger AS Betreiber, OrtAnzeige, Titel, Ort, Theater, "
    "Rechnungsbetrag::numeric(19,2) AS Rechnungsbetrag, Zahlung::numeric(19,2) AS Zahlung, "
    "Restbetrag::numeric(19,2) AS Restbetrag, 0.0::numeric(19,2) AS Mahnkosten, "
    "0.0::numeric(19,2) AS BetreiberGuthaben, 0.0::numeric(19,2) AS BetreiberVorkasseKaution, "
    "Verzugzins::numeric(19,2) AS Verzugzins, Verrechnung::numeric(19,2) AS Verrechnung, 0 AS NurAbrechnungFehlt, "
    "TheaterID, BetreiberID, KonzernID, NurVerzugzins, ''::varchar(512) AS Adresse, AdresseID, AdresseEmpfaenger, "
    "AdresseStrasse, AdressePLZ, AdresseOrt, AnschriftZusatz, ''::varchar(255) AS AdresseZeile1, "
    "''::varchar(255) AS AdresseZeile2, ''::varchar(255) AS AdresseZeile3, ''::varchar(255) AS AdresseZeile4, "
    "(CASE WHEN upper(COALESCE(VerleihLandkuerzel, '')) = 'DE' THEN '' ELSE upper(COALESCE(VerleihLand, '')) END)"
    "::varchar(255) AS AdresseZeile5, "
    "Konzern, VerleihID, FirmaID, VerleihLand, VerleihLandkuerzel, OP::numeric(19,2) AS OP, OP0::numeric(19,2) AS OP0, "
    "OP1::numeric(19,2) AS OP1, OP30::numeric(19,2) AS OP30, OP60::numeric(19,2) AS OP60, "
    "OP90::numeric(19,2) AS OP90, OP120::numeric(19,2) AS OP120, Schaetzrechnung, OPStatus, "
    "FilmmieteRechnungsbetrag::numeric(19,2) AS FilmmieteRechnungsbetrag, "
    "FilmmieteVerrechnung::numeric(19,2) AS FilmmieteVerrechnung, Belegdatum, Rechnungsnummer, VerleihlandID, "
    "''::varchar(255) AS Bemerkung FROM qryMahnung";

} // namespace

void TTempTableData::CreateMahnungTempTable(const QString& aSQLWhere, const QDate& aZahlungenBeruecksichtigtBis,
                                            bool aNurGuthaben)
{
  const QString tabelle =
      BuildTempTable(QStringLiteral("#mahnung"), QString::fromLatin1(kMahnungSpalten) + BracketedWhere(aSQLWhere));
  const QString update = QStringLiteral("UPDATE pg_temp.") + tabelle + QStringLiteral(" SET ");
  ExecSQLCommand(update + QStringLiteral("Belegdatum = current_date"));
  // only written into the letters' data; it limits nothing
  ExecSQLCommand(update + QStringLiteral("ZahlungenBeruecksichtigtBis = ?"), {aZahlungenBeruecksichtigtBis});
  // each later remark wins over an earlier one
  ExecSQLCommand(update + QStringLiteral("Bemerkung = 'Abrechnung fehlt' WHERE TBStatusNeu = 3"));
  ExecSQLCommand(update + QStringLiteral("Bemerkung = 'Verzugszins' WHERE NurVerzugzins <> 0"));
  ExecSQLCommand(update + QStringLiteral("Bemerkung = left(AbrechnungFehler, 255) WHERE AbrechnungFehlerID > 0"));
  ExecSQLCommand(update + QStringLiteral("Bemerkung = 'Schätzrechnung' WHERE Schaetzrechnung > 0"));
  ExecSQLCommand(update + QStringLiteral("AdresseZeile1 = left(COALESCE(AdresseEmpfaenger, ''), 255)"));
  ExecSQLCommand(
      update
      + QStringLiteral("AdresseZeile2 = left(AnschriftZusatz, 255), AdresseZeile3 = left(AdresseStrasse, 255), "
                       "AdresseZeile4 = left(COALESCE(AdressePLZ, '') || ' ' || COALESCE(AdresseOrt, ''), 255) "
                       "WHERE translate(COALESCE(AnschriftZusatz, ''), E'\\r\\n', '') > ''"));
  ExecSQLCommand(
      update
      + QStringLiteral("AdresseZeile2 = left(AdresseStrasse, 255), "
                       "AdresseZeile3 = left(COALESCE(AdressePLZ, '') || ' ' || COALESCE(AdresseOrt, ''), 255), "
                       "AdresseZeile4 = '' WHERE translate(COALESCE(AnschriftZusatz, ''), E'\\r\\n', '') = ''"));
  ExecSQLCommand(update + QStringLiteral("NurAbrechnungFehlt = 1 WHERE TBStatusNeu = 3 AND Restbetrag = 0"));
  // cancelled receipts hold no credit
  ExecSQLCommand(QStringLiteral("UPDATE pg_temp.") + tabelle
                 + QStringLiteral(" m SET BetreiberGuthaben = (SELECT sum(z.Restbetrag) FROM Zahlungseingang z "
                                  "WHERE z.BetreiberID = m.BetreiberID AND z.ZahlungseingangArtID = 1 "
                                  "AND z.Stornodatum IS NULL), "
                                  "BetreiberVorkasseKaution = (SELECT sum(z.Restbetrag) FROM Zahlungseingang z "
                                  "WHERE z.BetreiberID = m.BetreiberID AND z.ZahlungseingangArtID IN (2, 3) "
                                  "AND z.Stornodatum IS NULL)"));
  // an operator without any credit receipt has none either
  if (aNurGuthaben)
    ExecSQLCommand(QStringLiteral("DELETE FROM pg_temp.") + tabelle
                   + QStringLiteral(" WHERE COALESCE(BetreiberGuthaben, 0) = 0"));
}
