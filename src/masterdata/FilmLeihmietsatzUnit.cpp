/*
 * Loads a film's weekly rental rates into a two-column grid, lets the user edit them with undo,
 * and saves by replacing the whole scale. FormShow fills the grid through SetRow; after that,
 * typed text reaches the undo stack through CellChanged and row changes through the three Zeile
 * methods. All of them share fApplying, which marks changes made by code so that they are not
 * recorded as typing. The undo steps name rows by position, so whatever reorders or refills the
 * grid must clear the stack. On OK the grid is sorted, then checked by ReadRows, and only a clean
 * result reaches WriteRows.
 */
#include "masterdata/FilmLeihmietsatzUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"
#include "masterdata/FilmWerte.h"
#include "masterdata/MusterDelegate.h"

#include "ui_FilmLeihmietsatzForm.h"

#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtGui/QShowEvent>
#include <QtGui/QUndoStack>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <algorithm>
#include <limits>
#include <set>

namespace {

// Item role for the text as last recorded. cellChanged arrives when the old text is already gone,
// so the undo step takes it from here.
constexpr int kAlterText = Qt::UserRole + 1;
constexpr int kUndoSchritte = 10;

// Sorts by the number a cell shows; empty, unreadable and negative cells last, so that the first
// week's row stays on top.
class TZahlItem : public QTableWidgetItem
{
public:
  using QTableWidgetItem::QTableWidgetItem;
  // Used by sortItems. Weeks and rates are both read as percentages, which keeps their order: week
  // 2 becomes 2000000 and week 12 becomes 12000000 at eight decimals, whereas as text "12" would
  // come before "2".
  bool operator<(const QTableWidgetItem& other) const override
  {
    const auto zahl = [](const QTableWidgetItem& item) {
      const auto wert = FilmWerte::AnteilAusProzent(item.text());
      return wert && !wert->IsNegative() ? wert->AtStellen(8).Wert : std::numeric_limits<__int128>::max();
    };
    return zahl(*this) < zahl(other);
  }
};

} // namespace

// One cell's text changed: redo and undo set it.
class TFilmLeihmietsatzForm::TZellAenderung : public QUndoCommand
{
public:
  TZellAenderung(TFilmLeihmietsatzForm& form, int row, int column, QString alt, QString neu)
      : fForm(form), fRow(row), fColumn(column), fAlt(std::move(alt)), fNeu(std::move(neu))
  {}
  void undo() override { Setze(fAlt); }
  void redo() override
  {
    // QUndoStack::push() calls redo() at once, so the first call comes right after the user's
    // typing; only a redo after an undo has to write the text.
    if (fErstesMal)
      fErstesMal = false; // the grid shows it already
    else
      Setze(fNeu);
  }

private:
  void Setze(const QString& text)
  {
    // Both setText and setData raise cellChanged; without the flag an undo would push a new step
    // of its own.
    fForm.fApplying = true;
    QTableWidgetItem* item = fForm.Grid()->item(fRow, fColumn);
    item->setText(text);
    // The recorded text moves along with the shown one, otherwise the next typed change would
    // store the wrong old text.
    item->setData(kAlterText, text);
    fForm.fApplying = false;
  }
  TFilmLeihmietsatzForm& fForm;
  int fRow;
  int fColumn;
  QString fAlt;
  QString fNeu;
  bool fErstesMal = true;
};

// A row inserted (or, reversed, deleted) with its two texts.
class TFilmLeihmietsatzForm::TZeilenAenderung : public QUndoCommand
{
public:
  // A deletion copies its texts now, because push() removes the row right afterwards. An insertion
  // needs none: undo runs newest first, so edits made in the new row are already reversed when the
  // row itself goes, and their own redo brings them back.
  TZeilenAenderung(TFilmLeihmietsatzForm& form, int row, bool einfuegen) : fForm(form), fRow(row), fEinfuegen(einfuegen)
  {
    if (!einfuegen) {
      fWoche = form.Grid()->item(row, 0)->text();
      fSatz = form.Grid()->item(row, 1)->text();
    }
  }
  void undo() override { fEinfuegen ? Loesche() : Fuege(); }
  void redo() override { fEinfuegen ? Fuege() : Loesche(); }

private:
  // insertRow creates a row without items, so SetRow has to supply both cells before anything
  // reads them.
  void Fuege()
  {
    fForm.fApplying = true;
    fForm.Grid()->insertRow(fRow);
    fForm.SetRow(fRow, fWoche, fSatz, false);
    fForm.fApplying = false;
  }
  void Loesche() { fForm.Grid()->removeRow(fRow); }
  TFilmLeihmietsatzForm& fForm;
  int fRow;
  bool fEinfuegen;
  QString fWoche;
  QString fSatz;
};

