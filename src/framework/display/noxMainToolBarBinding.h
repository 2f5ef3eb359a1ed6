#pragma once
// Puts a list window's actions on its tool bar in the main window ("OrtToolBar" ...), in groups
// separated by a separator. The buttons follow the actions (enabled state, caption) and leave the
// tool bar with the binding, so a window made again binds afresh. Without a main window (or without
// that tool bar) nothing is bound.

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>

class QAction;
class QToolBar;
class QToolButton;

class TnoxMainToolBarBinding
{
public:
  TnoxMainToolBarBinding(const QString& toolBarName, const QList<QList<QAction*>>& groups);
  ~TnoxMainToolBarBinding();
  TnoxMainToolBarBinding(const TnoxMainToolBarBinding&) = delete;
  TnoxMainToolBarBinding& operator=(const TnoxMainToolBarBinding&) = delete;

  QToolBar* ToolBar() const;
  // The button of a bound action, or none.
  QToolButton* Button(QAction* action) const;
  // The buttons of the filter history's "back" and "forward" show arrows instead of their captions.
  void ShowHistoryArrows(QAction* previous, QAction* next) const;

private:
  QPointer<QToolBar> fBar;
  QList<QPointer<QAction>> fActions;    // the window's, left to the window
  QList<QPointer<QAction>> fSeparators; // the tool bar's, removed with the binding
};
