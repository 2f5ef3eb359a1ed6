/*
 * Fills a check list with the categories of one group, ticks those assigned to the record and, on
 * OK, turns the ticks into a change that is written to the database. A row carries the category id
 * and its tick state at loading, and the change is found by comparing that state with the current
 * one. Creating, editing and deleting do not wait for OK; afterwards only the affected row is
 * touched, so unconfirmed ticks on the other rows survive. LoadList, by contrast, rebuilds the
 * list and drops them.
 */
#include "engagements/KategorieEinsatzZuordnenDatenUnit.h"

#include "engagements/KategorieEinsatzDatenUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "shell/SQLScriptDataUnit.h"

#include "framework/util/noxKunden.h"
#include "ui_KategorieEinsatzZuordnenDatenForm.h"

#include <QtCore/QEvent>
#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QTreeWidget>

namespace {

// The values serve as column indexes of the tree widget, so their order has to match the columns
// laid out in the ui form.
enum TKategorieSpalte { SpalteAktiv, SpalteKategorie, SpalteNotiz, SpalteVersandnotiz, SpalteBoxofficenotiz };
// Both roles are stored on column SpalteAktiv; read from another column they give an invalid
// value, which turns into id 0 or false.
constexpr int KategorieIDRole = Qt::UserRole;
constexpr int MerkCheckedRole = Qt::UserRole + 1;
// Customer 22 sets this engagement category itself on the engagements of one film.
constexpr int GeschuetzteKategorieID = 2001;

} // namespace

