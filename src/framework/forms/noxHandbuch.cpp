/*
 * Opens web addresses kept in the program settings, the manual's among them, and reports problems
 * through noxFormServices(). A dialog's help button ends in the same routine by way of an event
 * filter on the dialog.
 */
#include "framework/forms/noxHandbuch.h"

#include "framework/forms/noxFormServices.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QEvent>
#include <QtCore/QSettings>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QWhatsThis>
#include <QtWidgets/QWidget>

namespace {

// Turns the window's entry into "What's this?" mode into opening the manual.
class THandbuchHilfeFilter : public QObject
{
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (event->type() != QEvent::EnterWhatsThisMode)
      return QObject::eventFilter(watched, event);
    // Qt is already in the mode when this event arrives; without leaving it, the user's next click
    // would be taken as a help request.
    QWhatsThis::leaveWhatsThisMode();
    HandbuchOeffnen();
    return true;
  }
};

} // namespace

bool EinstellungsAdresseOeffnen(const QString& settingKey)
{
  const QString address = ProgramSettings().value(settingKey).toString().trimmed();
  if (address.isEmpty())
    return false;
  // fromUserInput completes an address that was entered without a scheme.
  if (!QDesktopServices::openUrl(QUrl::fromUserInput(address)))
    noxFormServices().ShowMessage(
        QStringLiteral("Auf diesem Computer ist kein Programm eingerichtet, das die Adresse %1 öffnet.").arg(address));
  // True means that an address is set, even if no program could open it. The user has been told by
  // then, so HandbuchOeffnen adds no second message.
  return true;
}

void HandbuchOeffnen()
{
  if (!EinstellungsAdresseOeffnen(QStringLiteral("Einstellungen/HandbuchURL")))
    noxFormServices().ShowMessage(QStringLiteral("Für diesen Eintrag ist keine Adresse eingestellt."));
}

void HandbuchHilfeknopf(QWidget* dialog)
{
  // Changing a window flag hides a window that is already visible, so call this before the dialog
  // is shown.
  dialog->setWindowFlag(Qt::WindowContextHelpButtonHint);
  // The dialog is the filter's parent and deletes it.
  dialog->installEventFilter(new THandbuchHilfeFilter(dialog));
}
