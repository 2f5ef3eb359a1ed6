// The definition browser on its own folders beside the demo tree: the list of a folder and of the
// root level, the restricted user's list, the folder rights (window script × administrator × owner),
// the action states by selection and in the example tree, moving, cloning, folders made, renamed and
// deleted, the details with the coloured statement, a run with its preview, a declined preview, and
// what its picture shows. The statement display and its key-word colours are checked on their own
// first.

#include "documents/designer/GRIMFavoritenFormUnit.h"
#include "documents/designer/GRIMFormSQL.h"
#include "documents/designer/GRIMFormUnit.h"
#include "documents/designer/PreviewFormUnit.h"
#include "documents/engine/GRIMDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/forms/noxAction.h"
#include "framework/markdown/TnoxMDText.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/VerleihDataUnit.h"
#include "support/ListWindowTest.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/UrlCatcher.h"

#include "ui_GRIMForm.h"
#include "ui_PreviewForm.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtGui/QTextCursor>
#include <QtSql/QSqlField>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QTreeView>

#include <QtTest/QTest>

#include <algorithm>
#include <functional>

namespace {

// "text:colour" of each coloured place, sorted.
QStringList Gefaerbt(const QString& text)
{
  // Turns the coloured stretches of a text into comparable strings. In "SELECT a FROM t" the word
  // FROM begins at offset 9, counted from 0, and gives "FROM@9:blau".
  QStringList places;
  for (const TRADOSQLFarbe& farbe : RADOSQLFarben(text)) {
    // The three expected colours get short names. A different colour appears as its "#rrggbb"
    // value, so a failing comparison shows which colour came instead.
    const QString name = farbe.Farbe == QColor(0, 0, 255)       ? QStringLiteral("blau")
                         : farbe.Farbe == QColor(255, 0, 255)   ? QStringLiteral("fuchsia")
                         : farbe.Farbe == QColor(128, 128, 128) ? QStringLiteral("grau")
                                                                : farbe.Farbe.name();
    places << QStringLiteral("%1@%2:%3").arg(text.mid(farbe.Start, farbe.Length)).arg(farbe.Start).arg(name);
  }
  // Sorting makes the result independent of the order in which RADOSQLFarben reports its places.
  // It compares strings, not offsets: "BY@9", "DESC@14" and "ORDER@3" stand in this order although
  // ORDER comes first in the text, and capitals sort before small letters.
  places.sort();
  return places;
}

TEST(GRIMFormSQL, KeyWordsAreColouredOnlyBetweenCommasBlanksAndLineBreaks)
{
  struct TCase
  {
    const char* Text;
    // Must be written in the string order that Gefaerbt produces, otherwise a correct colouring
    // fails the comparison.
    QStringList Expected;
  };
  // The start and the end of the text count as borders too: SELECT at offset 0 and NULL at the
  // very end are coloured. In "b<>2" the operator has no separator on either side and stays plain,
  // while "<=" between blanks in the same sample turns grey.
  const TCase cases[] = {
      {"SELECT a FROM t", {"FROM@9:blau", "SELECT@0:blau"}},
      // inside a longer word, and before "(" which is no separator
      {"SELECTED FROM(x)", {}},
      {"select a,b from t where a <= 1 and b<>2",
       {"<=@26:grau", "and@31:grau", "from@11:blau", "select@0:blau", "where@18:blau"}},
      {"x\r\nORDER BY y DESC", {"BY@9:blau", "DESC@14:blau", "ORDER@3:blau"}},
      // a shorter word inside a longer one does not hide it: "ON" in "MONTH"
      {"MONTH (d) = 1", {"=@10:grau", "MONTH@0:fuchsia"}},
      // a word coloured once is not coloured again in part
      {"a >= b,COUNT ,NULL", {">=@2:grau", "COUNT@7:fuchsia", "NULL@14:fuchsia"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Gefaerbt(QString::fromLatin1(c.Text)), c.Expected);
  }
}

// Builds a definition row by hand, so the display text can be checked without a database. The
// table name is the same in each row, "qryOrt".
QSqlRecord Definitionszeile(int context, const QString& select, const QString& where, const QString& groupBy,
                            const QString& orderBy, const QString& frei)
{
  QSqlRecord row;
  const std::pair<const char*, QVariant> fields[] = {
      {"RADOContextID", context}, {"SQLSelect", select},  {"SQLWhere", where},     {"SQLGroupBy", groupBy},
      {"SQLOrderBy", orderBy},    {"SQLNoContext", frei}, {"RADOTable", "qryOrt"},
  };
  for (const auto& [name, value] : fields) {
    // The field takes its type from the value, so the context stays an integer and the parts stay
    // strings.
    QSqlField field(QString::fromLatin1(name), value.metaType());
    field.setValue(value);
    row.append(field);
  }
  return row;
}

TEST(GRIMFormSQL, AContextDefinitionShowsItsGivenPartsAndAFreeOneItsStatement)
{
  // With context 11 the statement is put together from the parts: each heading on a line of its
  // own, a blank line between the parts. The empty WHERE and GROUP BY leave no heading behind, and
  // the free statement "SELECT 1" passed along does not appear.
  EXPECT_EQ(RADOSQLAnzeigeText(Definitionszeile(11, "Ort, OrtID", "", "", "Ort", "SELECT 1")),
            QStringLiteral("SELECT\nOrt, OrtID\n\nFROM\nqryOrt\n\nORDER BY\nOrt"));
  EXPECT_EQ(RADOSQLAnzeigeText(Definitionszeile(11, "Ort", "OrtID > 0", "Ort", "", "")),
            QStringLiteral("SELECT\nOrt\n\nFROM\nqryOrt\n\nWHERE\nOrtID > 0\n\nGROUP BY\nOrt"));
  // Contexts 0 and 100 both count as free. The select part "Ort" and the condition "x" are then
  // ignored, and the stored statement comes back unchanged, including its "\r\n".
  for (int frei : {0, 100})
    EXPECT_EQ(RADOSQLAnzeigeText(Definitionszeile(frei, "Ort", "x", "", "", "SELECT *\r\nFROM qryOrt")),
              QStringLiteral("SELECT *\r\nFROM qryOrt"));
  // A record without any fields, as when nothing is chosen, gives an empty text rather than bare
  // headings.
  EXPECT_EQ(RADOSQLAnzeigeText(QSqlRecord()), QString());
}

// Each test starts from the same small tree: "Testordner" at root level holds the folder
// "Unterordner", the definition "Orte" with context 11 and the free definition "Freie Liste" with
// context 0. The tests drive the window through its rows and actions and then compare its state
// with what the database holds.
class TGRIMFormTest : public TDatabaseTest, protected TListWindowTest<TGRIMForm>
{
protected:
  void SetUp() override
  {
    // The base class comes first, because the session and the inserts below depend on the database
    // it prepares.
    TDatabaseTest::SetUp();
    // Tests run as a non-administrator unless they switch the right themselves, so an action that
    // is enabled here needs no special right.
    Session().SetUserIsAdmin(false);
    // Takes the place of the message boxes: messages, questions and errors are collected, and the
    // answers are those a test has laid ready. It is made anew for each test, so the counts start
    // at zero.
    Recorder = std::make_unique<TFormServicesRecorder>();
    // The outer folder has to exist first, since its new ID is the parent of everything inserted
    // after it.
    fTest = Ordner(QStringLiteral("Testordner"), 0);
    fUnter = Ordner(QStringLiteral("Unterordner"), fTest);
    fOrte = Definition(QStringLiteral("Orte"), fTest, 11);
    fFrei = Definition(QStringLiteral("Freie Liste"), fTest, 0);
  }
  void TearDown() override
  {
    // The window goes while the recorder and the database still exist. A test may have deleted it
    // already; fForm then reads as null, and deleting null does nothing.
    delete fForm.data();
    // This hook is global and may hold a lambda that refers to a local window of the finished
    // test. Left in place, it would point to a dead object in the next one.
    GRIMFavoritenFenster() = nullptr;
    Recorder.reset();
    TDatabaseTest::TearDown();
  }

  // Inserts a folder directly, past the window, and returns its new ID. Parent 0 puts it at root
  // level. A window that is already open shows it only after its list is read again.
  static int Ordner(const QString& name, int parent, const QString& benutzer = QString())
  {
    return ExecSQL(QStringLiteral("INSERT INTO RADOFolder (RADOParentFolderID, RADOFolderName, Benutzer) "
                                  "VALUES (?, ?, ?) RETURNING RADOFolderID"),
                   {parent, name, benutzer});
  }
  static int Definition(const QString& name, int folder, int context)
  {
    // Both statements are filled in each row, so the context alone decides which one the window
    // shows. The free one holds "SELECTED FROM(qryOrt)", which cannot be mistaken for the text
    // built from the parts. The fixed GUIDs let the clone test tell a kept GUID from a new one.
    return ExecSQL(
        QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, RADOGuid, RADOCreationGUID, "
                       "SQLSelect, SQLWhere, SQLOrderBy, SQLNoContext, Beschreibung) VALUES (?, ?, ?, "
                       "'{11111111-2222-3333-4444-555555555555}', '{99999999-2222-3333-4444-555555555555}', "
                       "'OrtID, Ort', 'OrtID > 0', 'Ort', 'SELECTED FROM(qryOrt)', '**Wichtig** für Orte') "
                       "RETURNING RADOQueryID"),
        {name, folder, context});
  }

  // Captions of the first column in displayed order, so comparing this list checks the sorting as
  // well as the content.
  QStringList Rows() const
  {
    QStringList rows;
    for (int row = 0; row < fForm->ListModel().rowCount(); ++row)
      rows << fForm->ListModel().Text(row, 0);
    return rows;
  }
  // Finds the first row with exactly this caption. A missing one is recorded as a failure, but the
  // test goes on and the caller receives -1.
  int Row(const QString& caption) const
  {
    const int row = static_cast<int>(Rows().indexOf(caption));
    EXPECT_GE(row, 0) << caption.toStdString();
    return row;
  }
  // The row is looked up by caption at each call, because opening a folder replaces the rows and
  // an earlier row number would no longer fit.
  void Oeffnen(const QString& caption) { fForm->ZeileOeffnen(Row(caption)); }
  // Chooses a row as a click would, without depending on mouse positions.
  void Waehlen(const QString& caption)
  {
    // Row has already recorded the failure for a missing caption, so there is nothing to choose
    // and nothing more to report.
    const int row = Row(caption);
    if (row < 0)
      return;
    // Sets the current row and the selection together and drops the former selection, so exactly
    // one whole row is chosen.
    fForm->ListView->selectionModel()->setCurrentIndex(fForm->ListModel().index(row, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Setting the index from code is not a click, so the window's click handler is called by hand
    // to bring details and action states up to date.
    fForm->ListViewClick();
  }
  // The enabled ones of the window's record and folder actions, by object name.
  QStringList Aktiv() const
  {
    QStringList names;
    // The names come in the order of this list, not of the window, and expected lists must follow
    // it. Cutting six characters removes the ending "Action": "OrdnerNeuAction" becomes
    // "OrdnerNeu". The action for the favourites is left out and checked separately.
    for (TnoxAction* action :
         {fForm->NeuaufnahmeAction, fForm->BearbeitenAction, fForm->LoeschenAction, fForm->KlonenAction,
          fForm->VerschiebenAction, fForm->EinfuegenAction, fForm->ExportAction, fForm->OrdnerNeuAction,
          fForm->OrdnerBearbeitenAction, fForm->OrdnerLoeschenAction})
      if (action->isEnabled())
        names << action->objectName().chopped(6);
    return names;
  }

  // A test may drop it early to get the real message boxes; TearDown copes with an empty pointer.
  std::unique_ptr<TFormServicesRecorder> Recorder;
  // IDs of the tree made in SetUp. They are given by the database and differ from run to run, so
  // tests compare with these fields and not with numbers.
  int fTest = 0;
  int fUnter = 0;
  int fOrte = 0;
  int fFrei = 0;
};

TEST_F(TGRIMFormTest, TheListShowsTheFolderContentAndTheUpEntryOnlyInsideAFolder)
{
  TGRIMForm& form = Open();
  EXPECT_EQ(form.objectName(), QStringLiteral("RADOForm"));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("RADO - Definitions"));
  EXPECT_EQ(form.DisplayLabel->text(), QStringLiteral("RADO"));
  // root level: the top folders, no up entry, nothing of a subfolder
  QStringList root = Rows();
  EXPECT_FALSE(root.contains(QStringLiteral(".."))) << root.join(u'|').toStdString();
  EXPECT_TRUE(root.contains(QStringLiteral("Testordner")));
  EXPECT_TRUE(root.contains(QStringLiteral("System")));
  EXPECT_FALSE(root.contains(QStringLiteral("Unterordner")));
  // At root level the list holds nothing but folders, whatever else the demo tree contributes.
  for (int row = 0; row < root.size(); ++row)
    EXPECT_EQ(form.ZeilenTyp(row), TGRIMForm::kOrdner) << root[row].toStdString();

  // one level down: the up entry first, then the subfolders, then the definitions by context and name
  Oeffnen(QStringLiteral("Testordner"));
  EXPECT_EQ(form.FActiveFolderID, fTest);
  // The free definition with context 0 stands before "Orte" with context 11.
  EXPECT_EQ(Rows(), (QStringList{"..", "Unterordner", "Freie Liste", "Orte"}));
  EXPECT_EQ(form.ZeilenTyp(0), TGRIMForm::kHoch);
  EXPECT_EQ(form.ZeilenTyp(2), TGRIMForm::kDefinition);
  EXPECT_EQ(form.FolderLabel->text(), QStringLiteral("Testordner"));
  // Opening a folder leaves no row chosen, so no action can hit a row the user has not picked.
  EXPECT_EQ(form.AuswahlTyp(), TGRIMForm::kKeine);

  Oeffnen(QStringLiteral("Unterordner"));
  EXPECT_EQ(Rows(), QStringList{QStringLiteral("..")});
  EXPECT_EQ(form.FolderLabel->text(), QStringLiteral("Testordner/Unterordner"));
  // The folder lies directly below a top folder, so the first level and the parent are the same
  // here. They part one level deeper, as the example tree test shows.
  EXPECT_EQ(form.fFirstLevelFolderID, fTest);
  EXPECT_EQ(form.fParentFolderID, fTest);

  // up twice reaches the root again; a definition row opens nothing
  Oeffnen(QStringLiteral(".."));
  EXPECT_EQ(form.FActiveFolderID, fTest);
  Oeffnen(QStringLiteral("Orte"));
  EXPECT_EQ(form.FActiveFolderID, fTest);
  Oeffnen(QStringLiteral(".."));
  EXPECT_EQ(form.FActiveFolderID, 0);
  // Back at the root the list must equal the one read at the start, so no condition of the visited
  // folders is left over.
  EXPECT_EQ(Rows(), root);
  EXPECT_TRUE(form.FolderLabel->text().isEmpty());
  EXPECT_TRUE(Recorder->Messages.isEmpty()) << Recorder->Messages.join(u'|').toStdString();
}

TEST_F(TGRIMFormTest, EnterInTheListOpensFoldersAndRunsNothingElse)
{
  TGRIMForm& form = Open();
  // the window's default button (the script) must not run as well
  TModalDriver keiner;
  // The path goes into Testordner, on into Unterordner and back up once, so it must end in
  // Testordner. If one key press were lost or handled twice, the final folder or a missing row
  // would show it.
  for (const char* zeile : {"Testordner", "Unterordner", ".."}) {
    // The key acts on the current row, so that row is set first. No click is simulated, which
    // leaves the opening to the key alone.
    form.ListView->setCurrentIndex(form.ListModel().index(Row(QString::fromUtf8(zeile)), 0));
    QTest::keyClick(form.ListView, Qt::Key_Return);
  }
  EXPECT_EQ(form.FActiveFolderID, fTest);
  EXPECT_EQ(form.FolderLabel->text(), QStringLiteral("Testordner"));
  EXPECT_FALSE(keiner.Shown());
}

TEST_F(TGRIMFormTest, ARestrictedUserSeesNoSystemTreeAndOnlyEngagementDefinitions)
{
  // Context 1 is the one whose name is 'Einsatz', which the list condition below lets through. The
  // other two definitions in the folder have contexts 11 and 0.
  const int einsatz = Definition(QStringLiteral("Einsätze der Woche"), fTest, 1);
  // the conditions are bracketed as a whole: the restriction holds for every branch
  EXPECT_EQ(TGRIMForm::ListCondition(7, true),
            QStringLiteral(" WHERE (Typ = 0 OR (Typ = 1 AND RADOParentFolderID = 7) OR (Typ = 2 AND RADOFolderID = 7))"
                           " AND (Typ = 0 OR (Typ = 1 AND RADOFolderID <> 800000 AND RADOParentFolderID <> 800000)"
                           " OR (Typ = 2 AND RADOContextName = 'Einsatz'))"));
  TnoxGlobals eingeschraenkt;
  eingeschraenkt.Connect(fDatabase->RestrictedDemoParams());
  eingeschraenkt.SetNoxKundennummer(0);
  // If the connection were not restricted, the checks below would say nothing about the
  // restriction, so the test stops here.
  ASSERT_TRUE(eingeschraenkt.UserIsRestricted());
  // Makes the restricted session the current one until the end of the test. It has to come before
  // Open, so that the window reads its rights and its list through it.
  TUseSession use(eingeschraenkt);
  TGRIMForm& form = Open();
  EXPECT_FALSE(Rows().contains(QStringLiteral("System")));
  EXPECT_TRUE(Rows().contains(QStringLiteral("Testordner")));
  Oeffnen(QStringLiteral("Testordner"));
  // "Orte" and "Freie Liste" lie in the same folder and are missing here, while the subfolder
  // stays visible.
  EXPECT_EQ(Rows(), (QStringList{"..", "Unterordner", "Einsätze der Woche"}));
  // only running is left
  Waehlen(QStringLiteral("Einsätze der Woche"));
  EXPECT_EQ(form.ActiveItem, einsatz);
  EXPECT_EQ(Aktiv(), QStringList{QStringLiteral("Export")});
  // These actions are not just disabled but gone from sight.
  for (TnoxAction* action : {form.NeuaufnahmeAction, form.KlonenAction, form.OrdnerNeuAction})
    EXPECT_FALSE(action->isVisible());
  // isHidden asks whether the box itself was hidden. isVisible would also be false merely because
  // the window is not on screen.
  for (QGroupBox* box : {form.StammdatenGroupBox, form.OrdnerGroupBox, form.FavoritenGroupBox})
    EXPECT_TRUE(box->isHidden());
  EXPECT_FALSE(form.ScriptAction()->isEnabled());
  EXPECT_FALSE(form.FilterMenu->menuAction()->isVisible());
  Waehlen(QStringLiteral("Unterordner"));
  // For a folder row even export goes, so a restricted user has no action from this list at all.
  EXPECT_TRUE(Aktiv().isEmpty());
}

TEST_F(TGRIMFormTest, AFolderTheScriptRefusesOpensOnlyForAnAdministratorOrItsOwner)
{
  // The owner is compared with the database user, so the test asks the server for that name
  // instead of assuming one.
  const QString ich = ExecSQLString(QStringLiteral("SELECT current_user::text"));
  const int fremd = Ordner(QStringLiteral("Fremd"), fTest, QStringLiteral("demo"));
  // The owner is stored in capitals and must still be recognised, so the comparison has to ignore
  // case.
  const int eigen = Ordner(QStringLiteral("Eigen"), fTest, ich.toUpper());
  // Also belongs to someone else, but the script does not refuse it. It shows that a foreign owner
  // alone does not close a folder.
  const int frei = Ordner(QStringLiteral("Frei"), fTest, QStringLiteral("demo"));
  // The script is stored under the window's object name and before the window opens. It sets ok to
  // false for two of the three folders and leaves the third as it is.
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Script (Form, Script) VALUES ('RADOForm', ?)"),
      {QStringLiteral(
           "procedure onFolderOpen;\nbegin\n  if (folderid = %1) or (folderid = %2) then ok := false;\nend;\n")
           .arg(fremd)
           .arg(eigen)});
  struct TCase
  {
    int Folder;
    bool Admin;
    bool Opens;
  };
  // All six combinations of folder and right. Just one stays closed: the refused folder of another
  // owner for a user who is no administrator.
  const TCase cases[] = {
      {frei, false, true}, {fremd, false, false}, {eigen, false, true},
      {frei, true, true},  {fremd, true, true},   {eigen, true, true},
  };
  TGRIMForm& form = Open();
  form.ZeileOeffnen(Row(QStringLiteral("Testordner")));
  for (const TCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("Ordner %1, Admin %2").arg(c.Folder).arg(c.Admin).toStdString());
    // The right changes while the window stays open, so it has to be asked at each opening and not
    // remembered from the start.
    Session().SetUserIsAdmin(c.Admin);
    // The list was read again after the previous round, so the row is searched by the folder's ID.
    const int row = form.ZeileVon(TGRIMForm::kOrdner, c.Folder);
    ASSERT_GE(row, 0);
    form.ZeileOeffnen(row);
    EXPECT_EQ(form.FActiveFolderID, c.Opens ? c.Folder : fTest);
    // Row 0 inside a folder is the up entry. Going back gives the next case the same starting
    // point; after a refusal the window is still there.
    if (form.FActiveFolderID != fTest)
      form.ZeileOeffnen(0);
  }
  // A refused folder simply stays closed, without a message.
  EXPECT_TRUE(Recorder->Messages.isEmpty()) << Recorder->Messages.join(u'|').toStdString();
}

