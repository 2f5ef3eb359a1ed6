#pragma once
// "Zahlungen filtern": the criteria filter of the payments for the query engine's definitions of
// context "Zahlung" (qryZahlung). Its clause starts from the real payments (ZahlungID > 0) and
// joins the conditions in a fixed order; the booking date selects as described at
// ComposeZahlungWhere.

#include "framework/filter/FilterFormUnit.h"

#include <QtCore/QMap>

namespace ZahlungFilterID {
constexpr int Konzern = 60001;
constexpr int Betreiber = 60002;
constexpr int Verleihbank = 60003;
constexpr int BLZ = 60004;
constexpr int Kontonummer = 60005;
constexpr int Belegdatum = 60006;
constexpr int Buchungsdatum = 60007;
constexpr int Betrag = 60008;
constexpr int Zahlungseingangart = 60011;
} // namespace ZahlungFilterID

// The clause of the conditions by criterion id (an empty or missing condition adds nothing):
// " WHERE (ZahlungID > 0 ", then " AND (<condition>) " for chain, operator, bank account (by name,
// bank code or account number), document date and amount, then the booking date, then the kind of
// receipt, closed by " )". The booking date is the journal's of the payment: a payment of a receipt
// is selected with every payment of its receipt when one of them matches, a manual payment (receipt
// 0, which all manual payments share) only by its own date.
QString ComposeZahlungWhere(const QMap<int, QString>& bedingungen);

class TZahlungFilterForm : public TFilterForm
{
  Q_OBJECT

public:
  explicit TZahlungFilterForm(QWidget* parent = nullptr);

  QString GetSQLWhere() override;
};
