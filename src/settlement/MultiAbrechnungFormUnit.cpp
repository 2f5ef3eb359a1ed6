/*
 * Keeps a table of partial lines whose last row holds the column sums, and converts the table to
 * and from JSON. Each filling first builds all cells in ZeilenAnlegen, then writes texts, then
 * runs SummenBerechnen, so the later steps can rely on every cell having an item. The class blocks
 * the grid's signals while it writes, so its own writes do not start a recalculation, while an
 * edited cell does. The sums are kept as values and become the strings handed to the caller only
 * in Uebernehmen, so cancelling leaves those strings as they were.
 */
#include "settlement/MultiAbrechnungFormUnit.h"

#include "framework/util/noxBetrag.h"
#include "framework/util/noxUtilFunctions.h"

#include "ui_MultiAbrechnungForm.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QSignalBlocker>
#include <QtGui/QFont>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableWidget>

#include <cmath>

namespace {

// Indexed by TSpalte, so the order must match the enum. The texts are JSON member names too: if
// one is changed, texts stored under the old name no longer find their column.
const char* const kSpalten[TMultiAbrechnungForm::SpaltenAnzahl] = {"Besucher", "Kasse",   "MwSt.", "FFA",
                                                                   "SPIO",     "Reklame", "RZ",    "Bemerkung"};

// A JSON string literal with its quotes. QJsonObject keeps its members sorted by name, so the
// objects are written here in column order, while the escaping stays Qt's.
QString JsonText(const QString& text)
{
  // The text takes the way through an array of one element, whose brackets are then cut off: A"B
  // becomes ["A\"B"] and finally "A\"B". Each bracket is one byte, so cutting the bytes cannot
  // split a UTF-8 character.
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString CellText(const QTableWidget* grid, int row, int column)
{
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

} // namespace

TMultiAbrechnungForm::TMultiAbrechnungForm(QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::MultiAbrechnungForm>())
{
  fUi->setupUi(this);
  QTableWidget* grid = fUi->Grid;
  // ZeilenAnlegen sets only the number of rows, so the columns must exist before InitGrid runs.
  grid->setColumnCount(SpaltenAnzahl);
  QStringList captions;
  for (const char* caption : kSpalten)
    captions << QString::fromUtf8(caption);
  grid->setHorizontalHeaderLabels(captions);
  grid->verticalHeader()->setVisible(false);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  for (int column = 0; column < Bemerkung; ++column)
    grid->setColumnWidth(column, 80);
  grid->setColumnWidth(Bemerkung, 100);
  connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->row() != FussZeile())
      SummenBerechnen();
  });
  connect(fUi->UebernehmenButton, &QPushButton::clicked, this, &TMultiAbrechnungForm::Uebernehmen);
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
  InitGrid();
}

TMultiAbrechnungForm::~TMultiAbrechnungForm() = default;

QTableWidget* TMultiAbrechnungForm::Grid() const
{
  return fUi->Grid;
}

QString TMultiAbrechnungForm::SpaltenText(int spalte)
{
  return QString::fromUtf8(kSpalten[spalte]);
}

// Gives -1 while the grid has no rows, which SummenBerechnen checks for.
int TMultiAbrechnungForm::FussZeile() const
{
  return fUi->Grid->rowCount() - 1;
}

// Replaces all cells; `zeilen` includes the footer. With 6, rows 0 to 4 can be edited and row 5 is
// the footer. With 8, rows 5 and 6 are read-only lines and row 7 is the footer.
void TMultiAbrechnungForm::ZeilenAnlegen(int zeilen)
{
  QTableWidget* grid = fUi->Grid;
  // Each setItem would otherwise raise itemChanged and start a sum over a half-built grid, whose
  // footer cells do not exist yet.
  const QSignalBlocker blocker(grid);
  grid->clearContents();
  grid->setRowCount(zeilen);
  for (int row = 0; row < zeilen; ++row) {
    // only the typed lines can be edited, never the footer nor rows a stored text brought beyond them
    const bool editierbar = row < TeilZeilen && row != zeilen - 1;
    for (int column = 0; column < SpaltenAnzahl; ++column) {
      auto* item = new QTableWidgetItem;
      if (!editierbar)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      if (column != Bemerkung)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (row == zeilen - 1) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
        item->setBackground(grid->palette().button());
      }
      grid->setItem(row, column, item);
    }
  }
}

void TMultiAbrechnungForm::InitGrid()
{
  ZeilenAnlegen(TeilZeilen + 1);
  SummenBerechnen();
}

void TMultiAbrechnungForm::Init(const QString& besucher, const QString& kasse, const QString& mwst, const QString& ffa,
                                const QString& spio, const QString& reklame, const QString& rz,
                                const QString& bemerkung)
{
  InitGrid();
  // Must follow the order of TSpalte, since the index is the column.
  const QString werte[SpaltenAnzahl] = {besucher, kasse, mwst, ffa, spio, reklame, rz, bemerkung};
  {
    // One sum after all texts are in replaces a sum after each of them.
    const QSignalBlocker blocker(fUi->Grid);
    for (int column = 0; column < SpaltenAnzahl; ++column)
      fUi->Grid->item(0, column)->setText(werte[column]);
  }
  SummenBerechnen();
}

