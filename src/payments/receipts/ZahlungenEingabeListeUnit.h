#pragma once
// "Zahlungen": the protocol of a batch of payments keyed in by hand (for example from a paper bank
// statement). Every payment saved or deleted through the payment dialogs while the protocol exists
// is listed with its booking number and amount; the window adds them up and shows how far the sum
// is from the total the user expects, so that a missing or doubled payment shows at once.
//
// There is one protocol for the program. The engagement window's "&Protokoll einblenden" creates it
// and shows or hides it; closing the window ends the protocol (the next one starts empty) and
// unchecks that entry. Nothing of it is stored.

#include "framework/util/noxBetrag.h"

#include <QtWidgets/QWidget>

#include <memory>

namespace Ui {
class ZahlungenEingabeListeForm;
}
class QTableWidget;

class TZahlungenEingabeListeForm : public QWidget
{
  Q_OBJECT

public:
  // A tool window over the other windows, visible once shown, with one empty row.
  explicit TZahlungenEingabeListeForm(QWidget* parent = nullptr);
  ~TZahlungenEingabeListeForm() override;

  Ui::ZahlungenEingabeListeForm& Controls() const { return *fUi; }
  QTableWidget* Grid() const;

  // Lists the payment with its booking number and gross amount: in the row that already holds it,
  // else in the fresh protocol's empty row, else in a new row; the row is selected and scrolled to
  // the middle. A payment the database no longer has gets an empty text and amount.
  void Add(int zahlungID);
  // Marks a listed payment as deleted: "#gelöscht#" and amount 0 (the row stays, so the user sees
  // what went); an unlisted payment changes nothing.
  void Delete(int zahlungID);
  // Empties the list (no rows at all) and sets sum, expected total and difference to 0.
  void Reset();

  TnoxBetrag Summe() const { return fSumme; }
  TnoxBetrag GesamtSumme() const { return fGesamtSumme; }
  TnoxBetrag Differenz() const { return fGesamtSumme - fSumme; }
  // Sets the expected total and shows the new difference.
  void SetGesamtSumme(const TnoxBetrag& value);
  // The payment id a row holds; 0 for the empty row.
  int ZahlungID(int row) const;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  int ZeileVon(int zahlungID) const;
  void SetZeile(int row, int zahlungID, const QString& tbAnzeige, const QString& betrag);
  void Neuberechnen();

  std::unique_ptr<Ui::ZahlungenEingabeListeForm> fUi;
  TnoxBetrag fSumme;
  TnoxBetrag fGesamtSumme;
};

// The program's protocol window; nullptr while no protocol exists.
TZahlungenEingabeListeForm* ZahlungenEingabeListeForm();

// The engagement window's menu: "&Protokoll einblenden" creates the protocol on first use (as a
// window of `parent`) and shows it, or hides it keeping its rows; "Protokoll zu&rücksetzen" empties
// it; "Summe festlegen" asks for the expected total ("Summe für Zahlungsprotokoll"), and a total
// that is no number is refused with a message, keeping the old one. The last two do nothing while
// no protocol exists.
void ZahlungsprotokollEinblenden(bool einblenden, QWidget* parent);
void ZahlungsprotokollZuruecksetzen();
void ZahlungsprotokollSummeFestlegen(QWidget* parent);

// What the payment dialogs report after they saved or deleted a payment; nothing happens while no
// protocol exists. A failing read is shown to the user and leaves the saved payment as it is; the
// answer tells whether the protocol took the report.
bool ZahlungsprotokollAdd(int zahlungID);
bool ZahlungsprotokollDelete(int zahlungID);
