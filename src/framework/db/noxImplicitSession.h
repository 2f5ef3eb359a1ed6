#pragma once
// The framework's routines on the process's session `noxGlobals`, for window code only: a window
// works on the program's one session and may leave it out. The session forms stand in
// noxFunctions.h and noxTransactionScope.h; each routine here runs exactly as its session form
// does on `*noxGlobals`, and raises ENoxError when the process has no session.
//
// Code below the windows (the platform, the framework core, the shell core, the money engines)
// never includes this header (tests/support/check-layers refuses it there): it takes the session
// it works on, and without this header the compiler refuses a call that leaves the session out.
// A transaction scope has no such form: a window opens `TTransactionScope scope(*noxGlobals)`.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"

#include <utility>

// ---- one-value queries ---------------------------------------------------------------------
int ExecSQL(const QString& sql, const QVariantList& params = {});
int ExecSQLInt(const QString& sql, const QVariantList& params = {});
double ExecSQLFloat(const QString& sql, const QVariantList& params = {});
QDateTime ExecSQLDateTime(const QString& sql, const QVariantList& params = {});
QString ExecSQLString(const QString& sql, const QVariantList& params = {});

// ---- commands ------------------------------------------------------------------------------
bool ExecSQLCommand(const QString& sql, const QVariantList& params = {});
bool ExecSQLStatement(const QString& sql, const QVariantList& params = {});
bool TryExecSQLCommand(const QString& sql, const QVariantList& params = {});

// ---- text a user typed or stored ----------------------------------------------------------
std::vector<QVariantList> ReadOnlyRows(const QString& sql);
QSqlRecord ReadOnlyColumns(const QString& sql);
QList<int> ReadOnlyKeys(const QString& sql);

// ---- keys and server date ------------------------------------------------------------------
int GetIdentCurrent(const QString& tableName);
QDateTime GetServerDateTime(bool withMilliseconds = false);
QDate GetServerDate();

// ---- history -------------------------------------------------------------------------------
void FormatChangeHistory(const QString& sql, QString& text);

// ---- transactions --------------------------------------------------------------------------
template <typename Work>
bool RunTransactionRetryingOnce(Work&& work)
{
  return RunTransactionRetryingOnce(*noxGlobals, std::forward<Work>(work));
}
