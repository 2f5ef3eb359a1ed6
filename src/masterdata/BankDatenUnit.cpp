/*
 * Sets up the edit dialog for one row of table Bank: the constructor puts the generated controls
 * on the content panel, gives the base form its statements and ends with InitBasisForm.
 */
#include "masterdata/BankDatenUnit.h"

#include "framework/controls/TnoxEdit.h"

#include "ui_BankDatenForm.h"

TBankDatenForm::TBankDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::BankDatenPanel>())
{
  setObjectName(QStringLiteral("BankDatenForm"));
  setWindowTitle(QStringLiteral("Bank"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  QuerySQL = QStringLiteral("SELECT * FROM Bank WHERE BankID = :ID");
  InsertSQL = QStringLiteral("INSERT INTO Bank (BLZ, Bank, BIC) VALUES (:BLZ, :Bank, :BIC)");
  // The key is only compared, through :Old_BankID, and never written.
  ModifySQL = QStringLiteral("UPDATE Bank SET BLZ = :BLZ, Bank = :Bank, BIC = :BIC WHERE BankID = :Old_BankID");
  SetTablename(QStringLiteral("Bank"));
  for (TnoxEdit* edit : {fUi->BLZEdit, fUi->BankEdit})
    edit->SetScriptable(true);
  InitBasisForm();
}

TBankDatenForm::~TBankDatenForm() = default;
