#pragma once
// "Buchhaltung": the module window in which bookkeeping browses the accounting journal. One tab per
// journal group (film rent, side revenues, surcharges, payments, admissions, takings), each listing
// its lines with their count and sums. The lines come from session copies (tmp_Fibu...) of the six
// group views, made under the current condition: the criteria filter, a booking or invoice number,
// or the engagement window's engagement. The window only reads the journal; it prints it, leads to
// the closing and reopening of booking periods, and shows a line's engagement in the engagement
// window. Reversed lines show their gross amount in red. One window per session, kept by the program
// module.
//
// Printing prints exactly the lines the tabs show: the rows of the session tables the lists read.
// Until the first filter, after a change of company or distributor, after closing a period and
// after a change of mode the tabs are empty, and printing says so instead of printing.
//
// The second mode, "Abrechnungen", is the monthly evaluation: the settlement table of a month,
// quarter, half-year or year (tmp_AbrechnungenBuHModul), engagement by engagement beside its state
// at the end of the previous period, with the journal tabs showing exactly those engagements' lines.
// Its settings come from the settlement dialog in filter mode; a restriction narrows the lists to
// changed figures without touching the table, which printing reads whole.

#include "framework/forms/noxBasisForm.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QPointer>
#include <QtSql/QSqlRecord>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class FibuForm;
}
class QLabel;
class QTableView;
class QWidget;
class TFibuFilterForm;
class TFormFilterManager;
class TnoxAction;
struct TTBNrEingabe;
class TAbrechnungenBuHForm;
class TMonatsauswertungBuHRestrictForm;

// How a column of a journal tab shows its field.
enum class TFibuSpaltenArt { Text, Datum, Betrag, Anzahl, Zahl };

struct TFibuSpalte
{
  const char* Feld;
  const char* Titel;
  TFibuSpaltenArt Art;
};

// One journal group: its tab, the view that delivers its lines, the session table the tab reads, its
// columns and the sums its footer shows.
struct TFibuGruppe
{
  int GruppeID;
  const char* Page;
  const char* Caption;
  const char* View;
  const char* Tabelle;
  std::vector<TFibuSpalte> Spalten;
  bool NettoSumme;
  bool MwStSumme;
  // The admissions tab counts people, not money.
  bool Besucher;
  // Which reversed lines the tab marks: the film-rent tab every line whose StornoFibuID is not 0,
  // the side-revenue, surcharge and payment tabs those with StornoFibuID >= 1, the others none.
  enum { KeineMarke, UngleichNull, AbEins } Storno;
};

// The six groups in tab order.
const std::array<TFibuGruppe, 6>& FibuGruppen();

// The lines of one tab, read once from its session table.
class TFibuListModel : public QAbstractTableModel
{
  Q_OBJECT

public:
  TFibuListModel(const TFibuGruppe& gruppe, QObject* parent = nullptr);

  void Fill(std::vector<QSqlRecord> zeilen);
  void Clear() { Fill({}); }
  int Count() const { return int(fZeilen.size()); }
  const QSqlRecord& Zeile(int row) const { return fZeilen.at(size_t(row)); }
  // Whether the row's gross amount is drawn red.
  bool Storniert(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  const TFibuGruppe& fGruppe;
  std::vector<QSqlRecord> fZeilen;
};

// The engagements of the monthly evaluation; a value is drawn red where it differs from the
// previous period's (only for engagements that had a state then).
class TFibuAbrechnungenModel : public QAbstractTableModel
{
  Q_OBJECT

public:
  using QAbstractTableModel::QAbstractTableModel;

  void Fill(std::vector<QSqlRecord> zeilen);
  void Clear() { Fill({}); }
  int Count() const { return int(fZeilen.size()); }
  const QSqlRecord& Zeile(int row) const { return fZeilen.at(size_t(row)); }
  // The row of the engagement, -1 when it is not listed.
  int Suchen(int einsatzID) const;
  bool Geaendert(int row, int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  std::vector<QSqlRecord> fZeilen;
};

class TFibuForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TFibuForm(QWidget* parent = nullptr);
  ~TFibuForm() override;

