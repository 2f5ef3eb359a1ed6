/*
 * Asks whether an operator is to be taken over for a receipt, in two variants built on one form.
 * The base class shows only a question with labels and a check box; the derived class hides these
 * and offers a list of the operators of given engagements. The answer is the dialog's result code,
 * with a separate code for "OK for all", and in the list variant also the selected operator. The
 * engagements have to be added before showing, because the list is read then.
 */
#include "payments/receipts/ZEBetreiberUebernehmenUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxRunStep.h"

#include "ui_ZEBetreiberUebernehmenForm.h"

#include <QtGui/QShowEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <initializer_list>

TZEBetreiberUebernehmenForm::TZEBetreiberUebernehmenForm(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::ZEBetreiberUebernehmenForm>())
{
  fUi->setupUi(this);
  ScriptButton()->hide();
  fUi->BetreiberListView->hide();
  // Hidden by default; an opener that can handle the answer for all has to switch the button on
  // with SetOKFuerAlleVisible.
  fUi->OKFuerAlleButton->hide();
  // the question alone: as high as its lines need
  resize(width(), sizeHint().height());
  connect(fUi->OKButton, &QPushButton::clicked, this, &QDialog::accept);
  // Closes with its own result code, so an opener that tests only for Accepted does not notice
  // this answer.
  connect(fUi->OKFuerAlleButton, &QPushButton::clicked, this, [this] { done(kZEOKFuerAlle); });
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
  InitBasisForm();
}

TZEBetreiberUebernehmenForm::~TZEBetreiberUebernehmenForm() = default;

QLabel* TZEBetreiberUebernehmenForm::FrageLabel() const
{
  return fUi->FrageLabel;
}
QLabel* TZEBetreiberUebernehmenForm::BetreiberLabel() const
{
  return fUi->BetreiberLabel;
}
QLabel* TZEBetreiberUebernehmenForm::KontoinhaberLabel() const
{
  return fUi->KontoinhaberLabel;
}
QCheckBox* TZEBetreiberUebernehmenForm::StammdatenCheckBox() const
{
  return fUi->StammdatenCheckBox;
}
QPushButton* TZEBetreiberUebernehmenForm::OKButton() const
{
  return fUi->OKButton;
}
QPushButton* TZEBetreiberUebernehmenForm::OKFuerAlleButton() const
{
  return fUi->OKFuerAlleButton;
}
QPushButton* TZEBetreiberUebernehmenForm::AbbrechenButton() const
{
  return fUi->AbbrechenButton;
}
QTreeWidget* TZEBetreiberUebernehmenForm::Liste() const
{
  return fUi->BetreiberListView;
}

void TZEBetreiberUebernehmenForm::SetOKFuerAlleVisible(bool visible)
{
  fUi->OKFuerAlleButton->setVisible(visible);
}

// ---- the choice among the allocated engagements' operators ---------------------------------------

TZEBetreiberUebernehmenFormV2::TZEBetreiberUebernehmenFormV2(QWidget* parent) : TZEBetreiberUebernehmenForm(parent)
{
  FrageLabel()->setText(QStringLiteral("Betreiber aus TB auswählen und für den Zahlungseingang übernehmen?"));
  FrageLabel()->setStyleSheet(QString());
  // The list takes the place of these parts, which belong to the question about a single operator.
  for (QWidget* teil : std::initializer_list<QWidget*>{BetreiberLabel(), KontoinhaberLabel(), StammdatenCheckBox()})
    teil->hide();
  Liste()->show();
  Liste()->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  // The base constructor has shrunk the form to the height of the question, so the list needs a
  // size of its own.
  resize(480, 300);
  connect(Liste(), &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
}

void TZEBetreiberUebernehmenFormV2::AddEinsatzID(int einsatzID)
{
  // Adding an engagement twice does no harm, as the query only tests for membership and returns
  // distinct operators.
  FEinsatzIDList.append(einsatzID);
}

int TZEBetreiberUebernehmenFormV2::SelectedBetreiberID() const
{
  const QTreeWidgetItem* zeile = Liste()->currentItem();
  // The row must be both current and selected; a current row whose selection was removed gives 0,
  // as does an empty list.
  return zeile && zeile->isSelected() ? zeile->data(0, Qt::UserRole).toInt() : 0;
}

void TZEBetreiberUebernehmenFormV2::showEvent(QShowEvent* event)
{
  TZEBetreiberUebernehmenForm::showEvent(event);
  if (!event->spontaneous())
    RunStep([this] { ListeFuellen(); });
}

void TZEBetreiberUebernehmenFormV2::ListeFuellen()
{
  QTreeWidget* liste = Liste();
  liste->clear();
  // without engagements there is no operator to offer, and no statement is sent
  if (FEinsatzIDList.isEmpty())
    return;
  // Three engagements of two operators give two rows. The ID at the end of the sort order keeps
  // operators with equal name and town in a fixed order.
  QSqlQuery query = noxGlobals->Run(
      QStringLiteral("SELECT DISTINCT b.BetreiberID, b.Betreiber, b.Ort FROM qryBetreiber b "
                     "JOIN Einsatz e ON e.BetreiberID = b.BetreiberID WHERE e.EinsatzID = ANY(?::integer[]) "
                     "ORDER BY b.Betreiber, b.Ort, b.BetreiberID"),
      {KeyArray(FEinsatzIDList)});
  while (query.next()) {
    auto* zeile = new QTreeWidgetItem(liste, {query.value(1).toString(), query.value(2).toString()});
    // The ID travels invisibly with the row and is what SelectedBetreiberID returns.
    zeile->setData(0, Qt::UserRole, query.value(0).toInt());
  }
  // The first operator is preselected, so that an immediate OK already yields an ID; with a single
  // operator no click in the list is needed.
  if (QTreeWidgetItem* erste = liste->topLevelItem(0)) {
    liste->setCurrentItem(erste);
    erste->setSelected(true);
  }
}
