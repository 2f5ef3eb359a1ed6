#pragma once
// Login roles a test creates on the private server. Roles belong to the whole server, so each gets
// a name unique to the run and is dropped when the object ends. Declared as a member of a database
// test's fixture it ends after the test's database is gone, and with it the role's rights there.

#include "support/TestDatabase.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <atomic>

class TTestRoles
{
public:
  TTestRoles() = default;
  TTestRoles(const TTestRoles&) = delete;
  TTestRoles& operator=(const TTestRoles&) = delete;

  ~TTestRoles()
  {
    if (fNames.isEmpty())
      return;
    try {
      for (const QString& name : fNames)
        Admin(QStringLiteral("SELECT format('DROP ROLE IF EXISTS %I', ?::text)"), {name}, true);
    } catch (const ENoxError& e) {
      ADD_FAILURE() << e.what();
    }
  }

  // A name no other test of any run uses: `prefix`, the process and a counter. It is dropped at
  // the end whether or not the test created it.
  QString NewName(const QString& prefix)
  {
    static std::atomic<int> counter{0};
    const QString name = prefix + QStringLiteral("_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    fNames.append(name);
    return name;
  }

  // Creates a login role of that name with the given memberships (comma separated, may be empty),
  // trusted unless one of them is mirandol_passwort.
  QString Create(const QString& prefix, const QString& memberOf)
  {
    const QString name = NewName(prefix);
    Admin(QStringLiteral("SELECT format('CREATE ROLE %I LOGIN', ?::text)"), {name}, true);
    for (const QString& group : memberOf.split(QLatin1Char(','), Qt::SkipEmptyParts))
      Admin(QStringLiteral("SELECT format('GRANT %I TO %I', ?::text, ?::text)"), {group.trimmed(), name}, true);
    return name;
  }

  // Runs `sql` with bound values on the server's maintenance database; with `runResult` the
  // statement it returns is run too.
  static void Admin(const QString& sql, const QVariantList& values, bool runResult)
  {
    QSqlDatabase db = TTestDatabase::AdminConnection(QStringLiteral("mirandol-test-roles"));
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant& value : values)
      query.addBindValue(value);
    if (!query.exec())
      throw ENoxError(QStringLiteral("Testserver: ") + query.lastError().text());
    if (!runResult)
      return;
    query.next();
    const QString built = query.value(0).toString();
    QSqlQuery run(db);
    if (!run.exec(built))
      throw ENoxError(QStringLiteral("Testserver: ") + run.lastError().text());
  }

private:
  QStringList fNames;
};
