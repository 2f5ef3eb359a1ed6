// The query executor: what runs (the selection or the whole text), the refusal of data-changing
// keywords and the read-only transaction for users who are not administrators, the result grid and
// its status panels, the column list without running the statement, copying, the history buttons
// of the main window and the editor's text kept across openings.

#include "shell/QueryExecutorForm.h"

#include "framework/forms/noxMainWindowServices.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/TestRoles.h"

#include <gmock/gmock.h>

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

namespace {

using testing::HasSubstr;

class TQueryExecutorFormTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // A sequence and a writing function that an ordinary member may use: only the read-only
    // transaction stands between them and a change.
    Session().Run(QStringLiteral("CREATE SEQUENCE qe_seq"));
    Session().Run(QStringLiteral("CREATE TABLE qe_log (nr integer)"));
    Session().Run(QStringLiteral(
        "CREATE FUNCTION qe_write() RETURNS integer LANGUAGE sql AS 'INSERT INTO qe_log VALUES (1) RETURNING nr'"));
    Session().Run(QStringLiteral("GRANT USAGE, SELECT ON SEQUENCE qe_seq TO zrrole"));
    Session().Run(QStringLiteral("GRANT SELECT, INSERT ON qe_log TO zrrole"));
    Session().SetUserIsAdmin(true);
  }

  void TearDown() override
  {
    fUse.reset();
    fMember.reset();
    TDatabaseTest::TearDown();
  }

  // Makes a new plain member of zrrole, no administrator, the session of the process.
  TnoxGlobals& BecomeMember()
  {
    TnoxConnectionParams params = fDatabase->Params();
    params.User = fRoles.Create(QStringLiteral("mirandol_qe"), QStringLiteral("zrrole"));
    fMember = std::make_unique<TnoxGlobals>();
    fMember->Connect(params);
    fUse = std::make_unique<TUseSession>(*fMember);
    return *fMember;
  }

  static std::unique_ptr<TQueryExecutorForm> Open()
  {
    auto form = std::make_unique<TQueryExecutorForm>();
    form->resize(900, 600);
    form->show();
    return form;
  }

  static void Run(TQueryExecutorForm& form, const QString& sql)
  {
    form.Memo()->setPlainText(sql);
    form.ExecuteActionExecute();
  }

  static QStringList Row(const QAbstractItemModel* model, int row)
  {
    QStringList values;
    for (int column = 0; column < model->columnCount(); ++column)
      values << model->index(row, column).data().toString();
    return values;
  }

  static QStringList Header(const QAbstractItemModel* model)
  {
    QStringList names;
    for (int column = 0; column < model->columnCount(); ++column)
      names << model->headerData(column, Qt::Horizontal).toString();
    return names;
  }

  // The first value the process session reads for `sql`.
  static QString Read(const QString& sql)
  {
    QSqlQuery query = noxGlobals->Run(sql);
    return query.next() ? query.value(0).toString() : QString();
  }

  // Whether nextval has never been called on qe_seq, and the rows of qe_log.
  QString Untouched()
  {
    return Read(QStringLiteral("SELECT is_called::text || (SELECT count(*) FROM qe_log)::text FROM qe_seq"));
  }

  TFormServicesRecorder fServices;
  std::unique_ptr<TnoxGlobals> fMember;
  std::unique_ptr<TUseSession> fUse;
  TTestRoles fRoles; // ends after the test's database
};

