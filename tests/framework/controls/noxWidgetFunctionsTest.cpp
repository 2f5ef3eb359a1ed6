// The free routines on widgets.

#include "framework/controls/noxWidgetFunctions.h"

#include <QtCore/QPoint>
#include <QtGui/QCursor>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

// Moves the real cursor around a 50 by 40 widget and checks the hit test: local x 0 to 49 counts
// as over, 50 does not.
TEST(IsMouseOverControl, LeftAndTopIncludedRightAndBottomExcluded)
{
  QWidget widget;
  widget.setGeometry(100, 100, 50, 40);
  widget.show();
  const struct
  {
    QPoint Local;
    bool Over;
  } cases[] = {{{0, 0}, true}, {{49, 39}, true}, {{50, 10}, false}, {{10, 40}, false}, {{-1, 5}, false}};
  for (const auto& c : cases) {
    QCursor::setPos(widget.mapToGlobal(c.Local));
    // Where the cursor cannot be moved, the answers would describe some other point, so the test
    // is skipped.
    if (QCursor::pos() != widget.mapToGlobal(c.Local))
      GTEST_SKIP() << "this platform does not move the cursor";
    EXPECT_EQ(IsMouseOverControl(&widget), c.Over) << c.Local.x() << "," << c.Local.y();
  }
  EXPECT_FALSE(IsMouseOverControl(nullptr));
}

} // namespace
