#pragma once
// "Zahlungseingänge": the module window in which incoming money is worked through. The list shows
// the payment receipts (qryZahlungseingangListe) with their count and the sums of amount and
// remainder of the receipts not cancelled; the detail shows the active receipt, the bank line's
// original amount where the receipt was changed since, a stamp on a cancelled receipt, and the
// payments taken from it with their engagement's invoice figures and the interest on arrears.
// Quick selections list the open receipts and those edited today; the booking-number search (F2)
// and the engagement window list the receipts that paid one engagement. "importieren" opens the
// bank statement window and then lists the open receipts made from lines imported today. One
// window per session, kept by the program module.

#include "framework/display/noxDisplayForm.h"
#include "framework/util/noxBetrag.h"

#include <QtSql/QSqlRecord>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class ZahlungseingangDetailPanel;
class ZahlungseingangSummenPanel;
} // namespace Ui
class QLabel;
class QTableWidget;
struct TTBNrEingabe;

// The status of a payment's engagement as the payment list shows it: "SR" for a rough-estimate
// invoice, otherwise by status (0 "STO" … 10 "RE-STO", any other "FEHLER!"); nothing for a payment
// without engagement.
QString ZahlungStatusText(int einsatzID, int tbStatusNeu, int schaetzrechnung);

// The interest column of a payment: with an interest record (id not 0) that record's amount
// negated, "0.00"; otherwise the interest `zins` of the late payment: "(z)" when it is above the
// minimum, "zu gering" when it is above 0 but not above the minimum, else "nicht fällig".
QString ZahlungVerzugszinsText(int verrechnungID, const TnoxBetrag& verrechnungBetrag, const TnoxDezimal& zins,
                               const TnoxDezimal& minimum);

// One payment of the active receipt: its row of the payment list and the texts computed from it.
struct TZahlungZeile
{
  QSqlRecord Daten;
  QString Status;
  QString Verzugszins;
  // "#,##0.00", both empty when the engagement had no other payment.
  QString ZahlungenBisher;
  QString RestbetragBisher;

  int ID(const char* feld) const;
};

class TZahlungseingangDisplayForm : public TnoxDisplayForm
{
  Q_OBJECT

public:
  explicit TZahlungseingangDisplayForm(QWidget* parent = nullptr);
  ~TZahlungseingangDisplayForm() override;

  static const QString kListSQL;
  // What an open receipt is, for every selection and sum that says "open": not cancelled, not
  // written off, and a remainder other than 0 in exact cents.
  static const QString kOffen;
  static const QString kWhereStart;
  static const QString kWhereOffen;
  static const QString kWhereHeute;
  static const QString kOrderBy;
  static const QString kOrderByVirtual;
  static const QString kZahlungSQL;

  // The engagement whose payment the payment list locates, 0 for none.
  int AktEinsatzID = 0;
  // The counters of the listed rows: all rows, and amount and remainder of those not cancelled. The
  // list is counted after its first paint; asked before, they count it now.
  int ZahlungseingangAnzahl();
  TnoxBetrag ZahlungseingangGesamtbetrag();
  TnoxBetrag ZahlungseingangRestbetrag();

  TnoxAction* TBSucheAction = nullptr;
  TnoxAction* AlleOffenenAction = nullptr;
  TnoxAction* AlleHeutigenAction = nullptr;
  TnoxAction* StornierenAction = nullptr;
  TnoxAction* StornoAufhebenAction = nullptr;
  TnoxAction* AusbuchenAction = nullptr;
  TnoxAction* ZahlungNeuTBAction = nullptr;
  TnoxAction* ZahlungNeuOPAction = nullptr;
  TnoxAction* AssistentAction = nullptr;
  TnoxAction* ZahlungBearbeitenAction = nullptr;
  TnoxAction* ZahlungLoeschenAction = nullptr;
  TnoxAction* VerzugszinsAction = nullptr;
  TnoxAction* TBAnzeigenAction = nullptr;
  TnoxAction* EinsatzAusgleichenAction = nullptr;
  TnoxAction* DruckenAction = nullptr;
  TnoxAction* BetrKontoauszugAction = nullptr;
  TnoxAction* ImportierenAction = nullptr;
  // "manuell...": the manual allocation of the receipt; hidden unless a form script shows it
  QPushButton* ManuellButton = nullptr;

