#include "shell/QueryExecutorForm.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxSqlMonitor.h"
#include "framework/forms/noxActionButton.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/core/DatabaseErrorText.h"
#include "ui_QueryExecutorForm.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QSaveFile>
#include <QtCore/QTime>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QCloseEvent>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <libpq-fe.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

struct TPgResultDeleter
{
  void operator()(PGresult* result) const { PQclear(result); }
};
using TPgResultPtr = std::unique_ptr<PGresult, TPgResultDeleter>;

// Rows handed to the grid at a time: the view asks for more as it scrolls towards the end, so a
// large result costs the first paint no more than a small one.
constexpr int kFetchStep = 500;
// Rows that sizing the columns to their contents looks at.
constexpr int kSizingRows = 100;
constexpr int kMaxColumnWidth = 500;

// Type oids shown as numbers or dates.
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kOidOid = 26;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kMoneyOid = 790;
constexpr Oid kDateOid = 1082;
constexpr Oid kTimestampOid = 1114;
constexpr Oid kTimestampTzOid = 1184;
constexpr Oid kNumericOid = 1700;

enum class TColumnKind { Text, Integer, Decimal, Date, Timestamp };

TColumnKind KindOf(Oid oid)
{
  switch (oid) {
  case kInt8Oid:
  case kInt2Oid:
  case kInt4Oid:
  case kOidOid:
  case kMoneyOid: return TColumnKind::Integer;
  case kFloat4Oid:
  case kFloat8Oid:
  case kNumericOid: return TColumnKind::Decimal;
  case kDateOid: return TColumnKind::Date;
  case kTimestampOid:
  case kTimestampTzOid: return TColumnKind::Timestamp;
  default: return TColumnKind::Text;
  }
}

// "2026-03-01" as "01.03.2026"; anything else ("infinity", years BC) as the server wrote it.
QString GermanDate(const char* text, int length)
{
  if (length < 10 || text[4] != '-' || text[7] != '-')
    return QString::fromUtf8(text, length);
  QString date = QString::fromLatin1(text + 8, 2) + QLatin1Char('.') + QString::fromLatin1(text + 5, 2)
                 + QLatin1Char('.') + QString::fromLatin1(text, 4);
  if (length > 10)
    date += QString::fromUtf8(text + 10, length - 10);
  return date;
}

// A result read straight from libpq. The values stay in libpq's compact text form; a cell becomes a
// text only when the grid paints it, and the grid receives the rows in steps as it scrolls.
class TQueryResultModel : public QAbstractTableModel
{
public:
  TQueryResultModel(TPgResultPtr result, QObject* parent)
      : QAbstractTableModel(parent), fResult(std::move(result)), fRows(PQntuples(fResult.get())),
        fColumns(PQnfields(fResult.get())), fFetched(std::min(fRows, kFetchStep))
  {
    fKinds.reserve(fColumns);
    for (int column = 0; column < fColumns; ++column)
      fKinds.push_back(KindOf(PQftype(fResult.get(), column)));
  }

  int TotalRows() const { return fRows; }

  QString Text(int row, int column) const
  {
    PGresult* result = fResult.get();
    if (PQgetisnull(result, row, column))
      return QString();
    const char* text = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (fKinds[column]) {
    case TColumnKind::Decimal: {
      QString number = QString::fromLatin1(text, length);
      number.replace(QLatin1Char('.'), QLatin1Char(','));
      return number;
    }
    case TColumnKind::Date:
    case TColumnKind::Timestamp: return GermanDate(text, length);
    default: return QString::fromUtf8(text, length);
    }
  }

  QString ColumnName(int column) const { return QString::fromUtf8(PQfname(fResult.get(), column)); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : fFetched; }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : fColumns; }

  bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && fFetched < fRows; }

  void fetchMore(const QModelIndex& parent) override
  {
    if (parent.isValid() || fFetched >= fRows)
      return;
    const int count = std::min(kFetchStep, fRows - fFetched);
    beginInsertRows(QModelIndex(), fFetched, fFetched + count - 1);
    fFetched += count;
    endInsertRows();
  }

  QVariant data(const QModelIndex& index, int role) const override
  {
    if (!index.isValid() || index.row() >= fFetched)
      return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
      return Text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
      const TColumnKind kind = fKinds[index.column()];
      if (kind == TColumnKind::Integer || kind == TColumnKind::Decimal)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override
  {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section < fColumns)
      return ColumnName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
  }

