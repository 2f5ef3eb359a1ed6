/*
 * Sets up the chain editor on top of the shared base form: the constructor supplies the panel, the
 * SQL statements, the table name and the input parts, and then starts the base's own
 * initialisation. When the dialog is shown, the base handles the event first and FormShow then has
 * the address and contact displayed.
 */
#include "masterdata/KonzernDatenUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "masterdata/KontaktBearbeitenFrameUnit.h"

#include "ui_KonzernDatenForm.h"

#include <QtGui/QShowEvent>

TKonzernDatenForm::TKonzernDatenForm(QWidget* parent)
    : TNetzwerkDatenBasisForm(TAdresseHalter::Konzern, {dfKontakt, dfOrt, dfKonzern}, parent),
      fUi(std::make_unique<Ui::KonzernDatenPanel>())
{
  setObjectName(QStringLiteral("KonzernDatenForm"));
  setWindowTitle(QStringLiteral("Konzern"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  QuerySQL = QStringLiteral("SELECT * FROM Konzern WHERE KonzernID = :ID");
  InsertSQL = QStringLiteral("INSERT INTO Konzern (Konzern, KontaktID, AdresseID, Notiz) "
                             "VALUES (:Konzern, :KontaktID, :AdresseID, :Notiz)");
  // The key appears only in the WHERE part, under its old value, so an update cannot move the
  // chain to another key.
  ModifySQL = QStringLiteral("UPDATE Konzern SET Konzern = :Konzern, KontaktID = :KontaktID, AdresseID = :AdresseID, "
                             "Notiz = :Notiz WHERE KonzernID = :Old_KonzernID");
  SetTablename(QStringLiteral("Konzern"));
  SetTeile({fUi->KonzernEdit, fUi->StrasseEdit, fUi->PLZEdit, fUi->OrtIDComboBox, fUi->LandEdit,
            fUi->KontaktBearbeitenFrame});
  // Stands last because the statements, the table name and the parts are set by then.
  InitBasisForm();
}

TKonzernDatenForm::~TKonzernDatenForm() = default;

void TKonzernDatenForm::showEvent(QShowEvent* event)
{
  TNetzwerkDatenBasisForm::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored. Running FormShow for them would display address and contact anew in the middle of an
  // edit.
  if (event->spontaneous())
    return;
  RunStep([&] { FormShow(); });
}

void TKonzernDatenForm::FormShow()
{
  ZeigeAdresseUndKontakt(QStringLiteral("SELECT * FROM Adresse WHERE AdresseID = ?"));
}

void TKonzernDatenForm::Pruefen(QStringList& fehler)
{
  PruefeLaengen({{"Notiz", fUi->NotizMemo, 254}}, fehler);
}
