/*
 * Puts the derived dialog's own question in the place of the base's OK handling and presets the
 * date from the server whenever the dialog is shown by the program.
 */
#include "masterdata/NetzwechselFormUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxRunStep.h"
#include "masterdata/DatenFormFactory.h"

#include <QtGui/QShowEvent>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QPushButton>

TNetzwechselForm::TNetzwechselForm(QWidget* parent, bool bisHeute) : TnoxDatenBasisForm(parent), fBisHeute(bisHeute)
{
  // Whatever the base connected from this button to the dialog is removed first; otherwise one
  // click would run both handlers.
  QObject::disconnect(OKButton(), nullptr, this, nullptr);
  connect(OKButton(), &QPushButton::clicked, this, [this] { OKButtonWithQuestion(); });
}

void TNetzwechselForm::showEvent(QShowEvent* event)
{
  TnoxDatenBasisForm::showEvent(event);
  // The window system also sends show events, for example after minimising; going on would
  // overwrite the date the user picked.
  if (event->spontaneous())
    return;
  InitFocusControl();
  RunStep([&] {
    const QDate heute = GetServerDate();
    if (fBisHeute)
      DateTimePicker()->setMaximumDate(heute);
    DateTimePicker()->setDate(heute);
  });
}

std::unique_ptr<TnoxDatenBasisForm> TNetzwechselForm::CreateDatenForm(noxDatenForm newForm)
{
  // the pick lists' "Neu" and "Bearb.": 1 operator, 3 contact, 6 town, 8 chain
  return DatenFormFactory::CreateDatenForm(newForm, {dfBetreiber, dfKontakt, dfOrt, dfKonzern});
}
