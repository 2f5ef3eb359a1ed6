#pragma once
// "Stammdaten: Filme": the module window of the films. The list shows each film's number and
// title, read from the film cache while unfiltered and from qryFilm when filtered; the page
// "Detail" shows the film's row of qryFilm with its depots, versions and e-delivery depots, the
// page "Sonstiges" its VPF rows, rental-rate scale and licensor terms. The info panels are told
// the film. New, edit and delete, the rate scale, the licensor terms and the VPF rows go through
// the film's dialogs; the licence settlement actions through the settlement area's dialogs
// (StammdatenServices()), which say that they are not yet available until that area sets them.
// The program module's action "Filme" opens it.

#include "framework/display/noxDisplayForm.h"
#include "framework/util/noxCodes.h"

#include <memory>

namespace Ui {
class FilmDetailPanel;
class FilmSonstigesPanel;
} // namespace Ui
class QAction;
class QListWidget;
class QPushButton;
class QTableWidget;
class TPopupMenuForm;
class TnoxDBLabel;
class TnoxMainToolBarBinding;

// The report folder of the film lists.
constexpr int FilmReportFolderID = noxCode(noxRADOOrdner::Filme);

class TFilmForm : public TnoxDisplayForm
{
  Q_OBJECT

public:
  explicit TFilmForm(QWidget* parent = nullptr);
  ~TFilmForm() override;

  static const QString ListVirtualSQL;
  static const QString ListDBSQL;
  static const QString FilmDetailSQL;

  void NeuaufnahmeActionExecute();
  void BearbeitenActionExecute();
  void LoeschenActionExecute();
  // "LMstaffel...": the rental-rate scale of the current film.
  void Sonder1ActionExecute();
  // "Ähnliche Titel...": lists the pairs of titles within a distance the user gives.
  void Sonder2ActionExecute();
  // "Letzte Lizenzabrechnung rückgängig" (administrators).
  void Sonder3ActionExecute();
  void LizBearbeitenActionExecute();
  void LizAusfuehrenActionExecute();
  void LizNeuDruckenButtonClick();
  // "Lizenzabrechnungen neu berechnen..." (administrators).
  void LizZurueckSetzenMenuClick();
  void VPFNeuButtonClick();
  void VPFBearbeitenButtonClick();
  void VPFLoeschenButtonClick();
  // "eDelivery": the e-delivery depots of the film.
  void Button5Click();
  void DruckenButtonClick();
  // "Alle im Programm verfügbaren Fassungen" (administrators).
  void AlleFassungenMenuClick();
  // "Titel" sorts by short title, any other column by film number. The selection stays.
  void ListViewColumnClick(int column);
  void QuadPopupMenuPopup();

  TnoxAction* LizBearbeitenAction = nullptr;
  TnoxAction* LizAusfuehrenAction = nullptr;
  QAction* LizZurueckSetzenMenu = nullptr;
  QAction* AlleFassungenMenu = nullptr;
  QPushButton* DruckenButton = nullptr;
  QWidget* SonstigesPage = nullptr;

  QTableWidget* VPFGrid() const;
  QTableWidget* FassungenGrid() const;
  QListWidget* LMStaffelListBox() const;
  TnoxDBLabel* TitelLabel() const;
  TPopupMenuForm* PopupMenuForm() const { return fPopupMenuForm; }
  // The value a detail label shows for the field.
  QString DetailText(const QString& field) const;
  QSize sizeHint() const override { return {960, 640}; }

protected:
  void FillListItem(TnoxListItem& item, const QSqlQuery& query) override;
  TFilterForm* CreateFilterForm() override;
  void DetailChanged() override;
  void showEvent(QShowEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  void BuildList();
  void BuildPages();
  void BuildActions();
  void BuildMenus();
  void BindMainToolBar();
  void BindPopupTiles();
  void UpdateLizActions();
  // The rate scale, VPF and version lists of the film shown (emptied without one).
  void FillFilmLists(int filmID);
  void FillVPFGrid(int filmID);
  // The VPF rows of the film shown read again; a failure is shown.
  void ReloadVPFGrid();
  // Refreshes the film cache now, for the list read next to see the change of `aktion`.
  void SyncFilme(const QString& aktion);
  void ShowSonstiges();
  bool IsAdmin() const;

  std::unique_ptr<Ui::FilmDetailPanel> fUi;
  std::unique_ptr<Ui::FilmSonstigesPanel> fSonstigesUi;
  std::unique_ptr<TnoxMainToolBarBinding> fToolBar;
  TPopupMenuForm* fPopupMenuForm = nullptr;
};
