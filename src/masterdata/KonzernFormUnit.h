#pragma once
// "Konzerne/Betreiber/Theater/Häuser": the module window in which users browse and maintain the
// cinema network. One page per level (chains, operators, cinemas, screens) with its list on the
// left and its detail pages on the right, and a page with the operator's printed dunning letters.
// Selecting a record makes it the level's active record; its parents follow, and moving down a
// level restricts the lower list to the record above. The level logic is TKonzernFormState; this
// class draws it and runs the record actions (new, edit, copy, delete, changes of chain and
// operator, projection of all screens, print, e-delivery, account statement).
//
// One browser of a kind: the program module keeps it and opens it through SetParameter().

#include "framework/controls/noxControlTypes.h"
#include "framework/display/noxDisplayBasisForm.h"
#include "framework/forms/noxDatenBasisForm.h"
#include "masterdata/KonzernFormState.h"

#include <QtCore/QPointer>

#include <array>
#include <functional>
#include <memory>

namespace Ui {
class KonzernPages;
}
class QListWidget;
class QTabWidget;
class QTreeWidget;
class TFormFilterManager;
class THistoryFilters;
class TKonzernFilterForm;
class TKonzernKontaktFrame;
class TnoxDBLabel;
class TListSearchFrame;
class TMenuFilter;
class TnoxMainToolBarBinding;

class TKonzernForm : public TnoxDisplayBasisForm
{
  Q_OBJECT

public:
  explicit TKonzernForm(QWidget* parent = nullptr);
  ~TKonzernForm() override;

  // Opens level `modus` with the given active records (-1: none); filters and restrictions cleared.
  void SetParameter(quint8 modus, int konzernID, int betreiberID, int theaterID, int hausID);
  void SelectPage(QTabWidget* pageControl, QWidget* tabSheet) override;
  // Selects the page of `level` (1 to 4; 5 the dunning letters).
  void SelectLevel(int level);

  void ReloadAllLists();
  void ComposeListFilters();
  void FillLevelList(int level);
  void SelectListEntry(int key);
  void SetDisplayMode(int level);
  void ShowBreadcrumb();
  static QString AddCondition(const QString& clause, const QString& condition)
  {
    return TKonzernFormState::AddCondition(clause, condition);
  }
  void UpdateFilterMenus();

  // The entry chosen in the level's list: active key, detail, parents, breadcrumb, panels.
  void ListBoxClick(int level);

  // ---- record actions -----------------------------------------------------------------------
  void NeuaufnahmeActionExecute();
  void BearbeitenActionExecute();
  void LoeschenActionExecute();
  void KlonenActionExecute();
  void BetreiberwechselActionExecute();
  void KonzernwechselActionExecute();
  // "digital" (1), "analog" (2), "digital/analog" (3) for all screens of the active cinema.
  void AlleHaeuserSetzen(int art);
  void EDeliveryActionExecute();
  // The label export over the operator filter of the list, with the current operator.
  void EtikettenActionExecute();
  void KontoauszugActionExecute();
  void DruckenAuswahlActionExecute();
  void DruckenAktuellenActionExecute();
  void FilterAuswahlActionExecute();
  void AuswahlAufhebenActionExecute();
  void OhneEinschraenkungActionExecute();
  void FilterLaden(int slot);
  void FilterSpeichern(int slot);
  void HistoryPreviousActionExecute();
  void HistoryNextActionExecute();
  // Enables the actions for the level shown and its selection.
  void UpdateActions();

  // Engagement pages: the count edit's value was left changed; false with a message when it is no
  // whole number.
  bool EinsatzAnzahlGeaendert(bool top);
  void EinsatzListViewDoubleClick(bool top);
  // Dunning page: opens the stored PDF of the selected print job.
  void MahnungOeffnen();
  // The mail and web-site fields of the detail pages.
  void EMailClick(int kontaktID);
  void WebSiteClick();

  // The contact pages' placeholder, which the contact frame fills: the level shown and its keys.
  void KontaktSeiteSetzen(int level, int konzernID, int betreiberID, int theaterID);

