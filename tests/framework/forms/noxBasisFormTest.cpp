/*
 * Runs small windows derived from TnoxBasisForm against the test database and checks how they
 * find, run and store their Pascal scripts, publish controls and actions to them, and remember
 * their place on the screen. Each window sets its object name and creates its controls first and
 * calls InitBasisForm last. A test that needs a script stores it before it builds the window, then
 * runs single routines by name and reads the outcome from the return value, the controls and the
 * recorder of shown messages and errors. The script name, which is the object name without its
 * version digit, ties a window to its rows in the table Script.
 */
#include "framework/forms/noxBasisForm.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxControlLook.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxSearchList.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/script/TScriptEngine.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>

#include <QtCore/QSettings>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

namespace {

// Smallest window with one scriptable control. The name is a parameter because the tests open the
// same window under plain and versioned names and expect both to share script and position.
class TTestBasisForm : public TnoxBasisForm
{
public:
  explicit TTestBasisForm(const QString& name)
  {
    setObjectName(name);
    setWindowTitle(QStringLiteral("Testfenster"));
    NameEdit = new TnoxEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->SetScriptable(true);
    NameEdit->SetScriptDescription(QStringLiteral("Der Name"));
    // Has to come last: it registers the components for the script, so the edit must already exist
    // with its name, switch and description.
    InitBasisForm();
  }
  TnoxEdit* NameEdit;
};

// A window with a combo box and two search lists over the table SkriptListe, each published to the
// window's script.
class TListenForm : public TnoxBasisForm
{
public:
  TListenForm()
  {
    setObjectName(QStringLiteral("ListenForm"));
    const QString sql = QStringLiteral("SELECT ID, Bezeichnung FROM SkriptListe ORDER BY Bezeichnung");
    FarbeComboBox = Publish(new TnoxComboBox(this), QStringLiteral("FarbeComboBox"));
    FarbeComboBox->SetListSQL(sql);
    TheaterSearchList = Publish(new TnoxSearchList(this), QStringLiteral("TheaterSearchList"));
    TheaterSearchList->SetListSQL(sql);
    KopieSearchList = Publish(new TnoxSearchList(this), QStringLiteral("KopieSearchList"));
    InitBasisForm();
  }
  TnoxComboBox* FarbeComboBox;
  TnoxSearchList* TheaterSearchList;
  TnoxSearchList* KopieSearchList;

private:
  // Names the control before switching it on, since the script knows a control by its object name.
  // Returns it with its own type so that the constructor can assign the member directly.
  template <class T>
  T* Publish(T* control, const QString& name)
  {
    control->setObjectName(name);
    control->SetScriptable(true);
    return control;
  }
};

// A window whose test sets its actions up before the window registers its components.
class TActionForm : public TnoxBasisForm
{
public:
  explicit TActionForm(const std::function<void(TActionForm& form)>& setUp)
  {
    setObjectName(QStringLiteral("ActionForm"));
    setUp(*this);
    InitBasisForm();
  }
  // Reads the entries of type "Action" from the window's definition list. They are sorted so that
  // the expected list does not depend on the order of registration.
  QStringList PublishedActions() const
  {
    QStringList names;
    for (const TnoxDefinition& entry : ScriptDefinitionList().Items())
      if (entry._type == QLatin1String("Action"))
        names << entry.name;
    names.sort();
    return names;
  }
};

// A window of a fixed size, as a dialog built from its form description is.
class TGrosseForm : public TnoxBasisForm
{
public:
  TGrosseForm(const QSize& size, QWidget* parent) : TnoxBasisForm(parent)
  {
    setObjectName(QStringLiteral("GrosseForm"));
    resize(size);
    InitBasisForm();
  }
};

class TBasisFormTest : public TDatabaseTest
{
protected:
  // Writes straight to the table, past SaveScript, so each call adds a row. Callers pass the form
  // name in capitals, which is how SaveScript stores it.
  static void StoreScript(const QString& form, const QString& script)
  {
    ExecSQLCommand(QStringLiteral("INSERT INTO Script (Form, Script) VALUES (?, ?)"), {form, script});
  }
  static int ScriptRows() { return ExecSQL(QStringLiteral("SELECT count(*) FROM Script")); }

