/*
 * Exercises the script editor dialog and the script viewer through their widgets. The editor tests
 * wire an engine and a definition list into a form and drive its handlers, while a recorder
 * supplies the answers to its questions and collects their texts. What counts as saved is the
 * engine's source: edits stay in the memo until OK accepts them. The storage tests need a
 * database, since there scripts are rows of the Script table, written directly or through a
 * window's script button.
 */
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxBasisForm.h"
#include "framework/script/noxDefinitionList.h"
#include "platform/script/TScriptEngine.h"
#include "shell/FormServicesUnit.h"
#include "shell/ScriptCodeEditor.h"
#include "shell/ScriptDatenUnit.h"
#include "shell/ScriptViewerUnit.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtGui/QTextBlock>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

namespace {

const QString kOnInitScript = QStringLiteral("procedure onInit;\nvar i: Integer;\nbegin\n  i := 1;\nend;\n");

// No modal loop runs here: the form is shown with show() and its button handlers are called
// directly, so each test can look at the form between two steps and read result() afterwards.
class TScriptEditorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fEngine.SetSource(kOnInitScript);
    // The entries are added in neither name nor type order, so a sorted column differs from the
    // order of adding. The second argument appears in column 0 of the list and the first in column
    // 1.
    fDefinitions.AddDefinition(QStringLiteral("Edit"), QStringLiteral("ortEdit"), QStringLiteral("Ort"));
    fDefinitions.AddDefinition(QStringLiteral("Action"), QStringLiteral("AnlegenAction"), QStringLiteral("Anlegen"));
    fDefinitions.AddDefinition(QStringLiteral("ComboBox"), QStringLiteral("BetreiberComboBox"),
                               QStringLiteral("Betreiber"));
    fForm.SetPascalScripter(&fEngine);
    fForm.SetScriptDefinitionList(&fDefinitions);
    fForm.show();
    // Handles the pending show and layout events before a test looks at the form.
    QApplication::processEvents();
  }

  // Joins one column's texts from the top row down, so a comparison checks the row order as well
  // as the contents.
  QString Column(int column) const
  {
    QStringList texts;
    for (int i = 0; i < fForm.ListView()->topLevelItemCount(); ++i)
      texts.append(fForm.ListView()->topLevelItem(i)->text(column));
    return texts.join(QLatin1Char(','));
  }

  TFormServicesRecorder fServices;
  TScriptEngine fEngine;
  TnoxDefinitionList fDefinitions;
  // Declared last and therefore destroyed first: the form holds pointers to the engine and the
  // definition list, which must outlive it.
  TScriptDatenForm fForm;
};

} // namespace

TEST_F(TScriptEditorTest, CancelWithoutChangeAsksNothing)
{
  EXPECT_EQ(fForm.Memo()->toPlainText(), kOnInitScript);
  fForm.AbbruchButtonClick();
  EXPECT_TRUE(fServices.Questions.isEmpty());
  EXPECT_EQ(fForm.result(), QDialog::Rejected);
  EXPECT_FALSE(fForm.isVisible());
}

TEST_F(TScriptEditorTest, CancelAfterTypingAsksAndNoKeepsTheText)
{
  fForm.Memo()->appendPlainText(QStringLiteral("// neu"));
  // One answer for each press of Cancel: the first question gets No and leaves the form open with
  // its text, the second gets Yes and closes it.
  fServices.Answers = {false, true};
  fForm.AbbruchButtonClick();
  EXPECT_EQ(fServices.Questions, QStringList{QStringLiteral("Schließen: Änderungen verwerfen?")});
  EXPECT_TRUE(fForm.isVisible());
  EXPECT_TRUE(fForm.Memo()->toPlainText().endsWith(QStringLiteral("// neu")));

  fForm.AbbruchButtonClick();
  EXPECT_FALSE(fForm.isVisible());
  EXPECT_EQ(fEngine.Source(), kOnInitScript);
}

// Yes here means closing without saving, so a press of OK ends as Rejected and the engine keeps
// its former source.
TEST_F(TScriptEditorTest, SyntaxErrorOnOkYesRestoresTheOldText)
{
  fForm.Memo()->setPlainText(QStringLiteral("procedure onInit;\nvar i: Integer;\nbegin\n  i := ;\nend;\n"));
  fServices.Answers = {true};
  fForm.OKButtonClick();
  EXPECT_EQ(fServices.Questions,
            QStringList{QStringLiteral(
                "Syntax Error in Script: Syntax Error in Script: Trotzdem schließen? (Wird nicht gespeichert)")});
  EXPECT_EQ(fForm.result(), QDialog::Rejected);
  EXPECT_EQ(fEngine.Source(), kOnInitScript);
  EXPECT_TRUE(fForm.StatusPanel()->text().isEmpty());
}

