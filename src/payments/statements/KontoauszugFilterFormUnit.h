#pragma once
// "Kontoauszug": the criteria filter of the bank-statement window over the lines of table Umsatz:
// own bank account, booking date, value date and account holder.

#include "framework/filter/FilterFormUnit.h"

namespace KontoauszugFilterID {
constexpr int Verleihbank = 130001;
constexpr int Buchungsdatum = 130003;
constexpr int Valuta = 130005;
constexpr int Kontoinhaber = 130004;
} // namespace KontoauszugFilterID

class TKontoauszugFilterForm : public TFilterForm
{
  Q_OBJECT

public:
  explicit TKontoauszugFilterForm(QWidget* parent = nullptr);
};
