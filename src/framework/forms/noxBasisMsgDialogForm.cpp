/*
 * Asks a yes/no question and keeps the answer per item in a hash for as long as the dialog object
 * lives. AddMerkID must come before ShowModal, because the button handlers store the answer under
 * the current item. Every way out of the dialog passes through one of the two handlers, which end
 * it with done.
 */
#include "framework/forms/noxBasisMsgDialogForm.h"

#include "framework/forms/noxFormPosition.h"
#include "framework/forms/noxMainWindowServices.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {
// Every context dialog is of this one kind, so they share one remembered position.
const QString FormName = QStringLiteral("noxBasisMsgDialogForm");
} // namespace

TnoxBasisMsgDialogForm::TnoxBasisMsgDialogForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
  setObjectName(FormName);
  HTMLabel = new QLabel(this);
  HTMLabel->setObjectName(QStringLiteral("HTMLabel"));
  HTMLabel->setTextFormat(Qt::RichText);
  HTMLabel->setWordWrap(true);
  HTMLabel->setMinimumWidth(360);
  MerkenCheckBox = new QCheckBox(this);
  MerkenCheckBox->setObjectName(QStringLiteral("MerkenCheckBox"));
  OKButton = new QPushButton(this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  CancelButton = new QPushButton(this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(HTMLabel);
  layout->addSpacing(8);
  layout->addWidget(MerkenCheckBox);
  layout->addLayout(buttons);

  connect(OKButton, &QPushButton::clicked, this, &TnoxBasisMsgDialogForm::OKButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &TnoxBasisMsgDialogForm::CancelButtonClick);

  LoadFormPosition(FormName, FFormLeft, FFormTop);
}

TnoxBasisMsgDialogForm::~TnoxBasisMsgDialogForm() = default;

void TnoxBasisMsgDialogForm::AddMerkID(int value)
{
  fMerkID = value;
  // An unknown item reads as None, so the answer of the previous item does not carry over.
  fMerkModalResult = fMerklist.value(value, noxModalResult::None);
  if (!fMerklist.contains(value))
    fMerklist.insert(value, noxModalResult::None);
  // Lets result() give the remembered answer without the dialog being shown.
  setResult(fMerkModalResult);
}

void TnoxBasisMsgDialogForm::SetMerkModalResult(int aMerkID, int aMerkModalResult)
{
  fMerklist.insert(aMerkID, aMerkModalResult);
  // fMerkModalResult is a copy for the current item and must follow the hash; other items change
  // in the hash alone.
  if (aMerkID == fMerkID)
    fMerkModalResult = aMerkModalResult;
}

int TnoxBasisMsgDialogForm::ShowModal()
{
  MerkenCheckBox->setChecked(false);
  adjustSize();
  // The position is set only for the first showing; later the dialog stays where the user left it.
  // Negative coordinates mean that none is remembered.
  if (FFormLeft >= 0 && FFormTop >= 0 && !fShown)
    PlaceFormInside(*this, QPoint(FFormLeft, FFormTop));
  else if (!fShown)
    PlaceOverMainWindow();
  fShown = true;
  const int result = exec();
  // Stored after every answer rather than when the dialogs are freed at the very end of the run,
  // when the session may already be gone; a dialog that never appeared stores nothing.
  StoreFormPosition(*this, FormName);
  return result;
}

void TnoxBasisMsgDialogForm::PlaceOverMainWindow()
{
  const QWidget* mainWindow = noxMainWindowServices().MainForm();
  QRect area;
  if (mainWindow && mainWindow->isVisible())
    area = mainWindow->frameGeometry();
  else if (const QScreen* screen = QGuiApplication::primaryScreen())
    area = screen->availableGeometry();
  // Centres the dialog: with the area's centre at (500, 400) and a dialog of 200 by 100,
  // rect().center() is (99, 49) and the corner goes to (401, 351).
  if (area.isValid())
    move(area.center() - rect().center());
}

void TnoxBasisMsgDialogForm::OKButtonClick()
{
  // Without the tick, Yes leaves the stored answer as it is.
  if (MerkenCheckBox->isChecked())
    SetMerkModalResult(fMerkID, noxModalResult::OK);
  done(noxModalResult::OK);
}

void TnoxBasisMsgDialogForm::CancelButtonClick()
{
  // Without the tick, No writes None and so clears an answer stored earlier.
  SetMerkModalResult(fMerkID, MerkenCheckBox->isChecked() ? noxModalResult::Cancel : noxModalResult::None);
  done(noxModalResult::Cancel);
}

// Escape answers like the No button.
void TnoxBasisMsgDialogForm::reject()
{
  // The handler ends in done and not in reject, so this does not call itself.
  CancelButtonClick();
}