TFilmLeihmietsatzForm::TFilmLeihmietsatzForm(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::FilmLeihmietsatzForm>()), fUndo(new QUndoStack(this))
{
  fUi->setupUi(this);
  ScriptButton()->hide();
  // Qt accepts a limit only while the stack is empty, so it is set before the first step can be
  // pushed.
  fUndo->setUndoLimit(kUndoSchritte);
  QTableWidget* grid = fUi->Grid;
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                        | QAbstractItemView::AnyKeyPressed);
  // a week is a whole number, a rate a percentage with up to two decimals: a sign, a percent
  // sign or a letter cannot be typed in
  grid->setItemDelegateForColumn(0, new TMusterDelegate(QStringLiteral("\\d{0,3}"), grid));
  // The pattern also lets through an empty cell and values such as "999"; what they mean for the
  // scale is decided in ReadRows.
  grid->setItemDelegateForColumn(1, new TMusterDelegate(QStringLiteral("\\d{0,3}([,.]\\d{0,2})?"), grid));
  // The grid's own handling of Down and Return has to be intercepted, see eventFilter.
  grid->installEventFilter(this);
  connect(grid, &QTableWidget::cellChanged, this, [this](int row, int column) { CellChanged(row, column); });
  // A click on either heading sorts by week; the column clicked is ignored.
  connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int) { SortGrid(); });
  connect(fUi->OKButton, &QPushButton::clicked, this, [this] { OKActionExecute(); });
  connect(fUi->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  const auto menu = [this, grid](const QString& text, const QKeySequence& keys, auto handler) {
    auto* action = new QAction(text, grid);
    action->setShortcut(keys);
    // The keys work only while the grid or a child of it has the focus, so they do not act on the
    // rows from elsewhere in the dialog.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, handler);
    grid->addAction(action);
  };
  menu(QStringLiteral("Zeile einfügen"), QKeySequence(Qt::Key_Insert),
       [this] { ZeileEinfuegen(Grid()->currentRow()); });
  menu(QStringLiteral("Löschen"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
       [this] { ZeileLoeschen(Grid()->currentRow()); });
  menu(QStringLiteral("Rückgängig"), QKeySequence::Undo, [this] { fUndo->undo(); });
  // Shows the actions added above as the context menu, so menu and keys run the same handlers.
  grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  InitBasisForm();
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
TFilmLeihmietsatzForm::~TFilmLeihmietsatzForm() = default;

QTableWidget* TFilmLeihmietsatzForm::Grid() const
{
  return fUi->Grid;
}

// Loads at each showing by the program. Spontaneous events come from the window system, for
// example when a minimised window is restored, and a reload then would throw away unsaved edits.
void TFilmLeihmietsatzForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  if (!event->spontaneous())
    FormShow();
}

// Empties grid and undo stack together: steps left from an earlier showing would point at rows
// that no longer exist.
void TFilmLeihmietsatzForm::ResetGrid()
{
  fApplying = true;
  fUi->Grid->clearContents();
  fUi->Grid->setRowCount(0);
  fUi->Grid->setHorizontalHeaderLabels({QStringLiteral("Woche"), QStringLiteral("Leihmietsatz")});
  fApplying = false;
  fUndo->clear();
}

void TFilmLeihmietsatzForm::SetRow(int row, const QString& woche, const QString& satz, bool ersteWoche)
{
  // The flag is put back to what it was instead of to false, because TZeilenAenderung::Fuege calls
  // this with the flag already set.
  const bool applying = fApplying;
  fApplying = true;
  for (int column = 0; column < 2; ++column) {
    auto* item = new TZahlItem(column == 0 ? woche : satz);
    // Starts the recorded text equal to the shown one; without it the first edit would be undone
    // to an empty cell.
    item->setData(kAlterText, item->text());
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (ersteWoche) {
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      item->setBackground(fUi->Grid->palette().brush(QPalette::Window));
      item->setToolTip(QStringLiteral("Der Leihmietsatz der ersten Woche wird im Film bearbeitet."));
    }
    fUi->Grid->setItem(row, column, item);
  }
  fApplying = applying;
}

void TFilmLeihmietsatzForm::FormShow()
{
  ResetGrid();
  // Without a film nothing is read; the grid gets one blank row and OKActionExecute refuses to
  // save.
  if (FID == -1) {
    fUi->Grid->setRowCount(1);
    SetRow(0, QString(), QString(), false);
    ShowMessage(QStringLiteral("Interner Fehler: FilmID fehlt"));
    return;
  }
  RunStep([&] {
    QSqlQuery film = noxGlobals->Run(QStringLiteral("SELECT Titel, DefaultLMSatz FROM Film WHERE FilmID = ?"), {FID});
    if (film.next()) {
      Film = film.value(0).toString();
      fErsteWocheLMSatz = film.value(1);
    }
    fUi->FilmLabel->setText(Film);
    fUi->Grid->setRowCount(1);
    // The first row shows the film's default rate, not what the scale table holds for week 1. The
    // query below therefore starts after week 1, or that week would appear twice.
    SetRow(0, QStringLiteral("1"), FilmWerte::ProzentText(fErsteWocheLMSatz), true);
    QSqlQuery rows = noxGlobals->Run(QStringLiteral("SELECT Woche, Leihmietsatz FROM FilmLeihmietsatz "
                                                    "WHERE FilmID = ? AND Woche > 1 ORDER BY Woche"),
                                     {FID});
    while (rows.next()) {
      const int row = fUi->Grid->rowCount();
      fUi->Grid->insertRow(row);
      SetRow(row, rows.value(0).toString(), FilmWerte::ProzentText(rows.value(1)), false);
    }
  });
  // Starts on the second row if there is one, as the first cannot be edited.
  fUi->Grid->setCurrentCell(fUi->Grid->rowCount() > 1 ? 1 : 0, 0);
}

// Sorts by the numbers in the week column through TZahlItem, so rows without a week gather at the
// end. Saving sorts as well, which means that undo does not reach back past an attempt to save,
// even one that is stopped by bad input.
void TFilmLeihmietsatzForm::SortGrid()
{
  // the first week's row stays on top: its week is the lowest there is
  fUi->Grid->sortItems(0, Qt::AscendingOrder);
  fUndo->clear(); // the steps name rows by position
}

void TFilmLeihmietsatzForm::CellChanged(int row, int column)
{
  if (fApplying)
    return;
  QTableWidgetItem* item = fUi->Grid->item(row, column);
  if (!item)
    return;
  const QString alt = item->data(kAlterText).toString();
  // Equal texts mean that something other than the text changed, or that the editor was closed
  // without a change; neither is worth an undo step.
  if (alt == item->text())
    return;
  // This setData raises cellChanged again. The nested call finds recorded and shown text equal and
  // returns, so the edit is pushed once.
  item->setData(kAlterText, item->text());
  fUndo->push(new TZellAenderung(*this, row, column, alt, item->text()));
}

// With three rows, a position of -1 (no current cell) or 0 becomes 1, and 3 adds the row at the
// end.
void TFilmLeihmietsatzForm::ZeileEinfuegen(int row)
{
  // never above the first week
  fUndo->push(new TZeilenAenderung(*this, std::clamp(row, 1, fUi->Grid->rowCount()), true));
}

void TFilmLeihmietsatzForm::ZeileAnhaengen()
{
  fUndo->push(new TZeilenAenderung(*this, fUi->Grid->rowCount(), true));
  // push() has already run the insertion, so the last row is now the new one.
  fUi->Grid->setCurrentCell(fUi->Grid->rowCount() - 1, 0);
}

// Row 0 holds the first week and is not deleted; -1, when no cell is current, is ignored too.
void TFilmLeihmietsatzForm::ZeileLoeschen(int row)
{
  if (row >= 1 && row < fUi->Grid->rowCount())
    fUndo->push(new TZeilenAenderung(*this, row, false));
}

// Returning true consumes the key. A Return passed on could reach the dialog and press its default
// button in the middle of entering rates.
bool TFilmLeihmietsatzForm::eventFilter(QObject* watched, QEvent* event)
{
  if (watched != fUi->Grid || event->type() != QEvent::KeyPress)
    return TnoxBasisForm::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  QTableWidget* grid = fUi->Grid;
  const int row = grid->currentRow();
  // Down on the last row opens a new one, so a scale can be typed without the Insert key.
  if (key->key() == Qt::Key_Down && row == grid->rowCount() - 1) {
    ZeileAnhaengen();
    return true;
  }
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    // left to right, then on to the next row, a new one after the last
    if (grid->currentColumn() == 0) {
      grid->setCurrentCell(row, 1);
    } else if (row == grid->rowCount() - 1) {
      ZeileAnhaengen();
    } else {
      grid->setCurrentCell(row + 1, 0);
    }
    return true;
  }
  return TnoxBasisForm::eventFilter(watched, event);
}