  static const QString kCaption;
  static const QString kStartWhere;
  static const QString kStartOrderBy;
  static const QString kLeer;

  // ---- state -------------------------------------------------------------------------------
  // The condition of the last filter or number search on the journal views.
  QString SQLWhere;
  QString SQLOrderBy;
  int AktEinsatzID = 0;

  // ---- the monthly evaluation --------------------------------------------------------------
  static const QString SQLRechnungen;
  static const QString SQLRechnungenSumme;
  // The settings of the last evaluation run, copied from the settlement dialog.
  int AktPeriodeJahr = 0;
  int AktPeriodeMonat = 0;
  int AktPeriodeQuartal = 0;
  int AktPeriodeHalbjahr = 0;
  int AktModus = 0;
  int AktRechenmodus = 0;
  int AktAuswahl = 0;
  bool AktDiff = false;
  bool AktMitZahlungen = false;
  // The evaluation's condition on the settlement table, and the span the builder returned.
  QString FAbrechnungenFilterSQLWhere;
  int FGefiltertePeriodeVon = 0;
  int FGefiltertePeriodeBis = 0;

  // ---- actions -----------------------------------------------------------------------------
  TnoxAction* FilterAuswahlAction = nullptr;
  TnoxAction* TBAction = nullptr;
  TnoxAction* DruckenAction = nullptr;
  TnoxAction* FibuAusfuehrenAction = nullptr;
  TnoxAction* Sonder1Action = nullptr;
  TnoxAction* EinsatzImEinsatzModulAnzeigenAction = nullptr;
  // For the window's script; it has no effect of its own.
  TnoxAction* ExportAction = nullptr;

  // Fills the six session tables under `aSQLWhere` (a complete WHERE clause, or empty) and shows
  // them; false when a statement failed (shown, the tabs closed).
  bool DoFilter(const QString& aSQLWhere);
  // The criteria filter, then DoFilter with the company and distributor chosen.
  void FilterAuswahlActionExecute();
  // F2: the number-search dialog, then TBSuchen.
  void TBActionExecute();
  // The lines of a booking number (week 0 is 1, year 0 this year) or of the engagements of an
  // invoice number; in mode "Standard" SQLWhere becomes their condition, so that printing prints
  // them. False when nothing was shown: an unknown invoice number (after its message, the window
  // unchanged) or a failed statement.
  bool TBSuchen(const TTBNrEingabe& eingabe);
  void DruckenActionExecute();
  void FibuAusfuehrenActionExecute();
  void Sonder1ActionExecute();
  void EinsatzImEinsatzModulAnzeigenMenuClick();
  // Company or distributor changed: the tabs close and printing selects nothing.
  void AuswahlGeaendert();
  void ModusRadioGroupClick();
  // Whether the window is in mode "Abrechnungen".
  bool AbrechnungsModus() const;
  // "Filter-Auswahl": the settlement dialog in filter mode, then the evaluation it describes.
  void MonatsauswertungButtonClick();
  // "Einschränken": the lists narrowed to the engagements the restriction dialog asks for.
  void EinschraenkenButtonClick();
  // "Aktuelle TB": the lists narrowed to the current engagement of the settlement list.
  void AktuelleTBButtonClick();
  // "Einsch.aufheben": the whole evaluation again, on the engagement "Aktuelle TB" marked.
  void AufhebenButtonClick();
  // For the window's script: the evaluation as tmp_AbrechnungenBuH for user-defined queries.
  void RADOExportButtonClick();
  // Builds the settlement table (tmp_AbrechnungenBuH for printing and export, else
  // tmp_AbrechnungenBuHModul with the six journal tables of its engagements) under the evaluation's
  // settings and condition, in one transaction. Raises on failure; the last tables then stay.
  void BuildAbrechnungenBuH(bool aExport);

