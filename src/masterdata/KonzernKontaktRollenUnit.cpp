/*
 * Maps a level and a role number to the table and column that hold the contact, and writes or
 * removes such links in the database. A caller reads the level's last number through the pointer
 * from KontaktMerkModus, looks up the role with it and passes that role to KonzernKontaktZuordnen,
 * which builds its UPDATE from the role's names. Removal needs no role, as general contacts of a
 * chain are rows of their own in KonzernKontakt.
 */
#include "masterdata/KonzernKontaktRollenUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxTypes.h"
#include "masterdata/KontaktUnit.h"

#include <QtSql/QSqlQuery>

const std::vector<TKonzernKontaktRolle>& KonzernKontaktRollen()
{
  // Built on the first call and never changed afterwards, so the pointers KonzernKontaktRolle
  // hands out stay valid. Numbers restart at each level: 2 means SonstigerKontaktID for a chain
  // but BuHKontaktID for an operator.
  static const std::vector<TKonzernKontaktRolle> rollen = {
      {kfdmKonzern, 1, QStringLiteral("Büro"), QStringLiteral("Konzern"), QStringLiteral("KontaktID"),
       QStringLiteral("als Büro")},
      {kfdmKonzern, 2, QStringLiteral("Allgemein"), QStringLiteral("Konzern"), QStringLiteral("SonstigerKontaktID"),
       QStringLiteral("als Sonstige")},
      {kfdmBetreiber, 1, QStringLiteral("Betreiber"), QStringLiteral("Betreiber"), QStringLiteral("KontaktID"),
       QStringLiteral("als Büro")},
      {kfdmBetreiber, 2, QStringLiteral("Buchhaltung"), QStringLiteral("Betreiber"), QStringLiteral("BuHKontaktID"),
       QStringLiteral("als BuH")},
      {kfdmBetreiber, 3, QStringLiteral("Marketing"), QStringLiteral("Betreiber"), QStringLiteral("MarketingKontaktID"),
       QStringLiteral("als Marketing")},
      {kfdmBetreiber, 4, QStringLiteral("Social Media"), QStringLiteral("Betreiber"), QStringLiteral("SocialKontaktID"),
       QStringLiteral("als Social")},
      {kfdmBetreiber, 5, QStringLiteral("Dispo (Extern)"), QStringLiteral("Betreiber"),
       QStringLiteral("DispoExternKontaktID"), QStringLiteral("als Dispo")},
      {kfdmTheater, 1, QStringLiteral("Theater"), QStringLiteral("Theater"), QStringLiteral("KontaktID"),
       QStringLiteral("als Büro")},
      {kfdmTheater, 2, QStringLiteral("Dispo"), QStringLiteral("Theater"), QStringLiteral("DispoKontaktID"),
       QStringLiteral("als Dispo")},
  };
  return rollen;
}

const TKonzernKontaktRolle* KonzernKontaktRolle(noxKonzernFormDisplayMode aEbene, int aWert)
{
  // Level and number must both match. The number 0, no role chosen yet, is in no entry and so ends
  // in nullptr.
  for (const TKonzernKontaktRolle& rolle : KonzernKontaktRollen())
    if (rolle.Ebene == aEbene && rolle.Wert == aWert)
      return &rolle;
  return nullptr;
}

QString KonzernKontaktWiederholenCaption(noxKonzernFormDisplayMode aEbene, int aWert)
{
  const TKonzernKontaktRolle* rolle = KonzernKontaktRolle(aEbene, aWert);
  return rolle ? rolle->Wiederholen : KonzernKontaktOhneRolle;
}

int* KontaktMerkModus(noxKonzernFormDisplayMode aEbene)
{
  if (!noxGlobals)
    return nullptr;
  switch (aEbene) {
  case kfdmKonzern: return &KontaktMerk().KonzernKontaktMerkModus;
  case kfdmBetreiber: return &KontaktMerk().BetreiberKontaktMerkModus;
  case kfdmTheater: return &KontaktMerk().TheaterKontaktMerkModus;
  default: return nullptr;
  }
}

void KonzernKontaktZuordnen(const TKonzernKontaktRolle& aRolle, int aKontaktID, int aDatensatzID)
{
  // Opened before the SELECT, because the row lock lasts only as long as its transaction. Either
  // throw below leaves the scope without a commit.
  TTransactionScope transaction(*noxGlobals);
  // The key share lock keeps another workstation from deleting the contact until this commit; a
  // contact deleted before is named here rather than by the server's key violation.
  if (!noxGlobals->Run(QStringLiteral("SELECT KontaktID FROM Kontakt WHERE KontaktID = ? FOR KEY SHARE"), {aKontaktID})
           .next())
    throw ENoxError(KontaktNichtMehrVorhandenMeldung);
  // table and column come from the fixed role list, never from input
  const QSqlQuery update =
      noxGlobals->Run(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %1ID = ?").arg(aRolle.Tabelle, aRolle.Spalte),
                      {aKontaktID, aDatensatzID});
  // An UPDATE that matches no row is no database error, so the count is what reveals a missing
  // record. Assigning the same contact again still counts one row.
  if (update.numRowsAffected() < 1)
    throw ENoxError(DatensatzNichtMehrVorhandenMeldung);
  transaction.Commit();
}

void KonzernKontaktEntfernen(int aKonzernID, int aKontaktID)
{
  // IS DISTINCT FROM also holds when the chain has no office: with a null KontaktID a plain <>
  // would give null and delete nothing. If no row matches, the call ends silently.
  ExecSQLCommand(QStringLiteral("DELETE FROM KonzernKontakt kk USING Konzern kz"
                                " WHERE kz.KonzernID = kk.KonzernID AND kk.KonzernID = ? AND kk.KontaktID = ?"
                                " AND kk.KontaktID IS DISTINCT FROM kz.KontaktID"),
                 {aKonzernID, aKontaktID});
}