  // Counters reset, the list read, the counters shown.
  void RefreshList() override;
  // Forgets the engagement to locate and closes the payment list before the framework's filter.
  void FilterAuswahlActionExecute() override;
  // The receipts with a payment for the engagement, the first one active; for an engagement its
  // payment is located in the payment list, which takes the focus.
  void ShowEinsatzV2(int einsatzID);
  // A click on a column header sorts by that column, keeping the active receipt.
  void ListViewColumnClick(int column);
  // F2: the booking-number dialog, then TBSuchen.
  void TBSucheActionExecute();
  // The receipts that paid the booking (week 0 counts as 1, year 0 as this year); false with
  // "<n>-<w>/<y> nicht vorhanden" when there is no such engagement, the list unchanged then.
  bool TBSuchen(int tbNr, int tbWoche, int tbJahr);
  void AlleOffenenActionExecute();
  void AlleHeutigenActionExecute();
  // The bank statement window, modal; then, once, the open receipts made from lines imported
  // today.
  void ImportierenActionExecute();
  void TBAnzeigenActionExecute();
  void DruckenActionExecute();
  void BetrKontoauszugActionExecute();
  void VerzugszinsActionExecute();
  // "Bearbeiten" of the payment box: the payment dialog on the current payment.
  void ZahlungBearbeitenActionExecute();
  // The receipt and payment functions still to be built: they say so and change nothing.
  void NichtVerfuegbar();

  // ---- receipts and payments made here (ZahlungseingangNeuUnit.cpp) ------------------------------
  // "Neuaufnahme": the quick entry; the new receipt among today's, then its payment when the
  // reference text named an engagement.
  void NeuaufnahmeActionExecute();
  // "Bearbeiten" of the receipt box: the receipt edit form on the active receipt.
  void BearbeitenActionExecute();
  // "Neu aus TB-Nr.": a payment for the engagement of a booking or invoice number.
  void ZahlungNeuTBActionExecute();
  // "Neu aus OP Liste": a payment for one of the operator's open items.
  void ZahlungNeuOPActionExecute();
  // "Assistent...": payments for the booking numbers of the reference text.
  void AssistentActionExecute();
  // "Einsatz ausgl.": a new receipt that settles one engagement's open amount.
  void EinsatzAusgleichenActionExecute();
  // The receipt edit form for a new receipt of the booking (week 0 counts as 1, year 0 as this
  // year) when it has an open amount; said when it has none.
  void EinsatzAusgleichen(const TTBNrEingabe& eingabe);
  // Opens the navigation popup for this window.
  void QuadPopupMenuPopup();

  const std::vector<TZahlungZeile>& Zahlungen() const { return fZahlungen; }
  // The current row of the payment list, -1 without one.
  int AktuelleZahlung() const;
  void ManuellActionExecute();
  QTableWidget* ZahlungGrid() const;
  QLabel* StornoImage() const { return fStornoImage; }
  Ui::ZahlungseingangDetailPanel& Detail() const { return *fUi; }
  Ui::ZahlungseingangSummenPanel& Summen() const { return *fSummen; }
  // The active receipt is cancelled.
  bool Storniert() const;

  // Stand-in for the bank statement window (tests); empty, KontoauszugZeigen is shown.
  std::function<void(QWidget* parent)> KontoauszugDialog;

  QSize sizeHint() const override { return {1180, 700}; }

protected:
  void FillListItem(TnoxListItem& item, const QSqlQuery& query) override;
  // The list is read in pages; the counters come with its count.
  TnoxListPaging ListPaging() const override;
  TFilterForm* CreateFilterForm() override;
  void DetailChanged() override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // The framework fills the list on the first show; the list takes the focus.
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildActions();
  void BuildList();
  void BuildDetail();
  // A quick selection: its condition and order, the standard colour, the first row active.
  void Auswahl(const QString& where);
  void ZahlungenOeffnen();
  void ZahlungenSchliessen();
  void ZahlungWechsel();
  // The counters as the list's aggregate read them, shown below the list; empty until it is
  // counted.
  void SummenAnzeigen();
  void ListCounted() override;
  void InfoPanelsSetzen();
  // The enabling rules of the receipt and payment actions, after the framework's own.
  void AktionenAnpassen();
  void StempelPlatzieren();
  // After a payment or a takeover: the detail and payments read again, the engagement's payment
  // located, the receipt's row showing its new values.
  void NachZahlung(int einsatzID);
  // After the active receipt changed: the list read again with its counters, so that both show the
  // selection as it is now (a receipt used up leaves the open list); the receipt stays active and
  // its detail shown.
  void ZeileNeuLesen();
  // Asks before paying an engagement that is cancelled, paid, overpaid or licence-settled; true to
  // pay.
  bool ZahlungTrotzStatus(int tbStatusNeu);

  std::unique_ptr<Ui::ZahlungseingangDetailPanel> fUi;
  std::unique_ptr<Ui::ZahlungseingangSummenPanel> fSummen;
  QLabel* fStornoImage = nullptr;
  std::vector<TZahlungZeile> fZahlungen;
  bool fAnpassen = false;
  // The list statement's columns, looked up at its first row.
  struct TSpalten
  {
    int ID = -1, Belegdatum = -1, Bank = -1, Betreiber = -1, Betrag = -1;
  } fSpalten;
};
