#pragma once
// Databases of the private test server: each test gets its own copy of the installed template.

#include "framework/db/noxGlobalsUnit.h"

#include <gtest/gtest.h>

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtSql/QSqlQuery>

#include <functional>
#include <memory>

class QSqlDatabase;
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
  *out << '"' << text.toStdString() << '"';
}

class TTestDatabase
{
public:
  TTestDatabase();  // creates the copy; raises ENoxError when the server is not there
  ~TTestDatabase(); // drops it, also while sessions are still connected
  TTestDatabase(const TTestDatabase&) = delete;
  TTestDatabase& operator=(const TTestDatabase&) = delete;

  const QString& Name() const { return fName; }
  TnoxConnectionParams Params() const;
  // The demo installation's ordinary user: a member of zrrole, no administrator.
  TnoxConnectionParams DemoParams() const;
  // The demo login that the demo installation (customer number 0) restricts to distributor 8.
  TnoxConnectionParams RestrictedDemoParams() const;
  // Parameters for the maintenance database of the server, for tests that create databases.
  static TnoxConnectionParams AdminParams();
  // An open connection of that name to the maintenance database, made on first use.
  static QSqlDatabase AdminConnection(const QString& connectionName);

private:
  QString fName;
};

// A test with its own database and a session connected to it, installed as `noxGlobals`.
//
// A test program may install a check that runs at the end of every such test on the test's
// database, once the test's session is closed (the money check of the settlement and payments
// tests); the differences it returns fail the test. A test that builds a state the check cannot
// accept on purpose opts out in one line with its reason: OhneGeldPruefung("...").
class TDatabaseTest : public ::testing::Test
{
public:
  using TEndePruefung = std::function<QStringList(const TTestDatabase&)>;
  // The check of the test program; empty: none.
  static TEndePruefung& EndePruefung();

protected:
  void SetUp() override;
  void TearDown() override;

  // Leaves this test out of the end-of-test check; `grund` says why its data cannot agree.
  void OhneGeldPruefung(const char* grund) { fOhneGeldPruefung = QString::fromUtf8(grund); }

  // A further session on the same database, as another workstation would have.
  std::unique_ptr<TnoxGlobals> NewSession() const;
  // A second session on the test's database, logged in as the demo installation's ordinary user.
  std::unique_ptr<TnoxGlobals> NewDemoSession() const;
  TnoxGlobals& Session() { return *fSession; }

  std::unique_ptr<TTestDatabase> fDatabase;
  std::unique_ptr<TnoxGlobals> fSession;

private:
  QString fOhneGeldPruefung;
};

// Makes `session` the process session for the lifetime of this object.
class TUseSession
{
public:
  explicit TUseSession(TnoxGlobals& session) : fPrevious(noxGlobals) { noxGlobals = &session; }
  ~TUseSession() { noxGlobals = fPrevious; }
  TUseSession(const TUseSession&) = delete;
  TUseSession& operator=(const TUseSession&) = delete;

private:
  TnoxGlobals* fPrevious;
};

// Runs a statement on the process session with the database's triggers off, for tests that seed or
// clear journal lines which the journal's own rules refuse (a line dated in a closed period, a
// deletion). Trigger-based checks, foreign keys among them, do not run for it either.
inline void ExecSQLOhneTrigger(const QString& sql, const QVariantList& params = {})
{
  noxGlobals->Run(QStringLiteral("SET session_replication_role = replica"));
  try {
    noxGlobals->Run(sql, params);
  } catch (...) {
    noxGlobals->Run(QStringLiteral("SET session_replication_role = DEFAULT"));
    throw;
  }
  noxGlobals->Run(QStringLiteral("SET session_replication_role = DEFAULT"));
}
