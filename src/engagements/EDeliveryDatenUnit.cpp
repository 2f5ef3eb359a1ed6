/*
 * Lets the user tick the film depots for one record and stores the ticks. EDeliveryDatenBearbeiten
 * sets Modus and ID and runs the dialog; showing it makes LoadList fill the list widget, whose
 * check states then hold the choice until OK. OK reads them back through Ausgewaehlt and hands
 * them to Speichern.
 */
#include "engagements/EDeliveryDatenUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"

#include "ui_EDeliveryDatenForm.h"

#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

constexpr int kFilmlagerIDRole = Qt::UserRole;

} // namespace

TEDeliveryDatenForm::TEDeliveryDatenForm(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::EDeliveryDatenForm>())
{
  fUi->setupUi(this);
  ScriptButton()->hide();
  connect(fUi->OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(fUi->AbbruchButton, &QPushButton::clicked, this, &QDialog::reject);
  InitBasisForm();
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header merely
// declares that class.
TEDeliveryDatenForm::~TEDeliveryDatenForm() = default;

QListWidget* TEDeliveryDatenForm::FilmlagerListBox() const
{
  return fUi->FilmlagerListBox;
}

void TEDeliveryDatenForm::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  // A spontaneous show comes from the window system, such as restoring a minimised window; loading
  // then would throw away ticks not yet stored.
  if (!event->spontaneous())
    LoadList();
}

void TEDeliveryDatenForm::LoadList()
{
  QListWidget* list = fUi->FilmlagerListBox;
  list->clear();
  RunStep([&] {
    // EXISTS yields one row for a depot however many EDelivery rows match, where a join could list
    // it twice.
    QSqlQuery query = noxGlobals->Run(
        QStringLiteral("SELECT f.FilmlagerID, f.Filmlager, EXISTS (SELECT 1 FROM EDelivery e WHERE e.Modus = ? "
                       "AND e.ExtID = ? AND e.FilmlagerID = f.FilmlagerID) AS Ausgewaehlt "
                       "FROM Filmlager f WHERE f.FilmlagerID > 0 ORDER BY f.Filmlager"),
        {Modus, ID});
    while (query.next()) {
      // Passing the list as parent appends the item and gives the list ownership, so clear()
      // deletes it.
      auto* item = new QListWidgetItem(query.value(1).toString(), list);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setData(kFilmlagerIDRole, query.value(0).toInt());
      item->setCheckState(query.value(2).toBool() ? Qt::Checked : Qt::Unchecked);
    }
  });
}

bool TEDeliveryDatenForm::SetChecked(int filmlagerID, bool checked)
{
  QListWidget* list = fUi->FilmlagerListBox;
  for (int row = 0; row < list->count(); ++row) {
    QListWidgetItem* item = list->item(row);
    if (item->data(kFilmlagerIDRole).toInt() == filmlagerID) {
      item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
      return true;
    }
  }
  return false;
}

QList<int> TEDeliveryDatenForm::Ausgewaehlt() const
{
  QList<int> depots;
  const QListWidget* list = fUi->FilmlagerListBox;
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->checkState() == Qt::Checked)
      depots << list->item(row)->data(kFilmlagerIDRole).toInt();
  return depots;
}

// The record's depots are replaced as a whole: a failure leaves the stored ones untouched.
void TEDeliveryDatenForm::Speichern(const QList<int>& depots) const
{
  // With depots 3 and 5 stored and 5 and 8 ticked, both old rows go and 5 and 8 are inserted.
  // Without ticks the delete alone is committed.
  TTransactionScope transaction(*noxGlobals);
  noxGlobals->Run(QStringLiteral("DELETE FROM EDelivery WHERE Modus = ? AND ExtID = ?"), {Modus, ID});
  for (int depot : depots)
    noxGlobals->Run(QStringLiteral("INSERT INTO EDelivery (Modus, ExtID, FilmlagerID) VALUES (?, ?, ?)"),
                    {Modus, ID, depot});
  transaction.Commit();
}

void TEDeliveryDatenForm::OKButtonClick()
{
  // the transaction is rolled back by now; the ticks stay for another try or "Abbrechen"
  if (!RunStep([&] { Speichern(Ausgewaehlt()); }))
    return;
  accept();
}

bool EDeliveryDatenBearbeiten(int modus, int id, QWidget* parent)
{
  TEDeliveryDatenForm form(parent);
  // Both must be set before exec(), because showEvent queries with them.
  form.Modus = modus;
  form.ID = id;
  return form.exec() == QDialog::Accepted;
}