TEST_F(TGRIMFormTest, ActionStatesFollowTheSelection)
{
  TGRIMForm& form = Open();
  // Creating does not depend on the chosen row, so these two remain with no choice, on the up
  // entry and on system folders. The three lists keep the order of Aktiv.
  const QStringList nichts{"Neuaufnahme", "OrdnerNeu"};
  const QStringList ordner{"Neuaufnahme", "OrdnerNeu", "OrdnerBearbeiten", "OrdnerLoeschen"};
  const QStringList definition{"Neuaufnahme", "Bearbeiten", "Loeschen", "Klonen", "Verschieben", "Export", "OrdnerNeu"};
  // after a navigation no row is chosen
  Oeffnen(QStringLiteral("Testordner"));
  EXPECT_EQ(form.AuswahlTyp(), TGRIMForm::kKeine);
  EXPECT_EQ(Aktiv(), nichts);
  Waehlen(QStringLiteral(".."));
  EXPECT_EQ(Aktiv(), nichts);
  Waehlen(QStringLiteral("Unterordner"));
  EXPECT_EQ(Aktiv(), ordner);
  Waehlen(QStringLiteral("Orte"));
  EXPECT_EQ(Aktiv(), definition);
  EXPECT_EQ(form.Pages().IDEdit->text(), QString::number(fOrte));
  EXPECT_TRUE(form.FavoritenHinzufuegenAction->isEnabled());
  // Nothing has been marked for moving, so the caption carries no ID.
  EXPECT_EQ(form.EinfuegenAction->text(), QStringLiteral("Einfügen"));
  // system folders are neither renamed nor deleted here, at any level
  Oeffnen(QStringLiteral(".."));
  Waehlen(QStringLiteral("System"));
  EXPECT_EQ(Aktiv(), nichts);
  Oeffnen(QStringLiteral("System"));
  // The caption is read from the database, because the test knows the folder only by its ID. The
  // next check makes sure that the chosen row really is that folder.
  Waehlen(ExecSQLString(QStringLiteral("SELECT RADOFolderName::text FROM RADOFolder WHERE RADOFolderID = 800010")));
  EXPECT_EQ(form.ListModel().ID(form.ListView->currentIndex().row()), 800010);
  EXPECT_EQ(Aktiv(), nichts);
}

