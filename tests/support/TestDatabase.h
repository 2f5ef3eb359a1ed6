#pragma once
// Databases of the private test server: each test gets its own copy of the installed template.

#include "framework/db/noxGlobalsUnit.h"

#include <gtest/gtest.h>

#include <QtCore/QString>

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
class TDatabaseTest : public ::testing::Test
{
protected:
  void SetUp() override;
  void TearDown() override;

  // A further session on the same database, as another workstation would have.
  std::unique_ptr<TnoxGlobals> NewSession() const;
  TnoxGlobals& Session() { return *fSession; }

  std::unique_ptr<TTestDatabase> fDatabase;
  std::unique_ptr<TnoxGlobals> fSession;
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
