#pragma once
// "Versand - und Rücklaufliste": the criteria dialog of the query engine's dispatch-list and
// return-list definitions (contexts "Versandliste" and "Rücklaufliste"). Its condition is written
// for the columns both qryVersandliste and qryRuecklaufliste offer.

#include "engagements/KriterienFilterUnit.h"
#include "framework/filter/FilterFormUnit.h"

// The criterion ids of the dialog.
namespace VersandlisteFilterID {
constexpr int Verleih = 140001;
constexpr int Spielwoche = 140002;
constexpr int Kurztitel = 140003;
constexpr int Fassung = 140004;
constexpr int Filmlager = 140005;
constexpr int Bezirk = 140006;
constexpr int Fassungstyp = 140007;
} // namespace VersandlisteFilterID

class TVersandlisteFilterFormV3 : public TFilterForm
{
  Q_OBJECT
public:
  explicit TVersandlisteFilterFormV3(QWidget* parent = nullptr);

  // " WHERE (1=1 " and " AND (<condition>) " for distributor, play week, short title, version,
  // district, depot and version type in this order, then ")".
  QString GetSQLWhere() override;

private:
  TKriterienBaum fBaum;
};