  // Stands in for the message and error boxes. Each test has its own fixture object, so counts of
  // errors start at zero in every test.
  TFormServicesRecorder fServices;
};

} // namespace

// A trailing V with a single digit is dropped, as in "FormV9". "FormV10" has two digits, "FormV0"
// ends in a zero and "FormW3" has no V, so these stay whole. "V3" consists of nothing but the
// version and leaves an empty name.
TEST(TnoxBasisFormName, DropsOneVersionDigitOnly)
{
  const struct
  {
    const char* Name;
    const char* ScriptName;
  } cases[] = {
      {"EinsatzDatenFormV2", "EinsatzDatenForm"},
      {"FilmForm", "FilmForm"},
      {"FormV10", "FormV10"},
      {"FormV9", "Form"},
      {"FormV0", "FormV0"},
      {"FormW3", "FormW3"},
      {"V3", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TnoxBasisForm::ScriptNameOf(QString::fromLatin1(c.Name)), QString::fromLatin1(c.ScriptName)) << c.Name;
}

// The window TestFormV3 may use the rows TESTFORM and TESTFORMV2, and takes the later one. The two
// rows stored last must not match: V10 is no version suffix, and TESTFORMULAR merely begins with
// the same letters. A search by prefix for the newest row would pick 'fremd'.
TEST_F(TBasisFormTest, NewestVersionUnderPlainOrVersionedNameIsLoaded)
{
  StoreScript(QStringLiteral("TESTFORM"), QStringLiteral("procedure onInit; begin NameEdit.Text := 'alt'; end;"));
  StoreScript(QStringLiteral("TESTFORMV2"), QStringLiteral("procedure onInit; begin NameEdit.Text := 'v2'; end;"));
  StoreScript(QStringLiteral("TESTFORMV10"), QStringLiteral("procedure onInit; begin NameEdit.Text := 'v10'; end;"));
  StoreScript(QStringLiteral("TESTFORMULAR"), QStringLiteral("procedure onInit; begin NameEdit.Text := 'fremd'; end;"));

  TTestBasisForm form(QStringLiteral("TestFormV3"));
  EXPECT_EQ(form.ScriptName(), QStringLiteral("TestForm"));
  EXPECT_TRUE(form.ExecuteScriptRoutine(QStringLiteral("onInit")));
  EXPECT_EQ(form.NameEdit->text(), QStringLiteral("v2"));
}

TEST_F(TBasisFormTest, TemplateIsStoredOnceAndBlankChangesStoreNothing)
{
  // With no row in the table the window offers a template, headed by its name without the version.
  // Its empty routines can be run at once, before anything is stored.
  TTestBasisForm form(QStringLiteral("TestFormV3"));
  TScriptEngine& engine = form.PascalScripter();
  EXPECT_TRUE(
      engine.Source().startsWith(QStringLiteral("// Scriptcode für: TestForm\n\nprocedure onInit;\nbegin\nend;")));
  EXPECT_TRUE(engine.Source().contains(QStringLiteral("procedure onShow;\nbegin\nend;\n")));
  EXPECT_TRUE(form.ExecuteScriptRoutine(QStringLiteral("onShow")));

  // The first save stores the untouched template, under the plain name in capitals.
  ASSERT_TRUE(form.SaveScript());
  EXPECT_EQ(ScriptRows(), 1);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Form FROM Script")), QStringLiteral("TESTFORM"));
  ASSERT_TRUE(form.SaveScript());
  // Blanks and line breaks around the text do not count as a change, so the row count stays at 1.
  engine.SetSource(QStringLiteral("  \n") + engine.Source() + QStringLiteral("\n\n   "));
  ASSERT_TRUE(form.SaveScript());
  EXPECT_EQ(ScriptRows(), 1);

  // A real change adds a second row and leaves the first in place, so older texts remain in the
  // table.
  engine.SetSource(engine.Source() + QStringLiteral("procedure onOK;\nbegin\nend;\n"));
  ASSERT_TRUE(form.SaveScript());
  EXPECT_EQ(ScriptRows(), 2);
  // Opened without a version this time: both names lead to the same rows, and the newer text is
  // read.
  TTestBasisForm reopened(QStringLiteral("TestForm"));
  EXPECT_TRUE(reopened.PascalScripter().Source().contains(QStringLiteral("procedure onOK;")));
}

TEST_F(TBasisFormTest, OkFalseInRoutineVetoesAndMissingRoutineAllows)
{
  StoreScript(QStringLiteral("TESTFORM"), QStringLiteral("procedure onOK;\nbegin\n  OK := false;\nend;\n"));
  TTestBasisForm form(QStringLiteral("TestForm"));
  EXPECT_FALSE(form.ExecuteScriptRoutine(QStringLiteral("onOK")));
  EXPECT_FALSE(form.ExecuteScriptRoutine(QStringLiteral("ONOK"))); // routine names ignore case
  // The script has no onShow. A missing routine returns true and reports nothing, so callers can
  // run an optional routine without asking whether it exists.
  EXPECT_TRUE(form.ExecuteScriptRoutine(QStringLiteral("onShow")));
  EXPECT_TRUE((fServices.Messages + fServices.Errors).isEmpty());
}

TEST_F(TBasisFormTest, ScriptReachesVocabulary)
{
  // Set before the script runs, because the routine reads it as computername and joins it with the
  // query's 7 to "KASSE-3/7".
  Session().SetComputername(QStringLiteral("KASSE-3"));
  StoreScript(QStringLiteral("TESTFORM"),
              QStringLiteral("procedure onInit;\n"
                             "begin\n"
                             "  Query.SQL := 'SELECT 7 AS X';\n"
                             "  Query.Open;\n"
                             "  NameEdit.Text := computername + '/' + Query.FieldByName('X').AsString;\n"
                             "  if (ExecSQL('SELECT 41 + 1') = 42) and not IsMemberOf('gibtesnicht') then\n"
                             "    Handled := true;\n"
                             "  ScriptButton.Caption := 'Makro';\n"
                             "end;\n"));
  TTestBasisForm form(QStringLiteral("TestForm"));
  EXPECT_TRUE(form.ExecuteScriptRoutine(QStringLiteral("onInit")));
  EXPECT_TRUE((fServices.Messages + fServices.Errors).isEmpty())
      << (fServices.Messages + fServices.Errors).join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(form.NameEdit->text(), QStringLiteral("KASSE-3/7"));
  // Handled is set only if ExecSQL returned 42 and IsMemberOf denied the unknown group, so this
  // line checks both functions at once.
  EXPECT_TRUE(form.scriptHandled);
  EXPECT_EQ(form.ScriptButton()->text(), QStringLiteral("Makro"));

  // every run starts with OK true and Handled false
  EXPECT_TRUE(form.ExecuteScriptRoutine(QStringLiteral("onShow")));
  // The script contains no onShow, so Handled is reset even when there is no routine to run.
  EXPECT_FALSE(form.scriptHandled);
}

TEST_F(TBasisFormTest, ScriptRunsTheListOperationsOfComboBoxAndSearchList)
{
  // Ordered by Bezeichnung the rows are Blau, Gelb, Rot with the keys 1, 2, 3.
  ExecSQLCommand(QStringLiteral("CREATE TABLE SkriptListe (ID integer, Bezeichnung citext)"));
  ExecSQLCommand(QStringLiteral("INSERT INTO SkriptListe VALUES (1, 'Blau'), (2, 'Gelb'), (3, 'Rot')"));
  StoreScript(QStringLiteral("LISTENFORM"),
              QStringLiteral("procedure Fuellen;\n"
                             "begin\n"
                             "  FarbeComboBox.FillList;\n"
                             "  FarbeComboBox.SelectItem(1);\n"
                             "  TheaterSearchList.FillList;\n"
                             "  TheaterSearchList.SelectItem(2);\n"
                             "end;\n"
                             "\n"
                             "procedure Nachladen;\n"
                             "begin\n"
                             "  Query.SQL := 'INSERT INTO SkriptListe VALUES (9, ''Anfang'')';\n"
                             "  Query.ExecSQL;\n"
                             "  FarbeComboBox.FillListKeepKey;\n"
                             "  TheaterSearchList.RefreshList;\n"
                             "  KopieSearchList.CopyItemsFrom(TheaterSearchList);\n"
                             "end;\n"
                             "\n"
                             "procedure Pruefen;\n"
                             "begin\n"
                             "  FarbeComboBox.ProcessItem;\n"
                             "end;\n"
                             "\n"
                             "procedure Leeren;\n"
                             "begin\n"
                             "  FarbeComboBox.Reset;\n"
                             "  TheaterSearchList.Reset;\n"
                             "  FarbeComboBox.ClearList;\n"
                             "end;\n"
                             "\n"
                             "procedure FalscheQuelle;\n"
                             "begin\n"
                             "  KopieSearchList.CopyItemsFrom(FarbeComboBox);\n"
                             "end;\n"));
  TListenForm form;
  ASSERT_TRUE(form.ExecuteScriptRoutine(QStringLiteral("Fuellen")));
  ASSERT_TRUE((fServices.Messages + fServices.Errors).isEmpty())
      << (fServices.Messages + fServices.Errors).join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(form.FarbeComboBox->count(), 3);
  // SelectItem counts rows from 0: row 1 is Gelb with key 2, and in the search list row 2 is Rot
  // with key 3.
  EXPECT_EQ(form.FarbeComboBox->ItemKey(), 2);
  EXPECT_EQ(form.TheaterSearchList->ItemKey(), 3);

  // the new first row moves the chosen entries down; both keep their key
  ASSERT_TRUE(form.ExecuteScriptRoutine(QStringLiteral("Nachladen")));
  ASSERT_TRUE((fServices.Messages + fServices.Errors).isEmpty())
      << (fServices.Messages + fServices.Errors).join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(form.FarbeComboBox->currentText(), QStringLiteral("Gelb"));
  // "Anfang" sorts before "Blau", so Gelb moves from row 1 to row 2. Refilling by row number
  // instead of by key would now show Blau.
  EXPECT_EQ(form.FarbeComboBox->currentIndex(), 2);
  EXPECT_EQ(form.TheaterSearchList->ItemCount(), 4);
  EXPECT_EQ(form.TheaterSearchList->ItemKey(), 3);
  // KopieSearchList was never filled by itself, so its four entries come from the other list.
  // Finding "Anfang" by key 9 shows that the keys were copied along with the texts.
  EXPECT_EQ(form.KopieSearchList->ItemCount(), 4);
  form.KopieSearchList->SetItemKey(9);
  EXPECT_EQ(form.KopieSearchList->ItemValue(), QStringLiteral("Anfang"));

  // a red mark of a failed check goes with the recomputed key
  form.FarbeComboBox->SetMandatory(true);
  form.FarbeComboBox->setCurrentIndex(-1);
  // This call does more than test a precondition: the failed check sets the mark that the routine
  // Pruefen has to remove.
  ASSERT_FALSE(form.FarbeComboBox->IsValid());
  ASSERT_TRUE(form.ExecuteScriptRoutine(QStringLiteral("Pruefen")));
  EXPECT_EQ(TnoxControlLook::Background(form.FarbeComboBox), TnoxControlLook::ValidBackground());

  // Gives the combo box another key name and both lists a selection, so that the effect of Reset
  // can be seen; otherwise the values expected below might have been there already.
  form.FarbeComboBox->SetIDName(QStringLiteral("Schluessel"));
  form.FarbeComboBox->SelectItem(1);
  form.TheaterSearchList->SetItemKey(1);
  ASSERT_TRUE(form.ExecuteScriptRoutine(QStringLiteral("Leeren")));
  EXPECT_EQ(form.FarbeComboBox->IDName(), QStringLiteral("ID"));
  // Emptied by ClearList, which the routine calls after Reset.
  EXPECT_EQ(form.FarbeComboBox->count(), 0);
  EXPECT_EQ(form.FarbeComboBox->ItemKey(), -1);
  EXPECT_EQ(form.TheaterSearchList->ItemKey(), -1);
  EXPECT_TRUE(form.TheaterSearchList->DisplayField()->text().isEmpty());
  EXPECT_TRUE((fServices.Messages + fServices.Errors).isEmpty())
      << (fServices.Messages + fServices.Errors).join(QLatin1Char('|')).toStdString();

  // only a search list can lend its entries
  form.ExecuteScriptRoutine(QStringLiteral("FalscheQuelle"));
  EXPECT_TRUE(fServices.Messages.isEmpty());
  // The error list was empty before this run, so this is the one error of the wrong source. Its
  // text is compared at the end because the report puts routine and window in front.
  ASSERT_EQ(fServices.Errors.size(), 1);
  EXPECT_TRUE(fServices.Errors.first().endsWith(QStringLiteral("CopyItemsFrom erwartet eine Suchliste")));
  // The refused copy leaves the entries of the target as they were.
  EXPECT_EQ(form.KopieSearchList->ItemCount(), 4);
}

TEST_F(TBasisFormTest, FailingRoutineIsReportedWithRoutineAndWindow)
{
  StoreScript(QStringLiteral("TESTFORM"),
              QStringLiteral("procedure onInit;\nbegin\n  OK := false;\n  Unbekannt(1);\nend;\n"));
  TTestBasisForm form(QStringLiteral("TestForm"));
  // Unbekannt is not declared, so the text does not compile and the line OK := false above it
  // never runs. OK keeps its starting value, and the result is true despite the error.
  EXPECT_TRUE(form.ExecuteScriptRoutine(QStringLiteral("onInit"))); // the compile error stopped it before
  EXPECT_TRUE(fServices.Messages.isEmpty());
  ASSERT_EQ(fServices.Errors.size(), 1);
  EXPECT_TRUE(fServices.Errors.first().startsWith(
      QStringLiteral("Fehler beim Verarbeiten der Scriptroutine onInit in Formular TestForm:\n")));

  // Dividing by a variable that holds 0 compiles and fails only at run time. By then OK := false
  // has run, so the routine returns false and a second error is reported.
  form.PascalScripter().SetSource(
      QStringLiteral("procedure onInit;\nvar i: Integer;\nbegin\n  OK := false;\n  i := 0;\n  i := 1 div i;\nend;\n"));
  EXPECT_FALSE(form.ExecuteScriptRoutine(QStringLiteral("onInit"))); // OK as the script left it
  EXPECT_EQ(fServices.Errors.size(), 2);
}

TEST_F(TBasisFormTest, RefusedScriptSaveIsReportedAndTextKept)
{
  TTestBasisForm form(QStringLiteral("TestForm"));
  // NOT VALID skips the check for existing rows but applies it to new ones, so the database
  // refuses the insert that SaveScript tries.
  ExecSQLCommand(QStringLiteral("ALTER TABLE Script ADD CONSTRAINT CK_Script_Test CHECK (ScriptID < 0) NOT VALID"));
  const QString edited = QStringLiteral("procedure onInit;\nbegin\n  OK := true;\nend;\n");
  form.PascalScripter().SetSource(edited);

  EXPECT_FALSE(form.SaveScript());
  ASSERT_EQ(fServices.Errors.size(), 1);
  EXPECT_TRUE(fServices.Errors.first().startsWith(QStringLiteral("Das Script wurde nicht gespeichert.")));
  // The edited text stays in the engine, so the user loses nothing and can save again.
  EXPECT_EQ(form.PascalScripter().Source(), edited);
  EXPECT_EQ(ScriptRows(), 0);

  // a script that does not compile is not stored either
  ExecSQLCommand(QStringLiteral("ALTER TABLE Script DROP CONSTRAINT CK_Script_Test"));
  // The constraint is gone, so only the missing end can be the reason for the refusal.
  form.PascalScripter().SetSource(QStringLiteral("procedure onInit;\nbegin\n"));
  EXPECT_FALSE(form.SaveScript());
  EXPECT_EQ(ScriptRows(), 0);
}

TEST_F(TBasisFormTest, ScriptableComponentsAreListed)
{
  TTestBasisForm form(QStringLiteral("TestForm"));
  QStringList rows;
  for (const TnoxDefinition& entry : form.ScriptDefinitionList().Items())
    rows.append(entry._type + QLatin1Char('/') + entry.name + QLatin1Char('/') + entry.description);
  // ScriptAction comes from the base window, as the test window creates no action. The rows are
  // searched, not compared as a whole, because the base window may list further components.
  EXPECT_TRUE(rows.contains(QStringLiteral("Action/ScriptAction/Öffnet das Scriptbearbeitungsfenster")));
  EXPECT_TRUE(rows.contains(QStringLiteral("Edit/NameEdit/Der Name")));
}

TEST_F(TBasisFormTest, ExecuteSQLShowsAndRaisesTheError)
{
  TTestBasisForm form(QStringLiteral("TestForm"));
  // A statement that finds no row to delete still counts as success.
  EXPECT_TRUE(form.ExecuteSQL(QStringLiteral("DELETE FROM Script WHERE ScriptID = -1")));
  // The failure is both shown to the user and raised, so a caller that catches ENoxError need not
  // show it again.
  EXPECT_THROW(form.ExecuteSQL(QStringLiteral("DELETE FROM GibtEsNicht")), ENoxError);
  EXPECT_EQ(fServices.Errors.size(), 1);
}

TEST_F(TBasisFormTest, PositionIsSharedByVersionedWindows)
{
  {
    // The block destroys the first window before its successor is built, so the position is stored
    // by the time the successor reads it.
    TTestBasisForm form(QStringLiteral("PositionsFormV2"));
    form.move(123, 77);
  }
  TTestBasisForm successor(QStringLiteral("PositionsForm"));
  EXPECT_EQ(successor.FFormLeft, 123);
  EXPECT_EQ(successor.FFormTop, 77);
}

// A dialog over the main window opens where the user left it, however often it is opened; a stored
// place from which the window would reach beyond the screen (another screen, a smaller one) is
// brought inside, the window's frame and title bar included.
TEST_F(TBasisFormTest, OpensWhereItWasAndInsideTheScreen)
{
  QWidget hauptfenster;
  hauptfenster.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(20, 20, -20, -20));
  hauptfenster.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&hauptfenster));
  // A place left by an earlier run would affect the first opening, so both keys are removed.
  ProgramSettings().remove(QStringLiteral("Forms/GrosseForm_Left"));
  ProgramSettings().remove(QStringLiteral("Forms/GrosseForm_Top"));
  const QSize size(420, 320);
  {
    TGrosseForm form(size, &hauptfenster);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // the user moves it; a window manager answers when it has moved the window
    form.setGeometry(QRect(QPoint(60, 90), size));
    ASSERT_TRUE(QTest::qWaitFor([&form] { return form.geometry().topLeft() == QPoint(60, 90); }));
  }
  // Opened ten times because a small error adds up: if the place were stored with the window frame
  // and restored without it, or the reverse, the window would drift by the width of the frame at
  // each opening.
  for (int opening = 1; opening <= 10; ++opening) {
    SCOPED_TRACE(opening);
    TGrosseForm form(size, &hauptfenster);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.geometry().topLeft(), QPoint(60, 90));
  }

  // The window is 420 by 320. Stored at right - 300, its last column lies at right + 119; stored
  // at bottom - 300, its last row lies at bottom + 19. At the top edge it is the title bar that
  // has no room.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const struct
  {
    const char* Name;
    QPoint Stored;
  } cases[] = {
      {"reaching beyond the right edge", {area.right() - 300, 40}},
      {"reaching beyond the bottom edge", {40, area.bottom() - 300}},
      {"title bar above the screen", {40, area.top()}},
      {"beyond both edges", {area.right() - 300, area.bottom() - 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ProgramSettings().setValue(QStringLiteral("Forms/GrosseForm_Left"), c.Stored.x());
    ProgramSettings().setValue(QStringLiteral("Forms/GrosseForm_Top"), c.Stored.y());
    TGrosseForm form(size, &hauptfenster);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // frameGeometry includes border and title bar, while geometry covers only the area inside them
    // and would miss a title bar above the screen.
    EXPECT_TRUE(area.contains(form.frameGeometry()))
        << form.frameGeometry().x() << "," << form.frameGeometry().y() << " " << form.frameGeometry().width() << "x"
        << form.frameGeometry().height();
    // The window is moved inside, not made smaller.
    EXPECT_EQ(form.size(), size);
  }
}

TEST_F(TBasisFormTest, ActionPermission)
{
  // Has to be off here, since the permission has no effect for an administrator. The action keeps
  // two states, the enabling last asked for and the permission, and is enabled only when both are
  // true.
  Session().SetUserIsAdmin(false);
  TnoxAction action(QStringLiteral("Löschen"), nullptr);
  action.SetPermitted(false);
  action.SetEnabled(true);
  EXPECT_FALSE(action.isEnabled());
  action.SetEnabled(false);
  action.SetEnabled(true);
  action.SetPermitted(true);
  EXPECT_TRUE(action.isEnabled()); // the state last asked for
  // The reverse case: granting the permission again must not enable an action that was last asked
  // to be disabled.
  action.SetEnabled(false);
  action.SetPermitted(false);
  action.SetPermitted(true);
  EXPECT_FALSE(action.isEnabled());

  Session().SetUserIsAdmin(true);
  TnoxAction adminAction(QStringLiteral("Löschen"), nullptr);
  // For an administrator the withdrawal is ignored, so Permitted stays true as well.
  adminAction.SetPermitted(false);
  EXPECT_TRUE(adminAction.Permitted());
  EXPECT_TRUE(adminAction.isEnabled());
}

// Actions share the scripting switch of the controls: switching it off neither names nor publishes
// an action, switching it on does both.
TEST_F(TBasisFormTest, OnlyActionsSwitchedOnAreNamedAndPublished)
{
  StoreScript(QStringLiteral("ACTIONFORM"),
              QStringLiteral("procedure onInit; begin DruckenAction.Enabled := false; end;"));
  TnoxAction* loeschen = nullptr;
  TnoxAction* drucken = nullptr;
  TActionForm form([&](TActionForm& f) {
    loeschen = new TnoxAction(QStringLiteral("Löschen"), &f);
    loeschen->SetScriptable(true); // without a component name there is nothing to name it after
    loeschen->setObjectName(QStringLiteral("LoeschenAction"));
    loeschen->SetScriptable(false);
    drucken = new TnoxAction(QStringLiteral("Drucken"), &f);
    drucken->setObjectName(QStringLiteral("DruckenAction"));
    drucken->SetScriptable(true);
  });
  // Neither attempt left a name: the first came before the object name was set, the second
  // switched scripting off.
  EXPECT_EQ(loeschen->ScriptName(), QString());
  EXPECT_EQ(drucken->ScriptName(), QStringLiteral("DruckenAction"));
  // ScriptAction is the base window's own entry; LoeschenAction is missing because its switch was
  // off when the window registered its components.
  EXPECT_EQ(form.PublishedActions(), QStringList({QStringLiteral("DruckenAction"), QStringLiteral("ScriptAction")}));
  EXPECT_TRUE(form.ExecuteScriptRoutine(QStringLiteral("onInit")));
  EXPECT_TRUE((fServices.Messages + fServices.Errors).isEmpty())
      << (fServices.Messages + fServices.Errors).join(QLatin1Char('|')).toStdString();
  // The script reached the action by its published name and disabled it.
  EXPECT_FALSE(drucken->isEnabled());

  // The name is given at the moment of switching on, even after InitBasisForm, and can also be
  // read as a Qt property.
  loeschen->SetScriptable(true);
  EXPECT_EQ(loeschen->ScriptName(), QStringLiteral("LoeschenAction"));
  EXPECT_EQ(loeschen->property("ScriptName").toString(), QStringLiteral("LoeschenAction"));
}

TEST_F(TBasisFormTest, AdminPermissionsReachScriptableActionsOnly)
{
  // With an administrator the two withdrawals below would have no effect, and the last check would
  // fail.
  Session().SetUserIsAdmin(false);
  TTestBasisForm form(QStringLiteral("TestForm"));
  auto* plain = new TnoxAction(QStringLiteral("Drucken"), &form);
  form.ScriptAction()->SetPermitted(false);
  plain->SetPermitted(false);
  // Gives the permission back to ScriptAction, which is scriptable. The other action never had
  // scripting switched on and keeps its withdrawn permission.
  form.SetAdminActionPermissions();
  EXPECT_TRUE(form.ScriptAction()->Permitted());
  EXPECT_FALSE(plain->Permitted());
}
