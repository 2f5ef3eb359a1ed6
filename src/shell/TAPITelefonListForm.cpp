/*
 * Lets the user pick one of a contact's numbers and hands it, with the prefix in front, to the
 * telephony service. ShowTelefonListe fills the dialog before running it, because showEvent makes
 * the first row current only if the list already has entries. Button, double click and Enter all
 * end in Waehlen, which closes the dialog only after the call was handed over. The prefix is
 * loaded in the constructor and stored in the destructor.
 */
#include "shell/TAPITelefonListForm.h"

#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/TelephonyUnit.h"
#include "ui_TAPITelefonListForm.h"

#include <QtCore/QSettings>
#include <QtCore/QThread>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

namespace {

// Used for both reading and writing; the two must agree or the prefix is lost between openings.
const QString kVorwahlKey = QStringLiteral("TAPI/Vorwahl");

} // namespace

TTAPITelefonListForm::TTAPITelefonListForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      fUi(std::make_unique<Ui::TAPITelefonListForm>())
{
  fUi->setupUi(this);
  VorwahlEdit()->setText(ProgramSettings().value(kVorwahlKey).toString());
  connect(WaehlenButton(), &QPushButton::clicked, this, &TTAPITelefonListForm::Waehlen);
  connect(ListBox(), &QListWidget::itemDoubleClicked, this, [this] { Waehlen(); });
  // Enter dials and Escape cancels wherever the focus is, before the focused control sees the key.
  for (QWidget* control :
       {static_cast<QWidget*>(VorwahlEdit()), static_cast<QWidget*>(ListBox()), static_cast<QWidget*>(WaehlenButton())})
    control->installEventFilter(this);
}

TTAPITelefonListForm::~TTAPITelefonListForm()
{
  // Runs however the dialog was closed, so a changed prefix is kept even after Escape.
  ProgramSettings().setValue(kVorwahlKey, VorwahlEdit()->text().trimmed());
}

bool TTAPITelefonListForm::ShowTelefonListe(const QStringList& numbers, const QString& kontakt, QWidget* parent)
{
  // The form lives on the stack, so its destructor stores the prefix before the caller gets the
  // result.
  TTAPITelefonListForm form(parent ? parent->window() : nullptr);
  form.SetNumbers(numbers);
  form.SetKontakt(kontakt);
  return form.exec() == QDialog::Accepted;
}

void TTAPITelefonListForm::SetKontakt(const QString& name)
{
  fKontakt = name;
  setWindowTitle(QStringLiteral("Telefonliste ") + name);
}

void TTAPITelefonListForm::SetNumbers(const QStringList& numbers)
{
  ListBox()->clear();
  ListBox()->addItems(numbers);
}

QString TTAPITelefonListForm::NumberToDial() const
{
  const QListWidgetItem* selected = ListBox()->currentItem();
  // A list can have a current item that is not selected, so both are tested. Prefix "0" and number
  // "30 1234" give "030 1234", with nothing put between them.
  if (!selected || !selected->isSelected())
    return QString();
  return VorwahlEdit()->text().trimmed() + selected->text();
}

void TTAPITelefonListForm::Waehlen()
{
  const QString number = NumberToDial();
  // Without a selection the number is empty even if a prefix was typed, so a prefix alone is never
  // dialled.
  if (number.isEmpty()) {
    noxFormServices().ShowMessage(QStringLiteral("Bitte wählen Sie eine Nummer aus."));
    return;
  }
  if (!RunStep([&] { Telephony().MakeCall(number, fKontakt); }))
    return;
  // The hourglass tells the user that the call was handed on.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Lets the cursor change show while clicks and keys stay queued; otherwise a second Enter could
  // start Waehlen again from within this call. The sleep then blocks the window for 200 ms.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QThread::msleep(200);
  QApplication::restoreOverrideCursor();
  accept();
}

void TTAPITelefonListForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  if (ListBox()->count() > 0)
    ListBox()->setCurrentRow(0);
  if (parentWidget()) {
    const QRect owner = parentWidget()->window()->frameGeometry();
    // Subtracting half the dialog's size turns the owner's centre into the dialog's top left
    // corner: centre (500, 400) and a 200 by 100 dialog give (401, 351), as the centre of its own
    // rectangle is (99, 49).
    move(owner.center() - rect().center());
  }
}

// Returning true consumes the key, so the focused control does not act on it as well, such as the
// button dialling a second time. Other keys and events pass through unchanged.
bool TTAPITelefonListForm::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Waehlen();
      return true;
    }
    if (key == Qt::Key_Escape) {
      reject();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

QLineEdit* TTAPITelefonListForm::VorwahlEdit() const
{
  return fUi->VorwahlEdit;
}

QListWidget* TTAPITelefonListForm::ListBox() const
{
  return fUi->ListBox;
}

QPushButton* TTAPITelefonListForm::WaehlenButton() const
{
  return fUi->WaehlenButton;
}