private:
  TPgResultPtr fResult;
  int fRows;
  int fColumns;
  int fFetched;
  std::vector<TColumnKind> fKinds;
};

// Sizes every column to the wider of its header and the texts of its first kSizingRows rows, at most
// kMaxColumnWidth, as the grid's own sizing to contents does: a text measured in the grid's font with
// the margins the delegate puts around it, and the grid line. The grid's own sizing asks the delegate
// for every one of those cells, which builds the cell's whole style and lays its text out as a
// paragraph: for a result of a hundred columns that took longer than painting it. A text that comes
// again (a 0, a date) is measured once.
void SizeColumnsToContents(QTableView& grid, const TQueryResultModel& model)
{
  const QFontMetrics metrics(grid.font());
  const int margins =
      2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + (grid.showGrid() ? 1 : 0);
  QHeaderView* header = grid.horizontalHeader();
  const int rows = std::min(model.rowCount(), kSizingRows);
  QHash<QString, int> measured;
  for (int column = 0; column < model.columnCount(); ++column) {
    int width = header->sectionSizeHint(column);
    for (int row = 0; row < rows; ++row) {
      const QString text = model.Text(row, column);
      if (text.isEmpty())
        continue;
      auto known = measured.constFind(text);
      if (known == measured.constEnd()) {
        int textWidth = 0;
        // a text of several lines is as wide as its widest line
        for (const QStringView line : QStringView(text).split(QLatin1Char('\n')))
          textWidth = std::max(textWidth, metrics.horizontalAdvance(line.toString()));
        known = measured.insert(text, textWidth);
      }
      width = std::max(width, *known + margins);
    }
    header->resizeSection(column, std::min(width, kMaxColumnWidth));
  }
}

// Raises the server's message unless the result is a good one. A COPY that waits for data or
// sends it is ended first, so that the connection stays usable.
TPgResultPtr Checked(PGconn* conn, PGresult* raw, const QString& sql)
{
  TPgResultPtr result(raw);
  const ExecStatusType status = PQresultStatus(result.get());
  if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK || status == PGRES_EMPTY_QUERY)
    return result;
  if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
    if (status == PGRES_COPY_OUT) {
      char* buffer = nullptr;
      while (PQgetCopyData(conn, &buffer, 0) > 0)
        PQfreemem(buffer);
    } else {
      PQputCopyEnd(conn, "abgebrochen");
    }
    while (PGresult* rest = PQgetResult(conn))
      PQclear(rest);
    throw ENoxError(QStringLiteral("COPY kann im Query Executor nicht ausgeführt werden."));
  }
  QString text = QString::fromUtf8(PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY)).trimmed();
  const QString serverText =
      QString::fromUtf8(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn)).trimmed();
  if (text.isEmpty())
    text = serverText;
  throw ENoxDatabaseError(text, QString::fromUtf8(PQresultErrorField(result.get(), PG_DIAG_SQLSTATE)), serverText, sql);
}

// Runs the statement and keeps its whole result. `single` sends it through the extended protocol,
// which takes exactly one statement: a second one could end the read-only transaction
// ("COMMIT; SELECT ...") and run outside it.
TPgResultPtr Execute(PGconn* conn, const QString& sql, bool single)
{
  if (noxSqlTraceHook)
    noxSqlTraceHook(sql, {});
  const QByteArray utf8 = sql.toUtf8();
  PGresult* result = single ? PQexecParams(conn, utf8.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)
                            : PQexec(conn, utf8.constData());
  return Checked(conn, result, sql);
}

// An element of a PostgreSQL array literal: quoted, with quotes and backslashes escaped.
QByteArray ArrayElement(const QByteArray& text)
{
  QByteArray element = text;
  element.replace('\\', "\\\\");
  element.replace('"', "\\\"");
  return '"' + element + '"';
}

