#include "payments/receipts/ZEBetreiberUebernehmenUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxRunStep.h"

#include "ui_ZEBetreiberUebernehmenFormV2.h"

#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

TZEBetreiberUebernehmenFormV2::TZEBetreiberUebernehmenFormV2(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::ZEBetreiberUebernehmenFormV2>())
{
  fUi->setupUi(this);
  ScriptButton()->hide();
  fUi->BetreiberListView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  connect(fUi->OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(fUi->BetreiberListView, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
  InitBasisForm();
}

TZEBetreiberUebernehmenFormV2::~TZEBetreiberUebernehmenFormV2() = default;

void TZEBetreiberUebernehmenFormV2::AddEinsatzID(int einsatzID)
{
  FEinsatzIDList.append(einsatzID);
}

int TZEBetreiberUebernehmenFormV2::SelectedBetreiberID() const
{
  const QTreeWidgetItem* zeile = fUi->BetreiberListView->currentItem();
  return zeile && zeile->isSelected() ? zeile->data(0, Qt::UserRole).toInt() : 0;
}

QTreeWidget* TZEBetreiberUebernehmenFormV2::BetreiberListView() const
{
  return fUi->BetreiberListView;
}

QPushButton* TZEBetreiberUebernehmenFormV2::OKButton() const
{
  return fUi->OKButton;
}

QPushButton* TZEBetreiberUebernehmenFormV2::AbbrechenButton() const
{
  return fUi->AbbrechenButton;
}

void TZEBetreiberUebernehmenFormV2::showEvent(QShowEvent* event)
{
  TnoxBasisForm::showEvent(event);
  if (!event->spontaneous())
    RunStep([this] { ListeFuellen(); });
}

void TZEBetreiberUebernehmenFormV2::ListeFuellen()
{
  QTreeWidget* liste = fUi->BetreiberListView;
  liste->clear();
  // without engagements there is no operator to offer, and no statement is sent
  if (FEinsatzIDList.isEmpty())
    return;
  QSqlQuery query = noxGlobals->Run(
      QStringLiteral("SELECT DISTINCT b.BetreiberID, b.Betreiber, b.Ort FROM qryBetreiber b "
                     "JOIN Einsatz e ON e.BetreiberID = b.BetreiberID WHERE e.EinsatzID = ANY(?::integer[]) "
                     "ORDER BY b.Betreiber, b.Ort, b.BetreiberID"),
      {KeyArray(FEinsatzIDList)});
  while (query.next()) {
    auto* zeile = new QTreeWidgetItem(liste, {query.value(1).toString(), query.value(2).toString()});
    zeile->setData(0, Qt::UserRole, query.value(0).toInt());
  }
  if (QTreeWidgetItem* erste = liste->topLevelItem(0)) {
    liste->setCurrentItem(erste);
    erste->setSelected(true);
  }
}
