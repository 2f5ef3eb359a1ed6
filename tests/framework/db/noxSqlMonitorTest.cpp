// The SQL monitor: the trace formatter for both forms of traced statements, the monitor's rule for
// SELECT statements, the trace hook on every statement path of the session, and where the server's
// notices go.

#include "framework/db/noxSqlMonitor.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxPgResult.h"
#include "support/StandardError.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThread>
#include <QtSql/QSqlQuery>

#include <libpq-fe.h>

#include <memory>

namespace {

TEST(FormatTracedStatement, AppliesParameterLines)
{
  const struct
  {
    const char* Traced;
    const char* Expected;
  } cases[] = {
      {"SELECT * FROM Film WHERE FilmID = :FilmID\n:FilmID(Integer)=12", "SELECT * FROM Film WHERE FilmID = 12"},
      // a name that is the prefix of another replaces only the whole word, in either order
      {"SELECT :ID, :IDX\n:ID(Integer)=1\n:IDX(Integer)=2", "SELECT 1, 2"},
      {"SELECT :IDX, :ID\n:IDX(Integer)=2\n:ID(Integer)=1", "SELECT 2, 1"},
      {"SELECT :ID + :ID\n:ID(Integer)=3", "SELECT 3 + 3"},
      {"SELECT :D\n:D(DateTime)=24.12.2024", "SELECT '2024-12-24T00:00:00'"},
      {"SELECT :D\n:D(DateTime)=24.12.2024 13:45:10", "SELECT '2024-12-24T13:45:10'"},
      {"SELECT :D\n:D(DateTime)=2024-12-24T08:05:00", "SELECT '2024-12-24T08:05:00'"},
      {"SELECT :D\n:D(DateTime)=Peter's Tag", "SELECT 'Peter''s Tag'"}, // not a date: the raw value quoted
      {"SELECT :F\n:F(Float)=1234,56", "SELECT 1234.56"},
      {"SELECT :B, :C\n:B(Boolean)=True\n:C(Boolean)=False", "SELECT 1, 0"},
      {"SELECT :S\n:S(WideString)=Film A", "SELECT Film A"}, // String types stay as traced
      {"SELECT :X\n:X(Currency)=1,50", "SELECT 1,50"},       // other types too
      // the statement's lines up to the first parameter line, trimmed; empty and other lines skipped
      {"  SELECT 1\r\nFROM Film\r\n\r\n:A(Integer)=1\r\n   \r\nno parameter\r\n", "SELECT 1\nFROM Film"},
      // the first "(" and the first ")=" decide
      {"SELECT :P\n:P(String)=f(x)=y", "SELECT f(x)=y"},
      {"SELECT :P\n:P(String=1", "SELECT :P"},
      {"SELECT 'a:b'", "SELECT 'a:b'"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatTracedStatement(QString::fromUtf8(c.Traced)), QString::fromUtf8(c.Expected)) << c.Traced;
}

TEST(FormatTracedStatement, FillsPositionalMarkersOutsideQuotesAndComments)
{
  const QDateTime noon(QDate(2024, 12, 24), QTime(12, 0));
  const struct
  {
    const char* Sql;
    QVariantList Params;
    const char* Expected;
  } cases[] = {
      {"SELECT ?, '?', \"?\", ? -- ?\n/* ? */ ?", {1, 2, 3}, "SELECT 1, '?', \"?\", 2 -- ?\n/* ? */ 3"},
      {"UPDATE Film SET Titel = ? WHERE FilmID = ?",
       {QStringLiteral("Peter's Film"), 7},
       "UPDATE Film SET Titel = 'Peter''s Film' WHERE FilmID = 7"},
      {"SELECT ?, ?, ?, ?",
       {QDate(2024, 12, 24), noon, true, false},
       "SELECT '2024-12-24', '2024-12-24T12:00:00', 1, 0"},
      {"SELECT ?, ?, ?",
       {QVariant(), QVariant(QMetaType(QMetaType::Int)), QVariant(QString())},
       "SELECT NULL, NULL, NULL"},
      {"SELECT ?, ?", {1.5, QVariant(qlonglong(-12))}, "SELECT 1.5, -12"},
      {"SELECT ?, ?", {1}, "SELECT 1, ?"}, // a marker without a value stays
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatTracedStatement(QString::fromUtf8(c.Sql), c.Params), QString::fromUtf8(c.Expected)) << c.Sql;
}

// Collects the monitor's lines; uninstalls the hook whatever the test does.
class TnoxSqlMonitorTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    TnoxSqlMonitor::SetSink([this](const QString& line) { fLines.append(line); });
  }
  void TearDown() override
  {
    TnoxSqlMonitor::Uninstall();
    TnoxSqlMonitor::SetSink({});
    TDatabaseTest::TearDown();
  }
  QStringList fLines;
};

TEST_F(TnoxSqlMonitorTest, ShowsSelectStatementsOnlyWhenAsked)
{
  TnoxSqlMonitor::Install();
  Session().SQLMonitorWithSELECT = false;
  ExecSQL(QStringLiteral("sElEcT 1"));
  EXPECT_EQ(fLines, QStringList{QString()});

  fLines.clear();
  ExecSQL(QStringLiteral(" SELECT 2")); // the first six characters decide
  ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE tmp_m (n integer, t text)"));
  EXPECT_EQ(fLines, (QStringList{QString(), QStringLiteral("SELECT 2"), QString(),
                                 QStringLiteral("CREATE TEMP TABLE tmp_m (n integer, t text)")}));

  fLines.clear();
  Session().SQLMonitorWithSELECT = true;
  ExecSQL(QStringLiteral("SELECT n FROM tmp_m WHERE t = ?"), {QStringLiteral("a'b")});
  EXPECT_EQ(fLines, (QStringList{QString(), QStringLiteral("SELECT n FROM tmp_m WHERE t = 'a''b'")}));

  fLines.clear();
  TnoxSqlMonitor::Uninstall();
  EXPECT_FALSE(TnoxSqlMonitor::Installed());
  ExecSQL(QStringLiteral("SELECT 3"));
  EXPECT_TRUE(fLines.isEmpty());
}

