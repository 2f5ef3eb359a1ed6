/*
 * Counts where a contact is used, deletes it after handing back its secondary roles, and decides
 * what a role editor writes into a column. The office count is the guard of the delete, while the
 * wider usage count only tells whether an edit touches several records. KontaktRollenWert touches
 * no database: its caller reads the column, passes the value in and writes the result.
 */
#include "masterdata/KontaktUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxTypes.h"

namespace {

// Booking and accounting fall back to the record's office, the other roles to none; the chain's
// general contact pointer is cleared as well, since its key would keep the delete from passing
// (the KonzernKontakt rows go with the contact).
const char* const kRueckfall[] = {
    "UPDATE Theater SET DispoKontaktID = KontaktID WHERE DispoKontaktID = ?",
    "UPDATE Betreiber SET BuHKontaktID = KontaktID WHERE BuHKontaktID = ?",
    "UPDATE Betreiber SET MarketingKontaktID = 0 WHERE MarketingKontaktID = ?",
    "UPDATE Betreiber SET SocialKontaktID = 0 WHERE SocialKontaktID = ?",
    "UPDATE Betreiber SET DispoExternKontaktID = 0 WHERE DispoExternKontaktID = ?",
    "UPDATE Konzern SET SonstigerKontaktID = 0 WHERE SonstigerKontaktID = ?",
};

} // namespace

int KontaktHauptkontaktAnzahl(int aKontaktID)
{
  return ExecSQLInt(QStringLiteral("SELECT (SELECT count(*) FROM Theater WHERE KontaktID = ?)"
                                   " + (SELECT count(*) FROM Betreiber WHERE KontaktID = ?)"
                                   " + (SELECT count(*) FROM Konzern WHERE KontaktID = ?)"),
                    {aKontaktID, aKontaktID, aKontaktID});
}

int KontaktVerwendungAnzahl(int aKontaktID)
{
  // The roles are joined with OR inside one count per table, so a cinema with contact 7 as both
  // office and booking contact adds 1, not 2, and KontaktIstGemeinsam stays false for it.
  return ExecSQLInt(QStringLiteral("SELECT (SELECT count(*) FROM Konzern WHERE KontaktID = ?)"
                                   " + (SELECT count(*) FROM Betreiber WHERE KontaktID = ? OR MarketingKontaktID = ?"
                                   " OR SocialKontaktID = ? OR DispoExternKontaktID = ?)"
                                   " + (SELECT count(*) FROM Theater WHERE KontaktID = ? OR DispoKontaktID = ?)"),
                    {aKontaktID, aKontaktID, aKontaktID, aKontaktID, aKontaktID, aKontaktID, aKontaktID});
}

bool KontaktIstGemeinsam(int aKontaktID)
{
  return KontaktVerwendungAnzahl(aKontaktID) > 1;
}

bool KontaktOhneFrageBearbeiten(int aKontaktID)
{
  // The test for a key above 0 keeps key 0 from matching the memory's initial 0. noxGlobals is
  // tested first because KontaktMerk dereferences it.
  return aKontaktID > 0 && noxGlobals && KontaktMerk().MerkBearbeitenKontaktID == aKontaktID;
}

void KontaktLoeschen(int aKontaktID)
{
  TTransactionScope transaction(*noxGlobals);
  // This check has to precede the fallbacks: they copy KontaktID into the booking and accounting
  // columns, which frees those only if KontaktID is a different contact. The throw leaves before
  // Commit.
  if (KontaktHauptkontaktAnzahl(aKontaktID) > 0)
    throw ENoxError(KontaktHauptkontaktMeldung);
  for (const char* sql : kRueckfall)
    ExecSQLCommand(QString::fromLatin1(sql), {aKontaktID});
  ExecSQLCommand(QStringLiteral("DELETE FROM Kontakt WHERE KontaktID = ?"), {aKontaktID});
  transaction.Commit();
}

std::optional<int> KontaktRollenWert(bool aHauptrolle, bool aVorher, bool aJetzt, int aGelesen, int aKontaktID)
{
  // A box the user left alone writes nothing, whatever the column holds by now.
  if (aVorher == aJetzt)
    return std::nullopt;
  if (aJetzt)
    return aGelesen == aKontaktID ? std::nullopt : std::optional<int>(aKontaktID);
  // For contact 7 with a secondary box cleared, a column read as 7 gives 0, while one read as 9
  // gives nothing, as someone else has taken the role.
  if (aHauptrolle || aGelesen != aKontaktID)
    return std::nullopt;
  return 0;
}
