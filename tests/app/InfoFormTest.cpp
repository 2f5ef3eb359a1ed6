// "Programm": the database row, the program's sessions for an administrator and for a plain member,
// "Auto Refresh", the clipboard copy and the ping of the database host.

#include "app/InfoForm.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "shell/VerleihDataUnit.h"
#include "support/ScreenCheck.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/TestHttpServer.h"
#include "support/TestRoles.h"
#include "support/WaitLimit.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

namespace {

// The tests show the window and compare its labels, session grid and messages with what the
// database or the session reports. The fixture supplies the global VerleihData, whose server text
// the ping uses, a recorder for messages and extra logins as plain members. What the window shows
// depends on the session current when it is built, so a test switches sessions and sets their
// properties before it creates the form. The ping target's text rule is checked on its own,
// without a database.
TEST(TInfoFormPing, TargetIsTheServerTextCutBeforeItsLastComma)
{
  const std::pair<const char*, const char*> cases[] = {
      {"srv,1433", "srv"},
      {"srv", "srv"},
      {"10.0.0.5,5432", "10.0.0.5"},
      {"a,b,5432", "a,b"},
      {"/var/run/postgresql", "/var/run/postgresql"},
  };
  for (const auto& [text, target] : cases)
    EXPECT_EQ(TInfoForm::PingTarget(QString::fromLatin1(text)), QString::fromLatin1(target)) << text;
}

// The values of one grid column.
QStringList Column(const QStandardItemModel* model, const QString& name)
{
  // A missing column leaves -1 and gives an empty list, so a comparison with expected values fails
  // instead of reading another column. If a name occurred twice, the last column would count.
  int column = -1;
  for (int i = 0; i < model->columnCount(); ++i)
    if (model->headerData(i, Qt::Horizontal).toString() == name)
      column = i;
  QStringList values;
  for (int row = 0; column >= 0 && row < model->rowCount(); ++row)
    values.append(model->index(row, column).data().toString());
  return values;
}

// Members are destroyed in reverse order of declaration, so fRoles would end before fMembers.
// TearDown therefore empties fMembers itself, which closes the sessions while their roles still
// exist.
class TInfoFormTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    VerleihData = &fVerleihData;
  }
  void TearDown() override
  {
    // The global points into this fixture and must not outlive it.
    VerleihData = nullptr;
    // PostgreSQL refuses to drop a database that still has sessions, so these end before the base
    // class cleans up.
    fMembers.clear();
    TDatabaseTest::TearDown();
  }

  // A session of a new plain member of zrrole, as the program opens it.
  TnoxGlobals& MemberSession()
  {
    TnoxConnectionParams params = fDatabase->Params();
    params.User = fRoles.Create(QStringLiteral("mirandol_info"), QStringLiteral("zrrole"));
    // The vector holds pointers, so a reference returned earlier stays valid when a later call
    // makes the vector grow.
    fMembers.push_back(std::make_unique<TnoxGlobals>());
    fMembers.back()->Connect(params);
    return *fMembers.back();
  }

  TVerleihData fVerleihData;
  TFormServicesRecorder fServices;
  std::vector<std::unique_ptr<TnoxGlobals>> fMembers;
  TTestRoles fRoles; // ends after the test's database
};

TEST_F(TInfoFormTest, AdministratorSeesTheProgramsSessionsWithoutTheSuperuser)
{
  // The session stays open in fMembers after this line. It has to exist before the form is shown,
  // because the grid is checked without any refresh.
  const QString member = MemberSession().Username();
  TInfoForm form(nullptr);
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Programm"));
  EXPECT_EQ(form.DBVersion()->text(), ExecSQLString(QStringLiteral("SELECT DBVersion FROM DB")));
  EXPECT_FALSE(form.findChild<QLabel*>(QStringLiteral("Zeitstempel"))->text().isEmpty());
  EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Language"))->text(),
            ExecSQLString(QStringLiteral("SELECT current_setting('lc_messages')")));
  EXPECT_TRUE(form.SQLServerVersionLabel()->text().startsWith(QStringLiteral("PostgreSQL 15 - PostgreSQL Build: 15.")))
      << form.SQLServerVersionLabel()->text().toStdString();
  EXPECT_TRUE(form.LoginQueryOpen());

  const QStandardItemModel* grid = form.LoginModel();
  QStringList headers;
  for (int i = 0; i < grid->columnCount(); ++i)
    headers.append(grid->headerData(i, Qt::Horizontal).toString());
  EXPECT_EQ(headers, QStringLiteral("database_name program_name login_name host_name login_time command last_read "
                                    "last_write last_request_start_time client_net_address client_tcp_port")
                         .split(QLatin1Char(' ')));
  // The administrator's own session is the superuser's; other databases' sessions stay out.
  EXPECT_EQ(Column(grid, QStringLiteral("login_name")), QStringList{member});
  EXPECT_EQ(Column(grid, QStringLiteral("database_name")), QStringList{fDatabase->Name()});
  EXPECT_EQ(Column(grid, QStringLiteral("program_name")), QStringList{QStringLiteral("Mirandol")});

  form.Button1Click();
  const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
  // One line of captions and one for the single session; a line break at the end would make a
  // third, empty entry.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines.at(0), headers.join(QLatin1Char('\t')));
  EXPECT_TRUE(lines.at(1).startsWith(fDatabase->Name() + QStringLiteral("\tMirandol\t") + member + QLatin1Char('\t')));
}

