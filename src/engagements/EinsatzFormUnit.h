#pragma once
// "Einsatz": the engagement module window, open from start to end of a session. It lists the
// engagements of the current condition as a grid of panels, shows the current one on four detail
// pages and offers every action on it. Other windows read its current engagement through the
// public properties and change its list through the filter entry points. Every filter path ends in
// the same shape: base SELECT + condition + ORDER BY; the condition, the rows shown and the sums
// below them change only together, so whatever acts on the condition acts on the rows the user
// sees. Conditions that users typed or stored run read-only and as one statement only.
//
// The window never edits a list row: changes run through dialogs or statements, after which the
// current row is read again.

#include "engagements/EinsatzFilterungUnit.h"
#include "framework/forms/noxBasisForm.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class EinsatzForm;
}
class QActionGroup;
class QCheckBox;
class QLabel;
class QListView;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class TEinsatzAktionen;
class TEinsatzFilterForm;
class TEinsatzFilterFormV2;
class TEinsatzListeDelegate;
class TEinsatzListeModel;
class TEinsatzSeiten;
class TTBSuchenDialog;
class TFormFilterManager;
class TPopupMenuForm;
class TSQLWhereForm;
class TnoxAction;
class TnoxMainToolBarBinding;
struct TEinsatzListenZahlen;
struct TEinsatzListenZeile;
struct TEinsatzZeile;

class TEinsatzForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TEinsatzForm(QWidget* parent = nullptr);
  ~TEinsatzForm() override;

  // ---- public properties: the current list row (0 while the list is empty) ------------------
  int EinsatzID() const;
  int FilmID() const;
  int HausID() const;
  int OrtID() const;
  int BetreiberID() const;
  int KonzernID() const;
  int TheaterID() const;
  // TerminVon of the engagement current at the last row change.
  QDateTime Spieldatum() const { return fSpieldatum; }
  // The current condition (" WHERE ..."), empty before any filter.
  QString GetSQLWhere() const { return fCondition; }
  QString GetEinsatzIDListe() const { return {}; }
  // The advertising dispatch of the current engagement (the main window's advertising button).
  void Reklame();

  // ---- filtering ---------------------------------------------------------------------------
  // One booking (TBNr > 0) or the criteria; false with "Keine Einsätze gefunden" or "<n>-<w>/<y>
  // nicht vorhanden", the list, its condition and sums unchanged then.
  bool DatensaetzeFiltern(const TEinsatzKriterien& kriterien);
  // The engagements of `where`, positioned on `einsatzID` (shown on the detail page), in `orderBy`.
  bool FilterAusSQLWhere(const QString& where, int einsatzID, const QString& orderBy);
  bool FilterAusETransferModul(int einsatzID, int filmID, int theaterID, const QDate& spielwoche);
  bool FilterAusRechnungModul(int einsatzID);
  void AddToHistory(const QString& sql, int id, bool saveToRegistry);
  void SummenAnzeigen();

  // The search's results (the search dialog hands them here): a booking number, an engagement id
  // or an invoice number; false with the message of the number that is not there.
  bool SucheAnwenden(int tbNr, int tbWoche, int tbJahr, int einsatzID, int rechnungsnummer, int rechnungsjahr);
  // The lines of the multi-number search.
  bool SucheMehrereAnwenden(const QStringList& zeilen);
  void SucheActionExecute();
  // What the booking-number dialog found (OK, or kTBSuchenAlle with its lines).
  void SucheAusDialog(const TTBSuchenDialog& dialog, int modalResult);
  // Exactly the booking of the engagement (all weeks), positioned on it.
  void ShowBooking(int einsatzID);
  // The filter dialog's OK: its WHERE text becomes the condition (history and "LastSQL").
  bool FilterDialogAnwenden(const QString& where);
  void FilterActionExecute();
  void ExtFilterButtonClick();
  // "SQL-Where bearbeiten": the free WHERE text (all columns, own order, no history).
  bool SQLWhereAnwenden(const QString& where);
  void SQLWhereBearbeitenExecute();
  // "TB-Nummern aus Zwischenablage filtern".
  bool ZwischenablageFiltern(const QString& text);
  void ZwischenablageExecute();
  // "Einsätze mit Watchdog filtern".
  bool WatchdogFiltern();
  // "Filterung wie Boxoffice": the box-office window's condition and current engagement.
  bool FilterungWieBoxoffice(const QString& where, int einsatzID);
  // "Sortierung": 0 TB Nummer, 1 Titel/Ort/Theater, 2 Termin (the default).
  void SortierungWaehlen(int sortierung);
  QString Sortierung() const { return fSortierung; }
  void FilterSpeichern(int slot);
  void FilterLaden(int slot);
  void HistoryPreviousExecute();
  void HistoryNextExecute();
  // One step back or forward in the filter history; at its end only the buttons are set.
  void HistoryStep(bool forward);
  // "Letzten Filter anwenden": "LastSQL" and "LastID" of this database.
  void LetztenFilterAnwenden();
  // "Bei Programmstart": 0, 1 or 2, stored as Einstellungen/Programmstart/Einsatzfilter.
  void StartmodusWaehlen(int modus);
  static int Startmodus();
  // Leaves the saved filter the list shows (the prolongation calls it too).
  void LeaveSavedFilter(bool keepRowID = true);
  // Opens the list again under its SQL and stays on the current engagement.
  void RefreshList();
  // Reads the current row again (after a dialog or statement changed it).
  void ReRead();

  // ---- script ------------------------------------------------------------------------------
  // 1 for the window's own variables, else the base window's answer (ok/handled 1, else -1).
  int GetUserVarID(const QString& name) const;
  TScriptValue GetUserVar(const QString& name) override;
  void SetUserVar(const QString& name, const TScriptValue& value) override;

  // ---- parts ------------------------------------------------------------------------------
  QTabWidget* PageControl() const;
  QWidget* Page(const char* name) const;
  QListView* Grid() const;
  TEinsatzListeModel& Liste() const { return *fModel; }
  TEinsatzListeDelegate& Delegate() const { return *fDelegate; }
  QCheckBox* SummenCheckBox() const;
  // The seven sum panels' texts: Einsätze, Besucher, Kasse, Filmmiete, Nebenkosten, Zahlungen,
  // Restbetrag.
  QStringList SummenTexte() const;
  QPushButton* Button(const char* name) const;
  QMenuBar* EinsatzMenu() const { return fMenuBar; }
  QAction* MenuAction(const QString& objectName) const;
  TFormFilterManager& FilterStore() const { return *fFilter; }
  bool ListeOffen() const { return fListeOffen; }
  const QString& ListSQL() const { return fListSQL; }
  const QString& BaseSelect() const { return fBaseSelect; }
  int CurrentRow() const;
  void SetCurrentRow(int row);
  // The current row as the actions read it, and what they read of its lists.
  TEinsatzZeile AktuelleZeile() const;
  TEinsatzListenZahlen AktuelleZahlen() const;
  TEinsatzAktionen& Aktionen() const { return *fAktionen; }
  // The detail pages, made when first needed.
  TEinsatzSeiten& Seiten();
  // How often the pages read a row (only while one of them shows).
  int DetailDatenGelesen() const { return fDetailDatenGelesen; }
  // The row change's hook for the detail pages: id and whether detail data are wanted (the pages'
  // ZeigeEinsatz).
  std::function<void(int einsatzID, bool detailDaten)> ZeigeEinsatz;
  // Stand-ins for the booking-number dialog and the filter dialog (tests); empty, the window shows
  // the shell's one "TB Nummer suchen" and its own "Filter".
  // The search: fills the numbers, false on Cancel.
  struct TSuche
  {
    int TBNr = 0, TBWoche = 0, TBJahr = 0, EinsatzID = 0, Rechnungsnummer = 0, Rechnungsjahr = 0;
    bool Mehrere = false;
    QStringList Zeilen;
  };
  std::function<bool(QWidget* parent, TSuche& suche)> SucheDialog;
  // The filter dialog: its WHERE text after OK, false on Cancel.
  std::function<bool(QWidget* parent, QString& where)> FilterDialog;
  // Shows the extended filter "Einsatz - Filterung" (kept between uses): true after OK. Empty, the
  // dialog is shown modally.
  std::function<bool(TEinsatzFilterFormV2& dialog)> ExtFilterDialogZeigen;
  // The kept extended filter, made on first use.
  TEinsatzFilterFormV2& ExtFilterForm();
  // The box-office window's condition and engagement; empty while it is not open.
  std::function<bool(QString& where, int& einsatzID)> BoxofficeFilter;
  QSize sizeHint() const override { return {1200, 740}; }

  static const QString kKeineEinsaetze;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

