#pragma once
// The settlement dialog of one engagement: admissions, takings and the country's deductions typed
// in, the film rent and the invoice amount computed live, the invoice chosen, and on OK the
// settlement saved in one transaction. Opened by the engagement window and the invoice register:
//
//   TAbrechnungDatenFormV2 form(parent);
//   int id = einsatzID;
//   if (form.ShowMe(id, bmBearbeitung, QString(), -1)) ... the settlement was saved
//
// The dialog itself decides whether it enters the first settlement or edits the existing one. It
// binds the engagement's row, so that a change another workstation saved meanwhile refuses the
// save; the amounts are exact (cents, rates in millionths) from the edits to the save.

#include "settlement/engine/AbrechnungBerechnenUnit.h"
#include "settlement/engine/AbrechnungSpeichernUnit.h"
#include "shell/ZRDatenBasisForm.h"

#include <QtCore/QDate>
#include <QtCore/QHash>

#include <memory>

namespace Ui {
class AbrechnungDatenPanel;
}
class TnoxEdit;
class QWidget;
class TMultiAbrechnungForm;
class TTheaterAbrechnungBox;
struct TTheaterAbrechnungUebernahme;

class TAbrechnungDatenFormV2 : public TZRDatenBasisForm
{
  Q_OBJECT

public:
  explicit TAbrechnungDatenFormV2(QWidget* parent = nullptr);
  ~TAbrechnungDatenFormV2() override;

  Ui::AbrechnungDatenPanel* Panel() const { return fUi.get(); }

  // Defaults a script may change in its onInit event ("FFAprozent", "Mindestkartenpreis").
  TnoxSatz FFAProzent = TnoxSatz::FromMillionths(30000);
  TnoxBetrag Mindestkartenpreis = TnoxBetrag::FromCents(250);

  // True while the engagement has no settlement booking yet (decided once at opening).
  bool NeueAbrechnung() const { return fNeu; }
  // The invoice state shown at opening: 0 none, 1 unprinted invoice, 2 printed, 3 unprinted
  // cancellation invoice.
  int ReStatus() const { return fReStatus; }
  int VerleihlandID() const { return fEingabe.VerleihlandID; }
  const TAbrechnungEingabe& Eingabe() const { return fEingabe; }
  const TAbrechnungErgebnis& Ergebnis() const { return fErgebnis; }

  // What the invoice radio groups ask for.
  bool RechnungDrucken() const;
  bool SchaetzrechnungDrucken() const;
  bool StornorechnungDrucken() const;
  bool RechnungBearbeitungFreigeben() const;
  bool RechnungLoeschen() const;

  // The computation over the working values; updates the labels and the booking-info panel.
  void Berechnen();
  // Leaving the takings after a change: the ticket-price warning and the German proposals.
  void KasseBestaetigt();
  // The new surcharge or deduction: its amount, "ist netto", its VAT rate or its side changed.
  void NeueVerrechnungGeaendert();
  // The kind of the new item chosen.
  void VerrechnungartGewaehlt();
  void NeuButtonClick();
  void SchaetzButtonClick();
  void RechnungslisteButtonClick();
  // "..." of the partial settlements: the grid, and its sums into the edits after confirming.
  void MultiAbrechnungButtonClick();
  // The cinema's statement below the inputs (hidden without one), and its takeover.
  TTheaterAbrechnungBox* TheaterAbrechnung() const { return fTheaterAbrechnung; }
  TMultiAbrechnungForm* MultiAbrechnung() const { return fMultiAbrechnung.get(); }
  void TheaterAbrechnungUebernehmen(const TTheaterAbrechnungUebernahme& werte);
  // OK: the questions, then the save in one transaction.
  void OKClick();

  // What the save writes, as the controls hold it.
  TAbrechnungSpeicherWerte SpeicherWerte();

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void LockBeforeCompare() override;
  bool Post() override;
  void AfterPost() override;
  void AfterSaveAttempt() override;
  // Escape and the close button ask before typed settlement data is thrown away.
  bool HasUserInput() override;
  TScriptValue GetUserVar(const QString& name) override;
  void SetUserVar(const QString& name, const TScriptValue& value) override;

private:
  void Verbinden();
  void VerbindeEingabe(TnoxEdit* edit, TnoxBetrag TAbrechnungEingabe::*feld);
  void FormShowAbrechnung();
  void KundenansichtEinstellen(bool kunde7);
  void EinsatzLaden();
  void AuswahllistenFuellen();
  void BuchungsstandZeigen();
  void SteuersaetzeVorbelegen();
  void ErsteBerechnungZeigen();
  void TitelSetzen();
  void Kunde7Vorbelegen();
  bool ExterneBuchungZeigen();
  void NachZustandSperren(bool extern_);
  void FuelleMwStBoxen();
  void DatumBreiteFesthalten();
  void LandPanelZeigen();
  void WerteUebernehmen();
  void RechnungZustandZeigen();
  void SperrenNachZustand();
  void Kunde7Anordnen();
  void NettoGeaendert();
  void RechnungAuswahlGeaendert();
  void StornorechnungAuswahlGeaendert();
  void HinweiseDeutschland();
  TnoxSatz MwStSatz(int mwStID) const;
  QVariant Feld(const char* name) const;
  TnoxBetrag FeldBetrag(const char* name) const;
  // The engagement's inputs as shown now, to see whether anything changed before saving.
  QStringList Stand() const;
  // The questions and refusals before a save, in this order; false when the save must not go on.
  bool FragenVorDemSpeichern();
  bool LastschriftAenderungBestaetigt();
  bool FilmmieteAenderbar();
  bool LeereAbrechnungBestaetigt();
  bool RechnungsnummerNullBestaetigt();
  void RechnungZurNummerAnbieten();
  bool RechnungsfreigabeBestaetigt();
  bool RZSteuersatzBestaetigt();
  bool NurBelegdatumSpeichernBestaetigt();

  void TheaterAbrechnungHervorheben();
  // Runs a script event with the two defaults as the script's variables.
  bool SkriptEreignis(const QString& routine);

  std::unique_ptr<Ui::AbrechnungDatenPanel> fUi;
  TTheaterAbrechnungBox* fTheaterAbrechnung = nullptr;
  std::unique_ptr<TMultiAbrechnungForm> fMultiAbrechnung;
  TScriptDecimal fSkriptFFAProzent{3, 2};
  TScriptDecimal fSkriptMindestkartenpreis{25, 1};
  TAbrechnungEingabe fEingabe;
  TAbrechnungErgebnis fErgebnis;
  QHash<int, TnoxSatz> fMwStSaetze;
  bool ControlsIgnoreChange = false;
  bool fNeu = true;
  bool fRZAutomatik = false;
  // what the engagement's state at opening locks: a flat price (rate 0), a journalled film rent,
  // a settlement handed to an external journal
  bool fFestpreis = false;
  bool fFilmmieteGebucht = false;
  bool fFibuExtern = false;
  int fReStatus = 0;
  int fReTBDruckID = 0;
  int fAbrechnungFehlerID = 0;
  int fVerleihID = 0;
  int fStoredRechnungsnummer = 0;
  QDate fMerkBelegdatum;
  QDate fTerminVon;
  QString fTBAnzeige;
  QString fAbrechnungJson;
  TnoxSatz fRZ2Prozent;
  QStringList fStandBeimOeffnen;
  // What the save refused with, shown once the transaction has ended.
  QString fAblehnung;
  QString fHinweis;
};
