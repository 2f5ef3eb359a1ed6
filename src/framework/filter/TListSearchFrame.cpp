/*
 * Links a search field to a tree widget or list box by way of an upper-case copy of the entries
 * with their ids. Typing restarts a timer, whose tick runs MatchSearchPattern on that copy;
 * ShowCurrentHit then updates label and actions and hands the current id to the window's callback.
 * The step actions move the position and end in ShowCurrentHit too. Init binds the control first,
 * and TransferListItems must follow each refill, since the search sees only the copy.
 */
#include "framework/filter/TListSearchFrame.h"

#include "framework/forms/noxHandbuch.h"
#include "framework/util/noxUtilFunctions.h"

#include "ui_FilterListSearchFrame.h"

#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTreeWidget>

TListSearchFrame::TListSearchFrame(QWidget* parent)
    : QWidget(parent), fUi(std::make_unique<Ui::FilterListSearchFrame>()),
      fSourceList(std::make_unique<QList<TSearchItem>>()), fTimer(new QTimer(this))
{
  fUi->setupUi(this);
  PrevSearchAction = new QAction(QStringLiteral("<"), this);
  PrevSearchAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
  NextSearchAction = new QAction(QStringLiteral(">"), this);
  NextSearchAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
  // The shortcuts work only while the focus is in the frame or its children, which is why the
  // actions are added to the frame itself. They stay disabled until a search has hits.
  for (QAction* action : {PrevSearchAction, NextSearchAction}) {
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setEnabled(false);
    addAction(action);
  }
  fUi->PrevButton->setDefaultAction(PrevSearchAction);
  fUi->NextButton->setDefaultAction(NextSearchAction);
  connect(PrevSearchAction, &QAction::triggered, this, [this] { PrevHit(); });
  connect(NextSearchAction, &QAction::triggered, this, [this] { NextHit(); });
  connect(fUi->SucheEdit, &QLineEdit::textChanged, this, [this] { SearchTextChanged(); });
  connect(fTimer, &QTimer::timeout, this, [this] { TimerTick(); });
  connect(fUi->HelpButton, &QToolButton::clicked, this, [] { HandbuchOeffnen(); });
  fUi->SucheEdit->installEventFilter(this);
}

// Defined here because the unique_ptr members need the complete types, which the header only
// declares.
TListSearchFrame::~TListSearchFrame() = default;

void TListSearchFrame::Init(QTreeWidget* listView, QListWidget* listBox, TFindInList findInList)
{
  flistview = listView;
  // A list view wins over a list box, so at most one of the two pointers is set.
  flistbox = listView ? nullptr : listBox;
  fFindInList = std::move(findInList);
  if (parentWidget()) {
    setAutoFillBackground(true);
    QPalette own = palette();
    own.setColor(QPalette::Window, parentWidget()->palette().color(QPalette::Window));
    setPalette(own);
  }
  fcurrentpos = 0;
  fTimer->setInterval(fTimerInterval);
  fTimer->stop();
  TransferListItems();
}

QWidget* TListSearchFrame::ListControl() const
{
  return flistview ? static_cast<QWidget*>(flistview) : static_cast<QWidget*>(flistbox);
}

void TListSearchFrame::TransferListItems()
{
  fSourceList->clear();
  if (flistview) {
    for (int i = 0; i < flistview->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = flistview->topLevelItem(i);
      // Columns are joined by a bar: "Meier" and "Ulm" become "MEIER|ULM". Child items are left
      // out.
      QString text = item->text(0).toUpper();
      for (int column = 1; column < item->columnCount(); ++column)
        text += QLatin1Char('|') + item->text(column).toUpper();
      fSourceList->append({text, item->data(0, Qt::UserRole)});
    }
  } else if (flistbox) {
    for (int i = 0; i < flistbox->count(); ++i)
      fSourceList->append({flistbox->item(i)->text().toUpper(), flistbox->item(i)->data(Qt::UserRole)});
  }
  UpdatePosLabel();
}

void TListSearchFrame::SearchTextChanged()
{
  // Starting a running timer begins its interval again, so each keystroke puts the search off.
  fCurrentTimer = 0;
  fTimer->start();
}

void TListSearchFrame::TimerTick()
{
  fCurrentTimer += fTimerInterval;
  // The first tick brings the counter to 200, which is not above the interval, and returns; the
  // second brings 400 and searches, about 400 ms after the last change.
  if (fCurrentTimer <= fTimerInterval)
    return;
  MatchSearchPattern(fUi->SucheEdit->text(), fResultList, *fSourceList, fcurrentpos);
  fTimer->stop();
  fCurrentTimer = 0;
  ShowCurrentHit();
}

void TListSearchFrame::NextHit()
{
  if (fResultList.isEmpty())
    return;
  fcurrentpos = (fcurrentpos + 1) % int(fResultList.size());
  ShowCurrentHit();
}

void TListSearchFrame::PrevHit()
{
  if (fResultList.isEmpty())
    return;
  // Adding the size first keeps the left side from going negative, as % would keep the sign: from
  // position 0 of 5 hits, (0 + 5 - 1) % 5 gives 4.
  fcurrentpos = (fcurrentpos + int(fResultList.size()) - 1) % int(fResultList.size());
  ShowCurrentHit();
}

void TListSearchFrame::ShowCurrentHit()
{
  UpdatePosLabel();
  const bool hits = !fResultList.isEmpty();
  PrevSearchAction->setEnabled(hits);
  NextSearchAction->setEnabled(hits);
  if (fFindInList)
    fFindInList(hits ? fResultList.at(fcurrentpos).toInt() : -1);
  // Runs without hits as well, after the callback was given -1.
  if (flistbox && OnListBoxClick)
    OnListBoxClick();
}

QString TListSearchFrame::PosText() const
{
  // With hits the label reads "3/" above "12", otherwise an empty line above the number of
  // entries.
  if (!fResultList.isEmpty())
    return QStringLiteral("%1/\n%2").arg(fcurrentpos + 1).arg(fResultList.size());
  return QStringLiteral("\n%1").arg(fSourceList->size());
}

void TListSearchFrame::UpdatePosLabel()
{
  fUi->PosLabel->setText(PosText());
}

bool TListSearchFrame::eventFilter(QObject* watched, QEvent* event)
{
  // A plain Down key leaves the field for the list and is swallowed here; with Ctrl it is passed
  // on, as that is the shortcut for the next hit.
  if (watched == fUi->SucheEdit && event->type() == QEvent::KeyPress
      && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down
      && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && ListControl()) {
    ListControl()->setFocus();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TListSearchFrame::FocusSearch()
{
  fUi->SucheEdit->setFocus(Qt::ShortcutFocusReason);
  fUi->SucheEdit->selectAll();
}
