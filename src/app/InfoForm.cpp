/*
 * Shows what the program runs on and who is connected. The constructor places the window's own
 * panel into the layout of its base class, and each showing by the program fills it through
 * FillWindow, which also decides whether this user may see the sessions. RefreshLoginQuery obeys
 * that decision, whether FillWindow or the timer calls it, and rebuilds the model that the grid
 * displays and the copy button reads. The ping takes its host and port from PingAddress and
 * PingTarget.
 */
#include "app/InfoForm.h"

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/VirtualTableLogForm.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxTypes.h"
#include "platform/http/HttpGet.h"
#include "shell/VerleihDataUnit.h"
#include "ui_InfoForm.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QShowEvent>
#include <QtGui/QStandardItemModel>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QVBoxLayout>

namespace {

// The login of the server's own superuser; its sessions are not the program's users.
const QString kSuperuser = QStringLiteral("postgres");

} // namespace

// The model and the timer are children of the window and are freed with it. The cache module is
// not owned and may be null, which its users below check.
TInfoForm::TInfoForm(const TVirtualTableData* virtualTables, QWidget* parent)
    : TnoxBasisInfoForm(parent), fUi(std::make_unique<Ui::InfoForm>()), fVirtualTables(virtualTables),
      fLoginModel(new QStandardItemModel(this)), fTimer(new QTimer(this))
{
  setObjectName(QStringLiteral("InfoForm"));
  setWindowTitle(QStringLiteral("Programm"));
  auto* panel = new QWidget(this);
  // The designed form goes onto a panel of its own because the base class has already given the
  // window a layout.
  fUi->setupUi(panel);
  // The window's own rows stand between the base's server rows and its OK button.
  auto* column = static_cast<QVBoxLayout*>(layout());
  column->insertWidget(column->count() - 1, panel, 1);
  // Both grids' values start in one column, after the widest caption.
  if (auto* serverGrid = qobject_cast<QGridLayout*>(column->itemAt(column->indexOf(panel) - 1)->layout())) {
    int captionWidth = 0;
    // The search goes by object name through both grids, so a new caption label takes part in the
    // alignment only if its name ends in "Caption".
    for (const QLabel* caption : findChildren<QLabel*>(QRegularExpression(QStringLiteral("Caption$"))))
      captionWidth = qMax(captionWidth, caption->sizeHint().width());
    for (QGridLayout* grid : {serverGrid, fUi->InfoGrid}) {
      grid->setColumnMinimumWidth(0, captionWidth);
      grid->setColumnStretch(1, 1);
    }
  }
  if (auto* buttons = findChild<QDialogButtonBox*>()) {
    fOKButton = buttons->button(QDialogButtonBox::Ok);
    fOKButton->setObjectName(QStringLiteral("OKButton"));
  }
  DBGrid()->setModel(fLoginModel);
  // The timer is only prepared here; ticking the check box starts it, and the grid is then read
  // once a second.
  fTimer->setInterval(1000);
  connect(fTimer, &QTimer::timeout, this, &TInfoForm::RefreshLoginQuery);
  connect(AutoRefreshCheckBox(), &QCheckBox::toggled, fTimer,
          [this](bool on) { on ? fTimer->start() : fTimer->stop(); });
  connect(fUi->Button1, &QPushButton::clicked, this, &TInfoForm::Button1Click);
  connect(fUi->VTLogButton, &QPushButton::clicked, this, &TInfoForm::VTLogButtonClick);
  connect(fUi->PingButton, &QPushButton::clicked, this, &TInfoForm::PingButtonClick);
  resize(820, 640);
}

// Defined here because the header only declares Ui::InfoForm, and the unique_ptr needs the
// complete type to delete it.
TInfoForm::~TInfoForm() = default;

QString TInfoForm::DBQueryText() const
{
  // xmin changes with every write of the row, as the row version the window names its time stamp.
  return QStringLiteral("SELECT DB.*, DB.xmin::text AS Zeitstempel, s.ServerName, s.InstanzName, "
                        "(s.Edition || ' Build: ' || s.ProductVersion) AS Edition, s.ProductVersion, "
                        "s.ProductLevel, s.Collation, current_setting('lc_messages') AS Language "
                        "FROM DB CROSS JOIN dbo.fnServerInfo() s");
}

