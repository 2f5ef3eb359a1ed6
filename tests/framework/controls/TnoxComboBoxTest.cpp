// The foreign-key pick list: filling from SQL with numbering of equal neighbours and the
// no-selection entry, keys, validation with colours, completion on leaving, and F3/F4.

#include "framework/controls/TnoxComboBox.h"
#include "framework/cache/noxVirtualTable.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/controls/ControlTestWindow.h"
#include "framework/controls/TnoxControlLook.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxTypes.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QLineEdit>

namespace {

// Tests the pick list inside a real window, with its rows coming from a small table or from a
// cached copy. Most tests set the box's options, fill it once and then compare texts, index and
// key; a key of -1 stands for no choice throughout. Tests about leaving the box or pressing keys
// first activate the window, since completion and the exit callback depend on real focus changes.
// The callbacks for new, edit and validation are replaced by lambdas that play the part of the
// surrounding window and write their answers through reference parameters.
class TnoxComboBoxTest : public TDatabaseTest
{
protected:
  QStringList Texts() const
  {
    QStringList texts;
    for (int i = 0; i < fBox->count(); ++i)
      texts << fBox->itemText(i);
    return texts;
  }

  // Options that shape the list, such as the no-selection entry, are set before this call because
  // the entries are built here. A test can call it only once: creating the same table again would
  // fail.
  void Fill(const QStringList& texts, const QList<int>& keys = {})
  {
    CreateListe(texts, keys);
    fBox->SetListSQL(ListeSQL());
    fBox->FillList();
  }

