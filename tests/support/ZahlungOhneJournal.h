#pragma once
// A payment as one from before the journal held it. The database commits no payment without its
// journal line, whatever the session's settings, so a test that needs such a payment commits it and
// then takes its journal lines out again, with the journal's rules off.

#include "support/TestDatabase.h"

inline void ZahlungAusDemJournal(int zahlungID)
{
  ExecSQLOhneTrigger(QStringLiteral("DELETE FROM Fibu WHERE GruppeID = 4 AND BelegID = ?"), {zahlungID});
}