TEST_F(TGRIMFormTest, TheExampleTreeWarnsAndLeavesChangesToAdministrators)
{
  // Inserted before the window opens, so the first reading of the example folder already contains
  // it.
  const int beispiel = Definition(QStringLiteral("Beispiel"), TGRIMForm::kBeispielOrdner, 0);
  const int eigene = Ordner(QStringLiteral("Eigene Beispiele"), TGRIMForm::kBeispielOrdner);
  Q_UNUSED(eigene);
  // The whole path is walked once per role with a window of its own, so a mark or page chosen by
  // the first cannot influence the second.
  for (const bool admin : {false, true}) {
    SCOPED_TRACE(admin ? "Administrator" : "Benutzer");
    Session().SetUserIsAdmin(admin);
    TGRIMForm& form = Open();
    form.ZeileOeffnen(Row(QStringLiteral("System")));
    form.ZeileOeffnen(form.ZeileVon(TGRIMForm::kOrdner, TGRIMForm::kBeispielOrdner));
    ASSERT_EQ(form.FActiveFolderID, TGRIMForm::kBeispielOrdner);
    EXPECT_TRUE(form.InBeispielordner());
    EXPECT_FALSE(form.Pages().BeispielWarnungLabel->isHidden());
    EXPECT_TRUE(form.Pages().BeispielWarnungLabel->text().contains(
        QStringLiteral("Reports in den Beispielordnern werden regelmäßig upgedated")));
    // Entering the example tree brings the description page to the front, so the warning is not
    // overlooked.
    EXPECT_EQ(form.PageControl1->currentWidget(), form.BeschreibungPage);
    Waehlen(QStringLiteral("Beispiel"));
    EXPECT_EQ(form.ActiveItem, beispiel);
    EXPECT_FALSE(form.FavoritenHinzufuegenAction->isEnabled());
    EXPECT_FALSE(form.OrdnerNeuAction->isEnabled());
    // anyone may copy an example or mark it for moving; changing it is an administrator's
    EXPECT_TRUE(form.KlonenAction->isEnabled());
    EXPECT_TRUE(form.VerschiebenAction->isEnabled());
    for (TnoxAction* action : {form.NeuaufnahmeAction, form.BearbeitenAction, form.LoeschenAction})
      EXPECT_EQ(action->isEnabled(), admin) << action->objectName().toStdString();
    // Both roles can mark the example, but inside the tree pasting is left to the administrator.
    // The caption names the marked ID for both.
    form.VerschiebenAction->trigger();
    EXPECT_EQ(form.EinfuegenAction->text(), QStringLiteral("Einfügen ID %1").arg(beispiel));
    EXPECT_EQ(form.EinfuegenAction->isEnabled(), admin);

    // once the user has chosen the details there, they stay in front; a subfolder is still the tree
    form.PageControl1->setCurrentWidget(form.DetailPage);
    // Going into a subfolder must not bring the description page forward a second time, or the
    // user's own choice of page would be lost at each step.
    form.ZeileOeffnen(Row(QStringLiteral("Eigene Beispiele")));
    EXPECT_TRUE(form.InBeispielordner());
    EXPECT_EQ(form.PageControl1->currentWidget(), form.DetailPage);
    // The folder lies two levels below System, yet the first level is still 800000: it is the top
    // of the path, not the parent.
    EXPECT_EQ(form.fFirstLevelFolderID, 800000);

    // outside the tree the warning goes and a non-administrator may paste the mark
    Oeffnen(QStringLiteral(".."));
    // It takes three steps up: to the example folder, to System and to the root. Only then is
    // Testordner in the list. The mark has to survive all of them.
    Oeffnen(QStringLiteral(".."));
    Oeffnen(QStringLiteral(".."));
    Oeffnen(QStringLiteral("Testordner"));
    EXPECT_FALSE(form.InBeispielordner());
    EXPECT_TRUE(form.Pages().BeispielWarnungLabel->isHidden());
    EXPECT_TRUE(form.EinfuegenAction->isEnabled());
    // Removes this window and with it its mark and page, so the next role begins afresh.
    delete fForm.data();
  }
}

