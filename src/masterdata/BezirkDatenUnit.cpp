#include "masterdata/BezirkDatenUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "masterdata/EditExitFilter.h"

#include "ui_BezirkDatenForm.h"

#include <QtGui/QShowEvent>

TBezirkDatenForm::TBezirkDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::BezirkDatenPanel>())
{
  setObjectName(QStringLiteral("BezirkDatenForm"));
  setWindowTitle(QStringLiteral("BezirkDatenForm"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  QuerySQL = QStringLiteral("SELECT * FROM Bezirk WHERE BezirkID = :ID");
  InsertSQL = QStringLiteral("INSERT INTO Bezirk (Bezirk, Kurzname, Filmlager, FilmlagerTel, FilmlagerFax, "
                             "FilmlagerID, VerleihlandID) "
                             "VALUES (:Bezirk, :Kurzname, '', '', '', :FilmlagerID, :VerleihlandID)");
  ModifySQL = QStringLiteral("UPDATE Bezirk SET Bezirk = :Bezirk, Kurzname = :Kurzname, Filmlager = :Filmlager, "
                             "FilmlagerTel = :FilmlagerTel, FilmlagerFax = :FilmlagerFax, FilmlagerID = :FilmlagerID, "
                             "VerleihlandID = :VerleihlandID WHERE BezirkID = :Old_BezirkID");
  SetTablename(QStringLiteral("Bezirk"));
  fUi->FilmlagerIDComboBox->SetListSQL(
      QStringLiteral("SELECT FilmlagerID AS ID, Filmlager AS Bezeichnung FROM Filmlager ORDER BY Filmlager"));
  fUi->VerleihlandIDComboBox->SetShowID0(false);
  fUi->VerleihlandIDComboBox->SetListSQL(
      QStringLiteral("SELECT VerleihlandID AS ID, Verleihland AS Bezeichnung "
                     "FROM Verleihland WHERE VerleihlandID > 0 ORDER BY Verleihland"));
  new TEditExitFilter(fUi->BezirkEdit, [this] { BezirkEditExit(); });
  InitBasisForm();
}

TBezirkDatenForm::~TBezirkDatenForm() = default;

void TBezirkDatenForm::showEvent(QShowEvent* event)
{
  TnoxDatenBasisForm::showEvent(event);
  if (event->spontaneous())
    return;
  // Engagements take their play weeks and invoices from the district's country: once there are
  // any, moving the district to another country would change them behind the user's back.
  fLandGesperrt = false;
  if (Modus() == bmBearbeitung) {
    try {
      fLandGesperrt = ExecSQL(QStringLiteral("SELECT count(EinsatzID) FROM qryEinsatz "
                                             "WHERE TBStatusNeu > 0 AND BezirkID = ?"),
                              {ID()})
                      > 0;
    } catch (const std::exception& error) {
      // when the engagements cannot be counted the country stays locked
      fLandGesperrt = true;
      noxFormServices().ShowDatabaseError(QString(), error);
    }
  }
  // a new district without a depot of its own refers to the "none" depot
  if (Modus() == bmNeuaufnahme && fUi->FilmlagerIDComboBox->ItemKey() == -1)
    fUi->FilmlagerIDComboBox->SetItemKey(0);
  TnoxComboBox* land = fUi->VerleihlandIDComboBox;
  if (fLandGesperrt) {
    land->setEnabled(false);
    land->setToolTip(QStringLiteral("Deaktiviert. Bereits Einsätze für diesen Bezirk erfasst"));
  } else {
    land->setToolTip(QString());
  }
}

void TBezirkDatenForm::BeforePost()
{
  // a depot list left without choice is the "none" depot, never a key that does not exist
  if (EditRecord().value(QStringLiteral("FilmlagerID")).toInt() < 0)
    EditRecord().setValue(QStringLiteral("FilmlagerID"), 0);
  if (!fLandGesperrt)
    return;
  // the save enables every control again; the country stays locked and keeps its value
  fUi->VerleihlandIDComboBox->setEnabled(false);
  EditRecord().setValue(QStringLiteral("VerleihlandID"), Record().value(QStringLiteral("VerleihlandID")));
}

void TBezirkDatenForm::BezirkEditExit()
{
  const QString name = fUi->BezirkEdit->text();
  if (fUi->KurznameEdit->text().isEmpty() && !name.isEmpty())
    fUi->KurznameEdit->setText(name.left(3));
}
