/*
 * Prepares the base form for one existing country row: panel, statements, table name and a list of
 * two fixed choices. The update writes two columns only, so other fields on the panel would not be
 * saved.
 */
#include "masterdata/VerleihlandDatenUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxMemo.h"

#include "ui_VerleihlandDatenForm.h"

TVerleihlandDatenForm::TVerleihlandDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::VerleihlandDatenPanel>())
{
  setObjectName(QStringLiteral("VerleihlandDatenForm"));
  setWindowTitle(QStringLiteral("Verleihland"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  QuerySQL = QStringLiteral("SELECT * FROM Verleihland WHERE VerleihlandID = :ID");
  ModifySQL = QStringLiteral("UPDATE Verleihland SET Notiz = :Notiz, ImmerMitRechnung = :ImmerMitRechnung "
                             "WHERE VerleihlandID = :Old_VerleihlandID");
  SetTablename(QStringLiteral("Verleihland"));
  // a fixed choice, not read from the database
  TnoxComboBox* rechnung = fUi->ImmerMitRechnungComboBox;
  // The list is complete before InitBasisForm runs. The numbers 0 and 1 are the entries' data,
  // separate from the texts, which can be reworded without touching them.
  rechnung->SetSkipListAutoFill(true);
  rechnung->addItem(QStringLiteral("Bei Bedarf"), 0);
  rechnung->addItem(QStringLiteral("Immer"), 1);
  InitBasisForm();
}

TVerleihlandDatenForm::~TVerleihlandDatenForm() = default;
