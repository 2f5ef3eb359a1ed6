#include "support/TestDatabase.h"

#include <QtCore/QCoreApplication>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <atomic>

namespace {

std::atomic<int> gDatabaseCounter{0};

// The server of this build's test run unless the environment names another one.
QString Setting(const char* name, const QString& buildValue)
{
  const QString value = qEnvironmentVariable(name);
  return value.isEmpty() ? buildValue : value;
}

// Runs one maintenance statement on the server's postgres database.
void AdminExec(const QString& sql)
{
  QSqlQuery query(TTestDatabase::AdminConnection(QStringLiteral("mirandol-test-admin")));
  if (!query.exec(sql))
    throw ENoxError(QStringLiteral("Testserver: ") + query.lastError().text());
}

} // namespace

TnoxConnectionParams TTestDatabase::AdminParams()
{
  TnoxConnectionParams params;
  params.Host = Setting("MIRANDOL_TEST_PGHOST", QStringLiteral(MIRANDOL_TEST_PGHOST));
  params.Port = Setting("MIRANDOL_TEST_PGPORT", QString::number(MIRANDOL_TEST_PGPORT)).toInt();
  params.Database = QStringLiteral("postgres");
  params.User = QStringLiteral("postgres");
  params.ComputerName = QStringLiteral("testhost");
  return params;
}

QSqlDatabase TTestDatabase::AdminConnection(const QString& connectionName)
{
  QSqlDatabase db = QSqlDatabase::contains(connectionName)
                        ? QSqlDatabase::database(connectionName, false)
                        : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
  const TnoxConnectionParams params = AdminParams();
  db.setHostName(params.Host);
  db.setPort(params.Port);
  db.setDatabaseName(params.Database);
  db.setUserName(params.User);
  if (!db.isOpen() && !db.open())
    throw ENoxError(QStringLiteral("Testserver nicht erreichbar: ") + db.lastError().text());
  return db;
}

TTestDatabase::TTestDatabase()
{
  const QString templ = Setting("MIRANDOL_TEST_TEMPLATE", QStringLiteral(MIRANDOL_TEST_TEMPLATE));
  fName = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(++gDatabaseCounter);
  AdminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(fName));
  // A file copy of the template is cheaper than logging every block of it.
  AdminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(fName, templ));
}

TTestDatabase::~TTestDatabase()
{
  try {
    AdminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(fName));
  } catch (const ENoxError& e) {
    ADD_FAILURE() << e.what();
  }
}

TnoxConnectionParams TTestDatabase::Params() const
{
  TnoxConnectionParams params = AdminParams();
  params.Database = fName;
  return params;
}

TnoxConnectionParams TTestDatabase::DemoParams() const
{
  TnoxConnectionParams params = Params();
  params.User = QStringLiteral("demo");
  params.Password = QStringLiteral("demo2026");
  return params;
}

TnoxConnectionParams TTestDatabase::RestrictedDemoParams() const
{
  TnoxConnectionParams params = Params();
  params.User = QStringLiteral("jxxerqmqfvhvxylpw");
  params.Password = QStringLiteral("demo2026");
  return params;
}

void TDatabaseTest::SetUp()
{
  fDatabase = std::make_unique<TTestDatabase>();
  fSession = NewSession();
  noxGlobals = fSession.get();
}

TDatabaseTest::TEndePruefung& TDatabaseTest::EndePruefung()
{
  static TEndePruefung pruefung;
  return pruefung;
}

void TDatabaseTest::TearDown()
{
  noxGlobals = nullptr;
  // master-data copies still loaded would outlive the session they write back to when they end
  if (fSession && fSession->VirtualTableContainer)
    ADD_FAILURE() << "Die Stammdatenkopien der Sitzung leben noch, wenn die Sitzung endet: der Test muss sie "
                     "in TearDown vor TDatabaseTest::TearDown freigeben.";
  // the check reads what the test committed, on a session of its own, after the test's session
  // has let go of its locks; a test stopped by a fatal failure left its data half-way anyway
  fSession.reset();
  if (fDatabase && EndePruefung() && fOhneGeldPruefung.isEmpty() && !IsSkipped() && !HasFatalFailure()) {
    try {
      const QStringList unterschiede = EndePruefung()(*fDatabase);
      if (!unterschiede.isEmpty())
        ADD_FAILURE() << "Die Geldprüfung am Ende des Tests fand " << unterschiede.size() << " Unterschied(e):\n  "
                      << unterschiede.join(QStringLiteral("\n  ")).toStdString();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "Die Geldprüfung am Ende des Tests ist gescheitert: " << e.what();
    }
  }
  fDatabase.reset();
}

std::unique_ptr<TnoxGlobals> TDatabaseTest::NewSession() const
{
  auto session = std::make_unique<TnoxGlobals>();
  session->Connect(fDatabase->Params());
  return session;
}

std::unique_ptr<TnoxGlobals> TDatabaseTest::NewDemoSession() const
{
  auto session = std::make_unique<TnoxGlobals>();
  session->Connect(fDatabase->DemoParams());
  return session;
}
