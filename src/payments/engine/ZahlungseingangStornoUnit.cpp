#include "payments/engine/ZahlungseingangStornoUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"

#include <QtSql/QSqlQuery>

namespace {

// The receipts of an operator that "Ausbuchen..." takes: within the tolerance either way, including
// those already at 0, never the written-off ones (kind 0) nor the placeholder of manual payments.
const QString kAusbuchenBedingung = QStringLiteral(
    " FROM Zahlungseingang WHERE BetreiberID = ? AND ABS(Restbetrag) <= ?::numeric AND ZahlungseingangArtID > 0 "
    "AND ZahlungseingangID > 0");

} // namespace

QStringList ZahlungseingangStornieren(TnoxGlobals& session, int zahlungseingangID)
{
  QStringList gedruckt;
  QSqlQuery query = session.Run(
      QStringLiteral("SELECT TBNummer, to_char(Gedruckt, 'DD.MM.YYYY') FROM dbo.fnStorniereZahlungseingang(?, 0)"),
      {zahlungseingangID});
  while (query.next())
    gedruckt << QStringLiteral("TB-Nr %1: Verzugszinsmitteilung gedruckt am %2")
                    .arg(query.value(0).toString(), query.value(1).toString());
  return gedruckt;
}

void ZahlungseingangLoeschen(TnoxGlobals& session, int zahlungseingangID)
{
  ExecSQLCommand(session, QStringLiteral("CALL dbo.StorniereZahlungseingang(?, 1)"), {zahlungseingangID});
}

void ZahlungseingangStornoAufheben(TnoxGlobals& session, int zahlungseingangID)
{
  // the cancellation date is the database's routines' to write; the rest follows from the amount
  ExecSQL(session, QStringLiteral("SELECT dbo.fnZahlungseingangStornoAufheben(?)"), {zahlungseingangID});
}

std::optional<TnoxBetrag> AusbuchbareRestbetraege(TnoxGlobals& session, int betreiberID)
{
  QSqlQuery query = session.Run(QStringLiteral("SELECT SUM(Restbetrag), COUNT(*) FILTER (WHERE Restbetrag <> 0)")
                                    + kAusbuchenBedingung,
                                {betreiberID, kAusbuchenToleranz});
  if (!query.next() || query.value(0).isNull() || query.value(1).toInt() == 0)
    return std::nullopt;
  return TnoxBetrag::FromVariant(query.value(0));
}

int RestbetraegeAusbuchen(TnoxGlobals& session, int betreiberID)
{
  int anzahl = 0;
  RunTransactionRetryingOnce(session, [&] {
    // locked in ascending key, as every routine that locks several receipts does
    QList<QVariant> ids;
    QSqlQuery query = session.Run(QStringLiteral("SELECT ZahlungseingangID") + kAusbuchenBedingung
                                      + QStringLiteral(" ORDER BY 1 FOR UPDATE"),
                                  {betreiberID, kAusbuchenToleranz});
    while (query.next())
      ids << query.value(0);
    for (const QVariant& id : ids)
      ExecSQLCommand(session,
                     QStringLiteral("UPDATE Zahlungseingang SET ZahlungseingangArtID = 0 WHERE "
                                    "ZahlungseingangID = ?"),
                     {id});
    anzahl = static_cast<int>(ids.size());
    return true;
  });
  return anzahl;
}