TEST_F(TGRIMFormTest, PasteIntoTheFolderOfTheMarkIsRefusedAndKeepsTheMark)
{
  TGRIMForm& form = Open();
  Oeffnen(QStringLiteral("Testordner"));
  Waehlen(QStringLiteral("Orte"));
  form.VerschiebenAction->trigger();
  // The mark is just the ID. Nothing is written to the database until the paste.
  EXPECT_EQ(form.FActiveCopyID, fOrte);
  form.EinfuegenAction->trigger();
  EXPECT_EQ(Recorder->Messages,
            QStringList{QStringLiteral("Kopieren in den gleichen Ordner nicht möglich. Öffnen Sie den Ordner in den "
                                       "eingefügt werden soll und wählen Sie erneut 'Einfügen'")});
  EXPECT_EQ(form.FActiveCopyID, fOrte);
  // The refusal must leave the row where it was, not move it onto itself or copy it.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT RADOFolderID FROM RADOQuery WHERE RADOQueryID = ?"), {fOrte}), fTest);

  Oeffnen(QStringLiteral("Unterordner"));
  EXPECT_EQ(form.EinfuegenAction->text(), QStringLiteral("Einfügen ID %1").arg(fOrte));
  form.EinfuegenAction->trigger();
  // Pasting moves the definition: the same ID now lies in the other folder. The mark is used up
  // with that, so a second paste is not offered.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT RADOFolderID FROM RADOQuery WHERE RADOQueryID = ?"), {fOrte}), fUnter);
  EXPECT_EQ(form.FActiveCopyID, 0);
  // The moved row is chosen in its new folder and its details are loaded, so the user sees at once
  // where it went.
  EXPECT_EQ(Selected(), QStringLiteral("Orte"));
  EXPECT_EQ(form.DetailRecord().value(QStringLiteral("RADOQueryID")).toInt(), fOrte);
  EXPECT_EQ(form.EinfuegenAction->text(), QStringLiteral("Einfügen"));
  EXPECT_FALSE(form.EinfuegenAction->isEnabled());

  // a definition deleted after it was marked is not pasted, and the mark goes
  Waehlen(QStringLiteral("Orte"));
  form.VerschiebenAction->trigger();
  // Deleted past the window, as another user might do it. The window still holds the ID and finds
  // out only when pasting.
  ExecSQLCommand(QStringLiteral("DELETE FROM RADOQuery WHERE RADOQueryID = ?"), {fOrte});
  Oeffnen(QStringLiteral(".."));
  // The paste happens in another folder than the one where the definition was marked, so the
  // refusal of the same folder cannot be what stops it.
  form.EinfuegenAction->trigger();
  EXPECT_EQ(Recorder->Messages.last(), QStringLiteral("Die zum Verschieben markierte Definition gibt es nicht mehr."));
  EXPECT_EQ(form.FActiveCopyID, 0);
}

