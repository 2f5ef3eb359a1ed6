#pragma once
// The change of operator ("Betreiberwechsel"): a cinema passes to another operator from a date on,
// at the latest today. Shown in edit mode with the cinema's key, its current operator as second key
// and its name; ShowMe answers true only when the change was written.
//
// A cinema whose printed invoices reach the chosen date or later stays with its operator, and so
// does one whose operator still has unprinted cancellation invoices. The invoices are counted
// before the question, so that nobody is asked in vain; after the question one transaction locks
// the cinema row and its engagements from the date on, so that no invoice of them can be printed
// meanwhile, counts both again, writes the operator and the date, and commits. A refusal found
// there is shown once the transaction is rolled back. Engagements keep the operator they were
// booked with.

#include "masterdata/NetzwechselFormUnit.h"

#include <QtCore/QDate>

#include <memory>

class QDateEdit;
class TnoxSearchList;

namespace Ui {
class BetreiberwechselPanel;
}

class TBetreiberwechselForm : public TNetzwechselForm
{
  Q_OBJECT

public:
  explicit TBetreiberwechselForm(QWidget* parent = nullptr);
  ~TBetreiberwechselForm() override;

  void OKButtonWithQuestion() override;

  TnoxSearchList* BetreiberIDSearchList() const;
  QDateEdit* DateTimePicker() const override;

  // The number of engagements found by the last invoice count that block the change.
  int FRechnungenCount = 0;

  // The engagements of the cinema from the date on whose invoice is printed. With `sperren` the
  // engagements are locked until the transaction ends, and the count waits for whoever is printing
  // one of them.
  static int RechnungenCount(int theaterID, const QDate& datum, bool sperren);
  // The operator's cancellation invoices that wait to be printed.
  static int StornorechnungenCount(int betreiberID);

protected:
  bool Post() override;
  void AfterPost() override;

private:
  enum class TVerweigerung { Keine, Rechnungen, Stornorechnungen };

  bool DatumGueltig(const QDate& datum);
  static void ZeigeVerweigerung(TVerweigerung verweigerung);

  std::unique_ptr<Ui::BetreiberwechselPanel> fUi;
  QDate fDatum;
  TVerweigerung fVerweigerung = TVerweigerung::Keine;
};
