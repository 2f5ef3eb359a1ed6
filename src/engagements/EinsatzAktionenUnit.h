#pragma once
// The actions of the engagement window: new, prolongation, edit, clone, cancel and undo cancel, the
// administrators' maintenance entries, and the settlement, payment, print, mail, eTransfer and
// journal actions whose dialogs other areas build (reached through EinsatzServices()). Which of them
// are enabled follows from the current row alone, by one pure function, so that the rule can be
// checked without a window.
//
// The window owns one TEinsatzAktionen, places its actions in buttons and menus, fills a
// TEinsatzZeile from its current list row and calls Aktualisieren whenever the row or its lists
// change. The actions call back into the window through TEinsatzFensterKontext.

#include "framework/util/noxBetrag.h"

#include <QtCore/QDate>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <functional>
#include <vector>

class QWidget;
class TnoxAction;
class TnoxGlobals;
struct TZahlungErgebnis;

// The fields of the current list row that the actions and their enabling read (qryEinsatz).
struct TEinsatzZeile
{
  int EinsatzID = 0;
  int TBNr = 0;
  int TBWoche = 0;
  int TBJahr = 0;
  QString TBAnzeige;
  int FilmNr = 0;
  QDate TerminVon;
  QDate TerminBis;
  QDate ZahlungsTermin;
  int VerleihlandID = 0;
  bool Festpreis = false; // LMSatz = 0
  bool eDeliveryOverride = false;
  bool Abgeschlossen = false;
  QString DCPOrderID;
  int TBStatus = 0; // the legacy status
  int TBStatusNeu = 0;
  int Archiv = 0;
  int Fibuexportiert = 0; // the accounting export's key; 0 while not exported
  bool LizBearbeiten = false;
  int ReStatus = 0;
  TnoxBetrag Restbetrag;
  int Lizenzabgerechnet = 0;
  bool Storniert = false; // Stornodatum is set
  int ZEBankID = 0;
};

// What the window knows of the current row's lists: the surcharge and payment lists and the mail
// addresses of the row's contacts.
struct TEinsatzListenZahlen
{
  int Verrechnungen = 0;     // rows of the surcharge list
  int VerrechnungID = 0;     // the current surcharge row
  int Zahlungen = 0;         // rows of the payment list
  int ZahlungID = 0;         // the current payment row
  int ZahlungseingangID = 0; // the receipt that paid the current payment row, 0 for none
  QString BetreiberMail;     // trimmed
  QString TheaterMail;
  QString DispoMail;
};

// The enabled state of every action the enabling decides, and the settlement action's caption.
struct TEinsatzAktionenZustand
{
  bool Stornieren = false;
  bool StornoAufheben = false;
  bool Prolongation = false;
  bool Bearbeiten = false;
  bool Abrechnung = false;
  QString AbrechnungCaption; // "Bearbeiten" or "Neu eingeben"
  bool VerrechnungNeu = false;
  bool VerrechnungBearbeiten = false;
  bool ZahlungNeu = false;
  bool ZahlungBearbeiten = false;
  bool ZEbearbeiten = false;
  bool Ausgleich = false;
  bool Ausbuchen = false;
  bool ZEKomplett = false;
  bool MailBetreiber = false;
  bool MailTheater = false;
  bool MailDispo = false;

  bool operator==(const TEinsatzAktionenZustand&) const = default;
};

// The enabling of the actions for the current row; `heute` is the day a status-1 engagement must
// have ended by to be settled.
TEinsatzAktionenZustand EinsatzAktionenZustand(const TEinsatzZeile& zeile, const TEinsatzListenZahlen& zahlen,
                                               const QDate& heute);

