// Windows are laid out in Qt Designer with the controls as promoted widgets: their properties set
// in the form reach the controls.

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxSearchList.h"
#include "support/TestDatabase.h"

#include <QtWidgets/QLabel>

#include "ui_ControlsDesignerForm.h"

namespace {

TEST(ControlsDesignerForm, PropertiesSetInTheFormReachTheControls)
{
  QWidget form;
  Ui::ControlsDesignerForm ui;
  ui.setupUi(&form);
  EXPECT_EQ(ui.VerleihComboBox->objectName(), QStringLiteral("VerleihComboBox"));
  EXPECT_TRUE(ui.VerleihComboBox->ShowNoSelection());
  EXPECT_TRUE(ui.VerleihComboBox->Mandatory());
  EXPECT_EQ(ui.VerleihComboBox->NewForm(), dfFilm);
  EXPECT_EQ(ui.BetragEdit->DataType(), noxCurrency);
  EXPECT_EQ(ui.BetragEdit->Value(), QStringLiteral("0,00"));
  EXPECT_TRUE(ui.KonzernSearchList->ShowNew());
  EXPECT_EQ(ui.KonzernSearchList->HeaderLabel(2)->text(), QStringLiteral("Straße"));
}

} // namespace
