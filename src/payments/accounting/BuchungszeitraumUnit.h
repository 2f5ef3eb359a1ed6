#pragma once
// Closing and reopening booking periods. Two dates of the installation row DB mark the first open
// day: MinBuchungsdatum for settlements, takings, admissions, film rents and surcharges,
// MinBuchungsdatumZahlung for payments. The closing dialog moves a date forward to the first of the
// month after a chosen month end; the reopening dialog (administrators) moves it back by whole
// months. The database refuses any other move, so a dialog shown before a colleague closed further
// can only leave the date as it is. The dialogs collect the choice; the engine
// (payments/engine/BuchungsperiodenUnit.h) moves the dates.

#include "payments/engine/BuchungsperiodenUnit.h"

#include <QtCore/QDate>
#include <QtWidgets/QDialog>

#include <memory>

class QComboBox;

namespace Ui {
class FibuAusfuehrenFormV7;
class BuchungszeitraumZuruecksetzenForm;
} // namespace Ui

// Fills the list with "Beibehalten" and the month ends from the month of `ab` up to the month before
// the one of `heute` (the running month cannot be closed), each as long period text with its date
// kept as item data; selects "Beibehalten".
void FillMonatsendeComboBox(QComboBox& list, const QDate& ab, const QDate& heute);

class TFibuAusfuehrenFormV7 : public QDialog
{
  Q_OBJECT

public:
  explicit TFibuAusfuehrenFormV7(QWidget* parent = nullptr);
  ~TFibuAusfuehrenFormV7() override;

  Ui::FibuAusfuehrenFormV7& Controls() const { return *fUi; }
  // Reads the dates and the state of the journal and fills the lists; done when the dialog is made.
  void FormShow();
  void ActionListUpdate();
  // Moves the chosen dates forward in one transaction and closes with OK. A date that another
  // workstation moved beyond the chosen one meanwhile stays as it is, and the user is told.
  void AnwendenActionExecute();
  // Whether the last "Anwenden" changed a date.
  bool Geaendert() const { return fGeaendert; }

private:
  std::unique_ptr<Ui::FibuAusfuehrenFormV7> fUi;
  QDate fMinBuchungsdatum;
  QDate fMinBuchungsdatumZahlung;
  bool fGeaendert = false;
};

class TBuchungszeitraumZuruecksetzenForm : public QDialog
{
  Q_OBJECT

public:
  explicit TBuchungszeitraumZuruecksetzenForm(QWidget* parent = nullptr);
  ~TBuchungszeitraumZuruecksetzenForm() override;

  Ui::BuchungszeitraumZuruecksetzenForm& Controls() const { return *fUi; }
  void FormShow();
  // Moves the ticked dates back by the chosen number of months in one transaction and closes with OK.
  void OKButtonClick();
  bool Geaendert() const { return fGeaendert; }

private:
  std::unique_ptr<Ui::BuchungszeitraumZuruecksetzenForm> fUi;
  bool fGeaendert = false;
};

// The journal window's "Abschließen..." and "Buchungsdatum zurücksetzen": each shows its dialog and
// returns true when a date changed.
bool BuchungszeitraumAbschliessen(QWidget* parent);
bool BuchungszeitraumZuruecksetzen(QWidget* parent);
