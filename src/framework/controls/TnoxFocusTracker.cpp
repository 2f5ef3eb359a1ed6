/*
 * Pairs each reported entry with one exit through a single flag.
 */
#include "framework/controls/TnoxFocusTracker.h"

#include <QtGui/QFocusEvent>

bool TnoxFocusTracker::Enter(const QFocusEvent* event)
{
  // Returning from another window finds the flag still set, so no window reason needs testing
  // here.
  if (fInside || event->reason() == Qt::PopupFocusReason)
    return false;
  fInside = true;
  return true;
}

bool TnoxFocusTracker::Leave(const QFocusEvent* event)
{
  if (!fInside || event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
    return false;
  fInside = false;
  return true;
}