TEST_F(TGRIMFormTest, CloneKeepsTheCreationGuidGivesANewGuidAndRollsBackWhole)
{
  // The test supplies a data object of its own for the global pointer while it clones. The guard
  // is declared after the object and therefore runs first at the end, so the pointer does not
  // outlive what it points to.
  TVerleihData data;
  TVerleihData* previous = VerleihData;
  VerleihData = &data;
  const auto restore = qScopeGuard([previous] { VerleihData = previous; });
  TGRIMForm& form = Open();
  Oeffnen(QStringLiteral("Testordner"));
  Waehlen(QStringLiteral("Orte"));
  Recorder->Answers = {true};
  form.KlonenAction->trigger();
  EXPECT_EQ(Recorder->Questions, QStringList{QStringLiteral("Klonen: Möchten Sie die RADO-Abfrage Orte klonen?")});
  EXPECT_EQ(Recorder->Messages, QStringList{QStringLiteral("Aktion erfolgreich durchgeführt.")});
  QSqlQuery kopie = noxGlobals->Run(QStringLiteral("SELECT RADOQueryID, RADOFolderID, RADOGuid, RADOCreationGUID, "
                                                   "SQLSelect FROM RADOQuery WHERE RADOQueryName = 'Kopie von Orte'"));
  ASSERT_TRUE(kopie.next());
  EXPECT_EQ(kopie.value(1).toInt(), fTest);
  // The creation GUID is kept, so a copy can still be traced to the definition it came from, while
  // its own GUID tells the two apart.
  EXPECT_EQ(kopie.value(3).toString(), QStringLiteral("{99999999-2222-3333-4444-555555555555}"));
  const QString guid = kopie.value(2).toString();
  EXPECT_NE(guid, QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
  // 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters.
  EXPECT_EQ(guid.size(), 38);
  EXPECT_TRUE(guid.startsWith(u'{') && guid.endsWith(u'}'));
  EXPECT_EQ(guid, guid.toUpper());
  EXPECT_EQ(kopie.value(4).toString(), QStringLiteral("OrtID, Ort"));
  EXPECT_EQ(Selected(), QStringLiteral("Kopie von Orte"));
  EXPECT_EQ(form.ActiveItem, kopie.value(0).toInt());

  // a second copy of the same name is refused whole: no row without its own GUID is left
  const int vorher = ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOQuery"));
  // After the first clone the copy is chosen. The original has to be picked again, so that the
  // same name "Kopie von Orte" comes up a second time.
  Waehlen(QStringLiteral("Orte"));
  Recorder->Answers = {true};
  form.KlonenAction->trigger();
  EXPECT_EQ(Recorder->Errors.size(), 1);
  // The row count is the same as before the attempt and no transaction is left open, so the failed
  // copy was undone completely.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOQuery")), vorher);
  EXPECT_FALSE(noxGlobals->InTransaction());
  // Still just the message of the first clone: a failed one must not report success.
  EXPECT_EQ(Recorder->Messages.size(), 1);
  // "Nein" copies nothing
  Recorder->Answers = {false};
  form.KlonenAction->trigger();
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOQuery")), vorher);
}

TEST_F(TGRIMFormTest, AFolderWithSubfoldersIsNotDeletedAndOtherwiseGoesWithItsDefinitions)
{
  TGRIMForm& form = Open();
  Waehlen(QStringLiteral("Testordner"));
  // A "Ja" lies ready and must not be used. The subfolders are checked before the question, so
  // even a user who would agree deletes nothing.
  Recorder->Answers = {true};
  form.OrdnerLoeschenAction->trigger();
  EXPECT_TRUE(Recorder->Questions.isEmpty());
  EXPECT_EQ(Recorder->Messages, QStringList{QStringLiteral("Der Ordner enthält noch Unterordner und wird nicht "
                                                           "gelöscht. Bitte löschen Sie zuerst die Unterordner.")});
  // "Orte" and "Freie Liste" are both still in the folder.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOQuery WHERE RADOFolderID = ?"), {fTest}), 2);

  Oeffnen(QStringLiteral("Testordner"));
  const int drin = Definition(QStringLiteral("Drin"), fUnter, 0);
  // a definition of the folder marked for moving: the mark goes with the folder
  Oeffnen(QStringLiteral("Unterordner"));
  Waehlen(QStringLiteral("Drin"));
  form.VerschiebenAction->trigger();
  // Without the mark, the later check that it disappears would pass for the wrong reason.
  ASSERT_EQ(form.FActiveCopyID, drin);
  Oeffnen(QStringLiteral(".."));
  Waehlen(QStringLiteral("Unterordner"));
  // "Nein" keeps everything
  Recorder->Answers = {false};
  form.OrdnerLoeschenAction->trigger();
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOFolder WHERE RADOFolderID = ?"), {fUnter}), 1);
  Recorder->Answers = {true};
  form.OrdnerLoeschenAction->trigger();
  EXPECT_EQ(Recorder->Questions.last(),
            QStringLiteral("Ordner löschen: Wollen Sie wirklich diesen Ordner mit allen Exportdefinitionen löschen"));
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOFolder WHERE RADOFolderID = ?"), {fUnter}), 0);
  // The definition inside has to go with its folder, otherwise it would keep a folder ID that no
  // longer exists and appear in no list.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOQuery WHERE RADOQueryID = ?"), {drin}), 0);
  EXPECT_EQ(Rows(), (QStringList{"..", "Freie Liste", "Orte"}));
  // The mark pointed to a definition that was deleted indirectly. It must be cleared here as well,
  // or a paste would be offered for a missing row.
  EXPECT_EQ(form.FActiveCopyID, 0);
  EXPECT_EQ(form.EinfuegenAction->text(), QStringLiteral("Einfügen"));
  EXPECT_FALSE(form.EinfuegenAction->isEnabled());
  EXPECT_FALSE(noxGlobals->InTransaction());
}

TEST_F(TGRIMFormTest, FoldersAreMadeAndRenamedWithTheTrimmedNameAndBlankNamesChangeNothing)
{
  TGRIMForm& form = Open();
  Oeffnen(QStringLiteral("Testordner"));
  const int vorher = ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOFolder"));
  // cancelled, blank, too long: nothing is written
  Recorder->TextAnswers = {QString(), QStringLiteral("   "), QString(101, u'x')};
  // Each round uses up one of the three answers.
  for (int i = 0; i < 3; ++i)
    form.OrdnerNeuAction->trigger();
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOFolder")), vorher);
  // Cancelling is silent; the blank name and the one of 101 characters give one message each,
  // which makes two.
  EXPECT_EQ(Recorder->Messages.size(), 2);
  EXPECT_EQ(Recorder->Questions.first(), QStringLiteral("Neuen Ordner anlegen: Bitte Namen des Ordners angeben:"));

  Recorder->TextAnswers = {QStringLiteral("  Neue Listen ")};
  form.OrdnerNeuAction->trigger();
  // The name is searched without its blanks, so the row is found only if it was trimmed before
  // writing. The owner is compared on the server, with the same user that made the insert.
  QSqlQuery neu = noxGlobals->Run(QStringLiteral("SELECT RADOFolderID, RADOParentFolderID, Benutzer = current_user "
                                                 "FROM RADOFolder WHERE RADOFolderName = 'Neue Listen'"));
  ASSERT_TRUE(neu.next());
  EXPECT_EQ(neu.value(1).toInt(), fTest);
  EXPECT_TRUE(neu.value(2).toBool()); // the maker owns it
  EXPECT_EQ(Selected(), QStringLiteral("Neue Listen"));
  EXPECT_EQ(form.AuswahlTyp(), TGRIMForm::kOrdner);

  // the same name again writes nothing; a new one is written and shown in the row
  Recorder->TextAnswers = {QStringLiteral("Neue Listen"), QStringLiteral(" Alte Listen ")};
  // The first call gets the unchanged name, the second the new one with blanks around it.
  form.OrdnerBearbeitenAction->trigger();
  form.OrdnerBearbeitenAction->trigger();
  EXPECT_EQ(Recorder->Questions.last(), QStringLiteral("Ordner umbenennen: Bitte neuen Namen des Ordners angeben"));
  // The query result is still on its row, so the ID read before the renaming leads to the same
  // folder afterwards.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT RADOFolderName::text FROM RADOFolder WHERE RADOFolderID = ?"),
                          {neu.value(0).toInt()}),
            QStringLiteral("Alte Listen"));
  EXPECT_EQ(Selected(), QStringLiteral("Alte Listen"));
}

