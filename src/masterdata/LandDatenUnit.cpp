#include "masterdata/LandDatenUnit.h"

#include "framework/controls/TnoxEdit.h"

#include "ui_LandDatenForm.h"

TLandDatenForm::TLandDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::LandDatenPanel>())
{
  setObjectName(QStringLiteral("LandDatenForm"));
  setWindowTitle(QStringLiteral("Land"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  QuerySQL = QStringLiteral("SELECT * FROM Land WHERE LandID = :ID");
  InsertSQL = QStringLiteral("INSERT INTO Land (Land) VALUES (:Land)");
  // Keyed by the id, not by the name as read: a rename then never reaches another row.
  ModifySQL = QStringLiteral("UPDATE Land SET Land = :Land WHERE LandID = :Old_LandID");
  SetTablename(QStringLiteral("Land"));
  InitBasisForm();
}

TLandDatenForm::~TLandDatenForm() = default;
