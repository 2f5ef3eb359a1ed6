#include "shell/SQLScriptDataUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"

#include <QtSql/QSqlQuery>

#include <libpq-fe.h>

TSQLScriptData* SQLScriptData = nullptr;

namespace {

bool IsIdentifierChar(QChar c)
{
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The tag of a dollar quote starting at `pos` ("$$" or "$name$"), or an empty string when there
// is none: "$1" is a parameter and "a$b" part of a name.
QString DollarTag(const QString& sql, qsizetype pos)
{
  if (pos > 0 && IsIdentifierChar(sql.at(pos - 1)))
    return {};
  qsizetype end = pos + 1;
  if (end < sql.size() && sql.at(end).isDigit())
    return {};
  while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
    ++end;
  if (end >= sql.size() || sql.at(end) != QLatin1Char('$'))
    return {};
  return sql.mid(pos, end - pos + 1);
}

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
  QStringList statements;
  QString current;
  bool hasContent = false; // more than blanks and comments since the last ";"
  int depth = 0;
  const qsizetype n = sql.size();
  qsizetype i = 0;
  auto take = [&](qsizetype end) {
    current += sql.mid(i, end - i);
    i = end;
  };
  while (i < n) {
    const QChar c = sql.at(i);
    const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
    if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
      qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
      take(end < 0 ? n : end);
      continue;
    }
    if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
      // Block comments nest.
      qsizetype end = i + 2;
      int level = 1;
      while (end < n && level > 0) {
        if (sql.at(end) == QLatin1Char('/') && end + 1 < n && sql.at(end + 1) == QLatin1Char('*')) {
          ++level;
          end += 2;
        } else if (sql.at(end) == QLatin1Char('*') && end + 1 < n && sql.at(end + 1) == QLatin1Char('/')) {
          --level;
          end += 2;
        } else {
          ++end;
        }
      }
      take(end);
      continue;
    }
    hasContent = hasContent || !(c.isSpace() || (c == QLatin1Char(';') && depth == 0));
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      // A doubled quote stays inside; in an E'...' string a backslash escapes the next character.
      const bool escapes = c == QLatin1Char('\'') && i > 0
                           && (sql.at(i - 1) == QLatin1Char('E') || sql.at(i - 1) == QLatin1Char('e'))
                           && (i < 2 || !IsIdentifierChar(sql.at(i - 2)));
      qsizetype end = i + 1;
      while (end < n) {
        if (escapes && sql.at(end) == QLatin1Char('\\')) {
          end += 2;
        } else if (sql.at(end) == c) {
          if (end + 1 < n && sql.at(end + 1) == c)
            end += 2;
          else
            break;
        } else {
          ++end;
        }
      }
      take(qMin(end + 1, n));
      continue;
    }
    if (c == QLatin1Char('$')) {
      const QString tag = DollarTag(sql, i);
      if (!tag.isEmpty()) {
        const qsizetype close = sql.indexOf(tag, i + tag.size());
        take(close < 0 ? n : close + tag.size());
        continue;
      }
    }
    if (c == QLatin1Char('('))
      ++depth;
    else if (c == QLatin1Char(')') && depth > 0)
      --depth;
    if (c == QLatin1Char(';') && depth == 0) {
      if (hasContent)
        statements.append(current.trimmed());
      current.clear();
      hasContent = false;
      ++i;
      continue;
    }
    take(i + 1);
  }
  if (hasContent)
    statements.append(current.trimmed());
  return statements;
}

void TSQLScriptData::ExecSQLBatchDirect(const QString& sql)
{
  fError = false;
  // All or nothing: a script that stops halfway would leave its first statements' work behind,
  // which no caller could tell apart or undo.
  TTransactionScope transaction;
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
  TTransactionScope transaction;
  RunFormatted(QStringLiteral("CREATE ROLE %I LOGIN PASSWORD %L"), {aName, verifier});
  // What a database user was: the right to enter this database, which counts where the server
  // keeps strangers out of its databases.
  RunFormatted(QStringLiteral("GRANT CONNECT ON DATABASE %I TO %I"), {aDatabase, aName});
  RunFormatted(QStringLiteral("GRANT zrrole TO %I"), {aName});
  // The lists of the program's sessions read the server's activity of every user.
  RunFormatted(QStringLiteral("GRANT pg_read_all_stats TO %I"), {aName});
  transaction.Commit();
}