TEST_F(TScriptEditorTest, SyntaxCheckReportsAndPlacesTheCursor)
{
  fForm.Memo()->setPlainText(QStringLiteral("procedure onInit;\nvar i: Integer;\nbegin\n  i := 1;\n  i := ;\nend;\n"));
  EXPECT_FALSE(fForm.SyntaxCheck());
  EXPECT_FALSE(fForm.StatusPanel()->text().isEmpty());
  // Block numbers count from 0: the incomplete assignment is the fifth line, hence 4. The next
  // check wants the cursor inside that line, not at its start.
  EXPECT_EQ(fForm.Memo()->textCursor().block().blockNumber(), 4);
  EXPECT_GT(fForm.Memo()->textCursor().positionInBlock(), 0);

  fForm.Memo()->setPlainText(QStringLiteral("procedure onInit;\nvar i: Integer;\nbegin\n  i := 2;\nend;\n"));
  EXPECT_TRUE(fForm.SyntaxCheck());
  EXPECT_EQ(fForm.StatusPanel()->text(), QStringLiteral("Syntax OK"));
  fForm.OKButtonClick();
  EXPECT_EQ(fForm.result(), QDialog::Accepted);
  EXPECT_EQ(fEngine.Source(), QStringLiteral("procedure onInit;\nvar i: Integer;\nbegin\n  i := 2;\nend;\n"));
}

TEST_F(TScriptEditorTest, RestoreAsksAndPutsTheOldTextBack)
{
  fForm.Memo()->setPlainText(QStringLiteral("// alles weg"));
  fServices.Answers = {true};
  fForm.WiederherstellenButtonClick();
  EXPECT_EQ(fServices.Questions, QStringList{QStringLiteral("Wiederherstellen: Änderungen rückgängig machen?")});
  EXPECT_EQ(fForm.Memo()->toPlainText(), kOnInitScript);
}

TEST_F(TScriptEditorTest, VocabularySortsWithoutRegardToCase)
{
  EXPECT_EQ(fForm.ColumnToSort(), 0);
  EXPECT_EQ(Column(0), QStringLiteral("AnlegenAction,BetreiberComboBox,ortEdit"));
  fForm.SortBy(1);
  EXPECT_EQ(Column(1), QStringLiteral("Action,ComboBox,Edit"));
  EXPECT_EQ(fForm.ListView()->headerItem()->text(2), QStringLiteral("Beschreibung"));
}

TEST(TScriptDatenForm, WithoutEngineRaises)
{
  // The form never gets a SetPascalScripter call, so Execute has nothing to edit and must throw
  // instead of opening.
  TScriptDatenForm form;
  EXPECT_THROW(form.Execute(), ENoxError);
}

namespace {

class TScriptWindow : public TnoxBasisForm
{
public:
  TScriptWindow()
  {
    // The tests expect this window's script under the key ORTFORM: upper case and without the V2
    // ending.
    setObjectName(QStringLiteral("OrtFormV2"));
    InitBasisForm();
  }
};

class TScriptStorageTest : public TDatabaseTest
{
protected:
  // Adds a row on each call and never updates one, so storing twice under the same form name
  // leaves two versions.
  static void Store(const QString& form, const QString& script)
  {
    ExecSQLCommand(QStringLiteral("INSERT INTO Script (Form, Script) VALUES (?, ?)"), {form, script});
  }
};

} // namespace

TEST_F(TScriptStorageTest, ViewerShowsNewestVersionPerNameAndFilmScripts)
{
  Store(QStringLiteral("ORTFORM"), QStringLiteral("// alt"));
  Store(QStringLiteral("ORTFORM"), QStringLiteral("// neu"));
  Store(QStringLiteral("FILMFORM"), QStringLiteral("// film"));
  // One film script is blank and must be left out with its title; the other has spaces around it
  // and must appear trimmed.
  ExecSQLCommand(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID, Script) VALUES "
                                "('Leer', 'Leer', 1, 1, '   '), ('Voll', 'Voll', 2, 1, '  // abrechnen  ')"));
  TScriptViewerForm viewer;
  viewer.LoadScripts();
  const QString text = viewer.Memo()->toPlainText();
  // The upper rule has a space after the slashes, the lower one has none; the comparison is exact,
  // so both forms matter.
  EXPECT_TRUE(text.contains(QStringLiteral("// ") + QString(41, QLatin1Char('-')) + QStringLiteral("\n// ORTFORM\n//")
                            + QString(41, QLatin1Char('-')) + QStringLiteral("\n// neu\n")));
  EXPECT_FALSE(text.contains(QStringLiteral("// alt")));
  // FILMFORM was stored last but comes first: the listing goes by name, not by order of storing.
  EXPECT_LT(text.indexOf(QStringLiteral("// FILMFORM")), text.indexOf(QStringLiteral("// ORTFORM")));
  EXPECT_TRUE(text.contains(QStringLiteral("// Voll\n//") + QString(41, QLatin1Char('-'))
                            + QStringLiteral("\n// abrechnen\n")));
  EXPECT_FALSE(text.contains(QStringLiteral("// Leer")));
}

