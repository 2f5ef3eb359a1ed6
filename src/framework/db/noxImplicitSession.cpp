/*
 * Gives each routine of the header a body that adds the process's session as first argument and
 * calls a session form. That `TnoxGlobals&` argument is what makes overload resolution pick the
 * session form; without it a routine would call itself. ExecSQLInt runs on the session form of
 * ExecSQL, and ExecSQLStatement on that of ExecSQLCommand; the others keep their name.
 */
#include "framework/db/noxImplicitSession.h"

#include <QtSql/QSqlRecord>

namespace {

// The session a routine without one runs on: the process's.
TnoxGlobals& ProcessSession()
{
  // Tested anew on each call, since `noxGlobals` is a plain pointer. The throw comes before the
  // session form is entered, so nothing has been sent to the server when it is raised.
  if (!noxGlobals)
    throw ENoxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
  return *noxGlobals;
}

} // namespace

int ExecSQL(const QString& sql, const QVariantList& params)
{
  return ExecSQL(ProcessSession(), sql, params);
}

int ExecSQLInt(const QString& sql, const QVariantList& params)
{
  // ExecSQL returns the int already, so this and the sessionless ExecSQL give the same value.
  return ExecSQL(ProcessSession(), sql, params);
}

double ExecSQLFloat(const QString& sql, const QVariantList& params)
{
  return ExecSQLFloat(ProcessSession(), sql, params);
}

QDateTime ExecSQLDateTime(const QString& sql, const QVariantList& params)
{
  return ExecSQLDateTime(ProcessSession(), sql, params);
}

QString ExecSQLString(const QString& sql, const QVariantList& params)
{
  return ExecSQLString(ProcessSession(), sql, params);
}

bool ExecSQLCommand(const QString& sql, const QVariantList& params)
{
  return ExecSQLCommand(ProcessSession(), sql, params);
}

bool ExecSQLStatement(const QString& sql, const QVariantList& params)
{
  return ExecSQLCommand(ProcessSession(), sql, params);
}

bool TryExecSQLCommand(const QString& sql, const QVariantList& params)
{
  return TryExecSQLCommand(ProcessSession(), sql, params);
}

std::vector<QVariantList> ReadOnlyRows(const QString& sql)
{
  return ReadOnlyRows(ProcessSession(), sql);
}

QList<int> ReadOnlyKeys(const QString& sql)
{
  return ReadOnlyKeys(ProcessSession(), sql);
}

QSqlRecord ReadOnlyColumns(const QString& sql)
{
  return ReadOnlyColumns(ProcessSession(), sql);
}

int GetIdentCurrent(const QString& tableName)
{
  return GetIdentCurrent(ProcessSession(), tableName);
}

QDateTime GetServerDateTime(bool withMilliseconds)
{
  return GetServerDateTime(ProcessSession(), withMilliseconds);
}

QDate GetServerDate()
{
  return GetServerDate(ProcessSession());
}

void FormatChangeHistory(const QString& sql, QString& text)
{
  FormatChangeHistory(ProcessSession(), sql, text);
}
