#pragma once
// "Boxoffice": the module window in which staff follow the box-office results of the engagements of
// a play week. One row per engagement with its admissions and takings of each day, in the order of
// the country's play week; filters with a history and ten saved filters ("boxoffice.xml"); figures
// by hand, prolongation, closing and reopening of a booking series, cancellation and mass
// prolongation; below the list the weekly results of the current engagement's run, its contacts and
// the sums over the list. One window for the program, kept by the program module.
//
// The list's SQL is always the base SELECT, the condition and the order. Until the first filter the
// condition is empty and the row actions are disabled. The window never edits a list row: changes
// run through dialogs or statements, after which the row is read again.

#include "framework/display/noxRecordListCursor.h"
#include "framework/display/noxRecordListModel.h"
#include "framework/forms/noxBasisForm.h"

#include <QtCore/QDate>
#include <QtCore/QPointer>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QStyledItemDelegate>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class BoxofficeForm;
}
class QListView;
class QMenuBar;
class TBoxofficeFilterForm;
class TFormFilterManager;
class TPopupMenuForm;
class TnoxAction;
class TnoxMainToolBarBinding;

// ---- what a row shows ------------------------------------------------------------------------
// Weekday index 0 (Thursday) to 6 (Wednesday) shown in column 0 to 6 for a play week that starts
// `offset` days after Thursday (+1 Friday to Thursday, -1 Wednesday to Tuesday, else Thursday to
// Wednesday).
int BoxofficeSpaltenTag(int spalte, int offset);
// The seven day names in column order.
QStringList BoxofficeTagNamen(int offset);
// The admissions ("#,##0") or takings ("#,##0.00") of weekday index `tag`, followed by the trimmed
// flag of that day; only the flag when the figure is NULL.
QString BoxofficeTagText(const QSqlRecord& zeile, int tag, bool kasse);
// "ABGESCHLOSSEN" for a closed row, "Prolongiert" for a prolonged one, else empty (hidden).
QString BoxofficeMarkerText(const QSqlRecord& zeile);
// The row's label as rich text from its template (customer number 7 has its own).
QString BoxofficeLabelHtml(const QSqlRecord& zeile, bool kunde7);

// ---- the filter --------------------------------------------------------------------------------
// What the filter dialog gave, as the window reads it after OK.
struct TBoxofficeFilterWerte
{
  QString SpielwocheSQLWhere;
  int VerleihlandID = 1;
  int FilmID = -1;
  int BezirkID = -1;
  int OrtID = -1;
  int KonzernID = -1;
  int BearbeiterID = -1;
  int FilmlagerID = -1;
  bool NurFehlendeZahlen = false;
  bool OffeneAusblenden = false;
  // the ids of the distributors a restricted user may see, empty for all
  QString ErlaubteVerleihIDs;
};
// The list's condition (" WHERE (...)") of the criteria. The film-store criterion takes the play
// week chosen in the dialog.
QString BoxofficeFilterBedingung(const TBoxofficeFilterWerte& werte);
// The ORDER BY text and the sort panel's text of sort index 0 to 5; false (the first order text and
// "Allgemeiner Fehler") for any other index.
bool BoxofficeSortierung(int index, QString& orderBy, QString& panelText);

// The rows of the list, read once from the list SQL, by engagement.
class TBoxofficeListModel : public TnoxRecordListModel
{
  Q_OBJECT

public:
  explicit TBoxofficeListModel(QObject* parent = nullptr) : TnoxRecordListModel(QStringLiteral("EinsatzID"), parent) {}
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// Paints a row: the version-colour bar, the label, the week's sums, the marker and the seven day
// cells (admissions over takings) in the columns of the play week, starting at the left edge of the
// day headers.
class TBoxofficeDelegate : public QStyledItemDelegate
{
  Q_OBJECT

public:
  // The row's height and a day column's width at the least; a larger font gets more
  // (TBoxofficeForm::SpaltenMasse).
  static constexpr int MindestZeilenHoehe = 72;
  static constexpr int MindestTagBreite = 90;
  // Where the marker of a prolonged or closed row starts, right of the week's sums.
  static constexpr int MarkerLinks = 406;
  using QStyledItemDelegate::QStyledItemDelegate;
  void SetKunde7(bool value) { fKunde7 = value; }
  void SetSpaltenOffset(int offset) { fOffset = offset; }
  void SetPanelLeft(int left) { fPanelLeft = left; }
  int PanelLeft() const { return fPanelLeft; }
  void SetTagBreite(int width) { fTagBreite = width; }
  int TagBreite() const { return fTagBreite; }
  void SetZeilenHoehe(int height) { fZeilenHoehe = height; }
  int ZeilenHoehe() const { return fZeilenHoehe; }
  // The field the marker is written in, inside the rectangle of a row.
  QRect MarkerFeld(const QRect& zeile) const;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  bool fKunde7 = false;
  int fOffset = 0;
  int fPanelLeft = 500;
  int fTagBreite = MindestTagBreite;
  int fZeilenHoehe = MindestZeilenHoehe;
};

class TBoxofficeForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TBoxofficeForm(QWidget* parent = nullptr);
  ~TBoxofficeForm() override;