TEST_F(TScriptStorageTest, ScriptButtonEditsAndStoresANewVersion)
{
  InstallShellFormServices();
  TFormServicesRecorder services; // keeps the shell's script editor, records messages
  TScriptWindow window;
  window.show();
  // The driver must exist before the click, because the click opens the editor modally and returns
  // only once it is closed.
  TModalDriver driver([](TScriptDatenForm* editor) {
    editor->Memo()->setPlainText(QStringLiteral("procedure onShow;\nbegin\n  OK := false;\nend;\n"));
    editor->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
  });
  window.ScriptButton()->click();
  EXPECT_TRUE(driver.Shown());
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Form FROM Script")), QStringLiteral("ORTFORM"));
  // The stored routine sets OK to false, so a false result shows that the window runs the newly
  // saved script.
  EXPECT_FALSE(window.ExecuteScriptRoutine(QStringLiteral("onShow")));
}

TEST_F(TScriptEditorTest, BothPagesShowTheirContentWhole)
{
  TPictures pictures;
  fForm.Memo()->setPlainText(
      QStringLiteral("// Scriptcode für: OrtForm\n\nprocedure onInit;\nvar\n  i: Integer;\nbegin\n"
                     "  { Vorbelegung }\n  i := ExecSQL('SELECT count(*) FROM Ort');\n"
                     "  if i > 10 then\n    ShowMessage('Viele Orte');\nend;\n"));
  EXPECT_FALSE(fForm.SyntaxCheck()); // the bare engine knows no ExecSQL: the message must be read whole
  EXPECT_TRUE(fForm.StatusPanel()->text().startsWith(QStringLiteral("Undeklarierter Bezeichner")));
  const QImage source = pictures.Take(fForm, QStringLiteral("ScriptDatenForm.png"));
  ExpectSeen(fForm.Memo(), source);
  ExpectSeen(fForm.StatusPanel(), source);
  // The allowance is the label's frame, counted once for the left and once for the right side.
  ExpectTextFits(fForm.StatusPanel(), fForm.StatusPanel()->text(), 2 * fForm.StatusPanel()->frameWidth());
  // The trailing line break makes an empty twelfth line, so the highest number to be shown is 12.
  EXPECT_GE(fForm.Memo()->LineNumberAreaWidth(), fForm.Memo()->fontMetrics().horizontalAdvance(QStringLiteral("12")))
      << "line numbers of two digits";
  EXPECT_EQ(fForm.Memo()->horizontalScrollBar()->maximum(), 0) << "the longest line in sight";
  for (const char* name : {"SyntaxButton", "WiederherstellenButton", "OKButton", "AbbruchButton"}) {
    const auto* button = fForm.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    ExpectSeen(button, source);
    ExpectSizeHintFits(button);
  }

  // The page has to be in front before its picture is taken, as a tab widget shows only the
  // current page.
  fForm.PageControl()->setCurrentIndex(1);
  const QImage variables = pictures.Take(fForm, QStringLiteral("ScriptDatenFormVariablen.png"));
  const QTreeWidget* list = fForm.ListView();
  ExpectSeen(list, variables);
  ASSERT_EQ(list->topLevelItemCount(), 3);
  for (int row = 0; row < list->topLevelItemCount(); ++row) {
    const QTreeWidgetItem* item = list->topLevelItem(row);
    // visualItemRect is in viewport coordinates, so the row is compared with the viewport's
    // rectangle and not the widget's.
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(item))) << row;
    for (int column = 0; column < 2; ++column)
      EXPECT_LE(list->fontMetrics().horizontalAdvance(item->text(column)), list->columnWidth(column))
          << item->text(column).toStdString();
  }
}

TEST_F(TScriptEditorTest, BeginIsClosedWhenEnterIsPressed)
{
  fForm.Memo()->setPlainText(QString());
  fForm.Memo()->setFocus();
  QTest::keyClicks(fForm.Memo(), QStringLiteral("begin"));
  QTest::keyClick(fForm.Memo(), Qt::Key_Return);
  // Enter adds an indented empty line and the closing end; below it. The cursor waits on the line
  // between, block 1, ready for typing.
  EXPECT_EQ(fForm.Memo()->toPlainText(), QStringLiteral("begin\n  \nend;"));
  EXPECT_EQ(fForm.Memo()->textCursor().block().blockNumber(), 1);
}
