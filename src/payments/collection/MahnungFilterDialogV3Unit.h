#pragma once
// "Mahnung-Filter": the dunning run's dialog (MahnungLaufUnit.h), also the operator account
// statement: a caller that sets BetreiberID before showing it gets that operator chosen and the
// items not yet due included. The dialog stays open after a run; "Schließen" closes it.

#include "payments/engine/MahnungLaufUnit.h"

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class MahnungFilterDialogV3;
}

class TMahnungFilterDialogV3 : public QDialog
{
  Q_OBJECT

public:
  explicit TMahnungFilterDialogV3(QWidget* parent = nullptr);
  ~TMahnungFilterDialogV3() override;

  Ui::MahnungFilterDialogV3& Controls() const { return *fUi; }

  // The operator to choose on the next show (statement mode); 0 or less: none. Consumed by the show.
  int BetreiberID() const { return fBetreiberID; }
  void SetBetreiberID(int id) { fBetreiberID = id; }

  TMahnungAuswahl Auswahl() const;
  // The WHERE clause of the current choice (kept for the run).
  const QString& SQLWhere() const { return fSQLWhere; }

  // "&Drucken": the run with the current settings; false when nothing was rendered or it failed
  // (the reason was shown). Afterwards the buttons are enabled again and the level raise is off.
  bool ReportButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void BetreiberFuellen();
  void ArtGeaendert(int art);
  void Status(const QString& text);

  std::unique_ptr<Ui::MahnungFilterDialogV3> fUi;
  int fBetreiberID = 0;
  QString fSQLWhere;
};

// Opens the dialog modally, for one operator when `betreiberID` > 0, with the info panels hidden.
void MahnungFilterDialogZeigen(int betreiberID, QWidget* parent);