  // The editors of the levels and the change dialogs, shown modally: true on OK. Tests replace it.
  using TEditorRun = std::function<bool(int level, int& id, noxBearbeitungsModus modus, const QString& context, int id2,
                                        QWidget* parent)>;
  TEditorRun ShowEditor;
  // level 3: change of operator of a cinema, level 2: change of chain of an operator.
  TEditorRun ShowWechsel;

  const TKonzernFormState& State() const { return fState; }
  int ActiveKonzern() const { return fState.Active(kfdmKonzern); }
  int ActiveBetreiber() const { return fState.Active(kfdmBetreiber); }
  int ActiveTheater() const { return fState.Active(kfdmTheater); }
  int ActiveHaus() const { return fState.Active(kfdmHaus); }
  int DisplayMode() const { return fState.DisplayMode(); }

  QListWidget* ListBox(int level) const;
  QTabWidget* PageControl() const;
  QString BreadcrumbText() const;
  // The value a detail label shows for the field on the level's detail page.
  QString DetailText(int level, const QString& field) const;
  TnoxAction* BetreiberwechselAction = nullptr;
  TnoxAction* KonzernwechselAction = nullptr;
  TnoxAction* OhneEinschraenkungAction = nullptr;
  TnoxAction* HistoryPreviousAction = nullptr;
  TnoxAction* HistoryNextAction = nullptr;
  QSize sizeHint() const override { return {1080, 680}; }

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildPages();
  void BuildActions();
  void BuildFilterMenu();
  void BindMainToolBar();
  void PageChanged(int index);
  void FillDetail(int level);
  void FillKonto();
  void FillEinsaetze(bool top);
  void FillMahnungen();
  void SetFlags(int level, const QSqlRecord& row);
  int ParentOf(const QSqlRecord& row, int level, int key) const;
  const QList<TnoxDBLabel*>& DetailLabels(int level);
  static void SetLabel(TnoxDBLabel* label, const QVariant& value);
  const QList<int>& LabelColumns(int level, const QSqlRecord& row);
  // The in-memory copy of the level, synchronised for `aktion`; forced after the window's own writes.
  void SyncLevel(int level, const QString& aktion, bool force);
  void SelectAndShow(int level, int key);
  void RefillLevel(int level);
  void AddHistoryEntry(int level);
  TFormFilterManager* FilterManager(int level) const;
  // The stored filter in the menu slot of the level; none where the level keeps no filters.
  TMenuFilter* SlotFilter(int level, int slot) const;
  QTreeWidget* EinsatzListView(bool top) const;
  bool HasSelectedEntry(int level) const;
  void RunStatement(const QString& sql, const QVariantList& params);
  void BuildKontaktSeiten();
  // One step back or forward in the shown level's history.
  void HistorySchritt(bool vor);
  void ShowHistoryFilter(int level, THistoryFilters& history);
  // Tells each contact frame whether its page is the one the user sees.
  void KontaktSeitenAktivieren();

  std::unique_ptr<Ui::KonzernPages> fUi;
  TKonzernFormState fState;
  std::array<QSqlRecord, 5> fDetail;
  std::array<QList<TnoxDBLabel*>, 5> fDetailLabels;
  std::array<QList<int>, 5> fLabelColumns;
  std::array<qsizetype, 5> fLabelColumnCount{};
  std::array<std::unique_ptr<TFormFilterManager>, 3> fFilterManager;
  std::array<TListSearchFrame*, 3> fSearchFrame{};
  // The contact pages of chains, operators and cinemas.
  std::array<TKonzernKontaktFrame*, 3> fKontaktFrame{};
  std::array<QAction*, 10> fLadenMenu{};
  std::array<QAction*, 10> fSpeichernMenu{};
  QMenu* fFilterMenu = nullptr;
  QPointer<TKonzernFilterForm> fFilterForm;
  std::unique_ptr<TnoxMainToolBarBinding> fToolBar;
  QLabel* fBreadcrumb = nullptr;
  QLabel* fBreadcrumbRest = nullptr;
  QGroupBox* fAlleHaeuserBox = nullptr;
  QGroupBox* fDruckenBox = nullptr;
  QString fCaption;
  bool fInPageChange = false;
};
