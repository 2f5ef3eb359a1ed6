/*
 * Shows the rows of a query in a read-only grid and returns the user's choice to go on with the
 * run or end it. The table model reads straight from the caller's rows and formats cells in German
 * style; the grid and the clipboard text both draw on that same formatting. InstallPreviewForm
 * registers a callback with the query engine, which builds the window on the stack, sets the
 * elapsed time and blocks in exec until a button or closing the window ends it.
 */
#include "documents/designer/PreviewFormUnit.h"

#include "documents/engine/GRIMDataUnit.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormPosition.h"
#include "framework/util/noxMetaTypes.h"
#include "framework/util/noxTypes.h"

#include "ui_PreviewForm.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtGui/QClipboard>
#include <QtSql/QSqlField>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>

#include <algorithm>

namespace {

bool IsFloat(const QMetaType& type)
{
  return type.id() == QMetaType::Double || type.id() == QMetaType::Float;
}

bool IsNumber(const QMetaType& type)
{
  return IsIntegerType(type.id()) || IsFloat(type);
}

// The rows of the run as the grid shows them; nothing can be edited.
class TPreviewModel : public QAbstractTableModel
{
public:
  // Keeps only a reference: the rows must stay alive and unchanged while the grid shows them,
  // because the model copies nothing and sends no change signals.
  TPreviewModel(const TGRIMExportRows& rows, QObject* parent) : QAbstractTableModel(parent), fRows(rows) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override
  {
    // Qt also asks for the children of a cell; a table has none, so a valid parent gives 0.
    return parent.isValid() ? 0 : static_cast<int>(fRows.Rows.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override
  {
    return parent.isValid() ? 0 : fRows.Fields.count();
  }

  QString Text(int row, int column) const
  {
    const QVariant value = fRows.Rows.at(row).value(column);
    if (value.isNull())
      return QString();
    const QLocale german(QLocale::German, QLocale::Germany);
    // The column's declared type decides here, not the value's own, so a whole number in a
    // floating-point column still gets two decimals: 1234.5 becomes "1.234,50".
    if (IsFloat(fRows.Fields.field(column).metaType()))
      return german.toString(value.toDouble(), 'f', 2);
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray: return QStringLiteral("(Binärdaten)");
    default: return value.toString();
    }
  }

  QVariant data(const QModelIndex& index, int role) const override
  {
    if (!index.isValid())
      return {};
    if (role == Qt::DisplayRole)
      return Text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && IsNumber(fRows.Fields.field(index.column()).metaType()))
      return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override
  {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section < fRows.Fields.count())
      return fRows.Fields.fieldName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
  }

private:
  const TGRIMExportRows& fRows;
};

} // namespace

TPreviewForm::TPreviewForm(const TGRIMExportRows& rows, QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::PreviewForm>())
{
  fUi->setupUi(this);
  setObjectName(QStringLiteral("PreviewForm"));
  // The form owns the model as its parent. The model has to be set before resizeColumnsToContents,
  // which measures its cells.
  fUi->DBGrid->setModel(new TPreviewModel(rows, this));
  fUi->DBGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  fUi->DBGrid->resizeColumnsToContents();
  connect(fUi->ExportButton, &QPushButton::clicked, this, [this] { accept(); });
  connect(fUi->AbbruchButton, &QPushButton::clicked, this, [this] { reject(); });
  connect(fUi->ZwischenablageButton, &QPushButton::clicked, this, [this] { ZwischenablageButtonClick(); });
  SetTimeElapsed(0);
  InitBasisForm();
  if (ScriptButton())
    ScriptButton()->hide();
}

TPreviewForm::~TPreviewForm() = default;

QString TPreviewForm::TimeElapsedText(qint64 milliseconds)
{
  const qint64 ms = std::max<qint64>(milliseconds, 0);
  // The widths are minimums, so hours grow instead of wrapping into days: 90000000 ms gives
  // "25:00:00.000". Negative spans were raised to 0 above.
  return QStringLiteral("%1:%2:%3.%4")
      .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
      .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
      .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
      .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

void TPreviewForm::SetTimeElapsed(qint64 milliseconds)
{
  fUi->TimeElapsedLabel->setText(QStringLiteral("Dauer der Abfrage: ") + TimeElapsedText(milliseconds));
}

QAbstractItemModel* TPreviewForm::Model() const
{
  return fUi->DBGrid->model();
}

QString TPreviewForm::GridText() const
{
  // The cast holds because the constructor sets a TPreviewModel on the grid; a proxy model put in
  // between would break it.
  const auto* model = static_cast<const TPreviewModel*>(Model());
  QStringList lines;
  QStringList header;
  for (int column = 0; column < model->columnCount(); ++column)
    header << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  lines << header.join(QLatin1Char('\t'));
  for (int row = 0; row < model->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column)
      cells << model->Text(row, column);
    lines << cells.join(QLatin1Char('\t'));
  }
  return lines.join(QLatin1Char('\n'));
}

void TPreviewForm::ZwischenablageButtonClick()
{
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(GridText());
}

void TPreviewForm::showEvent(QShowEvent* event)
{
  // Only the first show restores the position and selects a cell, so showing the window again
  // keeps what the user has changed since.
  if (!fPlaced) {
    fPlaced = true;
    RestoreFormGeometry(*this, ScriptName());
    if (Model()->rowCount() > 0)
      fUi->DBGrid->setCurrentIndex(Model()->index(0, 0));
  }
  TnoxBasisForm::showEvent(event);
}

void TPreviewForm::done(int result)
{
  // QDialog sends both accept and reject through done, so the geometry is stored whichever button
  // ends the window.
  StoreFormGeometry(*this, ScriptName());
  TnoxBasisForm::done(result);
}

void InstallPreviewForm()
{
  TGRIMData::Instance().Steps.ExecutePreview = [](qint64 elapsedMs) {
    // no dialog without a user, and nobody who could decline it: the run fails with the reason
    if (noxGlobals != nullptr && noxGlobals->SilentMode)
      throw ENoxError(QStringLiteral("Die Vorlage verlangt eine Datenvorschau, die im unbeaufsichtigten Lauf "
                                     "nicht gezeigt werden kann; es wurde nichts ausgegeben."));
    // The form only refers to these rows, so they must stay in place until exec returns. The
    // result is true for the export button alone; cancelling or closing the window gives false.
    TPreviewForm form(TGRIMData::Instance().RADOExportQuery(), QApplication::activeWindow());
    form.SetTimeElapsed(elapsedMs);
    return form.exec() == QDialog::Accepted;
  };
}
