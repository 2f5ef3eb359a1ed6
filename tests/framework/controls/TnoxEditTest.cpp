// The typed edit and its companions: key filter, paste checks, validation with messages and
// colours, default value, leaving with a changed text, read-only colour; radio group values and
// the scroll box's reports.

#include "framework/controls/TnoxEdit.h"
#include "framework/controls/ControlTestWindow.h"
#include "framework/controls/TnoxControlLook.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/controls/TnoxScrollBox.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxTypes.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QScrollBar>

namespace {

// Drives a live edit in a test window with simulated keys, clipboard contents and focus changes,
// then reads back its text, validity, message and colours. The edit tests share this fixture, and
// the table-driven ones derive from it and take one row per run through GetParam. A run sets the
// data type first, then the starting text, then sends input, because the type decides which keys,
// pastes and texts are accepted. Tests about entering or leaving the field must activate the
// window before moving the focus. The radio group and scroll box tests at the end build their own
// objects and need no fixture.
class TnoxEditTest : public ::testing::Test
{
protected:
  TControlTestWindow fWindow;
  // Members are initialised in the order they are declared, so the window has to stay above the
  // edit that is added to it.
  TnoxEdit* fEdit = fWindow.Add(new TnoxEdit);
};

// One row: Typed is sent at position Cursor of Start, and Expected is the whole text afterwards,
// not just the part that got through.
struct TTypingCase
{
  noxDataType Type;
  const char* Start;
  int Cursor;
  const char* Typed;
  const char* Expected;
};

class TnoxEditTypingTest : public TnoxEditTest, public ::testing::WithParamInterface<TTypingCase>
{};

// Each key is judged against the text as it stands at that moment. "1.2.3" in a float field grows
// to "1.2", loses the second point because only one digit follows the first, and ends as "1.23".
TEST_P(TnoxEditTypingTest, KeyFilterKeepsNumbersReadable)
{
  const TTypingCase& c = GetParam();
  fEdit->SetDataType(c.Type);
  fEdit->setText(QString::fromUtf8(c.Start));
  // setText leaves the cursor at the end, so the position must be set after it. The row with "5"
  // and cursor 0 depends on this to put the minus in front.
  fEdit->setCursorPosition(c.Cursor);
  QTest::keyClicks(fEdit, QString::fromUtf8(c.Typed));
  EXPECT_EQ(fEdit->text(), QString::fromUtf8(c.Expected));
}

// The filter is looser than validation: it lets "12." through in an integer field, because more
// digits may follow, while the validation table below refuses that same text as a finished value.
INSTANTIATE_TEST_SUITE_P(Table, TnoxEditTypingTest,
                         ::testing::Values(TTypingCase{noxInteger, "", 0, "12.", "12."},  // "." always passes
                                           TTypingCase{noxInteger, "", 0, "a", ""},       //
                                           TTypingCase{noxInteger, "", 0, "-", ""},       // "-" alone is no integer
                                           TTypingCase{noxInteger, "5", 0, "-", "-5"},    // but in front of a digit
                                           TTypingCase{noxInteger, "12", 2, "x3", "123"}, //
                                           TTypingCase{noxFloat, "", 0, "-", "-"},        // "-" and "." always
                                           TTypingCase{noxFloat, "", 0, "1.2.3", "1.23"}, // no "." inside a group
                                           TTypingCase{noxFloat, "", 0, "1.000,5", "1.000,5"}, // thousands point
                                           TTypingCase{noxFloat, "", 0, "12,5", "12,5"},       // decimal comma
                                           TTypingCase{noxCurrency, "", 0, "1a0", "10"},       //
                                           TTypingCase{noxPercent, "", 0, "x", ""},            //
                                           TTypingCase{noxDiscount, "", 0, "7,", "7,"},        //
                                           TTypingCase{noxNone, "", 0, "Kino 1", "Kino 1"},    // plain text is free
                                           TTypingCase{noxDate, "", 0, "24.12.2025", "24.12.2025"}));

// What a German types into an amount field, typed key by key; on leaving, the field shows the
// amount it read, or keeps the text and names the fault. A point separates thousands ("0.500" is
// five hundred), a comma the cents; more than two decimals are no amount.
struct TAmountCase
{
  // Must consist of keys the filter lets through, since the test compares the field with this text
  // before leaving it.
  const char* Typed;
  std::optional<qint64> Cents; // nullopt: refused
  // The text after leaving: the amount in full form, or Typed unchanged if it was refused. For a
  // readable amount it is also the second half of the tooltip.
  const char* Shown;
  // Empty for a readable amount. Otherwise it is expected twice: as the tooltip while typing and
  // as the error text after leaving.
  const char* ErrorText;
};

class TnoxEditAmountTest : public TnoxEditTest, public ::testing::WithParamInterface<TAmountCase>
{};

// Checks two moments. With "0,5" the field keeps the typed text and the tooltip reads "Gelesen:
// 0,50"; once the focus has gone, the text itself is "0,50" and the amount is 50 cents.
TEST_P(TnoxEditAmountTest, ReadsWhatAGermanTypesAndShowsIt)
{
  const TAmountCase& c = GetParam();
  fEdit->SetDataType(noxCurrency);
  // Qt gives keyboard focus only within the active window, so without this step the edit would see
  // neither the entering nor the leaving.
  fWindow.ShowActive();
  fWindow.FocusAndWait(fEdit);
  QTest::keyClicks(fEdit, QString::fromUtf8(c.Typed));
  EXPECT_EQ(fEdit->text(), QString::fromUtf8(c.Typed)) << "every key of the amount reaches the field";
  // while typing the tooltip names the reading
  EXPECT_EQ(fEdit->toolTip(),
            c.Cents ? QStringLiteral("Gelesen: ") + QString::fromUtf8(c.Shown) : QString::fromUtf8(c.ErrorText));
  // Leaving is what rewrites the text; up to here the field had to show exactly what was typed.
  fWindow.FocusAndWait(fWindow.Other());
  EXPECT_EQ(fEdit->text(), QString::fromUtf8(c.Shown));
  EXPECT_EQ(fEdit->IsValid(), c.Cents.has_value());
  EXPECT_EQ(fEdit->ErrorText(), QString::fromUtf8(c.ErrorText));
  const std::optional<TnoxBetrag> betrag = fEdit->Betrag();
  // Stops the test on a mismatch, so the amount is dereferenced below only when it exists.
  ASSERT_EQ(betrag.has_value(), c.Cents.has_value());
  if (c.Cents) {
    EXPECT_EQ(betrag->Cents(), *c.Cents);
  }
}

// "-1.234,5" has its single decimal filled up to "50" and gives -123450 cents, and "-0" loses its
// sign. "12.34" is refused because two digits after a point are no thousands group.
INSTANTIATE_TEST_SUITE_P(
    Table, TnoxEditAmountTest,
    ::testing::Values(TAmountCase{"1.000,00", 100000, "1.000,00", ""}, TAmountCase{"1000", 100000, "1.000,00", ""},
                      TAmountCase{"0,5", 50, "0,50", ""}, TAmountCase{"0.500", 50000, "500,00", ""},
                      TAmountCase{"-0", 0, "0,00", ""}, TAmountCase{"-1.234,5", -123450, "-1.234,50", ""},
                      TAmountCase{"1.000,005", std::nullopt, "1.000,005",
                                  "1.000,005 ist kein gültiger Betrag: höchstens zwei Nachkommastellen"},
                      TAmountCase{"12.34", std::nullopt, "12.34", "12.34 ist kein gültiger Betrag"}));

// Only typing leads to a rewrite on leaving. Here the focus comes and goes without a key, so
// "1000,5" keeps its form, yet it still reads as 100050 cents.
TEST_F(TnoxEditTest, TextTheWindowSetsIntoAnAmountFieldStaysAsItIs)
{
  fEdit->SetDataType(noxCurrency);
  fWindow.ShowActive();
  fEdit->setText(QStringLiteral("1000,5"));
  fWindow.FocusAndWait(fEdit);
  fWindow.FocusAndWait(fWindow.Other());
  EXPECT_EQ(fEdit->text(), QStringLiteral("1000,5"));
  EXPECT_EQ(fEdit->Betrag()->Cents(), 100050);
}

// A refused key must not delete the selection. After "a" all three digits are still selected, so
// "7" replaces them; had the selection been lost, the result would have been "1237".
TEST_F(TnoxEditTest, TypingReplacesTheSelection)
{
  fEdit->SetDataType(noxInteger);
  fEdit->setText(QStringLiteral("123"));
  fEdit->setSelection(0, 3);
  QTest::keyClicks(fEdit, QStringLiteral("a"));
  EXPECT_EQ(fEdit->text(), QStringLiteral("123"));
  QTest::keyClicks(fEdit, QStringLiteral("7"));
  EXPECT_EQ(fEdit->text(), QStringLiteral("7"));
}

struct TPasteCase
{
  noxDataType Type;
  const char* Start;
  const char* Clipboard;
  const char* Expected;
  // Cursor position after the paste: behind the inserted text if it was accepted ("12" plus "34"
  // gives 4), otherwise still at the end of Start.
  int Caret;
};

class TnoxEditPasteTest : public TnoxEditTest, public ::testing::WithParamInterface<TPasteCase>
{};

// The text that would result is judged as a whole: "2,5" behind "1" makes "12,5" and is taken,
// "12a" behind "12" is dropped entirely rather than in part. Date and encrypted fields refuse the
// paste in these rows, even a complete date.
TEST_P(TnoxEditPasteTest, PasteIsAcceptedOnlyWhenTheResultReads)
{
  const TPasteCase& c = GetParam();
  fEdit->SetDataType(c.Type);
  fEdit->setText(QString::fromUtf8(c.Start));
  fEdit->end(false);
  // The clipboard is shared by all tests in the process, so each run fills it before pressing the
  // key.
  QGuiApplication::clipboard()->setText(QString::fromUtf8(c.Clipboard));
  QTest::keyClick(fEdit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(fEdit->text(), QString::fromUtf8(c.Expected));
  EXPECT_EQ(fEdit->cursorPosition(), c.Caret);
  EXPECT_FALSE(fEdit->hasSelectedText());
}

INSTANTIATE_TEST_SUITE_P(
    Table, TnoxEditPasteTest,
    ::testing::Values(TPasteCase{noxInteger, "12", "34", "1234", 4}, TPasteCase{noxInteger, "12", "12a", "12", 2},
                      TPasteCase{noxFloat, "1", "2,5", "12,5", 4}, TPasteCase{noxCurrency, "", "abc", "", 0},
                      TPasteCase{noxDate, "", "24.12.2025", "", 0}, TPasteCase{noxEncrypted, "ab", "cd", "ab", 2},
                      TPasteCase{noxNone, "ab", "cd", "abcd", 4}));

// Shift+Insert is the second paste key and has to behave like Ctrl+V. Two characters go in at
// position 1 of "19", so the caret ends at 1 + 2 = 3 and not at the end of the text.
TEST_F(TnoxEditTest, PasteIntoTheMiddlePlacesTheCaretBehindThePastedPart)
{
  fEdit->SetDataType(noxInteger);
  fEdit->setText(QStringLiteral("19"));
  fEdit->setCursorPosition(1);
  QGuiApplication::clipboard()->setText(QStringLiteral("00"));
  QTest::keyClick(fEdit, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(fEdit->text(), QStringLiteral("1009"));
  EXPECT_EQ(fEdit->cursorPosition(), 3);
}

// Without a selection Ctrl+C must leave the clipboard alone, which the text placed there
// beforehand makes visible.
TEST_F(TnoxEditTest, CopyPutsOnlyTheSelectionOnTheClipboard)
{
  fEdit->SetDataType(noxInteger);
  fEdit->setText(QStringLiteral("12345"));
  QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
  QTest::keyClick(fEdit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
  // The arguments are start and length: two characters from position 1 of "12345" are "23".
  fEdit->setSelection(1, 2);
  QTest::keyClick(fEdit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("23"));
}

struct TValidationCase
{
  noxDataType Type;
  bool Mandatory;
  const char* Text;
  bool Valid;
  // The complete message, which begins with the refused text except for a missing mandatory entry.
  // Empty when the text is valid.
  const char* ErrorText;
};

class TnoxEditValidationTest : public TnoxEditTest, public ::testing::WithParamInterface<TValidationCase>
{};

// No key or focus change is involved: the text set by the program is judged as well, and text and
// background colour must both follow the result.
TEST_P(TnoxEditValidationTest, ValidatesByKindAndMarksInColour)
{
  const TValidationCase& c = GetParam();
  fEdit->SetDataType(c.Type);
  fEdit->SetMandatory(c.Mandatory);
  fEdit->setText(QString::fromUtf8(c.Text));
  EXPECT_EQ(fEdit->IsValid(), c.Valid);
  EXPECT_EQ(fEdit->ErrorText(), QString::fromUtf8(c.ErrorText));
  EXPECT_EQ(TnoxControlLook::Background(fEdit),
            c.Valid ? TnoxControlLook::ValidBackground() : TnoxControlLook::InvalidBackground());
  EXPECT_EQ(TnoxControlLook::TextColor(fEdit), c.Valid ? TnoxControlLook::ValidText() : TnoxControlLook::InvalidText());
}

// Three spaces satisfy a mandatory field, since the text is not trimmed for that check.
// 99999999999 consists only of digits but is refused for its size, and 29.02. passes because 2020
// is a leap year.
INSTANTIATE_TEST_SUITE_P(
    Table, TnoxEditValidationTest,
    ::testing::Values(TValidationCase{noxNone, true, "", false, "Eingabe erforderlich"},
                      TValidationCase{noxNone, true, "   ", true, ""},
                      TValidationCase{noxFloat, false, "1.2.3", false, "1.2.3 ist keine gültige Fließkommazahl"},
                      TValidationCase{noxCurrency, false, "12,50", true, ""},
                      TValidationCase{noxPercent, false, "-", false, "- ist keine gültige Fließkommazahl"},
                      TValidationCase{noxDate, false, "31.02.2020", false, "31.02.2020 ist kein gültiges Datum"},
                      TValidationCase{noxDate, false, "29.02.2020", true, ""},
                      TValidationCase{noxInteger, false, "12.", false, "12. ist keine gültige Ganzzahl"},
                      TValidationCase{noxInteger, false, "99999999999", false,
                                      "99999999999 ist keine gültige Ganzzahl"},
                      TValidationCase{noxInteger, false, "-42", true, ""},
                      TValidationCase{noxInteger, false, "", true, ""}));

// The handler receives validity and message by reference and changes them only to object. "0" is a
// proper integer, so its refusal can come from the handler alone.
TEST_F(TnoxEditTest, TheWindowsCheckRunsOnlyAfterTheBuiltInOnes)
{
  fEdit->SetDataType(noxInteger);
  int calls = 0;
  fEdit->OnValidate = [&](QObject*, bool& valid, QString& errorText) {
    ++calls;
    if (fEdit->text() == QLatin1String("0")) {
      valid = false;
      errorText = QStringLiteral("Null ist nicht erlaubt");
    }
  };
  fEdit->setText(QStringLiteral("x"));
  // Setting the text may already have validated it, so the count is taken here and only the calls
  // made by IsValid on the unreadable "x" are measured.
  const int afterInvalid = calls;
  EXPECT_FALSE(fEdit->IsValid());
  EXPECT_EQ(calls, afterInvalid);
  fEdit->setText(QStringLiteral("0"));
  EXPECT_FALSE(fEdit->IsValid());
  EXPECT_EQ(fEdit->ErrorText(), QStringLiteral("Null ist nicht erlaubt"));
}

// The field is empty at first, so the default "0" stands in for it. Once the field is mandatory,
// the emptiness has to show, and the same call gives an empty string.
TEST_F(TnoxEditTest, ValueFallsBackToTheDefaultOnlyWhenNotMandatory)
{
  fEdit->SetDefaultValue(QStringLiteral("0"));
  EXPECT_EQ(fEdit->Value(), QStringLiteral("0"));
  fEdit->SetMandatory(true);
  EXPECT_EQ(fEdit->Value(), QString());
  fEdit->SetValue(QStringLiteral("7"));
  EXPECT_EQ(fEdit->text(), QStringLiteral("7"));
  EXPECT_EQ(fEdit->Value(), QStringLiteral("7"));
}

TEST_F(TnoxEditTest, TabAndEnterMoveTheFocusAndLeavingReportsAChange)
{
  // Gives the focus a known place to go, so that Return in the first edit can be checked by its
  // target.
  auto* second = fWindow.Add(new TnoxEdit);
  int changes = 0;
  fEdit->OnExitChange = [&](QObject* sender) {
    EXPECT_EQ(sender, fEdit);
    ++changes;
  };
  fWindow.ShowActive();
  fWindow.FocusAndWait(fEdit);
  // Return leaves the field with its text untouched, so the focus moves but no change is reported.
  QTest::keyClick(fEdit, Qt::Key_Return);
  EXPECT_TRUE(second->hasFocus());
  EXPECT_EQ(changes, 0);
  QTest::keyClick(second, Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_TRUE(fEdit->hasFocus());
  QTest::keyClicks(fEdit, QStringLiteral("neu"));
  // Leaving after typing reports exactly one change, also when Enter is pressed together with
  // Shift.
  QTest::keyClick(fEdit, Qt::Key_Enter, Qt::ShiftModifier);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(fEdit->hasFocus());
}

// Qt takes the focus from a widget when its window is deactivated too. That must not count as
// leaving the field, but the typed change must stay pending: it is reported once, when Tab leaves
// the field after the return.
TEST_F(TnoxEditTest, SwitchingToAnotherWindowIsNoExit)
{
  int changes = 0;
  fEdit->OnExitChange = [&](QObject*) { ++changes; };
  fWindow.ShowActive();
  fWindow.FocusAndWait(fEdit);
  QTest::keyClicks(fEdit, QStringLiteral("42"));
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_EQ(changes, 0);
  fWindow.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&fWindow));
  // Qt hands the focus back to the widget that had it before. If it did not, the Tab key below
  // would prove nothing.
  ASSERT_TRUE(fEdit->hasFocus());
  QTest::keyClick(fEdit, Qt::Key_Tab);
  EXPECT_EQ(changes, 1);
}

// The colour follows the read-only state both ways. Reset empties even a read-only field, since
// that state only stops the user, and it must not bring the white background back.
TEST_F(TnoxEditTest, ReadOnlyStateTakesItsColour)
{
  fEdit->SetReadOnlyColor(QColor(200, 200, 200));
  fEdit->setReadOnly(true);
  EXPECT_EQ(TnoxControlLook::Background(fEdit), QColor(200, 200, 200));
  fEdit->setReadOnly(false);
  EXPECT_EQ(TnoxControlLook::Background(fEdit), QColor(Qt::white));
  fEdit->setReadOnly(true);
  fEdit->setText(QStringLiteral("x"));
  fEdit->Reset();
  EXPECT_TRUE(fEdit->text().isEmpty());
  EXPECT_EQ(TnoxControlLook::Background(fEdit), QColor(200, 200, 200));
}

// Items and values are paired by index, so value "1" selects item 1. An unknown value clears the
// selection, giving index -1 and an empty value instead of keeping the old choice.
TEST(TnoxRadioGroup, ValueSelectsByValueAndUnknownValueSelectsNothing)
{
  TnoxRadioGroup group;
  group.SetItems({QStringLiteral("Brief"), QStringLiteral("E-Mail")});
  group.SetValues({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
  EXPECT_EQ(group.Value(), QString());
  group.SetValue(QStringLiteral("1"));
  EXPECT_EQ(group.ItemIndex(), 1);
  EXPECT_EQ(group.Value(), QStringLiteral("1"));
  group.SetValue(QStringLiteral("5"));
  EXPECT_EQ(group.ItemIndex(), -1);
  EXPECT_EQ(group.Value(), QString());
  // Leaves item 1 without a value of its own. Asking for the value of such a selected item throws,
  // unlike having no selection, which yields an empty string.
  group.SetValues({QStringLiteral("0")});
  group.SetItemIndex(1);
  EXPECT_THROW(group.Value(), ENoxError);
}

// Only the step action is reported, with code 1; the jump to 300 before it is silent. The position
// is cut to its low byte: with a step of 20 it would be 320, and 320 & 0xFF is 64.
TEST(TnoxScrollBox, ReportsScrollStepsWithCodeAndPosition)
{
  TnoxScrollBox box;
  auto* content = new QWidget;
  // Far larger than the box, so that the vertical bar has a range in which 300 is a possible
  // position.
  content->resize(2000, 2000);
  box.setWidget(content);
  box.resize(200, 200);
  box.show();
  std::vector<std::pair<int, int>> reports;
  QScrollBar* reportedBar = nullptr;
  box.OnVScroll = [&](QObject*, qint8 code, qint8 position, QScrollBar* bar) {
    reports.emplace_back(code, position);
    reportedBar = bar;
  };
  box.verticalScrollBar()->setValue(300);
  box.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // Guards the element accesses below and at the same time shows that setValue added no report.
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(reports[0].first, 1);
  EXPECT_EQ(reports[0].second, static_cast<qint8>((300 + box.verticalScrollBar()->singleStep()) & 0xFF));
  EXPECT_EQ(reportedBar, box.verticalScrollBar());
}

} // namespace
