#pragma once
// "ZahlungseingangFilterForm": the criteria filter of the payment receipts, for the receipt module's
// list (qryZahlungseingangListe) and the query engine's definitions of context "Zahlungseingang"
// (qryZahlungseingang). Its clause is the framework's: every condition in tree order.

#include "framework/filter/FilterFormUnit.h"

#include <initializer_list>

namespace ZahlungseingangFilterID {
constexpr int Konzern = 70001;
constexpr int Betreiber = 70002;
constexpr int Kontoinhaber = 70012;
constexpr int Verleihbank = 70003;
constexpr int Belegdatum = 70004;
constexpr int Belegnummer = 70005;
constexpr int Betrag = 70006;
constexpr int Restbetrag = 70007;
constexpr int Stornodatum = 70008;
constexpr int Bearbeitungsdatum = 70009;
constexpr int Zahlungseingangart = 70011;
} // namespace ZahlungseingangFilterID

class TZahlungseingangFilterForm : public TFilterForm
{
  Q_OBJECT

public:
  explicit TZahlungseingangFilterForm(QWidget* parent = nullptr);
};
