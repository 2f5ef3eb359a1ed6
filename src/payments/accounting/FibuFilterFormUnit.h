#pragma once
// "BuH-Filter": the criteria filter of the accounting journal over the journal lines and their
// engagements: company, account, dates and periods, export stamp, film, play week, version, chain,
// operator, cost centres, country, journal group, document type and VAT rate. The lists of master
// data read the caches; the company criterion exists only where there is more than one company.

#include "framework/filter/FilterFormUnit.h"

namespace FibuFilterID {
constexpr int Firma = 80015;
constexpr int Konto = 80002;
constexpr int Buchungsdatum = 80005;
constexpr int Buchungsperiode = 80006;
constexpr int Bearbeitungsdatum = 80007;
constexpr int Lizenzdatum = 80025;
constexpr int LizenzdatumEinsatz = 80023;
constexpr int LizenzdatumBuH = 80024;
constexpr int Exportdatum = 80008;
constexpr int Titel = 80009;
constexpr int Kurztitel = 80026;
constexpr int Spielwoche = 80028;
constexpr int TerminVon = 80029;
constexpr int Fassung = 80032;
constexpr int Dimension = 80031;
constexpr int Sprachfassung = 80033;
constexpr int Vorstellungsart = 80030;
constexpr int Konzern = 80020;
constexpr int Betreiber = 80021;
constexpr int Kostenstelle1 = 80010;
constexpr int Kostenstelle2 = 80011;
constexpr int Verleihland = 80012;
constexpr int Gruppe = 80027;
constexpr int Belegart = 80013;
constexpr int MwStSatz = 80014;
} // namespace FibuFilterID

class TFibuFilterForm : public TFilterForm
{
  Q_OBJECT

public:
  explicit TFibuFilterForm(QWidget* parent = nullptr);
};
