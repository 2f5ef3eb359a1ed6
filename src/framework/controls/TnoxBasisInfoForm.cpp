/*
 * Builds a dialog of caption and value rows and refills it from one database row whenever it is
 * shown. The constructor leaves the value labels empty; showEvent runs the statement from
 * DBQueryText through noxGlobals and passes the first record to DBQueryAfterScroll, which copies
 * columns into the labels by name. The column names in the statement and those read there must
 * therefore stay in step, also when a derived window replaces the statement.
 */
#include "framework/controls/TnoxBasisInfoForm.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

TnoxBasisInfoForm::TnoxBasisInfoForm(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("noxBasisInfoForm"));
  setWindowTitle(QStringLiteral("Info"));
  auto* layout = new QVBoxLayout(this);
  auto* maker = new QLabel(QStringLiteral("Brasko"), this);
  auto* program = new QLabel(QStringLiteral("Mirandol"), this);
  QFont title = program->font();
  title.setPointSize(title.pointSize() + 6);
  title.setBold(true);
  program->setFont(title);
  layout->addWidget(maker);
  layout->addWidget(program);
  auto* grid = new QGridLayout;
  // The last argument becomes the object name of the value label; AddRow names the caption after
  // it, so this row yields "ServerName" and "ServerNameCaption".
  fServerName = AddRow(grid, 0, QStringLiteral("Server:"), QStringLiteral("ServerName"));
  fInstanzName = AddRow(grid, 1, QStringLiteral("Instanz:"), QStringLiteral("InstanzName"));
  fSQLServerVersionLabel = AddRow(grid, 2, QStringLiteral("SQL-Server:"), QStringLiteral("SQLServerVersionLabel"));
  fProductLevel = AddRow(grid, 3, QStringLiteral("Level"), QStringLiteral("ProductLevel"));
  fDBVersion = AddRow(grid, 4, QStringLiteral("DB-Version:"), QStringLiteral("DBVersion"));
  layout->addLayout(grid);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

QLabel* TnoxBasisInfoForm::AddRow(QGridLayout* grid, int row, const QString& caption, const QString& name)
{
  auto* captionLabel = new QLabel(caption, this);
  captionLabel->setObjectName(name + QStringLiteral("Caption"));
  grid->addWidget(captionLabel, row, 0);
  auto* value = new QLabel(this);
  value->setObjectName(name);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(value, row, 1);
  return value;
}

QString TnoxBasisInfoForm::DBQuerySQL()
{
  // inet_server_addr() is null on a Unix-domain socket, hence 'localhost', and an empty
  // cluster_name gives way to the port. PostgreSQL folds the unquoted aliases to lower case;
  // QSqlRecord finds fields regardless of case, so the mixed-case names still match.
  return QStringLiteral(
      "SELECT DB.*, "
      "COALESCE(host(inet_server_addr()), 'localhost')::varchar(255) AS ServerName, "
      "COALESCE(NULLIF(current_setting('cluster_name'), ''), current_setting('port'))::varchar(255) AS InstanzName, "
      "split_part(version(), ' on ', 1)::varchar(255) AS Edition, "
      "current_setting('server_version')::varchar(255) AS ProductVersion, "
      "current_setting('server_version_num')::varchar(255) AS ProductLevel, "
      "(SELECT COALESCE(daticulocale, datcollate) FROM pg_database WHERE datname = current_database())"
      "::varchar(255) AS Collation, "
      "current_setting('lc_messages') AS Language "
      "FROM DB");
}

QString TnoxBasisInfoForm::ServerVersionText(const QString& productVersion, const QString& edition)
{
  bool ok = false;
  // Only the part before the first dot counts: "15.4" gives 15. Empty or non-numeric text leaves
  // ok false and ends in the first branch below.
  const int major = productVersion.section(QLatin1Char('.'), 0, 0).toInt(&ok);
  QString text;
  // "9.6" lands here, 10 to 14 in the next branch, 15 and above in the last.
  if (!ok || major < 10)
    text = QStringLiteral("PostgreSQL Version nicht unterstützt");
  else if (major < 15)
    text = QStringLiteral("PostgreSQL %1 - wird nicht mehr unterstützt").arg(major);
  else
    text = QStringLiteral("PostgreSQL %1").arg(major);
  return text + QStringLiteral(" - ") + edition;
}

void TnoxBasisInfoForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  QSqlQuery query = noxGlobals->Run(DBQueryText());
  // Without a row the labels keep what they showed before.
  if (query.next())
    DBQueryAfterScroll(query.record());
}

void TnoxBasisInfoForm::DBQueryAfterScroll(const QSqlRecord& record)
{
  fServerName->setText(record.value(QStringLiteral("ServerName")).toString());
  fInstanzName->setText(record.value(QStringLiteral("InstanzName")).toString());
  fProductLevel->setText(record.value(QStringLiteral("ProductLevel")).toString());
  // DBVersion has no alias in the statement; it comes from the table's own columns through DB.*.
  fDBVersion->setText(record.value(QStringLiteral("DBVersion")).toString());
  fSQLServerVersionLabel->setText(ServerVersionText(record.value(QStringLiteral("ProductVersion")).toString(),
                                                    record.value(QStringLiteral("Edition")).toString()));
}