// What the actions call in the engagement window. Every member may stay empty (it then does
// nothing, and the two options read as unchecked unless the main window answers).
struct TEinsatzFensterKontext
{
  // The current list row; EinsatzID 0 while the list is empty.
  std::function<TEinsatzZeile()> AktuelleZeile;
  // The current row's lists.
  std::function<TEinsatzListenZahlen()> AktuelleZahlen;
  // Fetches the current row again, runs the row change and refreshes the sums.
  std::function<void()> ReRead;
  // Shows exactly the booking of the engagement `einsatzID` (all other criteria unset).
  std::function<void(int einsatzID)> ShowBooking;
  // Shows the booking TBNr/TBWoche/TBJahr again, as after "no" to undoing a cancellation.
  std::function<void(int tbNr, int tbWoche, int tbJahr)> ZeigeBuchung;
  // Leaves the saved filter the list was opened from.
  std::function<void()> LeaveSavedFilter;
  // Starts the search of the list again; the actions call it only while "Auto - Suchmodus" is checked.
  std::function<void()> AutoSearch;
  // Hands the current EinsatzID to the info panels again.
  std::function<void()> Resync;
  // Opens the list again under its current condition.
  std::function<void()> RefreshList;
  // The list's current condition over qryEinsatz (" WHERE ..."), empty when none. The window has
  // refused a second statement in it already; the recalculation runs it in a writing statement.
  std::function<QString()> CurrentCondition;
  // Shows the engagements with open watchdog findings.
  std::function<void()> FilterWatchdog;
  // Gives the grid the focus when the list page is active.
  std::function<void()> FocusGrid;
  // The main window's options; when empty, noxMainWindowServices() answers.
  std::function<bool()> AutoSuchmodus;
  std::function<bool()> FilterNachProlongationBeibehalten;
};

class TEinsatzAktionen : public QObject
{
  Q_OBJECT

public:
  TEinsatzAktionen(QWidget* owner, TnoxGlobals& globals, TEinsatzFensterKontext kontext);
  ~TEinsatzAktionen() override;

  // Applies the enabling to the actions.
  void Aktualisieren(const TEinsatzZeile& zeile, const TEinsatzListenZahlen& zahlen);
  void Aktualisieren(); // with the window's current row

  // Shows the administrators' entries to administrators only; a hidden entry is also withheld, so
  // that no other path (script, popup) runs it. "Liz.Bearbeitung für alle deaktivieren" and
  // "Diesen Einsatz ins BuH Modul übertragen" stay visible to users outside ZRAdmin.
  void RechteAnwenden();

  // Shows the payment protocol again while "&Protokoll einblenden" is checked (the window calls it
  // when it is activated).
  void ProtokollWiederEinblenden();

  // The row's actions.
  TnoxAction* NeuaufnahmeAction = nullptr;
  TnoxAction* ProlongationAction = nullptr;
  TnoxAction* BearbeitenAction = nullptr;
  TnoxAction* KopierenAction = nullptr;
  TnoxAction* StornierenAction = nullptr;
  TnoxAction* StornoAufhebenAction = nullptr;
  // Menu "Einsatz", administrators.
  TnoxAction* LizBearbeitenAction = nullptr;
  TnoxAction* LizBearbeitenAlleAction = nullptr;
  TnoxAction* LizStempelLoeschenAction = nullptr;
  TnoxAction* NeuBerechnenAction = nullptr;
  TnoxAction* WatchdogAction = nullptr;
  // Settlement, surcharges, payments, printing, mail, eTransfer, journal (their dialogs come
  // through EinsatzServices()).
  TnoxAction* AbrechnungAction = nullptr;
  TnoxAction* VerrechnungNeuAction = nullptr;
  TnoxAction* VerrechnungBearbeitenAction = nullptr;
  TnoxAction* VerzugszinsAction = nullptr;
  TnoxAction* AusbuchenAction = nullptr;
  TnoxAction* ZahlungNeuAction = nullptr;
  TnoxAction* ZahlungBearbeitenAction = nullptr;
  TnoxAction* AusgleichAction = nullptr;
  TnoxAction* ZEbearbeitenAction = nullptr;
  TnoxAction* ZEKomplettAction = nullptr;
  TnoxAction* DruckenAction = nullptr;
  TnoxAction* SonderdruckAction = nullptr;
  TnoxAction* MailBetreiberAction = nullptr;
  TnoxAction* MailTheaterAction = nullptr;
  TnoxAction* MailDispoAction = nullptr;
  TnoxAction* ImportierenAction = nullptr;
  TnoxAction* ProtokollEinblendenAction = nullptr;
  TnoxAction* ProtokollZuruecksetzenAction = nullptr;
  TnoxAction* SummeFestlegenAction = nullptr;
  TnoxAction* ETransferMailenAction = nullptr;
  TnoxAction* ETransferExportierenAction = nullptr;
  TnoxAction* BuHAnzeigenAction = nullptr;
  TnoxAction* BuHUebertragenAction = nullptr;