  // ---- state -------------------------------------------------------------------------------
  const QString fFormCaption = QStringLiteral("Boxoffice");
  QString fSQLWhere;
  QString fSQLOrderBy = QStringLiteral(" ORDER BY Kurztitel, Ort, Theater, Haus");
  int Sortierung = 0;
  QDate Spielwoche;
  int VerleihlandID = 0;
  int SpielwocheOffset = 0;
  int fPanelLeft = 0;
  const QString& ListSQL() const { return fListSQL; }

  // ---- actions -----------------------------------------------------------------------------
  TnoxAction* FilterAction = nullptr;
  TnoxAction* BearbeitungAction = nullptr;
  TnoxAction* ProlongationAction = nullptr;
  TnoxAction* StornierenAction = nullptr;
  TnoxAction* MassenProlAction = nullptr;
  TnoxAction* SperrenAction = nullptr;
  TnoxAction* AufhebenAction = nullptr;
  TnoxAction* DruckenAction = nullptr;
  TnoxAction* StartenAction = nullptr;
  TnoxAction* XMLExportAction = nullptr;
  TnoxAction* HistoryPreviousAction = nullptr;
  TnoxAction* HistoryNextAction = nullptr;

  // The engagement window's "In Boxoffice öffnen": the film, cinema and play week of the engagement,
  // positioned on it. History, panels, sums, country and play week stay as they are.
  void FilterausEinsatzModul(int aEinsatzID, int aFilmID, const QDate& aSpielwoche, int aTheaterID);
  // The same with the film, cinema and play week read from the engagement.
  void FilterausEinsatz(int einsatzID);

  // The filter dialog is shown through this when set (tests); true for OK. Empty: modally.
  std::function<bool(TBoxofficeFilterForm& dialog)> FilterDialogZeigen;
  TBoxofficeFilterForm& FilterForm();
  void FilterActionExecute();
  // Builds the condition from the dialog's results and lists it (Filter after OK).
  void FilterAnwenden(const TBoxofficeFilterForm& dialog);
  void BearbeitungActionExecute();
  void ProlongationActionExecute();
  void StornierenActionExecute();
  void MassenProlActionExecute();
  void SperrenActionExecute();
  void AufhebenActionExecute();
  void DruckenActionExecute();
  void ImportStarten();
  void FilterSpeichern(int slot);
  void FilterLaden(int slot);
  void HistoryStep(bool forward);
  void SummenAnzeigen();
  void UpdateActions();

  // ---- reading -----------------------------------------------------------------------------
  TBoxofficeListModel& Liste() const { return *fModel; }
  TBoxofficeDelegate& Delegate() const { return *fDelegate; }
  QListView* Grid() const { return fListe->View(); }
  int CurrentRow() const { return fListe->CurrentRow(); }
  void SetCurrentRow(int row) { fListe->SetCurrentRow(row); }
  QSqlRecord AktuelleZeile() const { return fListe->Zeile(); }
  int EinsatzID() const;
  // The day header's texts in column order.
  QStringList TagKoepfe() const;
  // Caption and text of a label or panel by object name.
  QString Text(const char* objectName) const;
  QMenuBar* BoxofficeMenu() const { return fMenuBar; }
  QAction* MenuAction(const QString& objectName) const;
  TFormFilterManager& FilterStore() const { return *fFilter; }
  Ui::BoxofficeForm& Controls() const { return *fUi; }
  QSize sizeHint() const override { return {1180, 780}; }

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  void BuildActions();
  void BuildMenus();
  // Opens the list under `sql` (base SELECT, condition, order) and positions on the engagement.
  bool ListeOeffnen(const QString& sql, int einsatzID);
  void Positionieren(int einsatzID);
  // Country, play week and offset from the row (none: as they are).
  void WocheAusZeile(const QSqlRecord& zeile);
  void ZeileNeuLesen(int einsatzID);
  void RowChanged();
  void WochenergebnisseAnzeigen();
  void KontaktAnzeigen();
  // Marker field, day columns and row height as the window's fonts need them, and the day
  // headers placed over the columns.
  void SpaltenMasse();
  void SpaltenAnordnen();
  void AddToHistory();
  void UpdateHistoryActions();
  void LeaveSavedFilter();
  // A stored list SQL applied: its condition, its panels, the row of its id.
  void GespeichertenFilterAnwenden(const class TMenuFilter& filter);
  void Meldung(const QString& text) const;
  QString TBText(const QSqlRecord& zeile, int woche) const;

  std::unique_ptr<Ui::BoxofficeForm> fUi;
  TBoxofficeListModel* fModel = nullptr;
  TnoxRecordListCursor* fListe = nullptr;
  TBoxofficeDelegate* fDelegate = nullptr;
  std::unique_ptr<TFormFilterManager> fFilter;
  std::unique_ptr<TnoxMainToolBarBinding> fToolBar;
  QPointer<TBoxofficeFilterForm> fFilterForm;
  QPointer<TPopupMenuForm> fPopupMenuForm;
  QMenuBar* fMenuBar = nullptr;
  std::array<QAction*, 10> fLadenMenu{};
  std::array<QAction*, 10> fSpeichernMenu{};
  QString fListSQL;
  bool fShown = false;
  bool fOeffnet = false;
};