// Goes through the grid from the top and stops at the first problem, so the user gets one message
// at a time and nothing is written.
std::optional<std::vector<TFilmLeihmietsatzForm::TZeile>> TFilmLeihmietsatzForm::ReadRows()
{
  std::vector<TZeile> rows;
  std::set<int> wochen;
  // A cell that cannot be read stops the save: dropping its row would delete the week it stands
  // for. An empty week or a rate of 0 drops the row on purpose.
  const auto abgelehnt = [this](int row, int column, const QString& meldung) {
    fUi->Grid->setCurrentCell(row, column);
    ShowMessage(QStringLiteral("Zeile %1: %2").arg(row + 1).arg(meldung));
    return std::nullopt;
  };
  for (int row = 0; row < fUi->Grid->rowCount(); ++row) {
    const QTableWidgetItem* wocheItem = fUi->Grid->item(row, 0);
    const QTableWidgetItem* satzItem = fUi->Grid->item(row, 1);
    const QString wocheText = wocheItem ? wocheItem->text().trimmed() : QString();
    const QString satzText = satzItem ? satzItem->text().trimmed() : QString();
    bool ok = true;
    // An empty week counts as 0 and is dropped further down, while text that is no number clears
    // ok and is reported.
    const int woche = wocheText.isEmpty() ? 0 : wocheText.toInt(&ok);
    if (!ok || woche < 0)
      return abgelehnt(row, 0, QStringLiteral("Die Woche \"%1\" ist keine ganze Zahl ab 1.").arg(wocheText));
    std::optional<TnoxDezimal> anteil;
    // The top row takes its rate from the film's value as loaded, since its cell shows only two
    // decimals: 0.333333 would come back from "33,33" as 0.3333.
    if (row == 0) {
      anteil = fErsteWocheLMSatz.isNull() ? std::nullopt
                                          : std::optional<TnoxDezimal>(TnoxDezimal::FromVariant(fErsteWocheLMSatz));
    } else if (!satzText.isEmpty()) {
      anteil = FilmWerte::AnteilAusProzent(satzText);
      if (!anteil || anteil->IsNegative())
        return abgelehnt(row, 1,
                         QStringLiteral("Der Leihmietsatz \"%1\" ist keine Prozentzahl wie 38,5.").arg(satzText));
    }
    // The rate in millionths, so that the checks compare whole numbers: "38,5" is 0.385 and gives
    // 385000. A missing rate counts as 0.
    const qint64 millionstel = anteil ? qint64(anteil->AtStellen(6).Wert) : 0;
    // As WriteRows deletes the old scale first, a row skipped here also vanishes from the
    // database. This applies to the first week too when the film has no default rate.
    if (woche <= 0 || millionstel <= 0)
      continue;
    // Only rows that will be written count as duplicates; a week entered once with a rate and once
    // without is accepted.
    if (!wochen.insert(woche).second) {
      ShowMessage(QStringLiteral("Die Woche %1 ist mehrfach eingetragen.").arg(woche));
      return std::nullopt;
    }
    // Exactly 100 % is 1000000 and passes; "100,01" gives 1000100 and is refused.
    if (millionstel > 1000000) {
      ShowMessage(QStringLiteral("Der Leihmietsatz der Woche %1 ist größer als 100 %.").arg(woche));
      return std::nullopt;
    }
    // The rate stays decimal text up to the CAST in the INSERT, which avoids rounding through a
    // floating-point number.
    rows.push_back({woche, anteil->AtStellen(6).ToText()});
  }
  return rows;
}

