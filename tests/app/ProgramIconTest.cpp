// The program's windows show the icon of its desktop entry, in every size of the icon theme.

#include "StartedProgramTest.h"

#include <QtGui/QIcon>

namespace {

using TProgramIconTest = TStartedProgramTest;

TEST_F(TProgramIconTest, WindowsShowTheDesktopEntrysIcon)
{
  ASSERT_TRUE(Start());
  const QList<QSize> sizes = {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
  EXPECT_EQ(QApplication::windowIcon().availableSizes(), sizes);
  EXPECT_EQ(Form().windowIcon().availableSizes(), sizes);
  // every size is a picture, not a name without a file behind it
  for (const QSize& size : sizes)
    EXPECT_EQ(QApplication::windowIcon().pixmap(size).size(), size) << size.width();
}

} // namespace