TKategorieEinsatzZuordnenDatenForm::TKategorieEinsatzZuordnenDatenForm(QWidget* parent)
    : TKategorieZuordnungBasisForm(parent), fUi(std::make_unique<Ui::KategorieEinsatzZuordnenDatenForm>())
{
  fUi->setupUi(this);
  setObjectName(QStringLiteral("KategorieEinsatzZuordnenDatenForm"));
  setWindowTitle(QStringLiteral("Einsatz Kategorien"));
  QTreeWidget* list = fUi->KategorieListView;
  list->setColumnWidth(SpalteAktiv, 50);
  list->setColumnWidth(SpalteKategorie, 120);
  list->setColumnWidth(SpalteNotiz, 150);
  list->setColumnWidth(SpalteVersandnotiz, 180);
  list->setColumnWidth(SpalteBoxofficenotiz, 180);
  connect(fUi->OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(fUi->AbbruchButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(fUi->NeuaufnahmeButton, &QPushButton::clicked, this, [this] { NeuaufnahmeButtonClick(); });
  connect(fUi->BearbeitenButton, &QPushButton::clicked, this, [this] { BearbeitenButtonClick(); });
  connect(fUi->EntfernenButton, &QPushButton::clicked, this, [this] { EntfernenButtonClick(); });
  InitBasisForm();
  // the check list has no script of its own to edit
  ScriptButton()->hide();
}

TKategorieEinsatzZuordnenDatenForm::~TKategorieEinsatzZuordnenDatenForm() = default;

QTreeWidget* TKategorieEinsatzZuordnenDatenForm::KategorieListView() const
{
  return fUi->KategorieListView;
}

void TKategorieEinsatzZuordnenDatenForm::showEvent(QShowEvent* event)
{
  TKategorieZuordnungBasisForm::showEvent(event);
  // The list is read afresh when the dialog is opened, but not on a spontaneous show, since
  // reloading then would discard ticks the user has not confirmed yet.
  if (!event->spontaneous())
    LoadList();
}

// Appends the row at the end of the list, which owns it. The row starts unticked with a remembered
// state of false; this also fits a newly created category, because ticking it then counts as a
// change on OK.
QTreeWidgetItem* TKategorieEinsatzZuordnenDatenForm::NewRow(int id, const QString& name, const QString& notiz,
                                                            const QString& versand, const QString& boxoffice)
{
  auto* item = new QTreeWidgetItem(fUi->KategorieListView);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(SpalteAktiv, Qt::Unchecked);
  item->setData(SpalteAktiv, KategorieIDRole, id);
  item->setData(SpalteAktiv, MerkCheckedRole, false);
  item->setText(SpalteKategorie, name);
  item->setText(SpalteNotiz, notiz);
  item->setText(SpalteVersandnotiz, versand);
  item->setText(SpalteBoxofficenotiz, boxoffice);
  return item;
}

void TKategorieEinsatzZuordnenDatenForm::LoadList()
{
  // Cleared outside the step: if the query fails, no rows of an earlier load remain on show.
  fUi->KategorieListView->clear();
  RunStep([&] {
    QSqlQuery all = noxGlobals->Run(
        QStringLiteral(" SELECT KategorieID, Kategorie, Notiz, Versandnotiz, Boxofficenotiz FROM Kategorie "
                       "WHERE KategorienGruppeID = ? ORDER BY Kategorie "),
        {fKategorienGruppeID});
    while (all.next())
      NewRow(all.value(0).toInt(), all.value(1).toString(), all.value(2).toString(), all.value(3).toString(),
             all.value(4).toString());
    // An assigned category of another group has no row and is skipped, so OK does not pass it on
    // either. Tick and remembered state are set together, so that an untouched row shows no
    // difference later.
    for (int kategorieID : ZugeordneteKategorien()) {
      if (QTreeWidgetItem* item = FindItem(kategorieID)) {
        item->setCheckState(SpalteAktiv, Qt::Checked);
        item->setData(SpalteAktiv, MerkCheckedRole, true);
      }
    }
  });
}

// The list keeps the ownership of the returned row; the pointer is no longer valid once LoadList
// has run or the row was deleted.
QTreeWidgetItem* TKategorieEinsatzZuordnenDatenForm::FindItem(int kategorieID) const
{
  QTreeWidget* list = fUi->KategorieListView;
  for (int row = 0; row < list->topLevelItemCount(); ++row)
    if (list->topLevelItem(row)->data(SpalteAktiv, KategorieIDRole).toInt() == kategorieID)
      return list->topLevelItem(row);
  return nullptr;
}

// Changes the tick only. The remembered state stays as loaded, so OK treats this like a click of
// the user.
bool TKategorieEinsatzZuordnenDatenForm::SetChecked(int kategorieID, bool checked)
{
  QTreeWidgetItem* item = FindItem(kategorieID);
  if (item)
    item->setCheckState(SpalteAktiv, checked ? Qt::Checked : Qt::Unchecked);
  return item != nullptr;
}

void TKategorieEinsatzZuordnenDatenForm::SelectKategorien(const QList<int>& ids)
{
  fUi->KategorieListView->clearSelection();
  for (int id : ids)
    if (QTreeWidgetItem* item = FindItem(id))
      item->setSelected(true);
}

// Walks the list from top to bottom, so the rows come in display order whatever order they were
// clicked in, and last() is the lowest selected row.
QList<QTreeWidgetItem*> TKategorieEinsatzZuordnenDatenForm::SelectedRows() const
{
  QList<QTreeWidgetItem*> rows;
  QTreeWidget* list = fUi->KategorieListView;
  for (int row = 0; row < list->topLevelItemCount(); ++row)
    if (list->topLevelItem(row)->isSelected())
      rows << list->topLevelItem(row);
  return rows;
}

void TKategorieEinsatzZuordnenDatenForm::OKButtonClick()
{
  // Unticked rows go in as well, since a removal shows only in the comparison: remembered true and
  // now unticked is a removal, remembered false and now ticked an addition, equal states are no
  // change.
  QList<TKategorieDaten> zeilen;
  QTreeWidget* list = fUi->KategorieListView;
  for (int row = 0; row < list->topLevelItemCount(); ++row) {
    const QTreeWidgetItem* item = list->topLevelItem(row);
    zeilen << TKategorieDaten{item->data(SpalteAktiv, KategorieIDRole).toInt(), item->text(SpalteKategorie),
                              item->checkState(SpalteAktiv) == Qt::Checked,
                              item->data(SpalteAktiv, MerkCheckedRole).toBool()};
  }
  Aenderung = KategorieAenderung(zeilen);
  // both parts or neither; a change that did not reach the database is neither reported as done
  // nor offered for repeating
  if (!RunStep([&] { KategorieZuordnungSchreiben(Aenderung, fZuordnungID); }))
    return;
  accept();
}

// The id goes in as -1, and a cancelled dialog or an id that is not positive adds no row. The new
// row stands at the end, unticked, and moves to its place by name only with the next LoadList.
void TKategorieEinsatzZuordnenDatenForm::NeuaufnahmeButtonClick()
{
  TKategorieEinsatzDatenForm form(this);
  form.SetKategorienGruppeID(fKategorienGruppeID);
  int id = -1;
  // the new key is the one the save's INSERT returned, never the table's latest
  if (!form.ShowMe(id, bmNeuaufnahme, QString(), -1) || id <= 0)
    return;
  NewRow(id, form.fKategorie, form.fNotiz, form.fVersandnotiz, form.fBoxofficeNotiz);
}

void TKategorieEinsatzZuordnenDatenForm::BearbeitenButtonClick()
{
  const QList<QTreeWidgetItem*> rows = SelectedRows();
  if (rows.isEmpty())
    return;
  // With several rows selected, only the lowest one is edited.
  QTreeWidgetItem* item = rows.last();
  TKategorieEinsatzDatenForm form(this);
  form.SetKategorienGruppeID(fKategorienGruppeID);
  int id = item->data(SpalteAktiv, KategorieIDRole).toInt();
  if (!form.ShowMe(id, bmBearbeitung, QString(), -1))
    return;
  // The texts come from the fields the dialog filled after its save. Changing the row in place
  // keeps its tick and its remembered state.
  item->setText(SpalteKategorie, form.fKategorie);
  item->setText(SpalteNotiz, form.fNotiz);
  item->setText(SpalteVersandnotiz, form.fVersandnotiz);
  item->setText(SpalteBoxofficenotiz, form.fBoxofficeNotiz);
}

void TKategorieEinsatzZuordnenDatenForm::EntfernenButtonClick()
{
  const QList<QTreeWidgetItem*> rows = SelectedRows();
  if (rows.isEmpty())
    return;
  QTreeWidgetItem* item = rows.last();
  const int id = item->data(SpalteAktiv, KategorieIDRole).toInt();
  // The lock needs both the customer and the id; for other customers the same id is an ordinary
  // category. It is tested before the question, so that nobody confirms a deletion that is then
  // refused.
  if (noxGlobals->noxKundennummer() == kKundeDonaufilm && id == GeschuetzteKategorieID) {
    noxFormServices().ShowMessage(QStringLiteral("Diese Kategorie kann nicht gelöscht werden."));
    return;
  }
  if (!noxFormServices().AskYesNo(QStringLiteral("Ausgewählte Kategorien löschen"),
                                  QStringLiteral("Kategorie bearbeiten")))
    return;
  // the script rolled back whole: the category and its assignments are all still there
  if (!RunStep([&] { Entfernen(id); }))
    return;
  // Reached only after the script has succeeded. The destructor of the item takes it out of the
  // list, so no separate removal is needed.
  delete item;
}

// Removes the category from every record it is assigned to, not just from the one the dialog was
// opened for. The assignments go first, so that none of them refers to a category that is already
// gone.
void TKategorieEinsatzZuordnenDatenForm::Entfernen(int kategorieID)
{
  const QString id = QString::number(kategorieID);
  TSQLScriptData script;
  script.ExecSQLBatchDirect(QStringLiteral("DELETE FROM KategorieZuordnung WHERE KategorieID = ") + id
                            + QStringLiteral(";\r\nDELETE FROM Kategorie WHERE KategorieID = ") + id);
}
