/*
 * Sets up the edit dialog for one row of table Bearbeiter and gives a new row its starting state.
 * The constructor prepares controls and statements and ends with InitBasisForm; showEvent then
 * ticks the active box for a new entry.
 */
#include "masterdata/BearbeiterDatenUnit.h"

#include "framework/controls/TnoxCheckBox.h"
#include "framework/controls/TnoxEdit.h"

#include "ui_BearbeiterDatenForm.h"

#include <QtGui/QShowEvent>
#include <QtWidgets/QPushButton>

TBearbeiterDatenForm::TBearbeiterDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::BearbeiterDatenPanel>())
{
  setObjectName(QStringLiteral("BearbeiterDatenForm"));
  setWindowTitle(QStringLiteral("Bearbeiter"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  // BearbeiterChangeUID is read here, but neither the insert nor the update below writes it.
  QuerySQL = QStringLiteral("SELECT BearbeiterID, Bearbeiter, Telefon, Aktiv, BearbeiterChangeUID FROM Bearbeiter "
                            "WHERE BearbeiterID = :ID");
  InsertSQL =
      QStringLiteral("INSERT INTO Bearbeiter (Bearbeiter, Telefon, Aktiv) VALUES (:Bearbeiter, :Telefon, :Aktiv)");
  ModifySQL = QStringLiteral("UPDATE Bearbeiter SET Bearbeiter = :Bearbeiter, Telefon = :Telefon, Aktiv = :Aktiv "
                             "WHERE BearbeiterID = :Old_BearbeiterID");
  SetTablename(QStringLiteral("Bearbeiter"));
  fUi->BearbeiterEdit->SetScriptable(true);
  fUi->AktivCheckBox->SetScriptable(true);
  fUi->TelefonEdit->SetScriptable(true);
  ScriptButton()->show();
  InitBasisForm();
}

TBearbeiterDatenForm::~TBearbeiterDatenForm() = default;

void TBearbeiterDatenForm::showEvent(QShowEvent* event)
{
  TnoxDatenBasisForm::showEvent(event);
  // Spontaneous show events come from the window system, for example after restoring a minimised
  // window; ticking the box then would undo a choice the user has already made.
  if (!event->spontaneous() && Modus() == bmNeuaufnahme)
    fUi->AktivCheckBox->setChecked(true);
}
