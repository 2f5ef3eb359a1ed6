#pragma once
// "Sonstige Stammdaten": the module window of the company records and the small reference tables.
// One page per table, each with its list (and search frame) on the left and the selected row's
// details on the right; new, edit and delete work on the active page through that table's editor.
// The program module keeps the one browser and opens it with its action "Stammdaten".

#include "framework/display/noxDisplayBasisForm.h"
#include "framework/forms/noxDatenBasisForm.h"

#include <QtCore/QHash>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class StammdatenPanel;
}
class QAction;
class QListWidget;
class QTableWidget;
class TListSearchFrame;

class TStammdatenDisplayForm : public TnoxDisplayBasisForm
{
  Q_OBJECT

public:
  // Opens the page's editor on the record `id` in `mode`; true when it was saved (a new record's
  // key is then in `id`).
  using TEditor = std::function<bool(int& id, noxBearbeitungsModus mode, QWidget* parent)>;

  // One page: what its list shows, what its detail panel reads, its editor and its delete.
  struct TPage
  {
    QWidget* TabSheet = nullptr;
    QListWidget* ListBox = nullptr;
    TListSearchFrame* SearchFrame = nullptr;
    QWidget* DetailPanel = nullptr;
    QString ListSQL;
    QString DetailSQL;
    QString DeleteSQL; // empty: nothing is deleted
    TEditor Editor;    // empty: the editor is not available yet
    bool NewRefused = false;
    bool DeleteRefused = false;
  };

  explicit TStammdatenDisplayForm(QWidget* parent = nullptr);
  ~TStammdatenDisplayForm() override;

  QTabWidget* PageControl() const;
  // The page with that caption ("Verleihe", "Banken" ...), or none.
  TPage* Page(const QString& caption);
  TPage& CurrentPage();
  QTableWidget* FibuBelegartGrid() const;
  // The value shown for a field of the current page's details (lower-case names match too).
  QVariant DetailValue(const QString& field) const;
  QAction* HistoryAction() const { return fHistoryAction; }

  // The state of the actions for the active page and its selection.
  void UpdateActions();
  void NeuaufnahmeActionExecute();
  void BearbeitenActionExecute();
  void LoeschenActionExecute();
  void HistoryMenuClick();
  void FindInList(int id);
  // Refills the active page's list and reopens the details of its selection.
  void RefreshCurrentPage();

protected:
  void showEvent(QShowEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildPages();
  void PageChange();
  void ListBoxClick(TPage& page);
  void ShowDetails(TPage& page, int id);
  void BindDetailControls(const TPage& page);
  void FillFibuBelegartGrid(int id);
  bool HasEditor(const TPage& page) const;

  std::unique_ptr<Ui::StammdatenPanel> fUi;
  std::vector<TPage> fPages;
  QHash<QString, QVariant> fDetailValues; // lower-case field name -> value
  QAction* fHistoryAction = nullptr;
};
