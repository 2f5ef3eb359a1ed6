/*
 * Answers each call with a message that the function is not yet available and returns false,
 * leaving `sql` unchanged.
 */
#include "documents/designer/QueryDesignerEntry.h"

#include "framework/forms/noxFormServices.h"

#include <QtCore/QString>

bool QueryDesignerAusfuehren(QWidget*, QString&)
{
  noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
  return false;
}
