#include "documents/engine/TempTableDataUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"

int TTempTableData::CreateVersandlisteTempTable(int aModus, const QString& aSQLWhere)
{
  const QString where = BracketedWhere(aSQLWhere);
  // One transaction: a step that fails leaves no half-built list behind for the templates to read,
  // and the list of an earlier run stays as it was.
  TTransactionScope scope(*noxGlobals);
  if (aModus == 0) {
    // The transfer columns are filled later by the depot's order interface. Every text column is
    // text without limit: the composition id is as long as the film's default one may be (4096
    // characters), and the order interface writes what the depot answers.
    BuildTempTable(QStringLiteral("#Versandliste"),
                   QStringLiteral("SELECT v.*, CAST('' AS citext) AS CPL_UUID, CAST('' AS citext) AS DCPOrderID, "
                                  "CAST('' AS citext) AS APIRequestContent, 0 AS APIResponseCode, "
                                  "CAST('' AS citext) AS APIResponseText, CAST('' AS citext) AS APIResponseContent "
                                  "FROM (SELECT * FROM qryVersandliste")
                       + where + QStringLiteral(") v"));
    ExecSQLCommand(
        QStringLiteral("UPDATE tmp_Versandliste x SET CPL_UUID = COALESCE(ff.CPL_UUID, '') FROM FilmFassung ff "
                       "WHERE ff.FilmID = x.FilmID AND ff.FassungID = x.FassungID"));
    ExecSQLCommand(QStringLiteral("UPDATE tmp_Versandliste x SET CPL_UUID = f.Default_CPL_UUID FROM Film f "
                                  "WHERE f.FilmID = x.FilmID AND x.CPL_UUID = '' AND f.Default_CPL_UUID IS NOT NULL"));
  } else {
    BuildTempTable(QStringLiteral("#Versandliste"), QStringLiteral("SELECT * FROM qryRuecklaufliste") + where);
    ExecSQLCommand(QStringLiteral("UPDATE tmp_Versandliste SET Prolongiert = 0"));
    ExecSQLCommand(QStringLiteral("UPDATE tmp_Versandliste SET Prolongiert = 1 "
                                  "WHERE fnProlongiert(TBNr, TBWoche, TBJahr) > 0"));
    // a prolonged print stays at the cinema: it is not on the return list
    ExecSQLCommand(QStringLiteral("DELETE FROM tmp_Versandliste WHERE Prolongiert <> 0"));
  }
  // The note inherits the 255-character limit of the engagement's column; the depots added to it
  // must never make the list fail.
  ExecSQLCommand(QStringLiteral("ALTER TABLE tmp_Versandliste ALTER COLUMN Versandnotiz TYPE citext"));
  // a NULL note stays NULL, as the lists have always shown it
  ExecSQLCommand(QStringLiteral("UPDATE tmp_Versandliste SET Versandnotiz = ltrim(Versandnotiz || '  E-Delivery: ' "
                                "|| eDeliveryKuerzel) WHERE eDeliveryKuerzel > ''"));
  const int rows = ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_Versandliste"));
  scope.Commit();
  return rows;
}