  // Every action above, in that order; all but ZEbearbeitenAction, ZEKomplettAction and
  // VerzugszinsAction are scriptable under their object names (the window registers them with its
  // script when it initialises, so it creates this object first).
  const std::vector<TnoxAction*>& Actions() const { return fActions; }

  // The handlers, public so that the window's navigation popup and script reach them too.
  void NeuaufnahmeExecute();
  void ProlongationExecute();
  void BearbeitenExecute();
  void KopierenExecute();
  void StornierenExecute();
  void StornoAufhebenExecute();
  void LizBearbeitenExecute();
  void LizBearbeitenAlleExecute();
  void LizStempelLoeschenExecute();
  void NeuBerechnenExecute();
  void WatchdogExecute();

private:
  TnoxAction* Neu(const char* name, const QString& caption, const QString& shortcut, const QString& hint);
  void Erzeugen();
  void ErzeugenSpaeter();
  void Verbinden();
  void VerbindenAbrechnung();
  void VerbindenSpaeter();
  TEinsatzZeile Zeile() const;
  TEinsatzListenZahlen Zahlen() const;
  QString Bedingung() const;
  bool Option(const std::function<bool()>& option, const std::function<bool()>& hauptfenster) const;
  void AutoSuche() const;
  // Runs `aktion` on the list's current engagement; without one nothing happens.
  void MitEinsatz(const std::function<void(const TEinsatzZeile&)>& aktion);
  // The action hands the list's current row to `handler`, whatever the row is.
  void BeiAusloesen(TnoxAction* action, std::function<void(const TEinsatzZeile&)> handler);
  // The engagement dialog for one use, modal; true on OK with `id` the saved row.
  bool Dialog(int modus, const TEinsatzZeile& zeile, int tbWoche, int& id);
  // The dialog of a row that makes a new one: on OK the list shows its booking, else it resyncs.
  void NeueBuchung(int modus, const TEinsatzZeile& zeile, int id);
  void ZeigeBuchung(int einsatzID);
  bool ProlongationErlaubt(const TEinsatzZeile& zeile) const;
  void StornoAufheben(const TEinsatzZeile& zeile);
  static bool IstStorniert(int einsatzID, bool sperren);
  bool StornoAufhebenSchreiben(int einsatzID, QString& dcpOrderID);
  bool Ausfuehren(const QString& sql, const QVariantList& params);
  // After a dialog: re-read when confirmed; `lizenzWarnung` warns when the row read again is
  // licence-settled.
  void NachDialog(bool ok, bool autoSuche, bool lizenzWarnung = false);
  void Mail(const QString& adresse, const TEinsatzZeile& zeile);
  void ZahlungNeu(const TEinsatzZeile& zeile, bool ausgleich);
  void VerzugszinsAnbieten(int einsatzID, const QDate& zahlungsTermin, const TZahlungErgebnis& zahlung);

  QWidget* fOwner;
  TnoxGlobals& fGlobals;
  TEinsatzFensterKontext fKontext;
  std::vector<TnoxAction*> fActions;
};