// The superuser's name is put into the text, while the database name stays a bound value. The
// aliases become the grid's headings, since RefreshLoginQuery takes them from the result's field
// names.
QString TInfoForm::LoginQuerySQL()
{
  return QStringLiteral(
             "SELECT a.datname AS database_name, a.application_name AS program_name, a.usename AS login_name, "
             "COALESCE(a.client_hostname, host(a.client_addr), '') AS host_name, a.backend_start AS login_time, "
             "a.state AS command, a.query_start AS last_read, a.state_change AS last_write, "
             "a.query_start AS last_request_start_time, host(a.client_addr) AS client_net_address, "
             "a.client_port AS client_tcp_port "
             "FROM pg_stat_activity a "
             "WHERE lower(a.application_name) = 'mirandol' AND lower(a.usename) <> '%1' AND lower(a.datname) LIKE lower(?) "
             "ORDER BY host_name, program_name, login_time, last_request_start_time")
      .arg(kSuperuser);
}

// "dbhost,5433" gives "dbhost"; a text without a comma comes back unchanged.
QString TInfoForm::PingTarget(const QString& serverText)
{
  const int comma = serverText.lastIndexOf(QLatin1Char(','));
  return comma < 0 ? serverText : serverText.left(comma);
}

// The base shows its own columns first; the two added here come from the extra columns that
// DBQueryText selects.
void TInfoForm::DBQueryAfterScroll(const QSqlRecord& record)
{
  TnoxBasisInfoForm::DBQueryAfterScroll(record);
  fUi->Zeitstempel->setText(record.value(QStringLiteral("Zeitstempel")).toString());
  fUi->Language->setText(record.value(QStringLiteral("Language")).toString());
}

void TInfoForm::showEvent(QShowEvent* event)
{
  TnoxBasisInfoForm::showEvent(event);
  // Spontaneous events come from the window system, for example when a minimised window is
  // restored. They do not read everything again.
  if (!event->spontaneous())
    FillWindow();
}

void TInfoForm::FillWindow()
{
  ScaleMemo()->setPlainText(QStringLiteral("Pixels per Inch: ")
                            + QString::number(qRound(screen() ? screen()->logicalDotsPerInch() : 96.0)));

  // A hosted server does not tell its customers what it runs on.
  const bool hideServer =
      noxGlobals->ZRDatacenter() && noxGlobals->Username().compare(kSuperuser, Qt::CaseInsensitive) != 0;
  // The labels are looked up by object name, and a name that is not found is skipped. Setting the
  // visibility both ways keeps a second showing correct.
  for (const char* name : {"SQLServerVersionLabel", "SQLServerVersionLabelCaption", "InstanzName", "InstanzNameCaption",
                           "ProductLevel", "ProductLevelCaption"})
    if (auto* label = findChild<QLabel*>(QString::fromLatin1(name)))
      label->setVisible(!hideServer);
  IPLabel()->setVisible(!hideServer);
  IPLabel()->setText(noxGlobals->ServerIP());

  // The text lists top, left, width and height of the main window, in this order; without a parent
  // it stays empty.
  const QWidget* mainWindow = parentWidget() ? parentWidget()->window() : nullptr;
  DimensionLabel()->setText(mainWindow ? QStringLiteral("%1, %2, %3, %4")
                                             .arg(mainWindow->y())
                                             .arg(mainWindow->x())
                                             .arg(mainWindow->width())
                                             .arg(mainWindow->height())
                                       : QString());
  // The integer division rounds down, so 2047 bytes show as 1 kB.
  const qint64 bytes = fVirtualTables ? fVirtualTables->GetVirtualTableDataSize() : 0;
  TableSizeLabel()->setText(QLocale().toString(bytes / 1024) + QStringLiteral(" kB"));

  const bool admin = VerleihData ? VerleihData->IsAdmin() : noxGlobals->UserIsAdmin();
  // This must be decided before the refresh below, which returns at once when it is false. The
  // model has been cleared by then, so such a user sees an empty grid.
  fLoginQueryOpen = admin || noxGlobals->noxKundennummer() == kKundeHansekino;
  fLoginModel->clear();
  RefreshLoginQuery();
  WindowsVersionLabel()->setText(noxGlobals->WindowsVersion());
}

void TInfoForm::RefreshLoginQuery()
{
  if (!fLoginQueryOpen)
    return;
  // The query runs before the model is cleared, so an exception from it leaves the previous rows
  // in place.
  QSqlQuery query = noxGlobals->Run(LoginQuerySQL(), {noxGlobals->Connection().databaseName()});
  const QSqlRecord columns = query.record();
  fLoginModel->clear();
  QStringList headers;
  for (int i = 0; i < columns.count(); ++i)
    headers.append(columns.fieldName(i));
  // Clearing the model also removed its headings, so they are set again on every refresh.
  fLoginModel->setHorizontalHeaderLabels(headers);
  while (query.next()) {
    QList<QStandardItem*> row;
    for (int i = 0; i < columns.count(); ++i) {
      auto* item = new QStandardItem;
      // The value is stored as it came from the query and not as text, so the view can format
      // dates and numbers itself.
      item->setData(query.value(i), Qt::DisplayRole);
      row.append(item);
    }
    fLoginModel->appendRow(row);
  }
}

