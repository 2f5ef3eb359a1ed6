/*
 * Forwards the user's actions on either scroll bar to the handler for that direction, as a code
 * and a shortened position. The handlers are looked up at each action, so they may be assigned
 * after construction.
 */
#include "framework/controls/TnoxScrollBox.h"

#include <QtWidgets/QScrollBar>

namespace {

qint8 ScrollCode(int action)
{
  switch (action) {
  case QAbstractSlider::SliderSingleStepSub: return 0;
  case QAbstractSlider::SliderSingleStepAdd: return 1;
  case QAbstractSlider::SliderPageStepSub: return 2;
  case QAbstractSlider::SliderPageStepAdd: return 3;
  case QAbstractSlider::SliderMove: return 5;
  case QAbstractSlider::SliderToMinimum: return 6;
  case QAbstractSlider::SliderToMaximum: return 7;
  default: return 8;
  }
}

} // namespace

TnoxScrollBox::TnoxScrollBox(QWidget* parent) : QScrollArea(parent), TnoxScriptable(this)
{
  QScrollBar* horizontal = horizontalScrollBar();
  QScrollBar* vertical = verticalScrollBar();
  connect(horizontal, &QAbstractSlider::actionTriggered, this,
          [this, horizontal](int action) { Report(horizontal, action, OnHScroll); });
  connect(vertical, &QAbstractSlider::actionTriggered, this,
          [this, vertical](int action) { Report(vertical, action, OnVScroll); });
}

// The position keeps eight bits and is read as signed: 100 stays 100, 200 arrives as -56 and 300
// as 44. A handler that needs the full position takes it from `bar`.
void TnoxScrollBox::Report(QScrollBar* bar, int action, const TScrollEvent& event)
{
  // Calling an empty std::function would throw.
  if (!event)
    return;
  // The slider position already holds the step's result when the action is reported.
  event(this, ScrollCode(action), static_cast<qint8>(bar->sliderPosition() & 0xFF), bar);
}