  // The condition that selects from qryFibu exactly the lines the journal tabs show now; empty
  // while they show none.
  QString DruckWhere() const;

  // The WHERE clause of the criteria filter as FilterAuswahlActionExecute completes it.
  QString MitFirmaUndVerleih(const QString& where);

  // The criteria dialog is shown through this when set (tests); true for OK. Empty: modally.
  std::function<bool(TFibuFilterForm& dialog)> FilterDialogZeigen;
  TFibuFilterForm& FilterForm();

  // ---- reading -----------------------------------------------------------------------------
  TFibuListModel& Liste(int gruppe) const { return *fListen.at(size_t(gruppe - 1)); }
  QTableView* Grid(int gruppe) const { return fGrids.at(size_t(gruppe - 1)); }
  QLabel* Summe(int gruppe) const { return fSummen.at(size_t(gruppe - 1)); }
  TFibuAbrechnungenModel& Abrechnungen() const { return *fAbrechnungen; }
  QTableView* AbrechnungenGrid() const { return fAbrechnungenGrid; }
  QLabel* AbrechnungenSumme() const { return fAbrechnungenSumme; }
  // The detail page's label of a value (its previous value with `bisher`).
  QLabel* AbrechnungWert(const QString& feld, bool bisher = false) const;
  // The tabs "Abrechnungen" and "Abrechnung".
  QWidget* AbrechnungenPage() const { return fAbrechnungenPage; }
  QWidget* AbrechnungPage() const { return fAbrechnungPage; }
  // The active tab's group (1 to 6); 0 on a settlement tab.
  int AktiveGruppe() const;
  void SetAktiveGruppe(int gruppe);
  // The current line of the active tab (on a settlement tab: the current engagement); empty
  // without one.
  QSqlRecord AktuelleZeile() const;
  Ui::FibuForm& Controls() const { return *fUi; }
  TFormFilterManager& FilterStore() const { return *fFilter; }
  QSize sizeHint() const override { return {1180, 700}; }

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  void BuildPages();
  void BuildActions();
  void FillCombos();
  void TabellenLoeschen();
  // The six tables filled under `where`, every list ordered by `orderBy`.
  void TabellenFuellen(const QString& where, const QString& orderBy);
  void TabellenAnlegen(const QString& where);
  // Every journal tab reads its table under `where` (empty for all), ordered by `orderBy`.
  void ListenLesen(const QString& where, const QString& orderBy);
  void ListenSchliessen();
  // The settlement list under `where` (ordered by booking number when `sortiert`), and its sums.
  void AbrechnungenLesen(const QString& where, bool sortiert);
  void AbrechnungenSchliessen();
  void AbrechnungGewechselt();
  void AbrechnungenKnoepfe(bool evaluiert, bool aufheben);
  void AbrechnungsTabsZeigen(bool zeigen);
  void BuildAbrechnungPages();
  // " AND FirmaID = …" with more than one company and a company chosen, " AND VerleihID = …" with
  // a distributor chosen.
  QString FirmaVerleihBedingung() const;
  void ZeileGewechselt(int gruppe);
  void UpdateActions();

  std::unique_ptr<Ui::FibuForm> fUi;
  std::vector<TFibuListModel*> fListen;
  std::vector<QTableView*> fGrids;
  std::vector<QLabel*> fSummen;
  TFibuAbrechnungenModel* fAbrechnungen = nullptr;
  QTableView* fAbrechnungenGrid = nullptr;
  QLabel* fAbrechnungenSumme = nullptr;
  QWidget* fAbrechnungenPage = nullptr;
  QWidget* fAbrechnungPage = nullptr;
  std::unique_ptr<TFormFilterManager> fFilter;
  QPointer<TFibuFilterForm> fFilterForm;
  // What the lists read, as a condition on qryFibu; empty while they are closed.
  QString fGezeigtWhere;
  bool fShown = false;
};
