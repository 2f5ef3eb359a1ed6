#pragma once
// "Zahlungseingang": edits one payment receipt and allocates it to open items. The lists and their
// rules are TZahlungseingangOPListe's; the allocation itself runs through "Zahlungen zuweisen" and
// the interest list after every run. Opened modally, in edit mode with the receipt's key, or in new
// mode with a booking number handed over as text (number, week and year), which is then marked and
// allocated at once:
//
//   TZahlungseingangDatenForm form(parent);
//   form.SetTBNr(QStringLiteral("1234/12/2024"));
//   int id = 0;
//   form.ShowMe(id, bmNeuaufnahme, QString(), -1);
//
// The allocation is posted inside the save's transaction (PostDetails), from AltList, AktuellList,
// Auszubuchen and the receipt's values below, so the receipt and its payments are stored together
// or not at all; in edit mode a posting by another workstation since the form opened refuses the
// save with the framework's conflict message, and an amount below what the receipt's payments
// assign is refused by the database with its own message, the dialog keeping what was typed.

#include "framework/forms/noxDatenBasisForm.h"
#include "framework/util/noxBetrag.h"
#include "payments/receipts/ZEZuweisenUnit.h"
#include "payments/receipts/ZahlungseingangOPListeUnit.h"

#include <QtCore/QDate>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QKeySequence>

#include <memory>
#include <vector>

namespace Ui {
class ZahlungseingangDatenPanel;
}
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TDatumFrameV2;
class TnoxComboBox;
class TnoxEdit;
class TnoxMemo;

class TZahlungseingangDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  static const QString kRestsummeReichtNicht;
  static const QString kBetragZurueckgesetzt;
  static const QString kMitteilungenFehlen;

  explicit TZahlungseingangDatenForm(QWidget* parent = nullptr);
  ~TZahlungseingangDatenForm() override;

  // ---- what the posting reads -----------------------------------------------------------------
  const TZahlungseingangOPListe::TListe& AltList() const { return fListe.AltList(); }
  const TZahlungseingangOPListe::TListe& AktuellList() const { return fListe.AktuellList(); }
  // The items to write off, in view order.
  std::vector<t_OP*> Auszubuchen() const;
  // The receipt's key: the stored one in edit mode, the new one after the insert.
  int ZahlungseingangID() const;
  int VerleihbankID() const;
  QString Verwendungszweck() const;
  // The document date of the payments (the date frame's) and the one the receipt had on opening.
  QDate Belegdatum() const;
  const QDate& MerkBelegdatum() const { return fMerkBelegdatum; }
  // The amount tolerance as typed (0 when unreadable).
  TnoxBetrag Betragstoleranz() const;
  // Whether saving would have to post payments, interest or write-offs.
  bool ZuweisungZuBuchen() const;

  // ---- properties -------------------------------------------------------------------------------
  int BetreiberID() const;
  void SetBetreiberID(int id);
  int VerleihID() const;
  TnoxBetrag Betrag() const;
  void SetBetrag(const TnoxBetrag& betrag);
  // The booking number handed over: written as text; read as its parts.
  void SetTBNr(const QString& text) { fTBNr = text; }
  int TBNr() const;
  int TBWoche() const;
  int TBJahr() const;
  // Whether any row is marked.
  bool Selektiert() const;
  const TnoxBetrag& Restbetrag() const { return fRestbetrag; }
  const TnoxBetrag& OVZSumme() const { return fOVZSumme; }
  const TnoxBetrag& MVZSumme() const { return fMVZSumme; }
  TZahlungseingangOPListe& Liste() { return fListe; }
  const QString& AnzeigeFilter() const { return fAnzeigeFilter; }

  // ---- actions ----------------------------------------------------------------------------------
  void LoadOPList();
  void OPsAusgleichen(noxZuweisungsmodus modus);
  void MarkiereEinzeln();
  void MarkiereAlle();
  void MarkiereKeinen();
  void MarkiereInvertiert();
  void AusbuchenUmschalten();
  void RueckueberweisenClick();
  void OriginalClick();
  void BetreiberGeaendert();
  void BetragVerlassen();
  void AnzeigeFilterGewaehlt(int index);
  void SpalteGeklickt(int spalte);
  // OK: refused while an allocation would have to be posted, else the framework's save.
  void OKClick();
  // Enables the actions as the marks and the remainder allow.
  void AktionenAktualisieren();

  QAction* KomplettOVZAction() const { return fAktionen.KomplettOVZ; }
  QAction* KomplettMVZAction() const { return fAktionen.KomplettMVZ; }
  QAction* IndividuellAction() const { return fAktionen.Individuell; }
  QAction* AlteZuerstAction() const { return fAktionen.AlteZuerst; }
  QAction* AusbuchenAction() const { return fAktionen.Ausbuchen; }
  QAction* MarkiereEinzelnAction() const { return fMarkiereEinzelnAction; }
  QAction* MarkiereAlleAction() const { return fMarkiereAlleAction; }
  QAction* MarkiereKeinenAction() const { return fMarkiereKeinenAction; }
  QAction* MarkiereInvertiertAction() const { return fMarkiereInvertiertAction; }

  QTreeWidget* OPListView() const;
  TnoxComboBox* BetreiberIDComboBox() const;
  TnoxComboBox* VerleihbankIDComboBox() const;
  TnoxComboBox* VerleihIDComboBox() const;
  TnoxComboBox* ZahlungseingangartIDComboBox() const;
  TnoxEdit* BetragEdit() const;
  TnoxEdit* RestbetragEdit() const;
  TnoxEdit* BelegnummerEdit() const;
  TnoxMemo* VerwendungszweckMemo() const;
  QLineEdit* BetragstoleranzEdit() const;
  QComboBox* AnzeigeFilterComboBox() const;
  QCheckBox* DirektCheckBox() const;
  QCheckBox* VZCheckBox() const;
  QToolButton* BankSpeedButton() const;
  QToolButton* BelegnummerSpeedButton() const;
  QPushButton* RueckueberweisenButton() const;
  QPushButton* OriginalButton() const;
  QPushButton* VerwendungszweckReButton() const;
  QPushButton* BetragSucheButton() const;
  QLabel* OriginalLabel() const;
  QLabel* ImportiertLabel() const;
  QLabel* MarkSummeLabel() const;
  TDatumFrameV2* DatumFrame() const;

  // The background of a row as the list shows it; invalid for the default.
  static QColor Zeilenfarbe(const t_OP& op);