  TControlTestWindow fWindow;
  // The initializer uses fWindow, so the window must stay declared before this member. The layout
  // gives the box its parent, and the window deletes it.
  TnoxComboBox* fBox = fWindow.Add(new TnoxComboBox);
};

TEST_F(TnoxComboBoxTest, EqualNeighboursAreNumberedOthersNot)
{
  Fill({QStringLiteral("Kino"), QStringLiteral("kino"), QStringLiteral("KINO"), QStringLiteral("Apollo"),
        QStringLiteral("Kino"), QStringLiteral("Apollo"), QStringLiteral(""), QStringLiteral("Rex"),
        QStringLiteral("Rex")});
  // Numbers go to runs of neighbours that are equal regardless of case: the first three become 1
  // to 3. The later "Kino" stands between two "Apollo" and stays plain, as does the single empty
  // text.
  EXPECT_EQ(Texts(),
            (QStringList{"Kino(1)", "kino(2)", "KINO(3)", "Apollo", "Kino", "Apollo", "", "Rex(1)", "Rex(2)"}));
  // Without a no-selection entry, filling selects nothing.
  EXPECT_EQ(fBox->currentIndex(), -1);
  EXPECT_EQ(fBox->ItemKey(), -1);
}

TEST_F(TnoxComboBoxTest, NeighbourNumberingCountsTheNoSelectionEntry)
{
  fBox->SetShowNoSelection(true);
  Fill({QStringLiteral("Kino"), QStringLiteral("Kino")});
  EXPECT_EQ(Texts(), (QStringList{"<keine Auswahl>", "Kino(1)", "Kino(2)"}));
  // ListCount leaves the no-selection entry out and ItemCount includes it; the numbering of the
  // rows still starts at 1.
  EXPECT_EQ(fBox->ListCount(), 2);
  EXPECT_EQ(fBox->ItemCount(), 3);
}

TEST_F(TnoxComboBoxTest, EmptyResultWithNoSelectionEntry)
{
  fBox->SetShowNoSelection(true);
  Fill({});
  EXPECT_EQ(Texts(), QStringList{"<keine Auswahl>"});
  // The no-selection entry is chosen at index 0 but still reports key -1, so callers cannot tell
  // it from an empty selection by the key.
  EXPECT_EQ(fBox->currentIndex(), 0);
  EXPECT_EQ(fBox->ItemKey(), -1);
  EXPECT_EQ(fBox->ListCount(), 0);
}

struct TKeyZeroCase
{
  bool ShowNoSelection;
  bool ShowID0;
  QStringList Expected;
};

class TnoxComboBoxKeyZeroTest : public TnoxComboBoxTest, public ::testing::WithParamInterface<TKeyZeroCase>
{};

TEST_P(TnoxComboBoxKeyZeroTest, KeyZeroRowStandsAtTheTopOrIsDropped)
{
  fBox->SetShowNoSelection(GetParam().ShowNoSelection);
  fBox->SetShowID0(GetParam().ShowID0);
  // The row with key 0 comes second in the statement's order, so finding it ahead of "Apollo"
  // proves that the box moved it.
  Fill({QStringLiteral("Apollo"), QStringLiteral("(ohne)"), QStringLiteral("Rex")}, {5, 0, 7});
  EXPECT_EQ(Texts(), GetParam().Expected);
}

// With ShowID0 off the row with key 0 is dropped, and the no-selection entry does not appear
// either, although it is switched on.
INSTANTIATE_TEST_SUITE_P(Placement, TnoxComboBoxKeyZeroTest,
                         ::testing::Values(TKeyZeroCase{true, true, {"<keine Auswahl>", "(ohne)", "Apollo", "Rex"}},
                                           TKeyZeroCase{false, true, {"(ohne)", "Apollo", "Rex"}},
                                           TKeyZeroCase{true, false, {"Apollo", "Rex"}}));

TEST_F(TnoxComboBoxTest, ItemKeySelectsByKeyAndMissingKeyGivesMinusOne)
{
  Fill({QStringLiteral("Apollo"), QStringLiteral("Rex")}, {10, 20});
  fBox->SetItemKey(20);
  EXPECT_EQ(fBox->currentText(), QStringLiteral("Rex"));
  EXPECT_EQ(fBox->ItemKey(), 20);
  // An unknown key clears the selection; "Rex" must not stay chosen.
  fBox->SetItemKey(99);
  EXPECT_EQ(fBox->currentIndex(), -1);
  EXPECT_EQ(fBox->ItemKey(), -1);
}

TEST_F(TnoxComboBoxTest, InitialItemKeyIsAppliedOnceByTheNextFill)
{
  CreateListe({QStringLiteral("Apollo"), QStringLiteral("Rex")}, {10, 20});
  fBox->SetListSQL(ListeSQL());
  fBox->SetInitialItemKey(20);
  fBox->FillList();
  EXPECT_EQ(fBox->ItemKey(), 20);
  // The initial key is used up by the fill. The refill below would otherwise jump back to 20
  // instead of keeping 10.
  EXPECT_EQ(fBox->InitialItemKey(), -1);
  fBox->SetItemKey(10);
  fBox->FillListKeepKey();
  EXPECT_EQ(fBox->ItemKey(), 10);
}

TEST_F(TnoxComboBoxTest, MandatoryNoSelectionIsInvalidAndMarkedRed)
{
  fBox->SetShowNoSelection(true);
  fBox->SetMandatory(true);
  Fill({QStringLiteral("Apollo")}, {10});
  // The check also has side effects: it sets the error text and the colours examined next.
  EXPECT_FALSE(fBox->IsValid());
  EXPECT_EQ(fBox->ErrorText(), QStringLiteral("keine gültige Auswahl"));
  EXPECT_EQ(TnoxControlLook::Background(fBox), TnoxControlLook::InvalidBackground());
  EXPECT_EQ(TnoxControlLook::TextColor(fBox), TnoxControlLook::InvalidText());
  // choosing an entry clears the marking
  fBox->setCurrentIndex(1);
  EXPECT_EQ(TnoxControlLook::Background(fBox), TnoxControlLook::ValidBackground());
  EXPECT_TRUE(fBox->IsValid());
}

TEST_F(TnoxComboBoxTest, NonMandatoryNoSelectionIsValidAndAsksTheWindow)
{
  fBox->SetShowNoSelection(true);
  Fill({QStringLiteral("Apollo")}, {10});
  int calls = 0;
  fBox->OnValidate = [&](QObject* sender, bool& valid, QString& errorText) {
    ++calls;
    EXPECT_EQ(sender, fBox);
    valid = false;
    errorText = QStringLiteral("vom Fenster abgelehnt");
  };
  // The built-in rules pass here, so the window's callback has the last word and its error text is
  // taken over.
  EXPECT_FALSE(fBox->IsValid());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(fBox->ErrorText(), QStringLiteral("vom Fenster abgelehnt"));
  // a failed built-in rule does not ask the window
  fBox->SetMandatory(true);
  EXPECT_FALSE(fBox->Validate(false));
  EXPECT_EQ(calls, 1);
}

struct TCompletionCase
{
  const char* Typed;
  const char* Expected;
};

class TnoxComboBoxCompletionTest : public TnoxComboBoxTest, public ::testing::WithParamInterface<TCompletionCase>
{};

TEST_P(TnoxComboBoxCompletionTest, LeavingCompletesTypedText)
{
  // "Apollo 2" stands before "Apollo" on purpose: typing "APOLLO" must find the exact entry, while
  // "apo" takes the first entry with that beginning. The bracket in "Re[x]" shows that typed text
  // is matched literally, not as a pattern.
  Fill({QStringLiteral("Apollo 2"), QStringLiteral("Apollo"), QStringLiteral("Rex"), QStringLiteral("Re[x]")},
       {1, 2, 3, 4});
  fWindow.ShowActive();
  fWindow.FocusAndWait(fBox);
  QTest::keyClicks(fBox, QString::fromUtf8(GetParam().Typed));
  QTest::keyClick(fBox, Qt::Key_Tab);
  EXPECT_TRUE(fWindow.Other()->hasFocus());
  EXPECT_EQ(fBox->currentText(), QString::fromUtf8(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(ExactBeforePrefix, TnoxComboBoxCompletionTest,
                         ::testing::Values(TCompletionCase{"APOLLO", "Apollo"}, TCompletionCase{"apo", "Apollo 2"},
                                           TCompletionCase{"re[", "Re[x]"}, TCompletionCase{"xyz", "xyz"}));

TEST_F(TnoxComboBoxTest, TypedTextWithoutMatchLeavesNoKey)
{
  Fill({QStringLiteral("Apollo")}, {10});
  fBox->SetItemKey(10);
  fWindow.ShowActive();
  fWindow.FocusAndWait(fBox);
  // Selecting everything makes the typed letters replace "Apollo" instead of being added to it.
  fBox->lineEdit()->selectAll();
  QTest::keyClicks(fBox, QStringLiteral("Zoo"));
  QTest::keyClick(fBox, Qt::Key_Return);
  // The key chosen earlier, 10, must not survive beside a text that belongs to no row.
  EXPECT_EQ(fBox->ItemKey(), -1);
}

TEST_F(TnoxComboBoxTest, ExitChangeFiresOnlyWhenTheTextChanged)
{
  Fill({QStringLiteral("Apollo"), QStringLiteral("Rex")}, {10, 20});
  fBox->SetItemKey(10);
  int changes = 0;
  fBox->OnExitChange = [&](QObject*) { ++changes; };
  fWindow.ShowActive();
  fWindow.FocusAndWait(fBox);
  QTest::keyClick(fBox, Qt::Key_Tab);
  EXPECT_EQ(changes, 0);
  fWindow.FocusAndWait(fBox);
  // The arrow key moves from "Apollo" to "Rex", so the text on leaving differs from the text on
  // entering and the callback fires once.
  QTest::keyClick(fBox, Qt::Key_Down);
  QTest::keyClick(fBox, Qt::Key_Tab);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(fBox->ItemKey(), 20);
}

TEST_F(TnoxComboBoxTest, DropsDownOnEnterAndTheOpenListIsNoExit)
{
  Fill({QStringLiteral("Apollo"), QStringLiteral("Rex")}, {10, 20});
  fBox->SetDropDownOnEnter(true);
  int changes = 0;
  fBox->OnExitChange = [&](QObject*) { ++changes; };
  fWindow.ShowActive();
  fWindow.FocusAndWait(fBox);
  EXPECT_TRUE(fBox->view()->isVisible());
  // Opening the list may move the focus away from the box, which must not count as leaving it.
  EXPECT_EQ(changes, 0);
  fBox->hidePopup();
  QApplication::processEvents();
  EXPECT_FALSE(fBox->view()->isVisible());
}

TEST_F(TnoxComboBoxTest, F3OpensNewDialogAndSelectsTheNewRecord)
{
  Fill({QStringLiteral("Apollo")}, {10});
  fBox->SetShowNew(true);
  fBox->SetNewForm(dfTheater);
  // The handler acts as the dialog: it receives -1 for a new record, stores a row, and hands back
  // the key with result 1. The box then has to refill before it can select 30.
  fBox->OnNew = [&](QObject*, noxDatenForm form, int& id, bool newFlag, const QString&, int& result) {
    EXPECT_EQ(form, dfTheater);
    EXPECT_TRUE(newFlag);
    EXPECT_EQ(id, -1);
    ExecSQLCommand(QStringLiteral("INSERT INTO Liste (ID, Bezeichnung, Sort) VALUES (30, 'Zoo-Palast', 9)"));
    id = 30;
    result = 1;
  };
  fWindow.ShowActive();
  fWindow.FocusAndWait(fBox);
  QTest::keyClick(fBox, Qt::Key_F3);
  EXPECT_EQ(fBox->ItemKey(), 30);
  EXPECT_EQ(fBox->currentText(), QStringLiteral("Zoo-Palast"));
}

TEST_F(TnoxComboBoxTest, CancelledNewKeepsListEditRefillsAlways)
{
  Fill({QStringLiteral("Apollo")}, {10});
  fBox->SetItemKey(10);
  // The result is left untouched, which means cancelled. The row is stored all the same, so an
  // unwanted refill would show as a second entry.
  fBox->OnNew = [&](QObject*, noxDatenForm, int&, bool, const QString&, int&) {
    ExecSQLCommand(QStringLiteral("INSERT INTO Liste (ID, Bezeichnung, Sort) VALUES (30, 'Zoo', 9)"));
  };
  fBox->DoNew();
  EXPECT_EQ(fBox->count(), 1);
  EXPECT_EQ(fBox->ItemKey(), 10);
  fBox->OnEdit = [&](QObject*, noxDatenForm, int& id, bool newFlag, const QString&, int&) {
    EXPECT_FALSE(newFlag);
    EXPECT_EQ(id, 10);
    ExecSQLCommand(QStringLiteral("UPDATE Liste SET Bezeichnung = 'Apollo-Kino' WHERE ID = 10"));
  };
  fBox->DoEdit();
  // Editing refills although its handler sets no result either. That brings in the row stored
  // during the cancelled call, hence 2 entries, while key 10 stays selected under its new text.
  EXPECT_EQ(fBox->count(), 2);
  EXPECT_EQ(fBox->currentText(), QStringLiteral("Apollo-Kino"));
}

TEST_F(TnoxComboBoxTest, StringKeysAreRefused)
{
  Fill({QStringLiteral("Apollo")}, {10});
  // With the default key type the string setter throws, but the string getter just returns an
  // empty text. After switching to ktString it is the integer getter that throws.
  EXPECT_THROW(fBox->SetItemKeyString(QStringLiteral("A")), ENoxError);
  EXPECT_TRUE(fBox->ItemKeyString().isEmpty());
  fBox->SetKeyType(ktString);
  ExpectThrowsWithMessage<ENoxError>([&] { fBox->ItemKey(); }, QStringLiteral("String-Key in noxComboBox!"));
}

TEST_F(TnoxComboBoxTest, ListErrorsReachTheCallerAndKeepTheList)
{
  Fill({QStringLiteral("Apollo")}, {10});
  fBox->SetListSQL(QStringLiteral("SELECT ID, Bezeichnung FROM GibtEsNicht"));
  EXPECT_THROW(fBox->FillList(), ENoxDatabaseError);
  // The old entry survives when the server rejects the statement. A failing cache statement
  // behaves differently, as the last test shows.
  EXPECT_EQ(fBox->count(), 1);
}

TEST_F(TnoxComboBoxTest, ResetRestoresConstructionState)
{
  fBox->SetIDName(QStringLiteral("Nr"));
  fBox->SetNoSelectionDisplayString(QStringLiteral("<alle Filme>"));
  fBox->SetShowID0(false);
  fBox->Reset();
  EXPECT_EQ(fBox->IDName(), QStringLiteral("ID"));
  EXPECT_EQ(fBox->DescriptionName(), QStringLiteral("Bezeichnung"));
  EXPECT_EQ(fBox->NoSelectionDisplayString(), QStringLiteral("<keine Auswahl>"));
  EXPECT_TRUE(fBox->ShowID0());
  EXPECT_EQ(fBox->ItemKey(), -1);
}

TEST_F(TnoxComboBoxTest, FillsFromAMasterDataCopyAndFollowsItsChanges)
{
  ExecSQLCommand(QStringLiteral("CREATE TABLE Kinoliste (KinolisteID integer PRIMARY KEY, Name citext)"));
  ExecSQLCommand(QStringLiteral("CALL procChangeTracking('Kinoliste', 'KinolisteID')"));
  ExecSQLCommand(QStringLiteral("INSERT INTO Kinoliste VALUES (1, 'Zoo'), (2, 'Apollo'), (3, 'apollo')"));
  TnoxVirtualTableContainer container;
  // The copy is given the container's address, so the container is declared first and outlives it.
  TnoxVirtualTable copy(QStringLiteral("VirtualKinoliste"), &container, QStringLiteral("KinolisteID"),
                        QStringLiteral("SELECT KinolisteID ID, Name Bezeichnung FROM Kinoliste"),
                        QStringLiteral("Kinoliste"));
  copy.SetConnection(&Session());
  fWindow.setObjectName(QStringLiteral("TheaterForm"));
  fBox->setObjectName(QStringLiteral("KinoComboBox"));
  fBox->SetVirtualTable(&copy);
  fBox->SetShowNoSelection(true);
  // The statement names the copy, not the table. "Apollo" and "apollo" compare equal, so ID as
  // second sort column fixes which one is numbered first.
  fBox->SetListSQL(QStringLiteral("SELECT ID, Bezeichnung FROM VirtualKinoliste ORDER BY Bezeichnung, ID"));
  fBox->SetInitialItemKey(1);
  fBox->FillList();
  EXPECT_EQ(Texts(), (QStringList{"<keine Auswahl>", "Apollo(1)", "apollo(2)", "Zoo"}));
  EXPECT_EQ(fBox->ItemKey(), 1);

  ExecSQLCommand(QStringLiteral("INSERT INTO Kinoliste VALUES (4, 'Rex')"));
  // The box reads the copy, so the new row is out of its reach until the copy has been
  // synchronised.
  container.GlobalSync(&copy, QStringLiteral("Test"), nullptr, true);
  fBox->FillListKeepKey();
  EXPECT_EQ(fBox->ListCount(), 4);
  // "Rex" sorts before "Zoo" and moves it from index 3 to 4; the selection follows the key, not
  // the position.
  EXPECT_EQ(fBox->currentText(), QStringLiteral("Zoo"));

  fBox->SetListSQL(QStringLiteral("SELECT ID, Bezeichnung FROM GibtEsNicht"));
  EXPECT_THROW(fBox->FillList(), ENoxError);
  // a failing cache statement has emptied the list first
  EXPECT_EQ(Texts(), QStringList{"<keine Auswahl>"});
}

} // namespace