TEST_F(TGRIMFormTest, SelectingADefinitionShowsItsDetailsAndAFolderEmptiesThem)
{
  TGRIMForm& form = Open();
  Oeffnen(QStringLiteral("Testordner"));
  Waehlen(QStringLiteral("Orte"));
  const QString sql = form.Pages().SQLMemo->toPlainText();
  // "Orte" has context 11, so the text is built from its parts. There is no GROUP BY heading
  // because that part was not filled.
  EXPECT_EQ(sql, QStringLiteral("SELECT\nOrtID, Ort\n\nFROM\nqryOrt\n\nWHERE\nOrtID > 0\n\nORDER BY\nOrt"));
  // "FROM" is blue in the display, its table name is not
  QTextCursor cursor(form.Pages().SQLMemo->document());
  // A text cursor reports the format of the character before it. Standing one place after the
  // first letter therefore reads the "F" itself; without the 1 it would read the line break before
  // it.
  cursor.setPosition(static_cast<int>(sql.indexOf(QStringLiteral("FROM"))) + 1);
  EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0, 0, 255));
  cursor.setPosition(static_cast<int>(sql.indexOf(QStringLiteral("qryOrt"))) + 1);
  EXPECT_NE(cursor.charFormat().foreground().color(), QColor(0, 0, 255));
  // Filling and colouring must leave the cursor at the start, otherwise a long statement would
  // open scrolled to its end.
  EXPECT_EQ(form.Pages().SQLMemo->textCursor().position(), 0);
  EXPECT_EQ(form.Pages().RADOContextNameDBLabel->text(), QStringLiteral("Ort"));
  EXPECT_TRUE(form.Pages().BeschreibungMDText->toHtml().contains(QStringLiteral("Wichtig")));

  Waehlen(QStringLiteral("Freie Liste"));
  // With context 0 the same field shows the stored free statement as it is.
  EXPECT_EQ(form.Pages().SQLMemo->toPlainText(), QStringLiteral("SELECTED FROM(qryOrt)"));
  Waehlen(QStringLiteral("Unterordner"));
  // A folder has no details, so the fields of the definition chosen before must not stay behind.
  // Only the ID field is filled, now with the folder's ID.
  EXPECT_FALSE(form.DetailActive());
  EXPECT_TRUE(form.Pages().SQLMemo->toPlainText().isEmpty());
  EXPECT_TRUE(form.Pages().RADOQueryNameDBLabel->text().isEmpty());
  EXPECT_EQ(form.Pages().IDEdit->text(), QString::number(fUnter));
}