TEST_F(TQueryExecutorFormTest, ResultArrivesInAFreshGridWithGermanValuesAndTheStatusPanels)
{
  auto form = Open();
  Run(*form, QStringLiteral("SELECT g AS nr, g * 1.25 AS betrag, DATE '2026-03-01' + g AS datum, NULL::text AS leer, "
                            "'Zeile ' || g AS text FROM generate_series(1, 1234) g ORDER BY g"));
  EXPECT_EQ(form->StatusText(0), QStringLiteral("Abfrage ausgeführt"));
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$")).match(form->StatusText(1)).hasMatch())
      << form->StatusText(1).toStdString();
  EXPECT_EQ(form->StatusText(2), QStringLiteral("1.234"));

  QPointer<QTableView> grid = form->DBGrid();
  ASSERT_TRUE(grid);
  EXPECT_TRUE(grid->isVisible());
  QAbstractItemModel* model = grid->model();
  EXPECT_EQ(Header(model), QStringList({"nr", "betrag", "datum", "leer", "text"}));
  EXPECT_EQ(Row(model, 0), QStringList({"1", "1,25", "02.03.2026", "", "Zeile 1"}));
  // The grid receives the rows as it scrolls towards them.
  EXPECT_LT(model->rowCount(), 1234);
  for (int i = 0; i < 10 && model->rowCount() < 1234; ++i) {
    grid->scrollToBottom();
    QApplication::processEvents();
  }
  ASSERT_EQ(model->rowCount(), 1234);
  EXPECT_EQ(Row(model, 1233), QStringList({"1234", "1542,50", "17.07.2029", "", "Zeile 1234"}));

  // Every run has a grid of its own; an error leaves none and only its text.
  Run(*form, QStringLiteral("SELECT 'b' AS zweite"));
  EXPECT_FALSE(grid);
  ASSERT_TRUE(form->DBGrid());
  EXPECT_EQ(Row(form->DBGrid()->model(), 0), QStringList({"b"}));
  EXPECT_EQ(form->StatusText(2), QStringLiteral("1"));

  Run(*form, QStringLiteral("SELECT * FROM gibt_es_nicht"));
  EXPECT_EQ(form->DBGrid(), nullptr);
  EXPECT_EQ(form->StatusText(0), QStringLiteral("relation \"gibt_es_nicht\" does not exist"));
  EXPECT_EQ(form->StatusText(1), QString());
  EXPECT_EQ(form->StatusText(2), QString());
  EXPECT_TRUE(fServices.Messages.isEmpty()) << fServices.Messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(TQueryExecutorFormTest, TheSelectionRunsAloneAndCtrlERunsIt)
{
  BecomeMember();
  auto form = Open();
  form->Memo()->setPlainText(QStringLiteral("SELECT 1 AS eins;\nSELECT 2 AS zwei,\n  3 AS drei;\nSELECT 4 AS vier"));
  QTextCursor cursor = form->Memo()->textCursor();
  const int start = static_cast<int>(form->Memo()->toPlainText().indexOf(QStringLiteral("SELECT 2")));
  cursor.setPosition(start);
  cursor.setPosition(start + static_cast<int>(QStringLiteral("SELECT 2 AS zwei,\n  3 AS drei").size()),
                     QTextCursor::KeepAnchor);
  form->Memo()->setTextCursor(cursor);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->Memo()->setFocus();
  QTest::keyClick(form->Memo(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(form->StatusText(0), QStringLiteral("Abfrage ausgeführt"));
  ASSERT_TRUE(form->DBGrid());
  EXPECT_EQ(Header(form->DBGrid()->model()), QStringList({"zwei", "drei"}));
  EXPECT_EQ(Row(form->DBGrid()->model(), 0), QStringList({"2", "3"}));
}

TEST_F(TQueryExecutorFormTest, NonAdministratorIsRefusedDataChangingKeywordsAndNothingRuns)
{
  BecomeMember();
  auto form = Open();
  struct TCase
  {
    const char* Sql;
    const char* Matched;
  };
  const TCase cases[] = {
      {"select * into qe_kopie from qe_log", "select * into"},
      {"SELECT 1;\nDelete FROM qe_log", "Delete"},
      {"INSERT INTO qe_log VALUES (2)", "INSERT"},
      {"SELECT pg_advisory_lock(2125, 1)", "pg_advisory_lock"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sql);
    fServices.Messages.clear();
    Run(*form, QString::fromUtf8(c.Sql));
    EXPECT_EQ(fServices.Messages, QStringList(QStringLiteral("Unerlaubter Ausdruck \"") + QString::fromUtf8(c.Matched)
                                              + QStringLiteral("\" in SQL-Statement!")));
    EXPECT_EQ(form->StatusText(0), QString());
  }
  EXPECT_EQ(Read(QStringLiteral("SELECT COALESCE(to_regclass('qe_kopie')::text, '-')")), QStringLiteral("-"));
  EXPECT_EQ(Untouched(), QStringLiteral("false0"));
}

TEST_F(TQueryExecutorFormTest, NonAdministratorRunsInAReadOnlyTransaction)
{
  TnoxGlobals& member = BecomeMember();
  auto form = Open();
  struct TCase
  {
    const char* Sql;
    const char* Error;
  };
  const TCase cases[] = {
      {"SELECT nextval('qe_seq')", "cannot execute nextval() in a read-only transaction"},
      {"SELECT qe_write()", "cannot execute INSERT in a read-only transaction"},
      // a second statement could end the read-only transaction and run outside it
      {"COMMIT; SELECT nextval('qe_seq')", "cannot insert multiple commands into a prepared statement"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sql);
    Run(*form, QString::fromUtf8(c.Sql));
    EXPECT_EQ(form->StatusText(0), QString::fromUtf8(c.Error));
    EXPECT_EQ(form->DBGrid(), nullptr);
    EXPECT_FALSE(member.InTransaction());
  }
  EXPECT_EQ(Untouched(), QStringLiteral("false0"));

  Run(*form, QStringLiteral("SELECT count(*) AS anzahl FROM qe_log"));
  EXPECT_EQ(form->StatusText(0), QStringLiteral("Abfrage ausgeführt"));
  ASSERT_TRUE(form->DBGrid());
  EXPECT_EQ(Row(form->DBGrid()->model(), 0), QStringList({"0"}));
  EXPECT_FALSE(member.InTransaction());
  EXPECT_TRUE(fServices.Messages.isEmpty());

  // Nor does the session keep settings a statement made: the program's statements rely on them.
  const QString searchPath = Read(QStringLiteral("SHOW search_path"));
  for (const char* sql : {"SET search_path TO pg_catalog", "SELECT set_config('search_path', 'pg_catalog', false)"}) {
    Run(*form, QString::fromUtf8(sql));
    EXPECT_EQ(form->StatusText(0), QStringLiteral("Abfrage ausgeführt")) << sql;
    EXPECT_EQ(Read(QStringLiteral("SHOW search_path")), searchPath) << sql;
  }

  // The session itself still writes: the member's rights were never what held the statements back.
  EXPECT_EQ(Read(QStringLiteral("SELECT qe_write()")), QStringLiteral("1"));
  EXPECT_EQ(Read(QStringLiteral("SELECT nextval('qe_seq')")), QStringLiteral("1"));
}

// Each run has a session of its own: an advisory lock, session- or transaction-level, and a
// prepared statement taken in a run end with it, so that another workstation takes the lock next;
// the program's session never holds them. The run's session has the program session's settings.
TEST_F(TQueryExecutorFormTest, NothingARunLeavesInItsSessionOutlivesIt)
{
  // the keyword check refuses the lock functions in a member's text; a function brings them all the same
  Session().Run(QStringLiteral("CREATE FUNCTION qe_sperren() RETURNS integer LANGUAGE sql AS 'SELECT "
                               "pg_advisory_lock(4711), pg_advisory_xact_lock(4712), pg_advisory_lock_shared(4713); "
                               "SELECT 1'"));
  TnoxGlobals& member = BecomeMember();
  TnoxGlobals andere;
  andere.Connect(fDatabase->Params());
  const auto value = [](TnoxGlobals& session, const QString& sql) {
    QSqlQuery query = session.Run(sql);
    return query.next() ? query.value(0).toString() : QString();
  };
  auto form = Open();
  for (const bool admin : {false, true}) {
    SCOPED_TRACE(admin ? "Administrator" : "Mitglied");
    member.SetUserIsAdmin(admin);
    for (const char* sql : {"SELECT qe_sperren()", "PREPARE qe_plan AS SELECT 1"}) {
      Run(*form, QString::fromUtf8(sql));
      EXPECT_EQ(form->StatusText(0), QStringLiteral("Abfrage ausgeführt")) << sql;
    }
    // the other workstation takes every lock at once, without waiting
    EXPECT_EQ(value(andere, QStringLiteral("SELECT pg_try_advisory_lock(4711) AND pg_try_advisory_lock(4712) "
                                           "AND pg_try_advisory_lock(4713)")),
              QStringLiteral("true"));
    // pg_locks is the whole server's: other tests' databases may hold advisory locks of their own
    EXPECT_EQ(value(andere,
                    QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND granted "
                                   "AND pid <> pg_backend_pid() AND objid IN (4711, 4712, 4713) "
                                   "AND database = (SELECT oid FROM pg_database WHERE datname = current_database())")),
              QStringLiteral("0"));
    andere.Run(QStringLiteral("SELECT pg_advisory_unlock_all()"));
    Run(*form, QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE name = 'qe_plan'"));
    EXPECT_EQ(Row(form->DBGrid()->model(), 0), QStringList({"0"}));
    EXPECT_EQ(Read(QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE name = 'qe_plan'")),
              QStringLiteral("0"));
    EXPECT_FALSE(member.InTransaction());
  }

  // the settings the program's session made reach the run's session
  const QString settings =
      QStringLiteral("SELECT current_setting('DateStyle') || '|' || "
                     "current_setting('mirandol.client') || '|' || "
                     "current_setting('application_name') || '|' || current_setting('search_path') "
                     "|| '|' || current_user AS s");
  for (const bool admin : {false, true}) {
    member.SetUserIsAdmin(admin);
    Run(*form, settings);
    ASSERT_TRUE(form->DBGrid());
    EXPECT_EQ(Row(form->DBGrid()->model(), 0), QStringList{Read(settings)});
  }
  EXPECT_TRUE(Read(settings).startsWith(QStringLiteral("ISO, DMY|"))) << Read(settings).toStdString();
}

// The window keeps its connection from one statement to the next. Whatever a statement leaves in
// that session is gone when the next one runs, which finds the program session's settings and
// nothing else: each probe answers in the window as on the program's connection, after it answered
// otherwise in the run that left something behind.
TEST_F(TQueryExecutorFormTest, WhatAStatementLeavesInTheWindowsSessionDoesNotReachTheNext)
{
  auto form = Open();
  struct TCase
  {
    const char* Leaves;
    const char* Probe;
  };
  const TCase cases[] = {
      {"CREATE TEMP TABLE qe_rest AS SELECT 1 AS x", "SELECT COALESCE(to_regclass('pg_temp.qe_rest')::text, '-')"},
      {"SET work_mem TO '77MB'", "SHOW work_mem"},
      {"SELECT set_config('mirandol.client', 'fremd', false)", "SELECT current_setting('mirandol.client')"},
      {"SET ROLE zrrole", "SELECT current_user::text"},
      {"DECLARE qe_zeiger CURSOR WITH HOLD FOR SELECT 1", "SELECT count(*)::text FROM pg_cursors"},
      {"SELECT pg_advisory_lock(4711)",
       "SELECT count(*)::text FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid()"},
      // a transaction left open, with a setting of its own
      {"BEGIN; SET LOCAL work_mem TO '77MB'", "SHOW work_mem"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Leaves);
    const QString probe = QString::fromUtf8(c.Probe);
    const QString fresh = Read(probe);
    Run(*form, QString::fromUtf8(c.Leaves) + QStringLiteral("; ") + probe);
    ASSERT_TRUE(form->DBGrid()) << form->StatusText(0).toStdString();
    EXPECT_NE(Row(form->DBGrid()->model(), 0), QStringList{fresh});
    Run(*form, probe);
    ASSERT_TRUE(form->DBGrid()) << form->StatusText(0).toStdString();
    EXPECT_EQ(Row(form->DBGrid()->model(), 0), QStringList{fresh});
  }
  EXPECT_FALSE(Session().InTransaction());
}

TEST_F(TQueryExecutorFormTest, AdministratorIsNotLimited)
{
  auto form = Open();
  const QStringList statements = {QStringLiteral("SELECT nextval('qe_seq') AS n"), QStringLiteral("SELECT qe_write()"),
                                  QStringLiteral("select * into qe_kopie from qe_log"),
                                  QStringLiteral("DELETE FROM qe_log; SELECT count(*) FROM qe_kopie")};
  for (const QString& sql : statements) {
    SCOPED_TRACE(sql.toStdString());
    Run(*form, sql);
    EXPECT_EQ(form->StatusText(0), QStringLiteral("Abfrage ausgeführt"));
  }
  EXPECT_TRUE(fServices.Messages.isEmpty());
  EXPECT_EQ(Row(form->DBGrid()->model(), 0), QStringList({"1"}));
  EXPECT_EQ(Read(QStringLiteral("SELECT last_value || '/' || (SELECT count(*) FROM qe_log) FROM qe_seq")),
            QStringLiteral("1/0"));
  EXPECT_FALSE(Session().InTransaction());
}

TEST_F(TQueryExecutorFormTest, FeldnamenListsTheColumnsWithoutRunningTheStatement)
{
  BecomeMember();
  auto form = Open();
  form->Memo()->setPlainText(QStringLiteral("SELECT nextval('qe_seq') AS n, 'x'::varchar(20) AS \"Name mit Blank\", "
                                            "1.5::numeric(18,2) AS betrag, current_date AS datum, qe_write() AS w"));
  form->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  EXPECT_EQ(form->StatusText(0), QStringLiteral("Abfrage ausgeführt"));
  EXPECT_EQ(form->StatusText(2), QStringLiteral("5"));
  ASSERT_TRUE(form->DBGrid());
  const QAbstractItemModel* model = form->DBGrid()->model();
  EXPECT_EQ(Header(model), QStringList({"Name", "Typ"}));
  ASSERT_EQ(model->rowCount(), 5);
  EXPECT_EQ(Row(model, 0), QStringList({"n", "bigint"}));
  EXPECT_EQ(Row(model, 1), QStringList({"Name mit Blank", "character varying(20)"}));
  EXPECT_EQ(Row(model, 2), QStringList({"betrag", "numeric(18,2)"}));
  EXPECT_EQ(Row(model, 3), QStringList({"datum", "date"}));
  EXPECT_EQ(Row(model, 4), QStringList({"w", "integer"}));
  EXPECT_EQ(Untouched(), QStringLiteral("false0"));

  form->Memo()->setPlainText(QStringLiteral("SELECT * FORM qe_log"));
  form->FeldnamenAnzeigen();
  EXPECT_THAT(form->StatusText(0).toStdString(), HasSubstr("syntax error at or near \"FORM\""));
  EXPECT_EQ(form->StatusText(1), QString());
  EXPECT_EQ(form->StatusText(2), QString());
  EXPECT_EQ(form->DBGrid(), nullptr);
  EXPECT_FALSE(noxGlobals->InTransaction());
}

TEST_F(TQueryExecutorFormTest, CopiesTheWholeResultWithHeaderAndCtrlCTheSelectedCells)
{
  auto form = Open();
  Run(*form, QStringLiteral("SELECT g AS nr, 'Zeile ' || g AS text, g * 0.5 AS halb FROM generate_series(1, 1200) g"));
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("alt"));

  // All rows, also those the grid has not received yet.
  form->findChild<QPushButton*>(QStringLiteral("ZwischenablageButton"))->click();
  const QStringList lines = clipboard->text().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 1201);
  EXPECT_EQ(lines.first(), QStringLiteral("nr\ttext\thalb"));
  EXPECT_EQ(lines.at(1), QStringLiteral("1\tZeile 1\t0,5"));
  EXPECT_EQ(lines.last(), QStringLiteral("1200\tZeile 1200\t600,0"));

  QTableView* grid = form->DBGrid();
  QItemSelectionModel* selection = grid->selectionModel();
  selection->clearSelection();
  for (const auto& [row, column] : {std::pair{2, 1}, std::pair{0, 2}, std::pair{0, 0}})
    selection->select(grid->model()->index(row, column), QItemSelectionModel::Select);
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), QStringLiteral("1\t0,5\nZeile 3"));
}

