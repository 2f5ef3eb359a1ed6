#pragma once
// Incremental search over the entries of a list view (a tree widget with columns) or a list box:
// shortly after the last keystroke the frame finds all matching entries, selects the first through
// its window's callback, and steps to the previous and next hit.

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

namespace Ui {
class FilterListSearchFrame;
}
class QAction;
class QListWidget;
class QTimer;
class QTreeWidget;
struct TSearchItem;

class TListSearchFrame : public QWidget
{
  Q_OBJECT

public:
  // Selects the entry with the id; -1 clears the selection.
  using TFindInList = std::function<void(int id)>;

  explicit TListSearchFrame(QWidget* parent = nullptr);
  ~TListSearchFrame() override;

  // Binds the frame to the list view when one is given, else to the list box. Entries carry their
  // id as data (Qt::UserRole; column 0 of a list view).
  void Init(QTreeWidget* listView, QListWidget* listBox, TFindInList findInList);
  // Rebuilds the search texts from the bound control (after every refill of it).
  void TransferListItems();
  // Runs when bound to a list box after a hit was shown, as a click on the list would.
  std::function<void()> OnListBoxClick;

  // The current hits (ids) and the position in them.
  const QVariantList& ResultList() const { return fResultList; }
  int CurrentPos() const { return fcurrentpos; }
  QString PosText() const;
  void NextHit();
  void PrevHit();
  // Puts the cursor into the search field with its text selected (the windows' F2).
  void FocusSearch();
  // One tick of the timer (200 ms): the search runs on the tick after the first.
  void TimerTick();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void SearchTextChanged();
  void ShowCurrentHit();
  void UpdatePosLabel();
  QWidget* ListControl() const;

  std::unique_ptr<Ui::FilterListSearchFrame> fUi;
  QPointer<QTreeWidget> flistview;
  QPointer<QListWidget> flistbox;
  TFindInList fFindInList;
  std::unique_ptr<QList<TSearchItem>> fSourceList;
  QVariantList fResultList;
  int fcurrentpos = 0;
  int fTimerInterval = 200;
  int fMaxTimer = 201;
  int fCurrentTimer = 0;
  QTimer* fTimer = nullptr;
  QAction* PrevSearchAction = nullptr;
  QAction* NextSearchAction = nullptr;
};