TEST_F(TGRIMFormTest, DeleteAsksAndRemovesTheDefinition)
{
  TGRIMForm& form = Open();
  Oeffnen(QStringLiteral("Testordner"));
  Waehlen(QStringLiteral("Orte"));
  form.VerschiebenAction->trigger();
  ASSERT_EQ(form.FActiveCopyID, fOrte);
  // Two answers for two calls: the first keeps the definition, the second deletes it.
  Recorder->Answers = {false, true};
  form.LoeschenAction->trigger();
  // Saying no leaves both the row and its mark untouched.
  EXPECT_EQ(form.FActiveCopyID, fOrte);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOQuery WHERE RADOQueryID = ?"), {fOrte}), 1);
  form.LoeschenAction->trigger();
  EXPECT_EQ(Recorder->Questions.last(), QStringLiteral("RADO: Wollen Sie den XML Export 'Orte' wirklich löschen"));
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOQuery WHERE RADOQueryID = ?"), {fOrte}), 0);
  EXPECT_EQ(Rows(), (QStringList{"..", "Unterordner", "Freie Liste"}));
  EXPECT_EQ(form.AuswahlTyp(), TGRIMForm::kKeine);
  // the deleted definition is no longer marked for moving
  EXPECT_EQ(form.FActiveCopyID, 0);
  EXPECT_FALSE(form.EinfuegenAction->isEnabled());
}

TEST_F(TGRIMFormTest, ANewDefinitionAtRootLevelIsRefusedBeforeTheEditorOpens)
{
  TGRIMForm& form = Open();
  ASSERT_EQ(form.FActiveFolderID, 0);
  const int vorher = ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOQuery"));
  // Would notice any modal window while the action runs; the refusal has to come before the editor
  // appears.
  TModalDriver keiner;
  form.NeuaufnahmeAction->trigger();
  EXPECT_FALSE(keiner.Shown());
  EXPECT_EQ(Recorder->Messages,
            QStringList{QStringLiteral("Definitionen liegen immer in einem Ordner. Bitte öffnen Sie zuerst den "
                                       "Ordner, in dem die neue Definition angelegt werden soll.")});
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM RADOQuery")), vorher);
}

TEST_F(TGRIMFormTest, TheDeleteQuestionsDefaultToNoSoEnterKeepsEverything)
{
  TGRIMForm& form = Open();
  Oeffnen(QStringLiteral("Testordner"));
  const int leer = Ordner(QStringLiteral("Leer"), fTest);
  // The folder was inserted past the open window, so the list is read again before its row can be
  // chosen.
  form.RefreshList();
  // One deletion to try: the row to choose, the action, the question expected and a counting query
  // with the ID it checks.
  struct TFall
  {
    const char* Zeile;
    TnoxAction* Action;
    QString Frage;
    QString Pruefung;
    int ID;
  };
  const TFall faelle[] = {
      {"Orte", form.LoeschenAction, QStringLiteral("Wollen Sie den XML Export 'Orte' wirklich löschen"),
       QStringLiteral("SELECT count(*) FROM RADOQuery WHERE RADOQueryID = ?"), fOrte},
      {"Leer", form.OrdnerLoeschenAction,
       QStringLiteral("Wollen Sie wirklich diesen Ordner mit allen Exportdefinitionen löschen"),
       QStringLiteral("SELECT count(*) FROM RADOFolder WHERE RADOFolderID = ?"), leer},
  };
  // the message boxes a user sees, not the recorded questions
  Recorder.reset();
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Zeile);
    Waehlen(QString::fromUtf8(fall.Zeile));
    QString frage;
    // The driver is set up before the action, because the action does not return until its box is
    // closed. It copies the text while the box exists; the comparison comes after the box is gone.
    TModalDriver enter([&frage](QMessageBox* box) {
      frage = box->text();
      EXPECT_EQ(box->icon(), QMessageBox::Question);
      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
      // Enter presses the default button, so the deletion must be answered with "Nein".
      QTest::keyClick(box, Qt::Key_Return);
    });
    fall.Action->trigger();
    EXPECT_TRUE(enter.Shown());
    EXPECT_EQ(frage, fall.Frage);
    // The count is 1 as long as the row exists.
    EXPECT_EQ(ExecSQLInt(fall.Pruefung, {fall.ID}), 1);
  }
}

TEST_F(TGRIMFormTest, ExportRunsTheDefinitionWithItsPreviewAndAddsToFavourites)
{
  // The free statement from SetUp is no valid SQL, so it is replaced by one that can run. UseJson
  // leads the run to the JSON step and UsePreview to the preview.
  ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET UseJson = 1, UsePreview = 1, SQLNoContext = "
                                "'SELECT Ort FROM qryOrt WHERE OrtID > 0 ORDER BY Ort' WHERE RADOQueryID = ?"),
                 {fFrei});
  TGRIMData& engine = TGRIMData::Instance();
  // The engine is one instance shared by all tests. The guard puts its steps back even if a check
  // ends the test early, since the steps set below refer to local variables. It also removes the
  // user data folder the run writes to.
  const auto reset = qScopeGuard([&engine] {
    engine.Steps = TGRIMSteps();
    DeleteFolderTree(GetUserDataFolder());
  });
  QStringList geschrieben;
  int vorschau = 0;
  // Returning true stands for a preview the user accepts; the run continues to the export.
  engine.Steps.ExecutePreview = [&](qint64) {
    ++vorschau;
    return true;
  };
  // Collects the rows the engine has ready at this moment, which are the ones a real export would
  // write. It then creates a small file under the name given, so the run finds its output.
  engine.Steps.ExportJson = [&](const QString& file, const QString&) {
    for (const QSqlRecord& row : engine.RADOExportQuery().Rows)
      geschrieben << row.value(QStringLiteral("Ort")).toString();
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("[]");
  };
  // Catches requests to open a file, so no program starts on the machine running the test.
  TUrlCatcher desktop(QStringLiteral("file"));
  TGRIMForm& form = Open();
  Oeffnen(QStringLiteral("Testordner"));
  Waehlen(QStringLiteral("Freie Liste"));
  form.ExportAction->trigger();
  QStringList orte;
  // Reads the same rows independently of the engine and in the same order, so a lost, doubled or
  // rearranged row shows up.
  for (const QVariantList& row : ReadOnlyRows(QStringLiteral("SELECT Ort FROM qryOrt WHERE OrtID > 0 ORDER BY Ort")))
    orte << row.at(0).toString();
  // Two empty lists would be equal as well and prove nothing.
  ASSERT_FALSE(orte.isEmpty());
  EXPECT_EQ(geschrieben, orte) << Recorder->Messages.join(u'|').toStdString();
  // the user's own run shows the preview the definition asks for
  EXPECT_EQ(vorschau, 1);

  // "Hinzufügen" hands the definition to the favourites window
  TGRIMFavoritenForm favoriten;
  // The hook returns the local window. TearDown clears it, because that window ends with this
  // test.
  GRIMFavoritenFenster() = [&favoriten] { return &favoriten; };
  form.FavoritenHinzufuegenAction->trigger();
  EXPECT_EQ(favoriten.IDs(), QList<int>{fFrei});
}

