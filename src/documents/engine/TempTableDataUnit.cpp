/*
 * Builds the session tables that reports and lists read, by running a SELECT into a freshly made
 * temp table. The builders here pass a name and a SELECT to BuildTempTable, which checks the name,
 * drops the old table and creates the new one; the two contact builders hand over to free
 * functions instead. Conditions from callers go through BracketedWhere first. The class holds no
 * data of its own: what is shared is the session's tables, so a second call for the same name
 * replaces the rows of the first.
 */
#include "documents/engine/TempTableDataUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxTypes.h"
#include "shell/KontaktFunktionTempTableUnit.h"

#include <QtCore/QRegularExpression>
#include <QtSql/QSqlQuery>

QString TempTableName(const QString& aTablename)
{
  // One leading character and up to 58 more make 59 at most, which stays below PostgreSQL's limit
  // of 63 bytes for a name.
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,58}$"));
  const QString given = aTablename.trimmed();
  const QString name = SessionTempTableName(given);
  // The pattern sees the mapped name, so a lone "#" is refused separately.
  if (given == QLatin1String("#") || !identifier.match(name).hasMatch())
    throw ENoxError(QStringLiteral("Der Tabellenname \"") + aTablename
                    + QStringLiteral("\" ist nicht zulässig: erlaubt sind Buchstaben, Ziffern und \"_\"."));
  return name;
}

QString BracketedWhere(const QString& aSQLWhere)
{
  QString condition = aSQLWhere.trimmed();
  // The word boundary keeps a column whose name merely begins with "where" intact.
  static const QRegularExpression keyword(QStringLiteral("^where\\b"), QRegularExpression::CaseInsensitiveOption);
  condition.remove(keyword);
  condition = condition.trimmed();
  // The brackets hold an OR together: "a = 1 OR b = 2" becomes " WHERE (a = 1 OR b = 2)". The
  // leading space lets callers append the result directly to a view's name.
  return condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + BracketedCondition(condition);
}

QString BuildTempTable(const QString& aTablename, const QString& aSelect, const QVariantList& aParams)
{
  // Checked before the DROP, so a bad name raises while the old table still stands.
  const QString name = TempTableName(aTablename);
  // pg_temp: a permanent table of the same name is never the one dropped
  ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + name);
  ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE ") + name + QStringLiteral(" AS ") + aSelect, aParams);
  return name;
}

TTempTableData& TTempTableData::Instance()
{
  static TTempTableData module;
  return module;
}

void TTempTableData::CreateKontaktFunktionTempTable(int aKonzernID, int aBetreiberID, int aTheaterID,
                                                    noxKonzernFormDisplayMode aDisplayMode)
{
  // An empty table name marks a mode without a contact list. The free function called below takes
  // the mode before the cinema's key, unlike this method.
  if (KontaktFunktionTempTableName(aDisplayMode).isEmpty())
    throw ENoxError(QStringLiteral("Die Kontaktliste gibt es nur für Konzern, Betreiber oder Theater."));
  ::CreateKontaktFunktionTempTable(aKonzernID, aBetreiberID, aDisplayMode, aTheaterID);
}

void TTempTableData::CreateKontaktFunktionWoBinIchTempTable(int aKontaktID, const QString& aTablename)
{
  ::CreateKontaktFunktionWoBinIchTempTable(aKontaktID, TempTableName(aTablename));
}

void TTempTableData::CreateKontoauszugTempTable(const QString& aTableName, const QDate& aVon, const QDate& aBis)
{
  // dates written by the program, never typed text; CREATE TABLE AS takes no parameters
  const auto datum = [](const QDate& tag) {
    // The cast gives the NULL a type, so the server can still match the function's date
    // parameters.
    return tag.isValid() ? QStringLiteral("DATE '") + tag.toString(Qt::ISODate) + QLatin1Char('\'')
                         : QStringLiteral("NULL::date");
  };
  BuildTempTable(aTableName, QStringLiteral("SELECT Belegdatum FROM fnKontoauszugSperrtage(") + datum(aVon)
                                 + QStringLiteral(", ") + datum(aBis) + QStringLiteral(")"));
}

void TTempTableData::CreateRechnungTempTable(const QString& aSQLWhere)
{
  // EXISTS keeps one row per invoice even if several cancellations refer to it.
  BuildTempTable(QStringLiteral("#Rechnung"),
                 QStringLiteral("SELECT r.*, CAST(CASE WHEN EXISTS (SELECT 1 FROM TBDruck s WHERE s.Art = 11 "
                                "AND s.StornierteTBDruckID = r.RechnungID) THEN 1 ELSE 0 END AS integer) AS Storniert "
                                "FROM (SELECT * FROM qryRechnung")
                     + BracketedWhere(aSQLWhere) + QStringLiteral(") r"));
}

void TTempTableData::CreateReklameTempTable(const QString& aSQLWhere)
{
  // One column per kind of material, named as the kind; the names are quoted by the server.
  QSqlQuery kinds = noxGlobals->Run(
      QStringLiteral("SELECT string_agg(format(', COALESCE((SELECT d.Anzahl FROM ReklameversandDetail d "
                     "WHERE d.ReklameversandID = v.ReklameversandID AND d.ReklameartID = %s), 0) AS %I', "
                     "ReklameartID, Reklameart), '' ORDER BY Reklameart, ReklameartID) FROM Reklameart"));
  // Without any kind of material the aggregate is NULL and the text empty, leaving just v.*.
  // Otherwise each piece brings its own leading comma.
  const QString columns = kinds.next() ? kinds.value(0).toString() : QString();
  BuildTempTable(QStringLiteral("#Reklameversand"), QStringLiteral("SELECT v.*") + columns
                                                        + QStringLiteral(" FROM (SELECT * FROM qryReklameversand")
                                                        + BracketedWhere(aSQLWhere) + QStringLiteral(") v"));
}