// Replaces the scale instead of comparing it, so changed, moved and removed weeks need no
// tracking. An empty list leaves the film without a scale.
void TFilmLeihmietsatzForm::WriteRows(const std::vector<TZeile>& rows)
{
  TTransactionScope transaction(*noxGlobals);
  // the film's row is the lock that lets two sessions save one scale only one after the other
  noxGlobals->Run(QStringLiteral("SELECT FilmID FROM Film WHERE FilmID = ? FOR UPDATE"), {FID});
  noxGlobals->Run(QStringLiteral("DELETE FROM FilmLeihmietsatz WHERE FilmID = ?"), {FID});
  for (const TZeile& row : rows)
    noxGlobals->Run(QStringLiteral("INSERT INTO FilmLeihmietsatz (FilmID, Woche, Leihmietsatz) "
                                   "VALUES (?, ?, CAST(? AS numeric))"),
                    {FID, row.Woche, row.Anteil});
  // Must stay last: an exception from a statement above skips it, so a half-written scale is not
  // committed.
  transaction.Commit();
}

void TFilmLeihmietsatzForm::OKActionExecute()
{
  if (FID == -1) {
    ShowMessage(QStringLiteral("Interner Fehler: FilmID fehlt"));
    return;
  }
  // Sorting first makes the row numbers in ReadRows' messages match what the user sees, and puts
  // the rows in week order.
  SortGrid();
  const auto rows = ReadRows();
  if (!rows)
    return;
  if (!RunStep([&] { WriteRows(*rows); }))
    return;
  // Filled only after a successful write, so a failed save leaves the list of the previous one in
  // place.
  fGridWochen.clear();
  for (const TZeile& row : *rows)
    fGridWochen.append(QString::number(row.Woche));
  accept();
}
