/*
 * Configures the base form to edit the two accounts of one FibuBelegart row: the class supplies
 * panel, statements and table name, and ShowMe runs the dialog.
 */
#include "payments/accounting/BelegartDatenUnit.h"

#include "framework/controls/TnoxEdit.h"

#include "ui_BelegartDatenForm.h"

TBelegartDatenForm::TBelegartDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::BelegartDatenPanel>())
{
  setObjectName(QStringLiteral("BelegartDatenForm"));
  setWindowTitle(QStringLiteral("Aktiv/Konto/Gegenkonto"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  // the table itself, so that the save can lock the row it compares against
  QuerySQL = QStringLiteral("SELECT * FROM FibuBelegart WHERE FibuBelegartID=:ID");
  // Only the two accounts are written although the query reads the whole row, so saving leaves the
  // other columns untouched.
  ModifySQL = QStringLiteral("UPDATE FibuBelegart SET Konto=:Konto, Gegenkonto=:Gegenkonto "
                             "WHERE FibuBelegartID =:FibuBelegartID");
  SetTablename(QStringLiteral("FibuBelegart"));
  for (TnoxEdit* edit : {fUi->KontoEdit, fUi->GegenkontoEdit})
    edit->SetScriptable(true);
  InitBasisForm();
}

TBelegartDatenForm::~TBelegartDatenForm() = default;

bool BelegartDatenBearbeiten(int& id, QWidget* parent)
{
  // The dialog lives on the stack and is gone when ShowMe returns.
  TBelegartDatenForm form(parent);
  return form.ShowMe(id, bmBearbeitung, QString(), -1);
}
