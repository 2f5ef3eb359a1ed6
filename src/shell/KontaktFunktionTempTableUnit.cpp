/*
 * The builders here only send a SELECT that calls a database function, with their arguments as
 * bound parameters; the server does the filling. The overloads without a session pass the global
 * one on to those that take it.
 */
#include "shell/KontaktFunktionTempTableUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"

QString KontaktFunktionTempTableName(noxKonzernFormDisplayMode aDisplayMode)
{
  switch (aDisplayMode) {
  case kfdmKonzern: return QStringLiteral("tmp_tempKontaktFunktionKonzern");
  case kfdmBetreiber: return QStringLiteral("tmp_tempKontaktFunktionBetreiber");
  case kfdmTheater: return QStringLiteral("tmp_tempKontaktFunktionTheater");
  // An empty name means the mode has no table, so callers have to test for it before putting the
  // name into SQL.
  default: return QString();
  }
}

void CreateKontaktFunktionTempTable(const TnoxGlobals& session, int aKonzernID, int aBetreiberID,
                                    noxKonzernFormDisplayMode aDisplayMode, int aTheaterID)
{
  // The mode travels as its number, so the enumerators' values must agree with what the database
  // function expects.
  ExecSQLCommand(session, QStringLiteral("SELECT CreateKontaktFunktionTempTable(?, ?, ?, ?)"),
                 {aKonzernID, aBetreiberID, static_cast<int>(aDisplayMode), aTheaterID});
}

void CreateKontaktFunktionTempTable(int aKonzernID, int aBetreiberID, noxKonzernFormDisplayMode aDisplayMode,
                                    int aTheaterID)
{
  // The global session must exist by now; it is dereferenced unchecked.
  CreateKontaktFunktionTempTable(*noxGlobals, aKonzernID, aBetreiberID, aDisplayMode, aTheaterID);
}

void CreateKontaktFunktionWoBinIchTempTable(const TnoxGlobals& session, int aKontaktID, const QString& aTablename)
{
  ExecSQLCommand(session, QStringLiteral("SELECT CreateKontaktFunktionWoBinIchTempTable(?, ?)"),
                 {aKontaktID, SessionTempTableName(aTablename)});
}

void CreateKontaktFunktionWoBinIchTempTable(int aKontaktID, const QString& aTablename)
{
  CreateKontaktFunktionWoBinIchTempTable(*noxGlobals, aKontaktID, aTablename);
}
