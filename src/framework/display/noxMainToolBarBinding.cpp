/*
 * Puts a window's actions on a named main window toolbar for as long as the binding object lives:
 * the constructor adds them, the destructor takes them off. Without that bar nothing is added and
 * Button gives null.
 */
#include "framework/display/noxMainToolBarBinding.h"

#include "framework/forms/noxMainWindowServices.h"

#include <QtGui/QAction>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

TnoxMainToolBarBinding::TnoxMainToolBarBinding(const QString& toolBarName, const QList<QList<QAction*>>& groups)
    : fBar(noxMainWindowServices().ToolBar(toolBarName))
{
  if (!fBar)
    return;
  for (const QList<QAction*>& group : groups) {
    // Tests the actions placed so far, so no separator leads the bar even when the first group is
    // empty.
    if (!fActions.isEmpty())
      fSeparators.append(fBar->addSeparator());
    for (QAction* action : group) {
      fBar->addAction(action);
      fActions.append(action);
    }
  }
}

TnoxMainToolBarBinding::~TnoxMainToolBarBinding()
{
  if (!fBar)
    return;
  // Actions may have been deleted before the binding, which leaves their pointers null. They are
  // only removed, while the separators made here are deleted.
  for (const QPointer<QAction>& action : fActions)
    if (action)
      fBar->removeAction(action);
  for (const QPointer<QAction>& separator : fSeparators)
    delete separator.data();
}

QToolBar* TnoxMainToolBarBinding::ToolBar() const
{
  return fBar;
}

QToolButton* TnoxMainToolBarBinding::Button(QAction* action) const
{
  return fBar ? qobject_cast<QToolButton*>(fBar->widgetForAction(action)) : nullptr;
}

void TnoxMainToolBarBinding::ShowHistoryArrows(QAction* previous, QAction* next) const
{
  if (QToolButton* back = Button(previous))
    back->setArrowType(Qt::LeftArrow);
  if (QToolButton* forward = Button(next))
    forward->setArrowType(Qt::RightArrow);
}
