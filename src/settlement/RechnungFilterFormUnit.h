#pragma once
// "Rechnungen": the criteria filter of the invoice register over the rows of qryRechnung:
// distributor, invoice date, number and year, film, chain, operator, cinema, customer number and
// the countries of operator and cinema. The lists read the master-data caches; a restricted user
// is offered the films of the permitted distributors only.

#include "framework/filter/FilterFormUnit.h"

namespace RechnungFilterID {
constexpr int Verleih = 160001;
constexpr int Rechnungsdatum = 160002;
constexpr int Konzern = 160003;
constexpr int Betreiber = 160004;
constexpr int Kundennummer = 160005;
constexpr int LandBetreiber = 160006;
constexpr int LandTheater = 160007;
constexpr int Theater = 160008;
constexpr int Rechnungsnummer = 160009;
constexpr int Rechnungsjahr = 160010;
constexpr int Titel = 160012;
} // namespace RechnungFilterID

class TRechnungFilterForm : public TFilterForm
{
  Q_OBJECT

public:
  explicit TRechnungFilterForm(QWidget* parent = nullptr);
};
