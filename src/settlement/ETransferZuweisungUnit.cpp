/*
 * Each of the three functions here raises std::logic_error with a text that starts with its own
 * name, without using the session or its other arguments.
 */
#include "settlement/ETransferZuweisungUnit.h"

#include <stdexcept>

void ETransferErneutUeberpruefen(TnoxGlobals&, const QString&)
{
  throw std::logic_error("ETransferErneutUeberpruefen: wird gerade gebaut");
}

TeTransferZuweisenErgebnis ETransferZuweisen(TnoxGlobals&, int, int, const QString&, QWidget*)
{
  throw std::logic_error("ETransferZuweisen: wird gerade gebaut");
}

int ETransferEntfernen(TnoxGlobals&, int, QWidget*)
{
  throw std::logic_error("ETransferEntfernen: wird gerade gebaut");
}
