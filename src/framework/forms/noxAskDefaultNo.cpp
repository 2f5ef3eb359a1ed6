/*
 * Picks who answers a yes/no question, in this order: an installed replacement, the silent
 * session, then a real message box.
 */
#include "framework/forms/noxAskDefaultNo.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

std::function<bool(const QString& text, const QString& title, bool warning)>& AskYesNoDefaultNoService()
{
  static std::function<bool(const QString&, const QString&, bool)> service;
  return service;
}

bool AskYesNoDefaultNo(const QString& text, const QString& title, bool warning)
{
  // An empty std::function tests false, so without a replacement the call falls through to the
  // steps below.
  if (const auto& service = AskYesNoDefaultNoService())
    return service(text, title, warning);
  // silent mode: the session's own answer and log line
  if (noxGlobals && noxGlobals->SilentMode)
    return noxFormServices().AskYesNo(text, title);
  QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Question, title, text,
                  QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
  box.setDefaultButton(QMessageBox::No);
  // Escape also counts as No, since No is the box's only rejecting button.
  return box.exec() == QMessageBox::Yes;
}
