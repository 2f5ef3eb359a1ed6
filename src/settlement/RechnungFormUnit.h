#pragma once
// "Rechnungen": the invoice register. It lists the invoice documents of the print-job queue
// (qryRechnung, read through the session table tmp_Rechnung) as panels, narrowed by the year and
// month buttons, an invoice-number or date search, the distributor, a booking-number search or the
// criteria filter, and shows the current invoice beside the list: the stored PDF of a printed one,
// a freshly rendered copy stamped "Entwurf" of one not printed yet. It opens the settlement of the
// invoice's engagement, the print-job window and the engagement window, and exports the printed
// invoices of the list as one PDF file. One window for the program, kept by the program module.
//
// A draft is rendered when the preview needs it (once per refresh and invoice), not for every
// unprinted invoice at every refresh: the user sees the same, and a refresh of a year stays fast.

#include "framework/display/noxRecordListCursor.h"
#include "framework/display/noxRecordListModel.h"
#include "framework/forms/noxBasisForm.h"

#include <QtCore/QDate>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class RechnungForm;
}
class QAbstractButton;
class QButtonGroup;
class QListView;
class QPdfDocument;
class QTimer;
class TRechnungFilterForm;
class TTBSuchenDialog;
class TnoxAction;

// ---- the searches ---------------------------------------------------------------------------------
// An invoice-number entry: "4711", "4700-4711", "4711/2026", "4700 - 4711/2026" (Jahr 0: any year).
struct TRechnungsnummernBereich
{
  int Von = 0;
  int Bis = 0;
  int Jahr = 0;
  bool operator==(const TRechnungsnummernBereich&) const = default;
};
// The range of an entry; none when the trimmed text is no such entry.
std::optional<TRechnungsnummernBereich> RechnungsnummernLesen(const QString& text);

// A date entry: "3.4.", "3.4.26", "3.4.2026", "3.4-5.4", "3.4.2026 - 5.4.2026". A missing year is
// the year of `heute`, a two-digit one lies in 2000 to 2099; without a second date the range is
// the one day. Gueltig is false for a date that does not exist (31.02.).
struct TDatumsbereich
{
  QDate Von;
  QDate Bis;
  bool Gueltig = false;
};
// The range of an entry; none when the trimmed text is no such entry.
std::optional<TDatumsbereich> DatumsbereichLesen(const QString& text, const QDate& heute);

// The place a panel shows: "Ort (XX)" with the country's code, the place alone in Germany.
QString RechnungOrtText(const QString& ort, const QString& landKuerzel);

// Paints an invoice as a panel of 360 x 60: invoice and booking designation, the operator, the
// place and the invoice date; the aqua mark when the invoice has been printed.
class TRechnungDelegate : public QStyledItemDelegate
{
  Q_OBJECT

public:
  static constexpr int PanelBreite = 360;
  static constexpr int PanelHoehe = 60;
  static const QString kMarkeHinweis;
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
  // Where the mark stands in a panel.
  static QRect MarkeRect(const QRect& panel);
};

class TRechnungForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TRechnungForm(QWidget* parent = nullptr);
  ~TRechnungForm() override;

  static const QString kCaption;
  static const QString kSQL;
  static const QString kStartOrderBy;
  static const QString kPfadExport;
  // Why "PDF Export" leaves an unprinted invoice out: the file holds documents of record only.
  static const QString kNichtGedrucktGrund;
  static const QString kUngueltigesDatum;
  static const QString kKeinEinsatz;

  // ---- state -------------------------------------------------------------------------------
  // The condition of the last quick filter, search or criteria filter.
  QString fSQLWhere;
  QString fSQLOrderBy;
  // The full SQL of the list as last read.
  const QString& ListSQL() const { return fListSQL; }

  // ---- actions -----------------------------------------------------------------------------
  TnoxAction* TBSucheAction = nullptr;
  TnoxAction* EinsatzAnzeigenAction = nullptr;
  TnoxAction* FilterAction = nullptr;
  TnoxAction* BearbeitenAction = nullptr;
  TnoxAction* DruckenAction = nullptr;
  TnoxAction* PDFExportAction = nullptr;

  // The year buttons' and month buttons' condition, then the refresh.
  void SchnellFilter();
  // Rebuilds tmp_Rechnung for fSQLWhere, reads the list and goes to invoice `rechnungID` (the
  // first row when it is not listed); false after a shown failure.
  bool Aktualisieren(int rechnungID = 0);
  // The searches of the two fields; false when the text was no entry (only the buttons changed)
  // or the date does not exist ("Ungültiges Datum", the list as it was).
  bool RechnungsnummerSuchen(const QString& text);
  bool DatumSuchen(const QString& text);
  // The sort order of the list (1 to 3), kept on the invoice that was current.
  void Sortieren(int schluessel);
  void FilterActionExecute();
  TRechnungFilterForm& FilterForm();
  void FilterAnwenden(const QString& where);
  void TBSucheActionExecute();
  // The list of the dialog's result (OK or kTBSuchenAlle), read from the view itself; false when
  // the search named a number that does not exist (after the message).
  bool TBSucheAnwenden(const TTBSuchenDialog& dialog, int modalResult);
  void EinsatzAnzeigenActionExecute();
  void BearbeitenActionExecute();
  void DruckenActionExecute();
  void PDFExportActionExecute();
  // The printed invoices of the list, in list order, as one file `ziel`. Those without a readable
  // stored document are left out and named in one message, grouped by the reason. False when none
  // could be read or joining failed.
  bool PDFExportieren(const QString& ziel);

  // Stand-ins for the dialogs (tests); empty, the real ones are shown modally.
  std::function<bool(TRechnungFilterForm& dialog)> FilterDialogZeigen;
  // The settlement dialog on the engagement; true when it saved.
  std::function<bool(int einsatzID, QWidget* parent)> AbrechnungDialog;
  // The file "PDF Export" writes, starting in `ordner`; empty when the user cancelled.
  std::function<QString(const QString& ordner)> SpeicherDialog;
  // Opens the exported file with the desktop's program.
  std::function<void(const QString& datei)> DateiOeffnen;

  // ---- the preview -------------------------------------------------------------------------
  // Shows the current invoice now (what the timer does 500 ms after the last move).
  void Vorschau();
  QTimer* Timer() const { return fTimer; }
  QPdfDocument* PDFDokument() const { return fPDFDokument; }
  // Whether the viewer shows a document.
  bool VorschauAktiv() const;
  // The file an invoice is shown from.
  static QString VorschauDatei(int rechnungID);

  // ---- reading -----------------------------------------------------------------------------
  TnoxRecordListModel& Liste() const { return *fModel; }
  QListView* Grid() const { return fListe->View(); }
  int CurrentRow() const { return fListe->CurrentRow(); }
  void SetCurrentRow(int row) { fListe->SetCurrentRow(row); }
  QSqlRecord AktuelleZeile() const { return fListe->Zeile(); }
  int RechnungID() const;
  // The captions of the year buttons and which button is down (0 "Alle", 1 to 3 the years), the
  // month down (0 none).
  int JahrAuswahl() const;
  int MonatAuswahl() const;
  void JahrWaehlen(int button);
  void MonatWaehlen(int monat);
  Ui::RechnungForm& Controls() const { return *fUi; }
  QSize sizeHint() const override { return {1180, 700}; }

protected:
  void showEvent(QShowEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  void BuildActions();
  void ConnectControls();
  // The year and month buttons back to "Alle" and no month, without filtering.
  void KnoepfeZuruecksetzen();
  QString VerleihBedingung();
  bool ListeOeffnen(const QString& quelle, int rechnungID);
  // The list read again as it stands (tmp_Rechnung rebuilt, or the view of a booking-number
  // search), at invoice `rechnungID`.
  bool NeuLesen(int rechnungID);
  void Positionieren(int rechnungID);
  void RowChanged();
  void VorschauAus();
  bool VorschauLaden(const QString& datei);
  // Renders the draft of an unprinted invoice into its preview file; false when there is none.
  bool EntwurfErstellen(const QSqlRecord& zeile, const QString& datei);
  void UpdateActions();

  std::unique_ptr<Ui::RechnungForm> fUi;
  TnoxRecordListModel* fModel = nullptr;
  TnoxRecordListCursor* fListe = nullptr;
  QPdfDocument* fPDFDokument = nullptr;
  QTimer* fTimer = nullptr;
  QButtonGroup* fJahrGruppe = nullptr;
  QList<QAbstractButton*> fMonatKnoepfe;
  QPointer<TRechnungFilterForm> fFilterForm;
  // The list's source without order: tmp_Rechnung, or the view after a booking-number search.
  QString fQuelle;
  QString fListSQL;
  // The drafts rendered since the last refresh.
  QSet<int> fEntwuerfe;
  bool fControlsIgnoreChange = false;
  bool fKnoepfeSetzen = false;
  bool fShown = false;
};
