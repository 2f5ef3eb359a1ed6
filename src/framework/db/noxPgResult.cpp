#include "framework/db/noxPgResult.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>

#include <libpq-fe.h>

namespace {

PGconn* Handle(const TnoxGlobals& session)
{
  const QSqlDatabase db = session.Connection();
  const QVariant handle = db.isValid() && db.driver() ? db.driver()->handle() : QVariant();
  // The driver registers the handle under the name of the struct behind libpq's typedef.
  if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0)
      || !*static_cast<PGconn* const*>(handle.constData()))
    throw ENoxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
  return *static_cast<PGconn* const*>(handle.constData());
}

QString Field(const PGresult* result, int code)
{
  return QString::fromUtf8(PQresultErrorField(result, code));
}

} // namespace

TnoxPgResult::TnoxPgResult(const TnoxGlobals& session, const QString& sql)
{
  Run(session, sql.toUtf8().constData());
}

TnoxPgResult::TnoxPgResult(const TnoxGlobals& session, const QByteArray& utf8Sql)
{
  Run(session, utf8Sql.constData());
}

void TnoxPgResult::Run(const TnoxGlobals& session, const char* utf8Sql)
{
  PGconn* conn = Handle(session);
  fResult = PQexec(conn, utf8Sql);
  const ExecStatusType status = PQresultStatus(fResult);
  if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
    return;
  QString text = Field(fResult, PG_DIAG_MESSAGE_PRIMARY).trimmed();
  if (text.isEmpty())
    text = QString::fromUtf8(fResult ? PQresultErrorMessage(fResult) : PQerrorMessage(conn)).trimmed();
  const QString sqlState = Field(fResult, PG_DIAG_SQLSTATE);
  PQclear(fResult);
  fResult = nullptr;
  throw ENoxDatabaseError(text, sqlState, text, QString::fromUtf8(utf8Sql));
}

TnoxPgResult::~TnoxPgResult()
{
  PQclear(fResult);
}

int TnoxPgResult::Rows() const
{
  return PQntuples(fResult);
}

int TnoxPgResult::Columns() const
{
  return PQnfields(fResult);
}

QString TnoxPgResult::ColumnName(int column) const
{
  return QString::fromUtf8(PQfname(fResult, column));
}

unsigned int TnoxPgResult::ColumnType(int column) const
{
  return PQftype(fResult, column);
}

bool TnoxPgResult::IsNull(int row, int column) const
{
  return PQgetisnull(fResult, row, column) != 0;
}

const char* TnoxPgResult::Value(int row, int column) const
{
  return PQgetvalue(fResult, row, column);
}

int TnoxPgResult::Length(int row, int column) const
{
  return PQgetlength(fResult, row, column);
}
