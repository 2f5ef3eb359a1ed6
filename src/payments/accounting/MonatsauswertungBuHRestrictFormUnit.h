#pragma once
// "Datensätze einschränken": narrows the journal window's monthly evaluation to the engagements
// whose figures changed since the previous period, and by whether their remaining amount was paid
// in the month. It only holds the choices; the journal window reads them. One dialog serves the
// whole program run and keeps its choices between uses.

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class MonatsauswertungBuHRestrictForm;
}

class TMonatsauswertungBuHRestrictForm : public QDialog
{
  Q_OBJECT

public:
  explicit TMonatsauswertungBuHRestrictForm(QWidget* parent = nullptr);
  ~TMonatsauswertungBuHRestrictForm() override;

  Ui::MonatsauswertungBuHRestrictForm& Controls() const { return *fUi; }

  // The condition on the settlement table for the choices made: " WHERE 1=1 " and one term per
  // ticked box and for "Bezahlt" / "Nicht Bezahlt".
  QString Bedingung() const;

private:
  std::unique_ptr<Ui::MonatsauswertungBuHRestrictForm> fUi;
};

// The program's one dialog, made on first use.
TMonatsauswertungBuHRestrictForm* MonatsauswertungBuHRestrictFormInstanz();
