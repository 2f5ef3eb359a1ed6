/*
 * Lets the user tick categories for a record and turns the difference between the loaded and the
 * current ticks into one change. LoadList fills the list and stores each loaded tick beside the
 * visible one; OK compares the two, keeps the result in Aenderung and writes it. Ticks and
 * selection are separate: ticks decide the assignment, while the selected rows are what rename and
 * delete act on. Group and record must be set before the dialog is shown, because showing it loads
 * the list.
 */
#include "shell/KategorieZuordnungDatenUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxHandbuch.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/KategorieDatenUnit.h"

#include <QtCore/QEvent>
#include <QtCore/QSettings>
#include <QtCore/QUrl>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

constexpr int KategorieIDRole = Qt::UserRole;
// Holds the tick as loaded, the reference against which BuildStatements finds changes.
constexpr int MerkCheckedRole = Qt::UserRole + 1;

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption)
{
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  // Keeps a focused button from taking over Enter; OK is made the default explicitly.
  button->setAutoDefault(false);
  return button;
}

} // namespace

// Only rows whose tick differs from the loaded one count. With A loaded ticked and now unticked, B
// newly ticked and C ticked both times, A is removed, B is added and C appears in neither list.
TKategorieAenderung KategorieAenderung(const QList<TKategorieDaten>& zeilen)
{
  QList<int> removed;
  QList<int> added;
  QStringList removedNames;
  QStringList addedNames;
  for (const TKategorieDaten& zeile : zeilen) {
    if (zeile.MerkChecked && !zeile.Checked) {
      removed << zeile.KategorieID;
      removedNames << zeile.Kategorie;
    } else if (!zeile.MerkChecked && zeile.Checked) {
      added << zeile.KategorieID;
      addedNames << zeile.Kategorie;
    }
  }
  TKategorieAenderung a;
  a.Abgewaehlt = removed;
  a.Angewaehlt = added;
  a.DeleteString = removedNames.join(QStringLiteral(", "));
  a.InsertString = addedNames.join(QStringLiteral(", "));
  // The line break is there even when one side is empty: adding only "Krimi" gives "Anwählen:
  // Krimi" followed by an empty second line.
  a.HintString = (a.InsertString.isEmpty() ? QString() : QStringLiteral("Anwählen: ") + a.InsertString)
                 + QStringLiteral("\r\n")
                 + (a.DeleteString.isEmpty() ? QString() : QStringLiteral("Abwählen: ") + a.DeleteString);
  return a;
}

// ---- the shared base ------------------------------------------------------------------------------

TKategorieZuordnungBasisForm::TKategorieZuordnungBasisForm(QWidget* parent) : TnoxBasisForm(parent)
{
  HandbuchHilfeknopf(this);
}

// The join limits the result to the current group, since a record may also carry categories of
// other groups. Nothing is caught here, so callers wrap it in a RunStep.
QList<int> TKategorieZuordnungBasisForm::ZugeordneteKategorien() const
{
  QList<int> ids;
  QSqlQuery assigned =
      noxGlobals->Run(QStringLiteral(" SELECT KategorieZuordnung.KategorieID FROM KategorieZuordnung "
                                     " JOIN Kategorie ON KategorieZuordnung.KategorieID = Kategorie.KategorieID "
                                     "WHERE Kategorie.KategorienGruppeID = ? AND ZuordnungID = ? "),
                      {fKategorienGruppeID, fZuordnungID});
  while (assigned.next())
    ids << assigned.value(0).toInt();
  return ids;
}

// ---- "Kategorien bearbeiten" ----------------------------------------------------------------------

TKategorieZuordnungDatenForm::TKategorieZuordnungDatenForm(QWidget* parent) : TKategorieZuordnungBasisForm(parent)
{
  setObjectName(QStringLiteral("KategorieZuordnungDatenForm"));
  setWindowTitle(QStringLiteral("Kategorien bearbeiten"));
  fListBox = new QListWidget(this);
  fListBox->setObjectName(QStringLiteral("KategorieListBox"));
  // Several rows can be selected so that one click on "Entfernen" deletes them together.
  fListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fListBox->setFlow(QListView::TopToBottom);
  fListBox->setWrapping(true);
  fListBox->setResizeMode(QListView::Adjust);
  fListBox->setMinimumSize(420, 240);

  QPushButton* ok = NewButton(this, "OKButton", QStringLiteral("&OK"));
  ok->setDefault(true);
  QPushButton* cancel = NewButton(this, "AbbruchButton", QStringLiteral("&Abbruch"));
  QPushButton* neu = NewButton(this, "NeuaufnahmeButton", QStringLiteral("Neuaufnahme"));
  QPushButton* entfernen = NewButton(this, "EntfernenButton", QStringLiteral("Entfernen"));
  QPushButton* umbenennen = NewButton(this, "UmbenennenButton", QStringLiteral("Umbennen"));
  connect(ok, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(neu, &QPushButton::clicked, this, [this] { NeuaufnahmeButtonClick(); });
  connect(entfernen, &QPushButton::clicked, this, [this] { EntfernenButtonClick(); });
  connect(umbenennen, &QPushButton::clicked, this, [this] { UmbenennenButtonClick(); });

  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {ok, cancel, neu, entfernen, umbenennen})
    buttons->addWidget(button);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(fListBox, 1);
  layout->addLayout(buttons);
  InitBasisForm();
}

void TKategorieZuordnungDatenForm::showEvent(QShowEvent* event)
{
  TKategorieZuordnungBasisForm::showEvent(event);
  LoadList();
}