// "Abbruch" in the preview, or Esc, is the user's choice after seeing the rows: the run ends
// without output and without a word.
TEST_F(TGRIMFormTest, ADeclinedPreviewEndsTheRunWithoutOutputOrMessage)
{
  ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET UseJson = 1, UsePreview = 1, SQLNoContext = "
                                "'SELECT Ort FROM qryOrt WHERE OrtID > 0 ORDER BY Ort' WHERE RADOQueryID = ?"),
                 {fFrei});
  TGRIMData& engine = TGRIMData::Instance();
  // Set before the steps are changed, so each exit from here on leaves the shared engine with
  // empty steps.
  const auto reset = qScopeGuard([&engine] {
    engine.Steps = TGRIMSteps();
    DeleteFolderTree(GetUserDataFolder());
  });
  // The real preview window is used here, since the test is about its button and its key.
  InstallPreviewForm();
  int geschrieben = 0;
  // Only counts; after a declined preview this step must not be reached at all.
  engine.Steps.ExportJson = [&geschrieben](const QString&, const QString&) { ++geschrieben; };
  TUrlCatcher desktop(QStringLiteral("file"));
  TGRIMForm& form = Open();
  Oeffnen(QStringLiteral("Testordner"));
  Waehlen(QStringLiteral("Freie Liste"));
  const int orte = ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryOrt WHERE OrtID > 0"));
  // With no rows the comparison with the preview would say little, so the sample must hold some.
  ASSERT_GT(orte, 0);
  const struct
  {
    const char* Wie;
    // Performs the refusal on the open preview.
    std::function<void(TPreviewForm*)> Ablehnen;
  } wege[] = {
      {"Abbruch", [](TPreviewForm* vorschau) { vorschau->Controls().AbbruchButton->click(); }},
      {"Esc", [](TPreviewForm* vorschau) { QTest::keyClick(vorschau, Qt::Key_Escape); }},
  };
  for (const auto& weg : wege) {
    SCOPED_TRACE(weg.Wie);
    // Starts at -1, so a preview that did not open differs from one with 0 rows.
    int gezeigt = -1;
    TModalDriver driver([&](TPreviewForm* vorschau) {
      // Counted before declining, while the window and its model are still there.
      gezeigt = vorschau->Model()->rowCount();
      weg.Ablehnen(vorschau);
    });
    form.ExportAction->trigger();
    EXPECT_TRUE(driver.Shown());
    EXPECT_EQ(gezeigt, orte);
    EXPECT_EQ(geschrieben, 0);
    EXPECT_TRUE(desktop.Opened.isEmpty());
    EXPECT_TRUE(Recorder->Messages.isEmpty()) << Recorder->Messages.join(u'|').toStdString();
    EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(u'|').toStdString();
    // The run is marked as already dealt with, although no message came, and it is no longer
    // active. The second way therefore starts with an idle engine.
    EXPECT_TRUE(engine.LastErrorShown());
    EXPECT_FALSE(engine.RunActive());
  }
}

// What a person sees of the window: the folder's rows in the list, the chosen definition's name and
// statement on the page "Detail", its name and formatted description on the page "Beschreibung".
TEST_F(TGRIMFormTest, ScreenshotShowsTheFolderAndTheChosenDefinition)
{
  TGRIMForm& form = Open();
  Oeffnen(QStringLiteral("Testordner"));
  Waehlen(QStringLiteral("Orte"));
  // A fixed size keeps the picture comparable and gives all four rows room.
  form.resize(1100, 640);
  TPictures pictures;
  QImage picture = pictures.Take(form, QStringLiteral("RADOForm.png"));
  KeepScreenshot(picture, QStringLiteral("RADOForm.png"));
  // Rules out an empty picture before the single parts are looked for.
  EXPECT_TRUE(HasMoreThanOneColour(picture));
  ASSERT_EQ(Rows(), (QStringList{"..", "Unterordner", "Freie Liste", "Orte"}));
  EXPECT_EQ(Selected(), QStringLiteral("Orte"));
  ExpectSeen(form.ListView, picture);
  // visualRect counts in coordinates of the viewport, so the visible area is taken from there and
  // not from the whole list.
  const QRect sichtbar = form.ListView->viewport()->rect();
  for (int row = 0; row < form.ListModel().rowCount(); ++row) {
    SCOPED_TRACE(form.ListModel().Text(row, 0).toStdString());
    const QRect zeile = form.ListView->visualRect(form.ListModel().index(row, 0));
    EXPECT_TRUE(sichtbar.contains(zeile))
        << zeile.x() << "," << zeile.y() << " " << zeile.width() << "x" << zeile.height();
    // The row must be at least as wide as its caption in the list's font, or the text would be cut
    // off.
    EXPECT_GE(zeile.width(), QFontMetrics(form.ListView->font()).horizontalAdvance(form.ListModel().Text(row, 0)));
  }
  ExpectSeen(form.FolderLabel, picture);
  EXPECT_EQ(form.FolderLabel->text(), QStringLiteral("Testordner"));
  // Outside the example tree the details are in front, in contrast to the tree with its warning.
  EXPECT_EQ(form.PageControl1->currentWidget(), form.DetailPage);
  ExpectSeen(form.Pages().RADOQueryNameDBLabel, picture);
  EXPECT_EQ(form.Pages().RADOQueryNameDBLabel->text(), QStringLiteral("Orte"));
  ExpectSeen(form.Pages().SQLMemo, picture);
  EXPECT_TRUE(form.Pages().SQLMemo->toPlainText().contains(QStringLiteral("qryOrt")));

  form.PageControl1->setCurrentWidget(form.BeschreibungPage);
  // The page was changed, so a new picture is needed; the first one still shows the details.
  picture = pictures.Take(form, QStringLiteral("RADOForm_Beschreibung.png"));
  KeepScreenshot(picture, QStringLiteral("RADOForm_Beschreibung.png"));
  ExpectSeen(form.Pages().BeschreibungNameDBLabel, picture);
  EXPECT_EQ(form.Pages().BeschreibungNameDBLabel->text(), QStringLiteral("Orte"));
  ExpectSeen(form.Pages().BeschreibungMDText, picture);
  // The description is stored as "**Wichtig** für Orte". Its plain text has no asterisks any more,
  // which shows that the marks were turned into formatting. Blanks and line ends around it are
  // ignored.
  EXPECT_EQ(form.Pages().BeschreibungMDText->toPlainText().trimmed(), QStringLiteral("Wichtig für Orte"));
}

} // namespace
