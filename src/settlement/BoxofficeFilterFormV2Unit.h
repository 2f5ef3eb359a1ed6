#pragma once
// "Boxoffice": the criteria filter of the query engine's stored definitions of the context
// "Boxoffice" (rows of qryBoxoffice). The criteria are the engagement's play week and dates, kind of
// show, distributor, film and version, district and town, chain, operator, cinema and clerk, and up
// to three engagement categories. Their clause is the framework's, one bracketed condition per
// criterion in tree order.

#include "framework/filter/FilterFormUnit.h"

namespace BoxofficeFilterID {
constexpr int Spielwoche = 110001;
constexpr int TerminVon = 110002;
constexpr int TerminBis = 110003;
constexpr int Vorstellungsart = 110004;
constexpr int Verleih = 110005;
constexpr int Titel = 110006;
constexpr int Fassung = 110007;
constexpr int Bezirk = 110008;
constexpr int Ort = 110010;
constexpr int Konzern = 110011;
constexpr int Betreiber = 110012;
constexpr int Theater = 110013;
constexpr int Bearbeiter = 110014;
constexpr int Kategorie1 = 110020; // to 110022
constexpr int Kurztitel = 110023;
} // namespace BoxofficeFilterID

// The category group whose categories the category criteria offer: the engagements', since the
// criteria test the engagement's key.
inline constexpr int kBoxofficeKategorienGruppe = 6;

class TBoxofficeFilterFormV2 : public TFilterForm
{
  Q_OBJECT

public:
  explicit TBoxofficeFilterFormV2(QWidget* parent = nullptr);
};
