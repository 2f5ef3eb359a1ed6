// Until the definition editor is part of the program, opening it says so and changes nothing.

#include "documents/designer/RADOEditorEntry.h"
#include "framework/forms/noxFormServices.h"

bool RADOQueryBearbeiten(QWidget*, int, int)
{
  noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
  return false;
}
