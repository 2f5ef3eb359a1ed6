#include "shell/core/RechnungsnummerUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "shell/core/DatabaseErrorText.h"
#include "shell/core/ShellCoreServices.h"

#include <QtCore/QDate>
#include <QtCore/QMetaType>
#include <QtCore/QStringList>

namespace {

bool ProVerleih(const TnoxGlobals& session)
{
  return session.RechnungsnummerModus() == noxRechnungsnummerModus::Verleih;
}

// The distributor part of the range: NULL when the range is the whole year.
QVariant RangeVerleih(const TnoxGlobals& session, int verleihID)
{
  return ProVerleih(session) ? QVariant(verleihID) : QVariant(QMetaType::fromType<int>());
}

enum class TPruefung { Frei = 0, Vergeben = 1, Offen = 2 };

// One call: an engagement with an invoice job not yet printed takes no number; otherwise the
// range is locked and the number checked against the documents of other engagements.
TPruefung LockAndCheck(const TnoxGlobals& session, int einsatzID, int rechnungsnummer, const QDate& belegdatum)
{
  const int result = ExecSQL(session, QStringLiteral("SELECT fnRechnungsnummerPruefen(?, ?, ?, ?, false)"),
                             {einsatzID, rechnungsnummer, belegdatum, ProVerleih(session)});
  if (result == static_cast<int>(TPruefung::Offen))
    return TPruefung::Offen;
  return result == static_cast<int>(TPruefung::Vergeben) ? TPruefung::Vergeben : TPruefung::Frei;
}

enum class TSetResult { Gespeichert, Offen, Vergeben, DruckjobFehler };

TSetResult FromPruefung(TPruefung pruefung)
{
  switch (pruefung) {
  case TPruefung::Offen: return TSetResult::Offen;
  case TPruefung::Vergeben: return TSetResult::Vergeben;
  case TPruefung::Frei: break;
  }
  return TSetResult::Gespeichert;
}

// An invoice carries the number from the engagement: check, number and job are one call on the
// server, which writes the engagement once. It needs no transaction of its own. A database error
// of that call is the job's failure and leaves its translated message in `druckFehler`.
TSetResult SetRechnung(const TnoxGlobals& session, noxDruckart art, int einsatzID, int rechnungsnummer,
                       const QDate& belegdatum, QString& druckFehler)
{
  int result = 0;
  try {
    result = ExecSQL(session, QStringLiteral("SELECT fnRechnungSpeichern(?, ?, ?, ?, ?)"),
                     {einsatzID, rechnungsnummer, belegdatum, ProVerleih(session), static_cast<int>(art)});
  } catch (const ENoxDatabaseError& e) {
    // a conflict with another workstation ends the caller's transaction, which may run again
    if (IsConcurrencyConflict(e))
      throw;
    // another workstation's invoice job for the engagement came first, in another range
    if (e.SqlState() == QLatin1String("23505")
        && e.ServerText().contains(QLatin1String("uq__tbdruck__einsatzid"), Qt::CaseInsensitive))
      return TSetResult::Offen;
    druckFehler = DatabaseErrorText(e); // shown by the caller once the transaction is closed
    return TSetResult::DruckjobFehler;
  }
  if (result == static_cast<int>(TPruefung::Offen))
    return TSetResult::Offen;
  return result == static_cast<int>(TPruefung::Vergeben) ? TSetResult::Vergeben : TSetResult::Gespeichert;
}

// An invoice and an estimate invoice carry the number from the engagement.
bool NummerVorDemBeleg(noxDruckart art)
{
  return art == noxDruckart::Rechnung || art == noxDruckart::Schaetzrechnung;
}

// A cancellation invoice takes the number of the invoice it cancels, so the engagement gets the new
// number after the job is queued. A failed print job leaves its translated message in `druckFehler`.
TSetResult SetNachDemBeleg(TnoxGlobals& session, noxDruckart art, int einsatzID, int rechnungsnummer,
                           const QDate& belegdatum, QString& druckFehler)
{
  const TSetResult pruefung = FromPruefung(LockAndCheck(session, einsatzID, rechnungsnummer, belegdatum));
  if (pruefung != TSetResult::Gespeichert)
    return pruefung;
  // the scope around this rolls back on failure: the job needs no savepoint of its own
  const TTBDruckResult druck = InsertTBDruckInScope(session, einsatzID, 0, TBEmpfaengerBetreiber, art, QString());
  if (!druck) {
    druckFehler = druck.Error;
    return TSetResult::DruckjobFehler;
  }
  RechnungsnummerEintragen(session, einsatzID, rechnungsnummer, belegdatum);
  return TSetResult::Gespeichert;
}

TSetResult SetInTransaction(TnoxGlobals& session, noxDruckart art, int einsatzID, int rechnungsnummer,
                            const QDate& belegdatum, QString& druckFehler)
{
  if (NummerVorDemBeleg(art))
    return SetRechnung(session, art, einsatzID, rechnungsnummer, belegdatum, druckFehler);
  return SetNachDemBeleg(session, art, einsatzID, rechnungsnummer, belegdatum, druckFehler);
}

// The range is the year of the document date: without one there is none.
void CheckBelegdatum(const QDate& belegdatum)
{
  if (!belegdatum.isValid())
    throw ENoxError(QStringLiteral("Für die Rechnungsnummer fehlt ein gültiges Belegdatum."));
}

QString VergebenText(int rechnungsnummer, const QDate& belegdatum)
{
  return QStringLiteral("Die Rechnungsnummer %1 ist im Jahr %2 bereits vergeben.")
      .arg(rechnungsnummer)
      .arg(belegdatum.year());
}

// The distributor record whose range the engagement's numbers fall in, as the server routines
// read it (0 for a film without one).
int EinsatzVerleih(const TnoxGlobals& session, int einsatzID)
{
  return ExecSQL(session,
                 QStringLiteral("SELECT f.VerleihID FROM Einsatz e JOIN Film f ON f.FilmID = e.FilmID "
                                "WHERE e.EinsatzID = ?"),
                 {einsatzID});
}

} // namespace

