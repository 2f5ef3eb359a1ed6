#include "framework/forms/noxActionButton.h"

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtWidgets/QPushButton>

namespace {

using TBindung = void (*)(QAbstractButton*, QAction*);

struct TBindungsFall
{
  const char* Name;
  TBindung Binden;
};

class TActionButtonTest : public ::testing::TestWithParam<TBindungsFall>
{};

} // namespace

// The button takes the action's state when it is bound, not only at the action's next change:
// an action disabled beforehand leaves the button disabled, and later changes still reach it.
TEST_P(TActionButtonTest, ButtonTakesTheActionsStateWhenBound)
{
  QAction action(QStringLiteral("Speichern"));
  action.setEnabled(false);
  QPushButton button(QStringLiteral("Knopf"));
  ASSERT_TRUE(button.isEnabled());
  GetParam().Binden(&button, &action);
  EXPECT_FALSE(button.isEnabled());

  action.setEnabled(true);
  EXPECT_TRUE(button.isEnabled());
  int ausgeloest = 0;
  QObject::connect(&action, &QAction::triggered, [&ausgeloest] { ++ausgeloest; });
  button.click();
  EXPECT_EQ(ausgeloest, 1);
}

INSTANTIATE_TEST_SUITE_P(noxActionButton, TActionButtonTest,
                         ::testing::Values(TBindungsFall{"Enabling", &BindButtonEnabling},
                                           TBindungsFall{"ToAction", &BindButtonToAction}),
                         [](const ::testing::TestParamInfo<TBindungsFall>& fall) { return fall.param.Name; });

// Bound for its enabling only, the button keeps its own caption and hint.
TEST(noxActionButton, EnablingKeepsTheButtonsCaption)
{
  QAction action(QStringLiteral("Speichern"));
  action.setToolTip(QStringLiteral("Speichert den Satz"));
  QPushButton button(QStringLiteral("&OK"));
  button.setToolTip(QStringLiteral("Übernehmen"));
  BindButtonEnabling(&button, &action);
  action.setText(QStringLiteral("Sichern"));
  EXPECT_EQ(button.text(), QStringLiteral("&OK"));
  EXPECT_EQ(button.toolTip(), QStringLiteral("Übernehmen"));
}