// The columns the statement would return, as a result of "Name" and "Typ", without running it:
// the server prepares the statement and describes it, and format_type names the types as they
// are written in SQL.
TPgResultPtr Describe(PGconn* conn, const QString& sql)
{
  if (noxSqlTraceHook)
    noxSqlTraceHook(sql, {});
  Checked(conn, PQprepare(conn, "", sql.toUtf8().constData(), 0, nullptr), sql);
  const TPgResultPtr described = Checked(conn, PQdescribePrepared(conn, ""), sql);
  QByteArrayList names;
  QByteArrayList types;
  QByteArrayList modifiers;
  for (int column = 0; column < PQnfields(described.get()); ++column) {
    names << ArrayElement(PQfname(described.get(), column));
    types << QByteArray::number(PQftype(described.get(), column));
    modifiers << QByteArray::number(PQfmod(described.get(), column));
  }
  const QByteArray values[] = {'{' + names.join(',') + '}', '{' + types.join(',') + '}',
                               '{' + modifiers.join(',') + '}'};
  const char* texts[] = {values[0].constData(), values[1].constData(), values[2].constData()};
  static const char* const kFieldsSql =
      "SELECT t.name AS \"Name\", format_type(t.typ, t.mods) AS \"Typ\" "
      "FROM unnest($1::text[], $2::oid[], $3::int[]) WITH ORDINALITY AS t(name, typ, mods, nr) ORDER BY t.nr";
  return Checked(conn, PQexecParams(conn, kFieldsSql, 3, nullptr, texts, nullptr, nullptr, 0),
                 QString::fromLatin1(kFieldsSql));
}

// The connection the window's statements run on. It is the window's own: what a statement leaves in
// its session (advisory locks, prepared statements, settings, temporary tables, cursors, a
// transaction left open) never reaches the program's connection, on which other windows rely: an
// advisory lock left there blocked the invoice numbering of other workstations. It reaches the same
// database as the same user with the settings the program's session has made (date style, client
// name, search path ...); the program's temporary tables are not seen.
//
// It is kept for the session, since opening one costs more than most statements, and after every
// run it is brought back to what a new connection is: an open transaction is rolled back and
// DISCARD ALL ends the rest (settings, locks, prepared statements, temporary tables, cursors,
// listeners), before the next run gives it the program session's settings again. A connection that
// cannot be reset so is closed, and the next run opens another.
class TAbfrageVerbindung
{
public:
  // The connection for the next run, with the program session's settings as they are now.
  PGconn* Fuer(const TnoxGlobals& session)
  {
    if (fConnection && PQstatus(fConnection.get()) == CONNECTION_OK) {
      try {
        session.CopySettingsTo(fConnection.get());
        return fConnection.get();
      } catch (const ENoxError&) {
        fConnection.reset(); // broken since its last run: a new one follows
      }
    }
    fConnection = session.OpenOwnConnection();
    return fConnection.get();
  }

  // After a run, whatever it left.
  void Zuruecksetzen()
  {
    PGconn* conn = fConnection.get();
    if (!conn)
      return;
    const auto run = [conn](const char* sql) {
      const TPgResultPtr result(PQexec(conn, sql));
      return PQresultStatus(result.get()) == PGRES_COMMAND_OK;
    };
    const PGTransactionStatusType status = PQtransactionStatus(conn);
    const bool idle =
        status == PQTRANS_IDLE || ((status == PQTRANS_INTRANS || status == PQTRANS_INERROR) && run("ROLLBACK"));
    if (!idle || !run("DISCARD ALL"))
      fConnection.reset();
  }

private:
  TnoxGlobals::TOwnConnection fConnection;
};

TnoxSessionMemory<TAbfrageVerbindung> AbfrageVerbindung;

// Runs `work` on the window's connection as the user may: an administrator as it is, anyone else in
// a read-only transaction; the connection is reset afterwards, also after a failure.
TPgResultPtr AsUserMay(bool admin, const std::function<TPgResultPtr(PGconn*)>& work)
{
  if (!noxGlobals)
    throw ENoxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
  TAbfrageVerbindung& verbindung = AbfrageVerbindung.For(*noxGlobals);
  PGconn* connection = verbindung.Fuer(*noxGlobals);
  struct TReset
  {
    TAbfrageVerbindung& Verbindung;
    ~TReset() { Verbindung.Zuruecksetzen(); }
  } reset{verbindung};
  if (!admin)
    Checked(connection, PQexec(connection, "BEGIN READ ONLY"), QStringLiteral("BEGIN READ ONLY"));
  return work(connection);
}

