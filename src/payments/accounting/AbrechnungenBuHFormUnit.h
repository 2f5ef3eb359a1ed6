#pragma once
#include "framework/util/noxCodes.h"
// "Abrechnungen (Buchhaltungsmodul)": chooses a booking period and the kind of settlement
// evaluation, builds the settlement table tmp_AbrechnungenBuH and prints it through a template of
// the query-engine folder 800012. The journal window opens the same dialog in filter mode
// (DruckModus off) as the settings of its monthly evaluation: OK then only collects the settings
// in the public fields, and the window builds its own table from them.
//
// One instance serves both: AbrechnungenBuHFormInstanz() makes it on first use and keeps it with
// its settings until AbrechnungenBuHFormFreigeben() (the journal window calls it when it closes).

#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class AbrechnungenBuHForm;
}

inline constexpr int kAbrechnungenBuHOrdner = noxCode(noxRADOOrdner::AbrechnungenBuchhaltung);

// The period of an entry of the month box: 0-11 the months, 12-15 the quarters, 16-17 the
// half-years, 18 the whole year; the units not chosen are 0.
struct TAbrechnungenBuHPeriode
{
  int Monat = 0;
  int Quartal = 0;
  int Halbjahr = 0;
  QString AnzeigeString;
  // The period's last month (12 for the whole year).
  int LetzterMonat() const;
};
TAbrechnungenBuHPeriode AbrechnungenBuHPeriode(int index, int jahr);

class TAbrechnungenBuHForm : public QDialog
{
  Q_OBJECT

public:
  explicit TAbrechnungenBuHForm(QWidget* parent = nullptr);
  ~TAbrechnungenBuHForm() override;

  Ui::AbrechnungenBuHForm& Controls() const { return *fUi; }

  // The settings of the last OK, read by the journal window.
  int Jahr = 0;
  int Monat = 0;
  int Quartal = 0;
  int Halbjahr = 0;
  int fModus = 2;
  int Rechenmodus = 1;
  int Auswahl = 0;
  bool Diff = true;
  bool MitZahlungen = true;
  QString AnzeigeString;
  QString SQLWhere;
  // Print mode (the program module) or filter mode (the journal window).
  bool DruckModus = true;
  // The settlement table must be built before the next print.
  bool Dirty = true;

  // The company chosen in the selector frame, 0 for all.
  int FirmaID() const;

  // Refills the month box: the twelve months, in modes 2 and 3 also the quarters, half-years and
  // the whole year; the entry chosen before stays when it is still offered.
  void FillMonatComboBox(int aModus);
  // "Drucken" / "OK, filtern". Print mode: builds the table when it must, then prints; false when
  // nothing was printed (the reason was shown). The button is enabled again on every way out.
  bool DruckenClick();
  void AbrechnungenRadioGroupClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void PrepareAbrechnungenBuH(const TAbrechnungenBuHPeriode& periode);
  QString Untertitel() const;
  void BetreiberFuellen();

  std::unique_ptr<Ui::AbrechnungenBuHForm> fUi;
  int fServerMonat = 1;
};

// The shared dialog, made on first use (without owner).
TAbrechnungenBuHForm* AbrechnungenBuHFormInstanz();
// Frees the shared dialog; the next use makes a new one.
void AbrechnungenBuHFormFreigeben();
// The program module's "Abrechnungen (BuH)": the shared dialog in print mode, modal.
void ShowAbrechnungenBuHForm(QWidget* parent);
