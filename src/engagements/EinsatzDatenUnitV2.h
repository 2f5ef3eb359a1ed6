#pragma once
// The engagement dialog: one engagement entered, edited, prolonged into its next week or cloned
// into a new booking. The caller sets the mode and the row, shows the dialog modally and reads the
// key after OK:
//
//   TEinsatzDatenFormV2 form;
//   form.TBNr = tbNr; form.TBWoche = tbWoche + 1; form.TBJahr = tbJahr; form.eDeliveryOverride = serie;
//   int id = einsatzID;
//   if (form.ShowMe(id, bmProlongation, QString(), -1)) ... id is the new week
//
// The field rules live in EinsatzDatenRegeln, the save in TEinsatzSpeichern; the dialog fills its
// lists, applies the rules while the user types and hands what was typed to the save.

#include "engagements/EinsatzDatenRegeln.h"
#include "engagements/EinsatzSpeichernUnit.h"
#include "shell/ZRDatenBasisForm.h"

#include <QtCore/QHash>

#include <memory>

namespace Ui {
class EinsatzDatenPanel;
}
class QComboBox;
class TnoxEdit;

class TEinsatzDatenFormV2 : public TZRDatenBasisForm
{
  Q_OBJECT

public:
  explicit TEinsatzDatenFormV2(QWidget* parent = nullptr);
  ~TEinsatzDatenFormV2() override;

  // Set by the caller before showing; the save computes the booking number itself.
  int TBNr = 0;
  int TBWoche = 1;
  int TBJahr = 0;
  bool eDeliveryOverride = false;

  TnoxBetrag FGarantieDefault = TnoxBetrag::FromCents(10000);
  TnoxBetrag FReklameDefault;
  TnoxBetrag FSPIODefault = TnoxBetrag::FromCents(75);
  TnoxBetrag FFrachtDefault;

  Ui::EinsatzDatenPanel* Panel() const { return fUi.get(); }
  const EinsatzDaten::TDruckZustand& Druck() const { return fDruck; }

  // What the controls hold, as the save reads it.
  TEinsatzEingabe Eingabe();
  // The dialog's OK: the script's "onOK", then the save; true when the row was written.
  bool SaveEinsatz();

  // Field rules, also run by the controls' signals.
  void FillTerminVonList(int verleihlandID);
  void LandGewaehlt();
  void OrtGewaehlt();
  void FilmGewaehlt();
  void TheaterGewaehlt();
  void TerminVonGewaehlt(int index);
  void TerminVonGetippt();
  void TerminBisGetippt();
  void FassungGewaehlt();
  void UpdateAutoProlongation();
  void TheaterWechselnClick();

protected:
  // Escape and the window's close button ask before what was entered is thrown away.
  bool HasUserInput() override;

  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void SkriptVokabular();
  void Verbinden();
  // Runs the rule of a pick box once per choice, whether the entry was picked from the list or typed
  // and the box left.
  void Gewaehlt(TnoxComboBox* box, void (TEinsatzDatenFormV2::*regel)());
  // A typed date that cannot be read: the message naming the field; the text stays for correction.
  bool TerminUngueltig(QWidget* feld, const QString& name, const QString& text, const QDate& datum);
  void ListenVorbereiten();
  void FormShowEinsatz();
  void LadeDruckZustand();
  void FilmUndLandListen();
  void ModusNeu();
  void ModusProlongation();
  void ZeigeKonditionen();
  // The stored dates; those of a Danish engagement before 2010 cannot be changed here.
  void ZeigeGespeicherteTermine();
  void ModusKlonen();
  void ModusBearbeitung();
  void Freigaben();
  void Sperren();
  void FillOrtList(int land);
  void FillTheaterList(int ortID);
  void FillHausList(int theaterID);
  void FillFassungList(int filmID, int fassungID);
  void SpioRegel(int tage, bool landBeachten);
  void Kunde7Regel();
  void InfoPanels();
  // Amounts with two decimals, rates in percent with one or two.
  void SetzeBetrag(TnoxEdit* edit, const TnoxBetrag& wert);
  void SetzeSatz(TnoxEdit* edit, const TnoxSatz& satz);
  void TerminAnzeigen(const QDate& von, const QDate& bis);
  QDate TerminVon() const;
  QDate TerminBis() const;
  void OKClick();
  QWidget* FeldControl(TEinsatzFeld feld) const;
  QVariant Wert(const char* feld) const;

  std::unique_ptr<Ui::EinsatzDatenPanel> fUi;
  EinsatzDaten::TDruckZustand fDruck;
  TEinsatzStand fGeladen;
  bool ControlsIgnoreChange = false;
  int fLand = 1;
  // The entry of each pick box whose rule ran when it was picked, until the box is left or changes.
  QHash<const TnoxComboBox*, int> fAngewendet;
  // What the controls held when the dialog was shown: leaving with other entries asks first.
  TEinsatzEingabe fAngezeigt;
  bool fMeldet = false;
};