// The text is kept before it is parsed, so JsonString returns it even when the grid cannot show
// it. The last object of the array fills the footer row, whose cells are then overwritten by newly
// calculated sums; six objects thus give five lines and a footer.
void TMultiAbrechnungForm::SetJsonString(const QString& json)
{
  fJsonString = json;
  const QString text = json.trimmed();
  if (text.isEmpty())
    return;
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
  if (!document.isArray() || document.array().isEmpty())
    return;
  const QJsonArray zeilen = document.array();
  // the members of the first object are the known keys; a column without one stays empty
  const QJsonObject erste = zeilen.first().toObject();
  bool bekannt[SpaltenAnzahl];
  for (int column = 0; column < SpaltenAnzahl; ++column)
    bekannt[column] = erste.contains(SpaltenText(column));

  ZeilenAnlegen(static_cast<int>(zeilen.size()));
  {
    const QSignalBlocker blocker(fUi->Grid);
    for (int row = 0; row < zeilen.size(); ++row) {
      const QJsonObject objekt = zeilen.at(row).toObject();
      for (int column = 0; column < SpaltenAnzahl; ++column) {
        if (!bekannt[column])
          continue;
        const QJsonValue value = objekt.value(SpaltenText(column));
        // A value stored as a number, such as 12, is shown as its text. A member missing from a
        // later object leaves the cell empty.
        fUi->Grid->item(row, column)->setText(value.isString() ? value.toString() : value.toVariant().toString());
      }
    }
  }
  SummenBerechnen();
}

// Writes all values as strings, empty cells as "". The footer has to be included because
// SetJsonString takes the last object for it and would otherwise turn the last typed line into the
// footer.
QString TMultiAbrechnungForm::GridJson() const
{
  QString json = QStringLiteral("[");
  for (int row = 0; row < fUi->Grid->rowCount(); ++row) {
    if (row > 0)
      json += QLatin1Char(',');
    json += QLatin1Char('{');
    for (int column = 0; column < SpaltenAnzahl; ++column) {
      if (column > 0)
        json += QLatin1Char(',');
      json += JsonText(SpaltenText(column)) + QLatin1Char(':') + JsonText(CellText(fUi->Grid, row, column));
    }
    json += QLatin1Char('}');
  }
  return json + QLatin1Char(']');
}

// Admissions are cut to whole numbers line by line, before adding: two lines of 12.9 give 24, not
// 25. An amount that cannot be read counts as zero, so a half-finished entry does not stop the
// other lines from being summed.
void TMultiAbrechnungForm::SummenBerechnen()
{
  QTableWidget* grid = fUi->Grid;
  const int fuss = FussZeile();
  if (fuss < 0)
    return;
  qint64 besucher = 0;
  TnoxBetrag betraege[SpaltenAnzahl];
  for (int row = 0; row < fuss; ++row) {
    besucher += static_cast<qint64>(std::trunc(TextToFloat(CellText(grid, row, Besucher))));
    for (int column = Kasse; column < Bemerkung; ++column)
      betraege[column] += TnoxBetrag::FromGermanText(CellText(grid, row, column)).value_or(TnoxBetrag());
  }
  const QLocale german(QLocale::German, QLocale::Germany);
  // The footer is written below, and its changes must not raise itemChanged again.
  const QSignalBlocker blocker(grid);
  // as German lists show figures: admissions without decimals, amounts with two, both grouped by
  // thousands; what is handed back on confirming is taken from the values, never from this text
  grid->item(fuss, Besucher)->setText(german.toString(besucher));
  fBesucherWert = besucher;
  for (int column = Kasse; column < Bemerkung; ++column) {
    // Value and shown text are set together, so that confirming returns the sum the user sees.
    fSummenWerte[column] = betraege[column];
    grid->item(fuss, column)->setText(betraege[column].ListText());
  }
  grid->item(fuss, Bemerkung)->setText(QString());
}

void TMultiAbrechnungForm::Uebernehmen()
{
  // the sums as the settlement dialog's edits take an amount: no group separators
  fBesucherString = QString::number(fBesucherWert);
  // No new sum is needed here, as each change of a line has already updated the values.
  for (int column = Kasse; column < Bemerkung; ++column)
    fSummen[column] = fSummenWerte[column].EditText();
  // Must come before accept(), because the caller reads the strings once exec() has returned. The
  // footer goes in with its grouped display text, which does no harm on reloading, where the sums
  // are calculated again.
  fJsonString = GridJson();
  accept();
}

// Every opening starts in the first cell, also when the same dialog is shown again.
void TMultiAbrechnungForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  fUi->Grid->setFocus();
  fUi->Grid->setCurrentCell(0, 0);
}