// Rebuilds the list from the database, so ticks that were not yet written are replaced by the
// stored state. The list is cleared before the queries run; if the first one fails, it stays
// empty.
void TKategorieZuordnungDatenForm::LoadList()
{
  fListBox->clear();
  RunStep([&] {
    QSqlQuery all =
        noxGlobals->Run(QStringLiteral(" SELECT KategorieID, Kategorie FROM Kategorie WHERE KategorienGruppeID = ? "
                                       "ORDER BY Kategorie "),
                        {fKategorienGruppeID});
    while (all.next()) {
      auto* item = new QListWidgetItem(all.value(1).toString(), fListBox);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      // Every row starts unticked in both states; the second pass sets both for the assigned
      // categories. A freshly loaded list therefore describes no change.
      item->setCheckState(Qt::Unchecked);
      item->setData(KategorieIDRole, all.value(0).toInt());
      item->setData(MerkCheckedRole, false);
    }
    for (int kategorieID : ZugeordneteKategorien()) {
      // The two queries run one after the other, so an assigned category may be absent from the
      // list; it is skipped.
      if (QListWidgetItem* item = FindItem(kategorieID)) {
        item->setCheckState(Qt::Checked);
        item->setData(MerkCheckedRole, true);
      }
    }
  });
}

QListWidgetItem* TKategorieZuordnungDatenForm::FindItem(int kategorieID) const
{
  for (int row = 0; row < fListBox->count(); ++row)
    if (fListBox->item(row)->data(KategorieIDRole).toInt() == kategorieID)
      return fListBox->item(row);
  return nullptr;
}

// Changes the visible tick only and leaves the loaded one alone, so the next OK treats it like a
// click by the user.
bool TKategorieZuordnungDatenForm::SetChecked(int kategorieID, bool checked)
{
  QListWidgetItem* item = FindItem(kategorieID);
  if (item)
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item != nullptr;
}

void TKategorieZuordnungDatenForm::BuildStatements()
{
  QList<TKategorieDaten> zeilen;
  for (int row = 0; row < fListBox->count(); ++row) {
    const QListWidgetItem* item = fListBox->item(row);
    zeilen << TKategorieDaten{item->data(KategorieIDRole).toInt(), item->text(), item->checkState() == Qt::Checked,
                              item->data(MerkCheckedRole).toBool()};
  }
  Aenderung = KategorieAenderung(zeilen);
}

// Writes the change already held in Aenderung, so BuildStatements has to run first. The result is
// false when the step failed, which keeps the dialog open in OKButtonClick.
bool TKategorieZuordnungDatenForm::WriteForRecord()
{
  return RunStep([&] { KategorieZuordnungSchreiben(Aenderung, fZuordnungID); });
}

void TKategorieZuordnungDatenForm::OKButtonClick()
{
  BuildStatements();
  // a change that did not reach the database must not be reported as done nor offered for repeating
  if (WriteForRecord())
    accept();
}

// The IDs come in list order, not in the order in which the rows were selected.
QList<int> TKategorieZuordnungDatenForm::SelectedIDs() const
{
  QList<int> ids;
  for (int row = 0; row < fListBox->count(); ++row)
    if (fListBox->item(row)->isSelected())
      ids << fListBox->item(row)->data(KategorieIDRole).toInt();
  return ids;
}

// A negative ID opens the dialog for a new category, any other ID edits that one. The group is set
// before the dialog is shown, because its show handler copies it into the field. True means the
// dialog was accepted, and the callers then reload the list.
bool TKategorieZuordnungDatenForm::EditKategorie(int id)
{
  TKategorieDatenForm form(this);
  form.SetKategorienGruppeID(fKategorienGruppeID);
  form.PrepareShow(id, id < 0 ? bmNeuaufnahme : bmBearbeitung, QString(), -1);
  return form.exec() == QDialog::Accepted;
}

void TKategorieZuordnungDatenForm::NeuaufnahmeButtonClick()
{
  if (EditKategorie(-1))
    LoadList();
}

void TKategorieZuordnungDatenForm::UmbenennenButtonClick()
{
  const QList<int> ids = SelectedIDs();
  if (ids.isEmpty())
    return;
  // With several rows selected, only the lowest one in the list is renamed: of rows 2 and 5 it is
  // row 5.
  if (EditKategorie(ids.last()))
    LoadList();
}

void TKategorieZuordnungDatenForm::EntfernenButtonClick()
{
  const QList<int> ids = SelectedIDs();
  if (ids.isEmpty())
    return;
  if (!noxFormServices().AskYesNo(QStringLiteral("Ausgewählte Kategorien löschen"),
                                  QStringLiteral("Kategorie bearbeiten")))
    return;
  // the category and its assignments go together or not at all
  // shown once the transaction is rolled back, never while it holds the rows
  RunStep([&] {
    // An exception from either statement leaves this block before Commit, so neither deletion is
    // kept.
    TTransactionScope transaction(*noxGlobals);
    // Removes the assignments of these categories for all records, not just the current one, and
    // does so before the categories they refer to. The IDs travel as one array parameter, so one
    // statement serves any number of selected rows.
    ExecSQLCommand(QStringLiteral("DELETE FROM KategorieZuordnung WHERE KategorieID = ANY(?::integer[])"),
                   {KeyArray(ids)});
    ExecSQLCommand(QStringLiteral("DELETE FROM Kategorie WHERE KategorieID = ANY(?::integer[])"), {KeyArray(ids)});
    transaction.Commit();
  });
  // Runs after a failed deletion too, so the list shows what the database really holds.
  LoadList();
}
