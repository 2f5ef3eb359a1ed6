#pragma once
// "Lizenzabrechnung": the criteria filter of the query engine's stored definitions over licence
// settlements (rows of qryLizenzabrechnungV2): company (when there is more than one), film and its
// licence and paid dates, distributor and distribution country.

#include "framework/filter/FilterFormUnit.h"

namespace LizenzabrechnungFilterID {
constexpr int Verleih = 90001;
constexpr int Kurztitel = 90002;
constexpr int Lizenzdatum = 90003;
constexpr int Bezahltdatum = 90004;
constexpr int Verleihland = 90005;
constexpr int Firmierung = 90015;
} // namespace LizenzabrechnungFilterID

class TLizenzabrechnungFilterFormV2 : public TFilterForm
{
  Q_OBJECT

public:
  explicit TLizenzabrechnungFilterFormV2(QWidget* parent = nullptr);
};
