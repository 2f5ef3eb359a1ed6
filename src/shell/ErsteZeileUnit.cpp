#include "shell/ErsteZeileUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxPgResult.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

std::vector<QVariant> ErsteZeileLesen(const TnoxGlobals& session, const QString& sql, const QVariantList& params)
{
  std::vector<QVariant> zeile;
  if (TnoxPgResult::CanBind(params) && TnoxPgResult::CanRunNow(session)) {
    const TnoxPgResult result(session, sql, params);
    if (result.Rows() > 0)
      for (int column = 0; column < result.Columns(); ++column)
        zeile.push_back(result.Variant(0, column));
    return zeile;
  }
  // a query of the driver still reads from the connection, or a value only the driver binds
  QSqlQuery query = session.Run(sql, params);
  if (query.next())
    for (int column = 0; column < query.record().count(); ++column)
      zeile.push_back(query.value(column));
  return zeile;
}
