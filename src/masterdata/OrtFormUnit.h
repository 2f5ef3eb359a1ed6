#pragma once
// "Stammdaten: Orte": the module window of the towns. The list shows each town with its federal
// state (towns of the distribution countries 0 and 1) or its distribution country (all others),
// read from the town cache while unfiltered and from qryOrt when filtered; the details show the
// selected town's row of qryOrt and its categories (group 2), and the info panels are told the
// town. New, edit and delete go through the town editor; product administrators may copy a town's
// change history. The program module's action "Orte" opens it.

#include "framework/display/noxDisplayForm.h"

#include <memory>

namespace Ui {
class OrtDetailPanel;
}
class QAction;
class TPopupMenuForm;
class TnoxMainToolBarBinding;

class TOrtForm : public TnoxDisplayForm
{
  Q_OBJECT

public:
  explicit TOrtForm(QWidget* parent = nullptr);
  ~TOrtForm() override;

  // The list's row texts: the town and, for distribution countries 0 and 1, its federal state,
  // otherwise its distribution country.
  static const QString ListVirtualSQL;
  static const QString ListDBSQL;

  void NeuaufnahmeActionExecute();
  void BearbeitenActionExecute();
  void LoeschenActionExecute();
  void HistoryMenuClick();
  // Column 0 sorts by town, then state; any other by state, then town. The selection stays.
  void ListViewColumnClick(int column);
  // Opens the navigation popup for this window.
  void QuadPopupMenuPopup();

  QAction* HistoryMenu = nullptr;
  TPopupMenuForm* PopupMenuForm() const { return NavigationPopup(); }
  // The size the main window's work area first gives the window.
  QSize sizeHint() const override { return {860, 560}; }
  // The value a detail label shows for the field.
  QString DetailText(const QString& field) const;

protected:
  void FillListItem(TnoxListItem& item, const QSqlQuery& query) override;
  TFilterForm* CreateFilterForm() override;
  void DetailChanged() override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  void BuildList();
  void BuildDetail();
  void BuildMenus();
  // The main window's town tool bar: history, filter and record buttons.
  void BindMainToolBar();
  // Refreshes the town cache now, for the list read next to see the change of `aktion`.
  void SyncOrte(const QString& aktion);
  // Makes the row `row` (or the last one) the active town and shows it.

  std::unique_ptr<Ui::OrtDetailPanel> fUi;
  std::unique_ptr<TnoxMainToolBarBinding> fToolBar;
};
