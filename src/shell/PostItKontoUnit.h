#pragma once
// The info panels of the current operator's account: its open items by age, the payments of the
// day on one of the distributor's bank accounts, and its credit balances. They read the database.

#include "shell/PostItFormularUnit.h"

#include <QtCore/QDate>

#include <memory>

namespace Ui {
class ZahlungPostIt;
class GuthabenPostIt;
} // namespace Ui

// "Offene Posten": the row of OPStatistik of the bound operator.
class TOPPostIt : public TPostIt
{
  Q_OBJECT

public:
  explicit TOPPostIt(QWidget* owner = nullptr);

protected:
  // Amounts as "#,##0.00", the total of the six age classes, the time of the statistics.
  QString FieldText(const QSqlRecord& row, const QString& field) const override;
};

// "Zahlungen": bound to a bank account of the distributor; the payments entered on it for the stored
// operator and document date, and those of all operators on that date.
class TZahlungPostIt : public TFormularPostIt
{
  Q_OBJECT

public:
  explicit TZahlungPostIt(QWidget* owner = nullptr);
  ~TZahlungPostIt() override;

  int BetreiberID() const { return fBetreiberID; }
  QDate Belegdatum() const { return fBelegdatum; }
  // The operator and the document date; a change marks the panel.
  void SetKey(TPostItKey key, int value) override;
  void SetKey(TPostItKey key, const QDate& value) override;
  // Only while visible; the figures only for an operator, a bank account and a date.
  void ForceResync() override;

private:
  std::unique_ptr<Ui::ZahlungPostIt> fUi;
  int fBetreiberID = 0;
  QDate fBelegdatum;
};

// "Guthaben": credit, prepayments and deposits of the bound operator (qryGuthaben).
class TGuthabenPostIt : public TFormularPostIt
{
  Q_OBJECT

public:
  explicit TGuthabenPostIt(QWidget* owner = nullptr);
  ~TGuthabenPostIt() override;

  void ForceResync() override;

private:
  std::unique_ptr<Ui::GuthabenPostIt> fUi;
};
