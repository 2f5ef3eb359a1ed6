/*
 * Sets up the edit dialog for one row of VPFFirma by handing the base form its statements and
 * table name; InitBasisForm comes last, once the controls and statements are in place.
 */
#include "masterdata/VPFFirmaDatenUnit.h"

#include "framework/controls/TnoxEdit.h"

#include "ui_VPFFirmaDatenForm.h"

TVPFFirmaDatenForm::TVPFFirmaDatenForm(QWidget* parent)
    : TnoxDatenBasisForm(parent), fUi(std::make_unique<Ui::VPFFirmaDatenPanel>())
{
  setObjectName(QStringLiteral("VPFFirmaDatenForm"));
  setWindowTitle(QStringLiteral("VPF"));
  fUi->setupUi(ContentPanel());
  ContentPanel()->setObjectName(QStringLiteral("ContentPanel"));
  QuerySQL = QStringLiteral("SELECT * FROM VPFFirma WHERE VPFFirmaID = :ID");
  InsertSQL = QStringLiteral("INSERT INTO VPFFirma (VPFFirma, EMail, Website) VALUES (:VPFFirma, :EMail, :Website)");
  ModifySQL = QStringLiteral(
      "UPDATE VPFFirma SET VPFFirma = :VPFFirma, EMail = :EMail, Website = :Website WHERE VPFFirmaID = :Old_VPFFirmaID");
  SetTablename(QStringLiteral("VPFFirma"));
  InitBasisForm();
}

// Defined here because deleting fUi needs the complete Ui type, which the header only declares.
TVPFFirmaDatenForm::~TVPFFirmaDatenForm() = default;
