#include "masterdata/KontaktZuordnenDialogUnit.h"

#include "ui_KontaktZuordnenDialog.h"

#include <QtWidgets/QBoxLayout>

namespace {

const QString kKey = QStringLiteral("KontaktZuordnenDialogDoShow");

} // namespace

TKontaktZuordnenDialog::TKontaktZuordnenDialog(QWidget* parent)
    : TnoxDialogBasisForm(parent), fUi(std::make_unique<Ui::KontaktZuordnenPanel>())
{
  setObjectName(QStringLiteral("KontaktZuordnenDialog"));
  setWindowTitle(QStringLiteral("Kontakt zuordnen"));
  auto* panel = new QWidget(this);
  fUi->setupUi(panel);
  static_cast<QBoxLayout*>(layout())->insertWidget(0, panel);
  // the flag outlives the dialog: it is kept in the session under the key, not set anew here
  SetKey(kKey);
}

TKontaktZuordnenDialog::~TKontaktZuordnenDialog() = default;

bool TKontaktZuordnenDialog::Bestaetigen(QWidget* parent)
{
  TKontaktZuordnenDialog dialog(parent);
  if (!dialog.DoShow())
    return true;
  return dialog.exec() == QDialog::Accepted;
}

void TKontaktZuordnenDialog::WiederAnzeigen()
{
  TKontaktZuordnenDialog dialog;
  dialog.SetDoShow(true);
}