void LockRechnungsnummerRanges(const TnoxGlobals& session, const QList<int>& verleihIDs, const QDate& belegdatum)
{
  CheckBelegdatum(belegdatum);
  QStringList ids;
  for (const int id : verleihIDs)
    ids.append(QString::number(id));
  ExecSQLCommand(
      session, QStringLiteral("SELECT fnRechnungsnummernSperren(?, ?::integer[], ?)"),
      {belegdatum, QString(QLatin1Char('{') + ids.join(QLatin1Char(',')) + QLatin1Char('}')), ProVerleih(session)});
}

void LockRechnungsnummerRange(const TnoxGlobals& session, int einsatzID, const QDate& belegdatum)
{
  LockRechnungsnummerRanges(session, {EinsatzVerleih(session, einsatzID)}, belegdatum);
}

void CheckRechnungsnummerFrei(const TnoxGlobals& session, int einsatzID, int rechnungsnummer, const QDate& belegdatum)
{
  CheckBelegdatum(belegdatum);
  const int verleihID = EinsatzVerleih(session, einsatzID);
  LockRechnungsnummerRanges(session, {verleihID}, belegdatum);
  if (ExecSQL(session, QStringLiteral("SELECT CASE WHEN fnRechnungsnummerVergeben(?, ?, ?, ?) THEN 1 ELSE 0 END"),
              {belegdatum, RangeVerleih(session, verleihID), rechnungsnummer, einsatzID})
      != 0)
    throw ENoxError(VergebenText(rechnungsnummer, belegdatum));
}

void RechnungsnummerEintragen(const TnoxGlobals& session, int einsatzID, int rechnungsnummer, const QDate& belegdatum)
{
  const QVariant datum = belegdatum.isValid() ? QVariant(belegdatum) : QVariant(QMetaType::fromType<QDate>());
  if (ExecSQL(session, QStringLiteral("SELECT fnRechnungsnummerSetzen(?, ?, ?, ?)"),
              {einsatzID, rechnungsnummer, datum, ProVerleih(session)})
      != 0)
    throw ENoxError(VergebenText(rechnungsnummer, belegdatum));
}

int GetNextRechnungsnummer(const TnoxGlobals& session, int verleihID, const QDate& belegdatum)
{
  CheckBelegdatum(belegdatum);
  return ExecSQL(session, QStringLiteral("SELECT fnNextRechnungsnummer(?, ?)"),
                 {belegdatum, RangeVerleih(session, verleihID)});
}

bool SetRechnungsnummer(TnoxGlobals& session, noxDruckart art, int einsatzID, int rechnungsnummer,
                        const QDate& belegdatum, QString* refusal)
{
  if (refusal)
    refusal->clear();
  CheckBelegdatum(belegdatum);
  TSetResult result;
  QString druckFehler;
  if (NummerVorDemBeleg(art) && !session.InTransaction()) {
    // one statement is its own transaction: it stores all or nothing
    result = SetRechnung(session, art, einsatzID, rechnungsnummer, belegdatum, druckFehler);
  } else {
    TTransactionScope transaction(session);
    result = SetInTransaction(session, art, einsatzID, rechnungsnummer, belegdatum, druckFehler);
    if (result == TSetResult::Gespeichert)
      transaction.Commit();
    else
      transaction.Rollback();
  }
  if (result == TSetResult::Gespeichert)
    return true;
  // an invoice job still waiting to be printed keeps its number: refused without a word
  if (result == TSetResult::Offen)
    return false;
  const QString text = result == TSetResult::Vergeben ? VergebenText(rechnungsnummer, belegdatum) : druckFehler;
  if (refusal)
    *refusal = text;
  // shown only once the transaction is closed: a caller's open transaction leaves it to the caller
  if (session.InTransaction())
    return false;
  if (result == TSetResult::Vergeben)
    ShowShellMessage(text);
  else
    ShowShellError(text);
  return false;
}
