#include "shell/SQLScriptDataUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"

#include <QtSql/QSqlQuery>

#include <libpq-fe.h>

TSQLScriptData* SQLScriptData = nullptr;

namespace {

// Builds a statement on the server, where format() quotes the names and texts, and runs it.
void RunFormatted(const QString& format, const QVariantList& values)
{
  QString placeholders;
  for (qsizetype i = 0; i < values.size(); ++i)
    placeholders += QStringLiteral(", ?::text");
  QSqlQuery built = noxGlobals->Run(
      QStringLiteral("SELECT format('") + format + QLatin1Char('\'') + placeholders + QLatin1Char(')'), values);
  built.next();
  noxGlobals->Run(built.value(0).toString());
}

// The SCRAM verifier of a password, made on the client, so that the clear password never reaches
// the server or its log.
QString ScramVerifier(const QString& password, const QString& user)
{
  PGconn* conn = noxGlobals->PgConnection();
  if (!conn)
    throw ENoxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
  char* verifier =
      PQencryptPasswordConn(conn, password.toUtf8().constData(), user.toUtf8().constData(), "scram-sha-256");
  if (!verifier)
    throw ENoxError(QStringLiteral("Das Passwort konnte nicht verschlüsselt werden: ")
                    + QString::fromUtf8(PQerrorMessage(conn)).trimmed());
  const QString result = QString::fromUtf8(verifier);
  PQfreemem(verifier);
  return result;
}

} // namespace

QStringList TSQLScriptData::SplitStatements(const QString& sql)
{
  return SplitSQLStatements(sql);
}

void TSQLScriptData::ExecSQLBatchDirect(const QString& sql)
{
  fError = false;
  // All or nothing: a script that stops halfway would leave its first statements' work behind,
  // which no caller could tell apart or undo.
  TTransactionScope transaction(*noxGlobals);
  for (const QString& statement : SplitStatements(sql)) {
    try {
      noxGlobals->Run(statement);
    } catch (const ENoxDatabaseError&) {
      fError = true;
      throw;
    }
  }
  transaction.Commit();
}

void TSQLScriptData::NeuenBenutzerAnlegen(const QString& aName, const QString& aPasswort, const QString& aDatabase)
{
  const QString verifier = ScramVerifier(aPasswort, aName);
  TTransactionScope transaction(*noxGlobals);
  RunFormatted(QStringLiteral("CREATE ROLE %I LOGIN PASSWORD %L"), {aName, verifier});
  // What a database user was: the right to enter this database, which counts where the server
  // keeps strangers out of its databases.
  RunFormatted(QStringLiteral("GRANT CONNECT ON DATABASE %I TO %I"), {aDatabase, aName});
  RunFormatted(QStringLiteral("GRANT zrrole TO %I"), {aName});
  // The lists of the program's sessions read the server's activity of every user.
  RunFormatted(QStringLiteral("GRANT pg_read_all_stats TO %I"), {aName});
  transaction.Commit();
}
