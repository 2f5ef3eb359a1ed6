/*
 * Writes an engagement's settlement values to Buchung, as an insert for the first booking and as
 * an update of the newest row afterwards. SaveBuchung counts the existing rows to choose between
 * the two; Values supplies the same parameter list to both statements, and TakeSnapshot runs on
 * the insert path only.
 */
#include "shell/core/BuchungUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"

#include <QtCore/QByteArray>

namespace {

// The values in the order of the column list below, without the key.
QVariantList Values(const TBuchungWerte& w)
{
  QByteArray json = w.AbrechnungJson.toUtf8();
  if (json.isNull())
    json = QByteArray(""); // an empty text is an empty document, not a missing one
  // The values are bound by position, so their order must match the column lists of both the
  // INSERT and the UPDATE in SaveBuchung; otherwise they land in the wrong columns. Flags are
  // stored as 1 or 0.
  return {w.EinsatzID,
          w.Belegdatum,
          w.Besucher,
          w.Kasse.ToVariant(),
          w.FFA.ToVariant(),
          w.FFAausNetto ? 1 : 0,
          w.MwStEnthalten.ToVariant(),
          w.VgnSt.ToVariant(),
          w.AKM.ToVariant(),
          w.Investschilling.ToVariant(),
          w.Theaterabgaben.ToVariant(),
          w.Theaterzuschlag.ToVariant(),
          w.AbrechnungFehlerID,
          w.Schaetzrechnung ? 1 : 0,
          w.Freikarten,
          json};
}

void TakeSnapshot(TnoxGlobals& session, int einsatzID)
{
  // An existing snapshot stays as it is, even if the planning values in Einsatz have changed
  // since, or the bookings were deleted and the engagement is booked anew.
  if (ExecSQL(session, QStringLiteral(" SELECT COUNT(EinsatzID) AS Result FROM DispoDiff WHERE EinsatzID = ?"),
              {einsatzID})
      != 0)
    return;
  ExecSQLCommand(session,
                 QStringLiteral("INSERT INTO DispoDiff (EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie) "
                                "SELECT EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie FROM Einsatz "
                                "WHERE EinsatzID = ?"),
                 {einsatzID});
}

} // namespace

bool SaveBuchung(TnoxGlobals& session, const TBuchungWerte& werte)
{
  const int count =
      ExecSQL(session, QStringLiteral(" SELECT COUNT(BuchungID) AS Result FROM Buchung WHERE EinsatzID = ?"),
              {werte.EinsatzID});
  if (count < 1) {
    TakeSnapshot(session, werte.EinsatzID);
    ExecSQLCommand(
        session,
        QStringLiteral(" INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, FFA, FFAausNetto, MwStEnthalten, "
                       "VgnSt, AKM, Investschilling, Theaterabgaben, Theaterzuschlag, AbrechnungFehlerID, "
                       "Schaetzrechnung, Freikarten, AbrechnungJson) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "),
        Values(werte));
    return true;
  }
  // The highest key counts as the newest row: with bookings 12 and 17 only 17 is overwritten.
  const int buchungID = ExecSQL(
      session, QStringLiteral(" SELECT MAX(BuchungID) AS Result FROM Buchung WHERE EinsatzID = ?"), {werte.EinsatzID});
  QVariantList params = Values(werte);
  // The key goes last because the placeholder in the WHERE clause follows those of the sixteen
  // columns.
  params.append(buchungID);
  ExecSQLCommand(session,
                 QStringLiteral(" UPDATE Buchung SET EinsatzID = ?, Belegdatum = ?, Besucher = ?, Kasse = ?, FFA = ?, "
                                "FFAausNetto = ?, MwStEnthalten = ?, VgnSt = ?, AKM = ?, Investschilling = ?, "
                                "Theaterabgaben = ?, Theaterzuschlag = ?, AbrechnungFehlerID = ?, Schaetzrechnung = ?, "
                                "Freikarten = ?, AbrechnungJson = ? WHERE BuchungID = ?"),
                 params);
  return true;
}
