/*
 * Moves two date columns of the row DBID = 1 in table DB, with both kinds handled in one
 * transaction. Closing compares and writes in a single UPDATE, while reopening computes from the
 * old date and so locks the row before reading it. Both gather their result inside a lambda that
 * may run twice and return it afterwards.
 */
#include "payments/engine/BuchungsperiodenUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"

#include <utility>

QDate BuchungszeitraumZurueck(const QDate& datum, int monate)
{
  // Counts from day 1, so 2024-04-01 with 1 gives 2024-03-01 and March is open again.
  return QDate(datum.year(), datum.month(), 1).addMonths(-monate);
}

TBuchungsperiodenAbschluss BuchungsperiodenAbschliessen(TnoxGlobals& session, const QDate& buchungenBis,
                                                        const QDate& zahlungenBis)
{
  struct TWahl
  {
    QDate Bis;
    const char* Spalte;
    const char* Art;
  };
  const TWahl wahlen[] = {{buchungenBis, "MinBuchungsdatum", "Buchungen"},
                          {zahlungenBis, "MinBuchungsdatumZahlung", "Zahlungen"}};
  TBuchungsperiodenAbschluss ergebnis;
  RunTransactionRetryingOnce(session, [&] {
    // A second run must start empty, or it would add to the counts of the rolled-back first one.
    ergebnis = {};
    for (const TWahl& wahl : wahlen) {
      if (!wahl.Bis.isValid())
        continue;
      // Closing up to 2024-03-31 stores 2024-04-01.
      const QDate neu = wahl.Bis.addDays(1);
      // Only forward: a colleague who closed beyond this date meanwhile keeps his closing.
      const QString spalte = QString::fromLatin1(wahl.Spalte);
      // Only the column name is inserted as text, since a name cannot be bound; it comes from the
      // fixed list above.
      const int n = ExecSQL(
          session,
          QStringLiteral("UPDATE DB SET %1 = ? WHERE DBID = 1 AND (%1 IS NULL OR %1 < ?) RETURNING 1").arg(spalte),
          {neu, neu});
      if (n == 1)
        ++ergebnis.Geaendert;
      else
        ergebnis.Unveraendert << QString::fromLatin1(wahl.Art);
    }
    return true;
  });
  return ergebnis;
}

int BuchungsperiodenWiederoeffnen(TnoxGlobals& session, bool buchungen, bool zahlungen, int monate)
{
  int geaendert = 0;
  RunTransactionRetryingOnce(session, [&] {
    geaendert = 0;
    const std::pair<bool, const char*> wahlen[] = {{buchungen, "MinBuchungsdatum"},
                                                   {zahlungen, "MinBuchungsdatumZahlung"}};
    for (const auto& [gewaehlt, name] : wahlen) {
      if (!gewaehlt)
        continue;
      const QString spalte = QString::fromLatin1(name);
      // read in this transaction, so the months count back from what is closed now
      const QDate alt =
          ExecSQLDateTime(session, QStringLiteral("SELECT %1 FROM DB WHERE DBID = 1 FOR UPDATE").arg(spalte)).date();
      // A NULL date means nothing is closed, so there is no month to count back from.
      if (!alt.isValid())
        continue;
      ExecSQLCommand(session, QStringLiteral("UPDATE DB SET %1 = ? WHERE DBID = 1").arg(spalte),
                     {BuchungszeitraumZurueck(alt, monate)});
      ++geaendert;
    }
    return true;
  });
  return geaendert;
}
