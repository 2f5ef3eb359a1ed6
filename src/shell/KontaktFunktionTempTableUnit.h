#pragma once
// The contacts' roles as session tables, built by the database functions of the same names: the
// contacts of one chain, operator or cinema with their roles there, and the records one contact is
// used at. The network and contact windows and the query engine's temp-table module read them; each
// call drops its table and builds it afresh on the session's connection, outside any transaction of
// its own. Server errors propagate as ENoxDatabaseError.
//
//   CreateKontaktFunktionTempTable(-1, betreiberID, kfdmBetreiber, -1);
//   noxGlobals->Run("SELECT KontaktID, Kontakt, Funktion FROM tmp_tempKontaktFunktionBetreiber");

#include "framework/controls/noxControlTypes.h"

#include <QtCore/QString>

class TnoxGlobals;

// The tables the windows name "#tempKontaktFunktion" and "#KontaktWoBinIchForm".
inline const QString KontaktFunktionTable = QStringLiteral("tmp_tempKontaktFunktion");
inline const QString KontaktWoBinIchFormTable = QStringLiteral("tmp_KontaktWoBinIchForm");

// The session table of a display mode: tmp_tempKontaktFunktionKonzern, …Betreiber, …Theater; empty
// for the modes that have none.
QString KontaktFunktionTempTableName(noxKonzernFormDisplayMode aDisplayMode);

// One row per contact of the chain (kfdmKonzern), operator (kfdmBetreiber) or cinema (kfdmTheater):
// KontaktID, Kontakt, Tel, Mobiltelefon, eMail, eMailCC, eMailBCC, Notiz, Fax, SortNr (its smallest
// role number) and Funktion (its role labels joined by ", "). Pass the key of the level and -1 for
// the others; the operator's and the cinema's chain are looked up. Other modes raise.
void CreateKontaktFunktionTempTable(const TnoxGlobals& session, int aKonzernID, int aBetreiberID,
                                    noxKonzernFormDisplayMode aDisplayMode, int aTheaterID);
void CreateKontaktFunktionTempTable(int aKonzernID, int aBetreiberID, noxKonzernFormDisplayMode aDisplayMode,
                                    int aTheaterID);

// One row per record name the contact is used at (Bezeichnung: the chain, the operator, or the
// cinema and its town joined by "/") with the roles it holds there (Funktion), into the session
// table `aTablename` ("#KontaktWoBinIchForm" or "tmp_KontaktWoBinIchForm" alike).
void CreateKontaktFunktionWoBinIchTempTable(const TnoxGlobals& session, int aKontaktID, const QString& aTablename);
void CreateKontaktFunktionWoBinIchTempTable(int aKontaktID, const QString& aTablename);
