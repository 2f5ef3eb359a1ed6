#include "framework/db/noxTextLimits.h"

#include "framework/db/noxGlobalsUnit.h"

#include <QtCore/QHash>
#include <QtSql/QSqlQuery>

namespace {

// Column name (lower case) to its limit, for the columns that have one.
using TColumnLimits = QHash<QString, int>;

// Table name as the dialog gives it (lower case) to its columns' limits.
TnoxSessionMemory<QHash<QString, TColumnLimits>> KnownLimits;

// The limit of every limited column of the table: a varchar's length, and the checks of the form
// "length(column) <= n" on the column or its domain, the smallest one where several apply. Other
// checks say nothing about a length the control could keep to.
const char* const kLimitsSQL = R"sql(
SELECT a.attname::text, min(l.limit_chars)
FROM pg_attribute a
CROSS JOIN LATERAL (
  SELECT CASE WHEN a.atttypid IN ('varchar'::regtype, 'bpchar'::regtype) AND a.atttypmod >= 4
              THEN a.atttypmod - 4 END
  UNION ALL
  SELECT substring(pg_get_constraintdef(c.oid) FROM '^CHECK \(\(length\(\([^()]+\)::text\) <= ([0-9]+)\)\)$')::integer
  FROM pg_constraint c
  WHERE c.contype = 'c'
    AND ((c.conrelid = a.attrelid AND c.conkey = ARRAY[a.attnum]) OR c.contypid = a.atttypid)
) AS l (limit_chars)
WHERE a.attrelid = to_regclass(?::text) AND a.attnum > 0 AND NOT a.attisdropped AND l.limit_chars IS NOT NULL
GROUP BY a.attname)sql";

TColumnLimits ReadLimits(const TnoxGlobals& session, const QString& table)
{
  TColumnLimits limits;
  QSqlQuery query = session.Run(QString::fromUtf8(kLimitsSQL), {table});
  while (query.next())
    limits.insert(query.value(0).toString().toLower(), query.value(1).toInt());
  return limits;
}

} // namespace

int TextColumnLimit(const TnoxGlobals& session, const QString& table, const QString& column)
{
  if (table.isEmpty() || column.isEmpty())
    return 0;
  QHash<QString, TColumnLimits>& tables = KnownLimits.For(session);
  const QString key = table.toLower();
  auto known = tables.constFind(key);
  if (known == tables.constEnd())
    known = tables.insert(key, ReadLimits(session, table));
  return known->value(column.toLower(), 0);
}