private:
  // Opens the list on the condition and stands on the engagement (on none when the list is empty).
  bool ListeAufEinsatz(const QString& condition, const QString& orderBy, int einsatzID);
  void BuildMenus();
  void BuildAktionen();
  void BindSeiten();
  void BuildSeiten();
  void BindButton(QPushButton* button, QAction* action);
  // Brings the pages to the current row before something acts on what they show.
  void SeitenAbgleichen();
  // "History...": the change history of the current engagement.
  void HistoryExecute();
  void BuildFilterMenus(QMenu* laden, QMenu* speichern);
  void RegisterScript();
  void ApplyRights();
  void FirstShow();
  void NeuesteBuchungOeffnen();
  // The criteria's list through the failure route; false when it found nothing or failed.
  bool Filtern(const TEinsatzKriterien& kriterien);
  // The criteria's list itself: a failure is raised.
  bool KriterienAnwenden(const TEinsatzKriterien& kriterien);
  // What a search by booking, invoice or engagement number lists; all empty without a number.
  struct TSuchBedingung
  {
    QString Condition;
    QString Order;
    int RowID = 0;
  };
  // The search's condition, order and row to stand on; nullopt (with the message) when nothing has
  // the number. A failure is raised.
  std::optional<TSuchBedingung> SuchBedingung(int tbNr, int tbWoche, int tbJahr, int einsatzID, int rechnungsnummer,
                                              int rechnungsjahr) const;
  bool BuchungOeffnen(int einsatzID, int tbNr, int tbJahr);
  // The condition of the booking numbers among the lines (empty without one); nullopt when the
  // numbers match no engagement or the reading failed, each said to the user.
  std::optional<QString> NummernBedingung(const QStringList& zeilen);
  // Activation: the info panels follow the current engagement, the main window shows this
  // window's tool bar and the favourites its saved filters.
  void Activated();
  // Runs the list SQL: on success the rows, the SQL and the condition change together and the
  // number of rows is returned; -1 (with the message) leaves everything as it was, and so does an
  // empty result when `behaltenWennLeer`. A condition that may hold a user's text (`benutzer`) is
  // checked and runs read-only, with its sums; the criteria paths build theirs from numbers.
  // `mitSummen`, when given, is `sql` with the sums as further columns: it runs instead, and the
  // next SummenAnzeigen shows the sums it read.
  int ListeOeffnen(const QString& sql, const QString& condition, bool behaltenWennLeer = false, bool benutzer = true,
                   const QString& mitSummen = QString());
  bool Positionieren(int einsatzID);
  // Counts a list read in pages and shows its sums; nothing for a list read whole.
  void ListeZaehlen();
  void SummenLeeren();
  // Count, visitors, then the five amounts, as the sums statement reads them.
  void SummenSetzen(const std::array<QVariant, 7>& werte);
  // The sums of the current condition, read on the server (read-only for a user's condition);
  // nothing without a row. A failure is raised.
  std::optional<std::array<QVariant, 7>> SummenLesen() const;
  void RowChanged();
  void UpdateHistoryActions();
  void ShowHistoryEntry();
  bool ListPageActive() const;
  void FocusGrid();
  const TEinsatzListenZeile* Aktuell() const;
  // A field of the current row; 0 while the list is empty.
  int Feld(int TEinsatzListenZeile::*feld) const;
  int Lookup(const QString& sql, const QVariantList& params = {}) const;
  void Message(const QString& text) const;
  static QString SettingsKey(const QString& name);

  std::unique_ptr<Ui::EinsatzForm> fUi;
  TEinsatzListeModel* fModel = nullptr;
  TEinsatzListeDelegate* fDelegate = nullptr;
  std::unique_ptr<TFormFilterManager> fFilter;
  QMenuBar* fMenuBar = nullptr;
  std::array<QAction*, 10> fLadenMenu{};
  std::array<QAction*, 10> fSpeichernMenu{};
  std::array<QAction*, 3> fSortMenu{};
  std::array<QAction*, 3> fStartMenu{};
  QPointer<TPopupMenuForm> fPopupMenuForm;
  std::unique_ptr<TnoxMainToolBarBinding> fToolBar;
  QPointer<TSQLWhereForm> fSQLWhereForm;
  QPointer<TEinsatzFilterForm> fFilterForm;
  QPointer<TEinsatzFilterFormV2> fExtFilterForm;
  TEinsatzAktionen* fAktionen = nullptr;
  TEinsatzSeiten* fSeiten = nullptr;
  TnoxAction* fSucheAction = nullptr;
  TnoxAction* fFilterAction = nullptr;
  TnoxAction* fHistoryPreviousAction = nullptr;
  TnoxAction* fHistoryNextAction = nullptr;
  QString fBaseSelect;
  QString fBaseSelectMitSummen;
  QString fCondition;
  QString fSortierung;
  QString fListSQL;
  // the sums read with the list just opened, until SummenAnzeigen takes them
  std::optional<std::array<QVariant, 7>> fMitgeleseneSummen;
  QDateTime fSpieldatum;
  bool fListeOffen = false;
  bool fBenutzerBedingung = true;
  bool fShown = false;
  // the count of the list read in pages has been asked for by its first paint
  bool fZaehlenAngefragt = false;
  bool fInRowChange = false;
  // the pages still show an earlier row (moves on the list page do not read them)
  bool fSeitenVeraltet = true;
  // set while a filter path opens the list: its row changes are not the user's moves
  bool fOeffnet = false;
  int fLastRowID = -1;
  int fDetailDatenGelesen = 0;
};