TEST_F(TInfoFormTest, AutoRefreshReadsTheSessionsEverySecondUntilUnticked)
{
  MemberSession();
  TInfoForm form(nullptr);
  form.show();
  ASSERT_EQ(form.LoginModel()->rowCount(), 1);
  EXPECT_FALSE(form.Timer()->isActive());
  EXPECT_EQ(form.Timer()->interval(), 1000);

  QTest::mouseClick(form.AutoRefreshCheckBox(), Qt::LeftButton);
  EXPECT_TRUE(form.Timer()->isActive());
  MemberSession();
  // Nothing but the timer reads the sessions again here, so the second row proves a tick. The
  // macro keeps events running while it waits.
  QTRY_COMPARE_WITH_TIMEOUT(form.LoginModel()->rowCount(), 2, kWaitLimitMs);

  QTest::mouseClick(form.AutoRefreshCheckBox(), Qt::LeftButton);
  EXPECT_FALSE(form.Timer()->isActive());
  MemberSession();
  // Longer than the interval of 1000 ms, so a timer still running would have ticked and found the
  // third session.
  QTest::qWait(1300);
  EXPECT_EQ(form.LoginModel()->rowCount(), 2);
}

TEST_F(TInfoFormTest, PlainMemberSeesNoSessionsUnlessCustomer15)
{
  TnoxGlobals& member = MemberSession();
  // Makes the member's session the current one until the test ends; it must come before the form
  // is built.
  TUseSession use(member);
  {
    // The block ends the first form before the customer number changes, so the second form decides
    // afresh whether to read the sessions.
    TInfoForm form(nullptr);
    form.show();
    EXPECT_FALSE(form.LoginQueryOpen());
    EXPECT_EQ(form.LoginModel()->rowCount(), 0);
    EXPECT_EQ(form.DBVersion()->text(), ExecSQLString(QStringLiteral("SELECT DBVersion FROM DB")));
    EXPECT_TRUE(form.SQLServerVersionLabel()->isVisible());
    form.AutoRefreshCheckBox()->setChecked(true);
    // One interval of 1000 ms passes in this time, so the grid must stay empty even after a tick.
    QTest::qWait(1200);
    EXPECT_EQ(form.LoginModel()->rowCount(), 0);
  }
  // The role stays the same; the number set on the session alone opens the query, and the row
  // expected is the member's own session.
  member.SetNoxKundennummer(15);
  TInfoForm form(nullptr);
  form.show();
  EXPECT_TRUE(form.LoginQueryOpen());
  EXPECT_EQ(Column(form.LoginModel(), QStringLiteral("login_name")), QStringList{member.Username()});
}

TEST_F(TInfoFormTest, HostedServerHidesWhatItRunsOn)
{
  TnoxGlobals& member = MemberSession();
  TUseSession use(member);
  member.SetZRDatacenter(true);
  // With an address set, a hidden IPLabel cannot be explained by there being nothing to show.
  member.SetServerIP(QStringLiteral("10.1.2.3"));
  TInfoForm form(nullptr);
  form.show();
  for (const char* name : {"SQLServerVersionLabel", "SQLServerVersionLabelCaption", "InstanzName", "InstanzNameCaption",
                           "ProductLevel", "ProductLevelCaption", "IPLabel"}) {
    const auto* label = form.findChild<QLabel*>(QString::fromLatin1(name));
    // A label that was renamed fails here instead of being skipped.
    ASSERT_NE(label, nullptr) << name;
    EXPECT_FALSE(label->isVisible()) << name;
  }
  // Children of a window that is not shown all count as invisible, so one visible label proves
  // that the others were hidden on purpose.
  EXPECT_TRUE(form.DBVersion()->isVisible());
}

