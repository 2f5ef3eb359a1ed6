/*
 * Works out which key a preset gives for one engagement row and writes it. The computation itself
 * touches no database; CreateKDMFromPreset supplies its input and stores its result. The booking
 * lock has to be taken before the status and the start week are read, since both depend on keys
 * another workstation may be writing.
 */
#include "engagements/KDMErzeugenUnit.h"

#include "engagements/KDMStatusUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"

#include <QtSql/QSqlQuery>

namespace {
// Advisory lock class of a booking's keys.
constexpr int kKDMSperrKlasse = 3013;
// A missing row would return the defaults, invalid dates with Status 2, so call this only for a
// row known to exist.
TKDMVorgabeZeile KDMVorgabeZeileLesen(int einsatzID)
{
  QSqlQuery query = noxGlobals->Run(
      QStringLiteral("SELECT TerminVon, TerminBis, SpielwocheBis, Status FROM tmp_kdmeinsatz WHERE EinsatzID = ?"),
      {einsatzID});
  TKDMVorgabeZeile zeile;
  if (query.next()) {
    zeile.TerminVon = query.value(0).toDate();
    zeile.TerminBis = query.value(1).toDate();
    zeile.SpielwocheBis = query.value(2).toDate();
    zeile.Status = query.value(3).toInt();
  }
  return zeile;
}

} // namespace

TKDMVorgabeErgebnis KDMAusVorgabeBerechnen(const TKDMVorgabeZeile& zeile, const TKDMVorgabe& vorgabe,
                                           const QDate& startWoche)
{
  TKDMVorgabeErgebnis ergebnis;
  if (vorgabe.Theaterwechsel != 0 || zeile.Status != 2 || !startWoche.isValid())
    return ergebnis;
  const qint64 tage = zeile.TerminVon.daysTo(zeile.TerminBis) + 1;
  // The end counts from the reference week, not from the start: reference 4 January and 4 weeks
  // end on 1 February, so a start on 11 January leaves 3 weeks.
  const QDate ende = vorgabe.Bezugsdatum.addDays(7 * qint64(vorgabe.Wochen));
  ergebnis.Spielwoche = startWoche;
  if (tage == 7 || (tage < 7 && vorgabe.Art == 0)) {
    ergebnis.Art = 0;
    // The last play week counts in full, hence the + 1: start 4 January and last week 18 January
    // give 3. A start one week past the last gives -7 / 7 + 1 = 0, so no key.
    if (!vorgabe.Laenger && ende > zeile.SpielwocheBis)
      ergebnis.Wochen = int(startWoche.daysTo(zeile.SpielwocheBis) / 7 + 1);
    else
      ergebnis.Wochen = int(startWoche.daysTo(ende) / 7);
  } else {
    if (startWoche != vorgabe.Bezugsdatum)
      return ergebnis;
    ergebnis.Wochen = 1;
    ergebnis.Art = vorgabe.Art;
  }
  ergebnis.Erzeugen = ergebnis.Wochen >= 1;
  return ergebnis;
}

// The lock ends with the transaction, so one must be open. Two bookings with the same hash merely
// wait for each other.
void KDMBuchungSperren(int tbNr, int tbJahr)
{
  const QString buchung = QString::number(tbNr) + QLatin1Char('/') + QString::number(tbJahr);
  ExecSQLCommand(QStringLiteral("SELECT pg_advisory_xact_lock(?, hashtext(?))"), {kKDMSperrKlasse, buchung});
}

QDate KDMStartWoche(int tbNr, int tbJahr)
{
  if (ExecSQL(QStringLiteral("SELECT COUNT(KDMID) FROM KDM WHERE TBNr = ? AND TBJahr = ?"), {tbNr, tbJahr}) > 0)
    return ExecSQLDateTime(QStringLiteral("SELECT (MAX(SpielwocheBis) + 7)::timestamp FROM qryKDM "
                                          "WHERE TBNr = ? AND TBJahr = ?"),
                           {tbNr, tbJahr})
        .date();
  return ExecSQLDateTime(QStringLiteral("SELECT Spielwoche::timestamp FROM qryEinsatz "
                                        "WHERE TBNr = ? AND TBWoche = 1 AND TBJahr = ? LIMIT 1"),
                         {tbNr, tbJahr})
      .date();
}

bool CreateKDMFromPreset(int einsatzID, const QDate& spielwoche, const TKDMVorgabe& vorgabe)
{
  if (vorgabe.Theaterwechsel != 0)
    return false;
  int tbNr = 0;
  int tbJahr = 0;
  {
    QSqlQuery buchung =
        noxGlobals->Run(QStringLiteral("SELECT TBNr, TBJahr FROM tmp_kdmeinsatz WHERE EinsatzID = ?"), {einsatzID});
    if (!buchung.next())
      return false;
    tbNr = buchung.value(0).toInt();
    tbJahr = buchung.value(1).toInt();
  }
  // Leaving before Commit, for instance through an exception, undoes the insert and the status
  // changes together.
  TTransactionScope transaktion(*noxGlobals);
  KDMBuchungSperren(tbNr, tbJahr);
  // the status as the keys stand now that no one else writes this booking's keys
  UpdateKDMStatus(spielwoche, einsatzID);
  const TKDMVorgabeZeile zeile = KDMVorgabeZeileLesen(einsatzID);
  const TKDMVorgabeErgebnis neu = KDMAusVorgabeBerechnen(zeile, vorgabe, KDMStartWoche(tbNr, tbJahr));
  if (neu.Erzeugen) {
    ExecSQLCommand(QStringLiteral("INSERT INTO KDM (TBNr, TBJahr, Spielwoche, Wochen, Art, Drucken) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {tbNr, tbJahr, neu.Spielwoche, neu.Wochen, neu.Art, vorgabe.Drucken ? 1 : 0});
    UpdateKDMStatus(spielwoche, einsatzID);
  }
  transaktion.Commit();
  return neu.Erzeugen;
}
