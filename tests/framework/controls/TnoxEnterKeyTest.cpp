// Enter in a report or filter dialog: on the start button, or anywhere with the user option on, it
// starts the dialog's work once; elsewhere it moves the focus on. With the dialog's reach only the
// key a control leaves unused counts; with every control's reach the controls hand it over first,
// except an open drop-down list, which keeps it for its choice.

#include "framework/controls/TnoxEnterKey.h"
#include "framework/controls/TnoxEdit.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

using TReach = TnoxEnterKey::TReach;

enum class TFeld { Check, Edit, Check2, Start };

// Check box, typed edit, check box, drop-down list, start button, in this Tab order.
class TEnterKeyDialog : public QDialog
{
public:
  explicit TEnterKeyDialog(TReach reach)
  {
    auto* layout = new QVBoxLayout(this);
    for (QWidget* widget : std::initializer_list<QWidget*>{Check, Edit, Check2, Combo, Start})
      layout->addWidget(widget);
    Combo->addItems({QStringLiteral("eins"), QStringLiteral("zwei")});
    Combo->view(); // the list's window exists before the filter comes, as in a built dialog
    // the button's own click and Enter lead to the same work, as in the dialogs
    connect(Start, &QPushButton::clicked, this, [this] { ++Starts; });
    TnoxEnterKey::Install(
        *this, *Start, [this] { ++Starts; }, reach);
    resize(300, 200);
  }

  QCheckBox* Check = new QCheckBox(QStringLiteral("Erste"), this);
  TnoxEdit* Edit = new TnoxEdit(this);
  QCheckBox* Check2 = new QCheckBox(QStringLiteral("Zweite"), this);
  QComboBox* Combo = new QComboBox(this);
  QPushButton* Start = new QPushButton(QStringLiteral("&Report"), this);
  int Starts = 0;

  QWidget* Feld(TFeld feld) const
  {
    switch (feld) {
    case TFeld::Check: return Check;
    case TFeld::Edit: return Edit;
    case TFeld::Check2: return Check2;
    case TFeld::Start: return Start;
    }
    return nullptr;
  }
};

class TnoxEnterKeyTest : public ::testing::Test
{
protected:
  void ShowActive(QDialog& dialog)
  {
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  }

  TnoxGlobals fSession;
  TUseSession fUse{fSession};
};

struct TEnterCase
{
  const char* Name;
  TReach Reach;
  bool EnterStarts; // the user option "Enter-Taste schließt Dialog"
  Qt::Key Key;
  TFeld From;
  int Starts;
  TFeld FocusAfter;
};

void PrintTo(const TEnterCase& c, std::ostream* out)
{
  *out << c.Name;
}

class TnoxEnterKeyCaseTest : public TnoxEnterKeyTest, public ::testing::WithParamInterface<TEnterCase>
{};

TEST_P(TnoxEnterKeyCaseTest, StartsOnceOrMovesOn)
{
  const TEnterCase& c = GetParam();
  fSession.EnterMenuChecked = c.EnterStarts;
  TEnterKeyDialog dialog(c.Reach);
  ShowActive(dialog);
  QWidget* from = dialog.Feld(c.From);
  from->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), from);

  QTest::keyClick(from, c.Key);

  EXPECT_EQ(dialog.Starts, c.Starts);
  EXPECT_EQ(QApplication::focusWidget(), dialog.Feld(c.FocusAfter));
  EXPECT_TRUE(dialog.isVisible()); // Enter never closes the dialog by itself
}

constexpr TFeld kCheck = TFeld::Check;
constexpr TFeld kEdit = TFeld::Edit;
constexpr TFeld kCheck2 = TFeld::Check2;
constexpr TFeld kStart = TFeld::Start;

INSTANTIATE_TEST_SUITE_P(
    Table, TnoxEnterKeyCaseTest,
    ::testing::Values(TEnterCase{"DialogCheckMovesOn", TReach::Dialog, false, Qt::Key_Return, kCheck, 0, kEdit},
                      TEnterCase{"DialogCheckStartsWithOption", TReach::Dialog, true, Qt::Key_Enter, kCheck, 1, kCheck},
                      TEnterCase{"DialogButtonStarts", TReach::Dialog, false, Qt::Key_Return, kStart, 1, kStart},
                      // the typed edit moves on by itself: the option does not reach past it
                      TEnterCase{"DialogEditMovesOnItself", TReach::Dialog, true, Qt::Key_Return, kEdit, 0, kCheck2},
                      TEnterCase{"EveryCheckMovesOn", TReach::EveryControl, false, Qt::Key_Enter, kCheck, 0, kEdit},
                      TEnterCase{"EveryEditMovesOn", TReach::EveryControl, false, Qt::Key_Return, kEdit, 0, kCheck2},
                      TEnterCase{"EveryEditStartsWithOption", TReach::EveryControl, true, Qt::Key_Return, kEdit, 1,
                                 kEdit},
                      TEnterCase{"EveryButtonStarts", TReach::EveryControl, false, Qt::Key_Enter, kStart, 1, kStart}),
    [](const ::testing::TestParamInfo<TEnterCase>& fall) { return std::string(fall.param.Name); });

TEST_F(TnoxEnterKeyTest, OtherKeysKeepTheirWork)
{
  for (TReach reach : {TReach::Dialog, TReach::EveryControl}) {
    SCOPED_TRACE(reach == TReach::Dialog ? "Dialog" : "EveryControl");
    TEnterKeyDialog dialog(reach);
    ShowActive(dialog);
    dialog.Check->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(dialog.Check, Qt::Key_Space);
    EXPECT_TRUE(dialog.Check->isChecked());
    QTest::keyClick(dialog.Check, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.Starts, 0);
  }
}

TEST_F(TnoxEnterKeyTest, OpenDropDownListKeepsEnterForItsChoice)
{
  fSession.EnterMenuChecked = true;
  TEnterKeyDialog dialog(TReach::EveryControl);
  ShowActive(dialog);
  dialog.Combo->setFocus(Qt::OtherFocusReason);
  dialog.Combo->showPopup();
  QAbstractItemView* list = dialog.Combo->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
  list->setCurrentIndex(list->model()->index(1, 0));

  QTest::keyClick(list, Qt::Key_Return);

  EXPECT_EQ(dialog.Combo->currentIndex(), 1);
  EXPECT_EQ(dialog.Starts, 0);
  EXPECT_FALSE(list->window()->isVisible());
}

} // namespace