protected:
  void showEvent(QShowEvent* event) override;
  void BeforePost() override;
  void PostDetails() override;
  void AfterPost() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Oeffnen();
  void NeuMitTBNr();
  void Fokussieren();
  void AnsichtFuellen();
  void ZeileSchreiben(int row, const t_OP& op);
  void MarkierungZeigen(const QSet<int>& geaendert);
  void RestbetragAktualisieren();
  void SummenAktualisieren();
  QSet<int> Hervorgehoben() const;
  std::vector<t_OP*> Ansicht() const;
  TnoxBetrag GespeicherterBetrag() const;
  TnoxBetrag GespeicherterRestbetrag() const;
  void BetragAnzeigen(QLineEdit* edit, const TnoxBetrag& betrag);
  void BankPin(bool gedrueckt);
  void BelegnummerPin(bool gedrueckt);

  std::unique_ptr<Ui::ZahlungseingangDatenPanel> fUi;
  TZahlungseingangOPListe fListe;
  bool ControlsIgnoreChange = false;
  TnoxBetrag fRestbetrag;
  TnoxBetrag fOVZSumme;
  TnoxBetrag fMVZSumme;
  TnoxBetrag FOriginalUmsatzBetrag;
  QString fAnzeigeFilter = kZEAnzeigeFilterStart;
  int LastSelected = 0;
  QString fTBNr;
  int FBetreiberID = 0;
  int FVerleihID = 0;
  int FZEBankID = 0;
  QDate fMerkBelegdatum;
  // the interest notices the last posting could not queue, shown after its commit
  QStringList fDruckfehler;
  bool fGeoeffnet = false;

  TZEAusgleichAktionen fAktionen;
  QAction* fMarkiereEinzelnAction = nullptr;
  QAction* fMarkiereAlleAction = nullptr;
  QAction* fMarkiereKeinenAction = nullptr;
  QAction* fMarkiereInvertiertAction = nullptr;
};