// Copies what the model holds at this moment without asking the database again. A model without
// columns leaves an empty clipboard.
void TInfoForm::Button1Click()
{
  QStringList lines;
  QStringList cells;
  for (int column = 0; column < fLoginModel->columnCount(); ++column)
    cells.append(fLoginModel->headerData(column, Qt::Horizontal).toString());
  lines.append(cells.join(QLatin1Char('\t')));
  for (int row = 0; row < fLoginModel->rowCount(); ++row) {
    cells.clear();
    for (int column = 0; column < fLoginModel->columnCount(); ++column)
      cells.append(fLoginModel->index(row, column).data(Qt::DisplayRole).toString());
    lines.append(cells.join(QLatin1Char('\t')));
  }
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(lines.join(QLatin1Char('\n')));
}

void TInfoForm::VTLogButtonClick()
{
  TVirtualTableLogForm log(this);
  // Without a cache module the log shows the session's own container.
  log.FContainer = fVirtualTables ? fVirtualTables->Container() : noxGlobals->VirtualTableContainer;
  log.exec();
}

// The later source wins for the port: first 5432, then the connection's port, then the one set at
// login, then a number after the last comma of the server text. "dbhost,5433" therefore pings port
// 5433, while "dbhost,abc" keeps the port found before.
void TInfoForm::PingAddress(QString& serverText, int& port) const
{
  const QSqlDatabase& connection = noxGlobals->Connection();
  serverText = VerleihData && !VerleihData->Server().isEmpty() ? VerleihData->Server() : connection.hostName();
  port = connection.port() > 0 ? connection.port() : 5432;
  if (VerleihData && VerleihData->fServerPort > 0)
    port = VerleihData->fServerPort;
  const int comma = serverText.lastIndexOf(QLatin1Char(','));
  bool numeric = false;
  const int given = comma < 0 ? 0 : serverText.mid(comma + 1).trimmed().toInt(&numeric);
  if (numeric && given > 0)
    port = given;
}

void TInfoForm::PingButtonClick()
{
  QString serverText;
  int port = 0;
  PingAddress(serverText, port);
  const QString host = PingTarget(serverText);
  QElapsedTimer clock;
  clock.start();
  QString error;
  // A host that starts with a slash is a socket folder, so the round trip runs over the open
  // session and PingAddress's port is not used.
  if (host.startsWith(QLatin1Char('/'))) {
    // A Unix socket has no host to reach over the network; the server's answer is what counts.
    try {
      ExecSQL(QStringLiteral("SELECT 1"));
    } catch (const ENoxError& e) {
      error = e.Message();
    }
  } else {
    const TTcpConnectResult probe = TcpConnectTime(host, port);
    if (!probe.Ok)
      error = probe.Error;
  }
  // Read before any message appears, so that the time a user takes to close the error box does not
  // count.
  const qint64 milliseconds = clock.elapsed();
  if (!error.isEmpty())
    noxFormServices().ShowMessage(QStringLiteral("Ping nach ") + host + QLatin1Char('\n') + error);
  noxFormServices().ShowMessage(QStringLiteral("Ping: ") + QString::number(milliseconds) + QStringLiteral(" ms to ")
                                + host);
  // The focus returns to the OK button, so the next Enter closes the window and does not ping
  // again.
  if (fOKButton)
    fOKButton->setFocus();
}

// This accessor and those below are defined here because they need the complete Ui::InfoForm,
// which the header only declares.
QTableView* TInfoForm::DBGrid() const
{
  return fUi->DBGrid;
}

QCheckBox* TInfoForm::AutoRefreshCheckBox() const
{
  return fUi->AutoRefreshCheckBox;
}

QPlainTextEdit* TInfoForm::ScaleMemo() const
{
  return fUi->ScaleMemo;
}

QLabel* TInfoForm::DimensionLabel() const
{
  return fUi->DimensionLabel;
}

QLabel* TInfoForm::TableSizeLabel() const
{
  return fUi->TableSizeLabel;
}

QLabel* TInfoForm::IPLabel() const
{
  return fUi->IPLabel;
}

QLabel* TInfoForm::WindowsVersionLabel() const
{
  return fUi->WindowsVersionLabel;
}