bool IsAdmin()
{
  return noxGlobals && noxGlobals->UserIsAdmin();
}

void PutOnClipboard(const QString& text)
{
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text);
}

} // namespace

TQueryExecutorForm::TQueryExecutorForm(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::QueryExecutorForm>())
{
  fUi->setupUi(this);
  setObjectName(QStringLiteral("QueryExecutorForm"));
  ScriptButton()->hide();
  fUi->Memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  fUi->Splitter->setStretchFactor(0, 1);
  fUi->Splitter->setStretchFactor(1, 2);

  const int widths[] = {0, 150, 80};
  for (int panel = 0; panel < 3; ++panel) {
    auto* label = new QLabel(fUi->StatusBar);
    label->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
    if (panel == 0) {
      // a long error message must not widen the window
      label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      label->setMinimumWidth(200);
    } else {
      label->setMinimumWidth(widths[panel]);
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    fUi->StatusBar->addPermanentWidget(label, panel == 0 ? 1 : 0);
    fStatusPanels[panel] = label;
  }

  ExecuteAction = new QAction(QStringLiteral("Execute"), this);
  ExecuteAction->setObjectName(QStringLiteral("ExecuteAction"));
  ExecuteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  ExecuteAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(ExecuteAction);
  connect(ExecuteAction, &QAction::triggered, this, [this] { ExecuteActionExecute(); });
  connect(fUi->ExecuteButton, &QPushButton::clicked, ExecuteAction, &QAction::trigger);
  connect(fUi->Button1, &QPushButton::clicked, this, [this] { FeldnamenAnzeigen(); });
  connect(fUi->ZwischenablageButton, &QPushButton::clicked, this, [this] { ZwischenablageKopieren(); });

  HistoryPreviousAction = new QAction(QStringLiteral("<"), this);
  HistoryPreviousAction->setObjectName(QStringLiteral("HistoryPreviousAction"));
  HistoryNextAction = new QAction(QStringLiteral(">"), this);
  HistoryNextAction->setObjectName(QStringLiteral("HistoryNextAction"));
  connect(HistoryPreviousAction, &QAction::triggered, this, [this] { HistoryPrevious(); });
  connect(HistoryNextAction, &QAction::triggered, this, [this] { HistoryNext(); });
  BindHistoryButton(QStringLiteral("QueryExecutorHistoryPreviousButton"), HistoryPreviousAction);
  BindHistoryButton(QStringLiteral("QueryExecutorHistoryNextButton"), HistoryNextAction);
  UpdateHistoryActions();

  InitBasisForm();
}

TQueryExecutorForm::~TQueryExecutorForm()
{
  for (const TBoundButton& bound : fBoundButtons) {
    if (!bound.Button)
      continue;
    bound.Button->disconnect(this);
    bound.Button->setEnabled(bound.WasEnabled);
    bound.Button->setToolTip(bound.ToolTip);
  }
}

QString TQueryExecutorForm::SQLFileName()
{
  return QDir(GetUserDataFolder()).filePath(QStringLiteral("QueryExecutor/queryexecutor.sql"));
}

void TQueryExecutorForm::BindHistoryButton(const QString& name, QAction* action)
{
  QToolBar* bar = noxMainWindowServices().ToolBar(QStringLiteral("QueryExecutorToolBar"));
  auto* button = bar ? bar->findChild<QToolButton*>(name) : nullptr;
  if (!button)
    return;
  fBoundButtons.append({button, action, button->isEnabled(), button->toolTip()});
  button->setToolTip(QString());
  BindButtonEnabling(button, action);
}

QPlainTextEdit* TQueryExecutorForm::Memo() const
{
  return fUi->Memo;
}

QAbstractItemModel* TQueryExecutorForm::ResultModel() const
{
  return fGrid ? fGrid->model() : nullptr;
}

QString TQueryExecutorForm::StatusText(int panel) const
{
  return panel >= 0 && panel < 3 ? fStatusPanels[panel]->text() : QString();
}

QString TQueryExecutorForm::Statement() const
{
  const QTextCursor cursor = fUi->Memo->textCursor();
  // the editor marks line ends inside a selection with the paragraph separator
  QString text = cursor.hasSelection() ? cursor.selectedText() : fUi->Memo->toPlainText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text;
}

void TQueryExecutorForm::SetStatus(const QString& state, const QString& time, const QString& rows)
{
  fStatusPanels[0]->setText(state);
  fStatusPanels[0]->setToolTip(state);
  fStatusPanels[1]->setText(time);
  fStatusPanels[2]->setText(rows);
}

void TQueryExecutorForm::ShowRunning()
{
  SetStatus(QStringLiteral("Abfrage wird ausgeführt"), QString(), QString());
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TQueryExecutorForm::ShowDone(qint64 milliseconds, qint64 rows)
{
  SetStatus(QStringLiteral("Abfrage ausgeführt"),
            QTime(0, 0).addMSecs(static_cast<int>(milliseconds)).toString(QStringLiteral("hh:mm:ss.zzz")),
            QLocale(QLocale::German, QLocale::Germany).toString(rows));
}

void TQueryExecutorForm::ShowError(const QString& text)
{
  SetStatus(text, QString(), QString());
}

void TQueryExecutorForm::NewGrid(QAbstractItemModel* model)
{
  delete fGrid;
  fGrid = nullptr;
  if (!model)
    return;
  fGrid = new QTableView(fUi->ResultPage);
  fGrid->setObjectName(QStringLiteral("DBGrid"));
  model->setParent(fGrid);
  fGrid->setModel(model);
  fGrid->verticalHeader()->hide();
  fGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  fGrid->verticalHeader()->setDefaultSectionSize(fGrid->fontMetrics().height() + 6);
  fGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  fGrid->horizontalHeader()->setMaximumSectionSize(kMaxColumnWidth);
  fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fGrid->setWordWrap(false);
  fGrid->installEventFilter(this);
  fUi->ResultLayout->addWidget(fGrid);
  fUi->PageControl1->setCurrentWidget(fUi->ResultPage);
  fGrid->show();
}

void TQueryExecutorForm::ExecuteActionExecute()
{
  const QString statement = Statement();
  AddToHistory(statement);
  const bool admin = IsAdmin();
  if (!admin) {
    const QString found = FindModifyingSQL(statement);
    if (!found.isEmpty()) {
      noxFormServices().ShowMessage(QStringLiteral("Unerlaubter Ausdruck \"") + found
                                    + QStringLiteral("\" in SQL-Statement!"));
      return;
    }
  }
  ShowResult(
      [&] { return AsUserMay(admin, [&](PGconn* conn) { return Execute(conn, statement, !admin); }).release(); });
}

void TQueryExecutorForm::FeldnamenAnzeigen()
{
  const QString statement = Statement();
  ShowResult([&] { return AsUserMay(IsAdmin(), [&](PGconn* conn) { return Describe(conn, statement); }).release(); });
}

void TQueryExecutorForm::ShowResult(const std::function<pg_result*()>& run)
{
  NewGrid(nullptr);
  ShowRunning();
  try {
    QElapsedTimer timer;
    timer.start();
    TPgResultPtr result(run());
    const qint64 elapsed = timer.elapsed();
    auto* model = new TQueryResultModel(std::move(result), nullptr);
    const int rows = model->TotalRows();
    NewGrid(model);
    ShowDone(elapsed, rows);
    SizeColumnsToContents(*fGrid, *model);
  } catch (const ENoxError& e) {
    ShowError(DatabaseErrorText(e));
  }
}

void TQueryExecutorForm::ZwischenablageKopieren()
{
  const auto* model = fGrid ? static_cast<const TQueryResultModel*>(fGrid->model()) : nullptr;
  if (!model)
    return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QString text;
  for (int column = 0; column < model->columnCount(); ++column) {
    if (column > 0)
      text += QLatin1Char('\t');
    text += model->ColumnName(column);
  }
  for (int row = 0; row < model->TotalRows(); ++row) {
    text += QLatin1Char('\n');
    for (int column = 0; column < model->columnCount(); ++column) {
      if (column > 0)
        text += QLatin1Char('\t');
      text += model->Text(row, column);
    }
  }
  PutOnClipboard(text);
  QApplication::restoreOverrideCursor();
}

void TQueryExecutorForm::CopySelection()
{
  if (!fGrid)
    return;
  // row by row, the selected cells of each row from left to right
  std::map<int, std::map<int, QString>> cells;
  for (const QModelIndex& index : fGrid->selectionModel()->selectedIndexes())
    cells[index.row()][index.column()] = index.data().toString();
  QStringList lines;
  for (const auto& [row, columns] : cells) {
    QStringList values;
    for (const auto& [column, value] : columns)
      values << value;
    lines << values.join(QLatin1Char('\t'));
  }
  PutOnClipboard(lines.join(QLatin1Char('\n')));
}

void TQueryExecutorForm::AddToHistory(const QString& statement)
{
  if (statement.trimmed().isEmpty())
    return;
  if (fHistory.isEmpty() || fHistory.last() != statement)
    fHistory.append(statement);
  // While older statements are shown, the one just run is the newest, and the edited text waits
  // after it.
  fHistoryIndex = fDraftSaved ? fHistory.size() - 1 : fHistory.size();
  UpdateHistoryActions();
}

void TQueryExecutorForm::HistoryPrevious()
{
  if (fHistoryIndex <= 0)
    return;
  if (!fDraftSaved) {
    fDraft = fUi->Memo->toPlainText();
    fDraftSaved = true;
  }
  --fHistoryIndex;
  ShowHistoryEntry();
}

void TQueryExecutorForm::HistoryNext()
{
  if (fHistoryIndex >= fHistory.size())
    return;
  ++fHistoryIndex;
  ShowHistoryEntry();
}

void TQueryExecutorForm::ShowHistoryEntry()
{
  if (fHistoryIndex >= fHistory.size()) {
    fUi->Memo->setPlainText(fDraft);
    fDraft.clear();
    fDraftSaved = false;
  } else {
    fUi->Memo->setPlainText(fHistory.at(fHistoryIndex));
  }
  UpdateHistoryActions();
}

void TQueryExecutorForm::UpdateHistoryActions()
{
  HistoryPreviousAction->setEnabled(fHistoryIndex > 0);
  HistoryNextAction->setEnabled(fHistoryIndex < fHistory.size());
}

void TQueryExecutorForm::LoadSQLFile()
{
  QFile file(SQLFileName());
  if (!file.exists())
    return;
  if (!file.open(QIODevice::ReadOnly)) {
    noxFormServices().ShowMessage(QStringLiteral("Die Datei %1 konnte nicht gelesen werden.").arg(file.fileName()));
    return;
  }
  fUi->Memo->setPlainText(QString::fromUtf8(file.readAll()));
}

void TQueryExecutorForm::SaveSQLFile()
{
  const QString fileName = SQLFileName();
  QDir().mkpath(QFileInfo(fileName).absolutePath());
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(fUi->Memo->toPlainText().toUtf8()) < 0 || !file.commit())
    noxFormServices().ShowMessage(QStringLiteral("Die Datei %1 konnte nicht gespeichert werden.").arg(fileName));
}

void TQueryExecutorForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  if (fLoaded)
    return;
  fLoaded = true;
  LoadSQLFile();
  fUi->Memo->setFocus();
}

void TQueryExecutorForm::closeEvent(QCloseEvent* event)
{
  if (fLoaded)
    SaveSQLFile();
  TnoxBasisForm::closeEvent(event);
}

bool TQueryExecutorForm::event(QEvent* event)
{
  if (event->type() == QEvent::WindowActivate)
    ShowMainToolbar(this);
  return TnoxBasisForm::event(event);
}

bool TQueryExecutorForm::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == fGrid && event->type() == QEvent::KeyPress
      && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    CopySelection();
    return true;
  }
  return TnoxBasisForm::eventFilter(watched, event);
}