TEST_F(TInfoFormTest, PingTimesTheServerAndNamesTheHost)
{
  const QRegularExpression timeOnly(QStringLiteral("^Ping: \\d+ ms to 127\\.0\\.0\\.1$"));
  TTestHttpServer listening;
  // The short-lived server is given a port and releases it at the end of the block, which leaves a
  // port number where nobody listens.
  quint16 closedPort = 0;
  {
    TTestHttpServer gone;
    closedPort = gone.Port();
  }
  TInfoForm form(nullptr);
  form.show();

  // The port follows the comma, yet the message must name the host alone, as the anchored pattern
  // demands.
  fVerleihData.FServer = QStringLiteral("127.0.0.1,%1").arg(listening.Port());
  form.PingButtonClick();
  ASSERT_EQ(fServices.Messages.size(), 1);
  EXPECT_TRUE(timeOnly.match(fServices.Messages.at(0)).hasMatch()) << fServices.Messages.at(0).toStdString();
  // A widget has the focus only in an active window, and a test run may not get its window
  // activated.
  EXPECT_TRUE(form.OKButton()->hasFocus() || !form.isActiveWindow());

  fServices.Messages.clear();
  fVerleihData.FServer = QStringLiteral("127.0.0.1,%1").arg(closedPort);
  form.PingButtonClick();
  // A failed attempt gives two messages: first the reason under a heading, then the time as usual.
  ASSERT_EQ(fServices.Messages.size(), 2);
  EXPECT_TRUE(fServices.Messages.at(0).startsWith(QStringLiteral("Ping nach 127.0.0.1\n")));
  // Only the presence of a reason is checked, not its wording, which may differ between systems.
  EXPECT_GT(fServices.Messages.at(0).size(), QStringLiteral("Ping nach 127.0.0.1\n").size());
  EXPECT_TRUE(timeOnly.match(fServices.Messages.at(1)).hasMatch()) << fServices.Messages.at(1).toStdString();

  // The test server listens on a Unix socket: the server itself answers.
  fServices.Messages.clear();
  fVerleihData.FServer.clear();
  form.PingButtonClick();
  ASSERT_EQ(fServices.Messages.size(), 1);
  // With an empty server text the host comes from the database connection. Section 1 is everything
  // after " ms to ", so the measured time does not matter.
  EXPECT_EQ(fServices.Messages.at(0).section(QStringLiteral(" ms to "), 1), Session().Connection().hostName());
}

TEST_F(TInfoFormTest, LooksRightWithItsGermanTexts)
{
  MemberSession();
  QWidget mainWindow;
  mainWindow.setGeometry(40, 30, 1024, 700);
  TInfoForm form(nullptr, &mainWindow);
  // A widget with a parent would otherwise be drawn inside it; the flag makes the form a window of
  // its own while it keeps its parent.
  form.setWindowFlag(Qt::Window);
  form.show();
  TPictures pictures;
  const QImage picture = pictures.Take(form, QStringLiteral("InfoForm.png"));
  EXPECT_TRUE(form.ScaleMemo()->toPlainText().startsWith(QStringLiteral("Pixels per Inch: ")));
  // The text gives the parent's top before its left: with x 40 and y 30 it reads "30, 40, 1024,
  // 700".
  EXPECT_EQ(form.DimensionLabel()->text(), QStringLiteral("%1, %2, 1024, 700").arg(mainWindow.y()).arg(mainWindow.x()));
  EXPECT_EQ(form.TableSizeLabel()->text(), QStringLiteral("0 kB"));
  EXPECT_EQ(form.WindowsVersionLabel()->text(), Session().WindowsVersion());
  const std::pair<const char*, const char*> texts[] = {
      {"ZeitstempelCaption", "DB-TimeStamp:"},     {"LanguageCaption", "Sprache"},
      {"ScaleCaption", "Skalierungsinfos:"},       {"DimensionCaption", "Fenster:"},
      {"TableSizeCaption", "Virtuelle Tabellen:"}, {"WindowsVersionCaption", "Client WIndows:"},
  };
  for (const auto& [name, text] : texts) {
    const auto* label = form.findChild<QLabel*>(QString::fromLatin1(name));
    ASSERT_NE(label, nullptr) << name;
    // The texts are read as UTF-8 because the button list below, compared the same way, contains
    // an umlaut; object names are plain ASCII.
    EXPECT_EQ(label->text(), QString::fromUtf8(text));
    ExpectSeen(label, picture);
    ExpectTextFits(label, label->text(), 0);
  }
  const std::pair<const char*, const char*> buttons[] = {{"Button1", "Zwischenablage"},
                                                         {"VTLogButton", "Log für Virtuelle Tabellen"},
                                                         {"PingButton", "Ping"},
                                                         {"OKButton", "OK"}};
  for (const auto& [name, text] : buttons) {
    const auto* button = form.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    // The "&" only marks a shortcut key and is not part of the wording. It is removed from a copy,
    // so the button keeps it for the size check.
    EXPECT_EQ(button->text().remove(QLatin1Char('&')), QString::fromUtf8(text));
    ExpectSeen(button, picture);
    ExpectSizeHintFits(button);
  }
  EXPECT_EQ(form.AutoRefreshCheckBox()->text(), QStringLiteral("Auto Refresh"));
  ExpectSeen(form.DBGrid(), picture);
}

} // namespace