TEST_F(TQueryExecutorFormTest, ToolBarOfTheMainWindowAndItsHistoryButtonsWalkTheStatementsRun)
{
  // The main window's tool bar as the program builds it: two buttons waiting for their function.
  QMainWindow mainWindow;
  auto* bar = new QToolBar(&mainWindow);
  bar->setObjectName(QStringLiteral("QueryExecutorToolBar"));
  QToolButton* buttons[2];
  for (int i = 0; i < 2; ++i) {
    buttons[i] = new QToolButton(bar);
    buttons[i]->setObjectName(i == 0 ? QStringLiteral("QueryExecutorHistoryPreviousButton")
                                     : QStringLiteral("QueryExecutorHistoryNextButton"));
    buttons[i]->setEnabled(false);
    buttons[i]->setToolTip(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    bar->addWidget(buttons[i]);
  }
  noxMainWindowServices().ToolBar = [bar](const QString& name) {
    return name == QLatin1String("QueryExecutorToolBar") ? bar : nullptr;
  };
  QToolButton* previous = buttons[0];
  QToolButton* next = buttons[1];
  bar->hide();
  {
    auto form = Open();
    // The window brings its tool bar when it becomes the active one.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    Run(*form, QStringLiteral("SELECT 1"));
    Run(*form, QStringLiteral("SELECT 2"));
    Run(*form, QStringLiteral("SELECT 2"));
    form->Memo()->setPlainText(QStringLiteral("SELECT 3 -- in Arbeit"));
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());

    QStringList shown;
    for (int i = 0; i < 3; ++i) {
      previous->click();
      shown << form->Memo()->toPlainText();
    }
    EXPECT_EQ(shown, QStringList({"SELECT 2", "SELECT 1", "SELECT 1"}));
    EXPECT_FALSE(previous->isEnabled());
    next->click();
    EXPECT_EQ(form->Memo()->toPlainText(), QStringLiteral("SELECT 2"));
    next->click();
    EXPECT_EQ(form->Memo()->toPlainText(), QStringLiteral("SELECT 3 -- in Arbeit"));
    EXPECT_FALSE(next->isEnabled());

    // A statement run from the history becomes the newest; the text in work still follows it.
    previous->click();
    previous->click();
    form->ExecuteActionExecute();
    EXPECT_EQ(form->DBGrid()->model()->index(0, 0).data().toString(), QStringLiteral("1"));
    next->click();
    EXPECT_EQ(form->Memo()->toPlainText(), QStringLiteral("SELECT 3 -- in Arbeit"));
    previous->click();
    EXPECT_EQ(form->Memo()->toPlainText(), QStringLiteral("SELECT 1"));
  }
  // Without the window the buttons wait again.
  EXPECT_FALSE(previous->isEnabled());
  EXPECT_EQ(next->toolTip(), QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
  previous->click();
  ResetMainWindowServices();
}

TEST_F(TQueryExecutorFormTest, TheTextIsBackAfterReopening)
{
  const QString text = QStringLiteral("-- Übersicht der Filme\nSELECT * FROM Film\nWHERE Titel LIKE 'ä%'");
  {
    auto form = Open();
    EXPECT_EQ(form->Memo()->toPlainText(), QString());
    form->Memo()->setPlainText(text);
    form->close();
  }
  QFile file(TQueryExecutorForm::SQLFileName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  EXPECT_EQ(QString::fromUtf8(file.readAll()), text);
  EXPECT_TRUE(file.fileName().endsWith(QStringLiteral("/QueryExecutor/queryexecutor.sql")));
  file.close();

  // A window that was never shown has not read the file and leaves it alone.
  {
    TQueryExecutorForm hidden;
    hidden.close();
  }
  auto form = Open();
  EXPECT_EQ(form->Memo()->toPlainText(), text);
}

} // namespace
