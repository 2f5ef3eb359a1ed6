#pragma once
// Amounts of the tests written as whole cents, so that a table of cases stays short and exact.

#include "framework/util/noxBetrag.h"

#include <QtCore/QtGlobal>

inline TnoxBetrag Cents(qint64 cents)
{
  return TnoxBetrag::FromCents(cents);
}