// Every way a statement reaches the server passes the hook once, with its bound values.
TEST_F(TnoxSqlMonitorTest, TracesEveryStatementPathOnce)
{
  QList<QPair<QString, QVariantList>> traced;
  TnoxSqlMonitor::Install([&](const QString& sql, const QVariantList& params) { traced.append({sql, params}); });
  ASSERT_TRUE(TnoxSqlMonitor::Installed());

  Session().Run(QStringLiteral("SELECT ?::int"), {1});          // the driver's prepare
  Session().RunForValue(QStringLiteral("SELECT 2")).next();     // the session's value query
  ExecSQLInt(QStringLiteral("SELECT ?::int + 1"), {2});         // libpq with parameters
  TnoxPgResult plain(Session(), QByteArrayLiteral("SELECT 4")); // libpq, as the caches read
  Session().StartTransaction();
  Session().Rollback(false);
  const QList<QPair<QString, QVariantList>> expected = {
      {QStringLiteral("SELECT ?::int"), {1}},
      {QStringLiteral("SELECT 2"), {}},
      {QStringLiteral("SELECT ?::int + 1"), {2}},
      {QStringLiteral("SELECT 4"), {}},
      {QStringLiteral("BEGIN"), {}},
      {QStringLiteral("ROLLBACK"), {}},
  };
  EXPECT_EQ(traced, expected);
}

QStringList* gLogged = nullptr;

void RecordLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
  if (gLogged && qstrcmp(context.category, "mirandol.sql") == 0)
    gLogged->append(message);
}

// A server's notice is no error and no business of the terminal: it goes to the SQL log category and
// to the monitor, from the session's connection and from a connection of its own alike.
TEST_F(TnoxSqlMonitorTest, ServerNoticesGoToTheSqlLogNotToTheTerminal)
{
  const QString terminal = StandardError([this] {
    ExecSQLCommand(QStringLiteral("DO $$ BEGIN RAISE NOTICE 'Hinweis %', 41; END $$"));
    const TnoxGlobals::TOwnConnection own = Session().OpenOwnConnection();
    PQclear(PQexec(own.get(), "DO $$ BEGIN RAISE NOTICE 'Hinweis %', 42; END $$"));
  });
  EXPECT_FALSE(terminal.contains(QStringLiteral("Hinweis"))) << terminal.toStdString();
  EXPECT_TRUE(fLines.contains(QStringLiteral("-- NOTICE: Hinweis 41"))) << fLines.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(fLines.contains(QStringLiteral("-- NOTICE: Hinweis 42"))) << fLines.join(QLatin1Char('|')).toStdString();

  QStringList logged;
  gLogged = &logged;
  QLoggingCategory::setFilterRules(QStringLiteral("mirandol.sql.info=true"));
  const QtMessageHandler previous = qInstallMessageHandler(RecordLog);
  ExecSQLCommand(QStringLiteral("DO $$ BEGIN RAISE NOTICE 'Hinweis %', 43; END $$"));
  qInstallMessageHandler(previous);
  QLoggingCategory::setFilterRules(QString());
  gLogged = nullptr;
  EXPECT_EQ(logged, QStringList{QStringLiteral("-- NOTICE: Hinweis 43")});
}

// The monitor reads the SQL log category: what any part of the program logs there reaches it, from
// other threads on the application's thread; a warning also reaches the terminal. Without a sink
// the category's info is off again.
TEST_F(TnoxSqlMonitorTest, ShowsWhatTheSqlCategoryLogs)
{
  QList<QThread*> threads;
  TnoxSqlMonitor::SetSink([&](const QString& line) {
    fLines.append(line);
    threads.append(QThread::currentThread());
  });
  const QString terminal = StandardError([] { qCWarning(noxSqlLog) << "Warnung 1"; });
  EXPECT_TRUE(terminal.contains(QStringLiteral("mirandol.sql: Warnung 1"))) << terminal.toStdString();
  qCInfo(noxSqlLog) << "Hinweis 2";
  std::unique_ptr<QThread> worker(QThread::create([] { qCWarning(noxSqlLog) << "Warnung 3"; }));
  worker->start();
  ASSERT_TRUE(worker->wait(5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(fLines,
            (QStringList{QStringLiteral("Warnung 1"), QStringLiteral("Hinweis 2"), QStringLiteral("Warnung 3")}));
  EXPECT_EQ(threads, (QList<QThread*>(3, QCoreApplication::instance()->thread())));

  TnoxSqlMonitor::SetSink({});
  EXPECT_FALSE(noxSqlLog().isInfoEnabled());
  EXPECT_TRUE(noxSqlLog().isWarningEnabled());
}

// A handler that itself runs SQL is not called again for it.
TEST_F(TnoxSqlMonitorTest, StatementsOfTheHandlerAreNotTracedAgain)
{
  int calls = 0;
  TnoxSqlMonitor::Install([&](const QString&, const QVariantList&) {
    ++calls;
    ExecSQL(QStringLiteral("SELECT 1"));
  });
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT 5")), 5);
  EXPECT_EQ(calls, 1);
}

} // namespace
