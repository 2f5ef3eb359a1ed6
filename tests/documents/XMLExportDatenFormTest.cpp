// The definition editor on the real server: what a new and an edited definition store (name, folder,
// GUIDs, target, templates), the passwords kept on the workstation, the pages by user rights, the
// save refused after another workstation's change, archives saved and loaded into the dialog, the
// FTP test against a local server, the script test, the field list, test runs and the generators.
// The FTP test goes by FTPS when chosen and trusts what the mail trusts.

#include "documents/designer/XMLExportDatenForm.h"
#include "documents/designer/RADOGenerator.h"
#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMFilterStep.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "documents/reports/ReportDesignerForm.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/archive/cabfiles.h"
#include "shell/ScriptCodeEditor.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/TestFtpServer.h"
#include "support/UrlCatcher.h"

#include "ui_ReportDesignerForm.h"
#include "ui_XMLExportDatenForm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabWidget>

#include <QtTest/QTest>

namespace {

// Folder ids that SetUp inserts. kOrdner is the default of Definition and the folder that Zeigen
// hands to the dialog; kAnderer is a second folder, so a test can tell whether a save leaves a
// definition where it was.
constexpr int kOrdner = 990500;
constexpr int kAnderer = 990501;

// The tests share one path: Definition inserts a row by plain SQL, Zeigen opens the dialog on it,
// the test works on Controls() or calls a slot such as OKButtonClick, and then Wert reads the
// stored row back while Recorder holds what the dialog said. The session and the TGRIM singletons
// outlive a test, so what a test changes in them has to be put back.
class TXMLExportDatenFormTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // A failed ASSERT here makes GoogleTest skip the test body but still run TearDown, which then
    // meets an empty Recorder; resetting an empty pointer does no harm.
    ASSERT_TRUE(fDir.isValid());
    // Administrator is the starting point of the tests. Those about an ordinary user switch the
    // flag off afterwards or put a demo session in place of this one.
    Session().SetUserIsAdmin(true);
    Recorder = std::make_unique<TFormServicesRecorder>();
    ExecSQLCommand(QStringLiteral("INSERT INTO RADOFolder (RADOFolderID, RADOParentFolderID, RADOFolderName) "
                                  "VALUES (?, 0, 'Editor'), (?, 0, 'Andere')"),
                   {kOrdner, kAnderer});
  }
  void TearDown() override
  {
    // Tests put lambdas into the singletons' steps and into ShowDialog, and these capture locals
    // of the test by reference. Left in place they would point at dead variables in the next test,
    // and the export query would still hold the old rows.
    TGRIMData::Instance().Steps = TGRIMSteps();
    TGRIMData::Instance().RADOExportQuery().Close();
    TGRIMFilterStep::Instance().ShowDialog = {};
    Recorder.reset();
    // Files written into the user's data folder would otherwise carry over into the next test,
    // which expects to start without them.
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  // Inserts a definition without the dialog, so a test can build states the dialog itself would
  // not store, such as a row without a GUID. `felder` is a comma list of further columns and
  // `werte` must have one value for each; with "RADOContextID" and {5} the statement gets three
  // columns and three placeholders. With an empty `felder` the values are ignored. Returns the new
  // id.
  static int Definition(const QString& name, const QString& felder = QString(), const QVariantList& werte = {},
                        int ordner = kOrdner)
  {
    QString spalten = QStringLiteral("RADOQueryName, RADOFolderID");
    QString platz = QStringLiteral("?, ?");
    QVariantList params = {name, ordner};
    if (!felder.isEmpty()) {
      spalten += QStringLiteral(", ") + felder;
      for (int i = 0; i < werte.size(); ++i)
        platz += QStringLiteral(", ?");
      params += werte;
    }
    // Column names are spliced into the statement because SQL cannot bind them, while the values
    // are bound. `felder` therefore has to be a literal of the test.
    return ExecSQL(QStringLiteral("INSERT INTO RADOQuery (%1) VALUES (%2) RETURNING RADOQueryID").arg(spalten, platz),
                   params);
  }

  // The dialog shown on definition `id` (0: a new one in kOrdner).
  std::unique_ptr<TXMLExportDatenForm> Zeigen(int id)
  {
    auto form = std::make_unique<TXMLExportDatenForm>();
    // Set before PrepareShow, and for an edited definition as well. A definition that lies in
    // kAnderer must keep its folder in spite of this, which the archive test checks after its
    // save.
    form->FolderID = kOrdner;
    form->PrepareShow(id, id == 0 ? bmNeuaufnahme : bmBearbeitung, QString(), 0);
    form->show();
    // Works off the pending show and layout events, so that the visibility checks of the tests
    // meet a finished dialog.
    QCoreApplication::processEvents();
    return form;
  }

  // The cast to text lets numbers, flags and strings be compared in the same way, a flag as "1" or
  // "0". Qt treats a null and an empty QString as equal, so an expectation against QString() does
  // not tell NULL from an empty text.
  static QString Wert(const char* spalte, int id)
  {
    return ExecSQLString(
        QStringLiteral("SELECT %1::text FROM RADOQuery WHERE RADOQueryID = ?").arg(QLatin1String(spalte)), {id});
  }

  // What the dialog said, for a failed expectation.
  std::string Meldungen() const
  {
    // Joined by kind, not in the order they appeared. It dereferences Recorder and so must not be
    // called after a test has reset it.
    return (Recorder->Messages + Recorder->Errors + Recorder->Warnings).join(QLatin1Char('\n')).toStdString();
  }

  // Whether the control shows when its page is in front.
  static bool Sichtbar(QWidget* control)
  {
    // isVisible() is false for controls on a page that is not in front. The loop climbs to the
    // page itself, the widget whose parent is a QStackedWidget; a QTabWidget keeps its pages in
    // such a stack too. isVisibleTo(page) then tells whether the control or a parent below the
    // page was hidden. In nested stacks the innermost page counts.
    QWidget* seite = control;
    while (seite->parentWidget() && !qobject_cast<QStackedWidget*>(seite->parentWidget()))
      seite = seite->parentWidget();
    return control->isVisibleTo(seite);
  }

  // Held by pointer so that TearDown, or a test that needs the real message box, can end the
  // recording before the fixture is destroyed.
  std::unique_ptr<TFormServicesRecorder> Recorder;
  // Takes the archives the tests write; the folder is removed with its contents when the fixture
  // is destroyed.
  QTemporaryDir fDir;
};

} // namespace

TEST_F(TXMLExportDatenFormTest, NewDefinitionTakesTheFreeNameTheFolderAndOneGuid)
{
  // Example with 4 rows: the insert takes the name with number 6 and raises the count to 5. The
  // number after the count is 6, which is taken, so the dialog has to propose 7, that is anzahl +
  // 3.
  const int anzahl = ExecSQL(QStringLiteral("SELECT COUNT(*) FROM RADOQuery"));
  // the counted number is taken in the folder: the next free one is proposed
  Definition(QStringLiteral("Neuer Export (%1)").arg(anzahl + 2));
  auto form = Zeigen(0);
  Ui::XMLExportDatenPanel& ui = form->Controls();
  EXPECT_EQ(ui.RADOQueryNameEdit->text(), QStringLiteral("Neuer Export (%1)").arg(anzahl + 3));
  EXPECT_TRUE(ui.RADOContextIDComboBox->isEnabled());
  EXPECT_EQ(ui.SQLStackedWidget->currentWidget(), ui.SQLFreiPage);
  EXPECT_FALSE(ui.LadenButton->isVisible());
  EXPECT_FALSE(ui.UseReportCheckBox->isEnabled());
  EXPECT_TRUE(Sichtbar(ui.ReportNeuLabel));
  EXPECT_EQ(ui.FTPPortEdit->text(), QStringLiteral("21"));
  ui.SQLNoContextMemo->setPlainText(QStringLiteral("SELECT * FROM qryFilm"));
  ui.TargetDirEdit->setText(QStringLiteral("/tmp/ausgabe/liste.xml"));
  form->OKButtonClick();
  // The slot is called directly, so the dialog's result is what tells a save from a refusal. The
  // id of the new row is asked for only after this check, since a refused save has no row to read.
  ASSERT_EQ(form->result(), QDialog::Accepted) << Meldungen();

  const int id = form->ID();
  EXPECT_EQ(Wert("RADOQueryName", id), QStringLiteral("Neuer Export (%1)").arg(anzahl + 3));
  EXPECT_EQ(Wert("RADOFolderID", id), QString::number(kOrdner));
  const QString guid = Wert("RADOGuid", id);
  // 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters.
  EXPECT_EQ(guid.size(), 38);
  EXPECT_TRUE(guid.startsWith(QLatin1Char('{')) && guid.endsWith(QLatin1Char('}')));
  EXPECT_EQ(Wert("RADOCreationGUID", id), guid);
  // The dialog was given one path, in TargetDirEdit, and the save puts it in full into both
  // columns.
  EXPECT_EQ(Wert("TargetFilename", id), QStringLiteral("/tmp/ausgabe/liste.xml"));
  EXPECT_EQ(Wert("TargetDir", id), QStringLiteral("/tmp/ausgabe/liste.xml"));
  // The column name is streamed into the expectation because a failure in the loop would otherwise
  // not show which flag was wrong.
  for (const char* an : {"UsePreview", "WarnOverwrite", "GenerateXSD"})
    EXPECT_EQ(Wert(an, id), QStringLiteral("1")) << an;
  for (const char* aus : {"UseFileDialog", "UseXML", "UseReport", "UseFTP", "APIRequestMethod",
                          "XLSXTemplateNeedsActivation", "QueryBuilderActive"})
    EXPECT_EQ(Wert(aus, id), QStringLiteral("0")) << aus;
  EXPECT_EQ(Wert("FTPPort", id), QStringLiteral("21"));
  EXPECT_EQ(Wert("XMLNamespace", id), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
}

TEST_F(TXMLExportDatenFormTest, EditGivesAMissingGuidOnceAndKeepsAGivenOne)
{
  // TargetFilename starts with a value that differs from TargetDir, so the check after the save
  // shows that it is written anew from the target and not just left as it was.
  const int ohne = Definition(QStringLiteral("Ohne GUID"), QStringLiteral("TargetDir, TargetFilename"),
                              {QStringLiteral("/a/b.xml"), QStringLiteral("anders.xml")});
  {
    auto form = Zeigen(ohne);
    form->OKButtonClick();
    ASSERT_EQ(form->result(), QDialog::Accepted) << Meldungen();
  }
  const QString guid = Wert("RADOGuid", ohne);
  EXPECT_EQ(guid.size(), 38);
  EXPECT_EQ(Wert("RADOCreationGUID", ohne), guid);
  EXPECT_EQ(Wert("TargetFilename", ohne), QStringLiteral("/a/b.xml"));

  // After the first save both GUID columns are equal, and a save that copied one over the other
  // would go unnoticed. A different creation GUID makes the second save prove that the two are
  // kept apart.
  ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET RADOCreationGUID = '{ERSTE}' WHERE RADOQueryID = ?"), {ohne});
  auto form = Zeigen(ohne);
  form->Controls().BeschreibungMemo->setPlainText(QStringLiteral("geändert"));
  form->OKButtonClick();
  ASSERT_EQ(form->result(), QDialog::Accepted) << Meldungen();
  EXPECT_EQ(Wert("RADOGuid", ohne), guid);
  EXPECT_EQ(Wert("RADOCreationGUID", ohne), QStringLiteral("{ERSTE}"));
  EXPECT_EQ(Wert("Beschreibung", ohne), QStringLiteral("geändert"));
}

// The passwords stay on the workstation: the row keeps none, the dialog shows them again behind
// stars, and they belong to their definition alone.
TEST_F(TXMLExportDatenFormTest, PasswordsStayOnTheWorkstationAndShowBehindStars)
{
  const int id = Definition(QStringLiteral("FTP"));
  // A second definition without passwords. It is opened last, while the first one's passwords are
  // stored, to show that they are looked up by the definition's id.
  const int andere = Definition(QStringLiteral("Andere"));
  const QString passwort = QStringLiteral("Abcdefghij0123456789");
  {
    auto form = Zeigen(id);
    form->Controls().FTPPasswordEdit->setText(passwort);
    form->Controls().APIPasswordEdit->setText(QStringLiteral("rest-geheim"));
    form->OKButtonClick();
    ASSERT_EQ(form->result(), QDialog::Accepted) << Meldungen();
  }
  EXPECT_EQ(Wert("FTPPassword", id), QString());
  EXPECT_EQ(Wert("APIPassword", id), QString());
  // Reads the kept passwords without the dialog, so a fault in storing them can be told from a
  // fault in showing them.
  const TDefinitionKennwoerter gehalten = DefinitionKennwoerter(id);
  EXPECT_EQ(gehalten.FTP, passwort);
  EXPECT_EQ(gehalten.API, QStringLiteral("rest-geheim"));
  auto form = Zeigen(id);
  EXPECT_EQ(form->Controls().FTPPasswordEdit->text(), passwort);
  EXPECT_EQ(form->Controls().APIPasswordEdit->text(), QStringLiteral("rest-geheim"));
  // The field holds the real text and hides it by its echo mode alone; text() above therefore
  // returns the password itself.
  EXPECT_EQ(form->Controls().FTPPasswordEdit->echoMode(), QLineEdit::Password);
  auto zweite = Zeigen(andere);
  EXPECT_EQ(zweite->Controls().FTPPasswordEdit->text(), QString());
  EXPECT_EQ(zweite->Controls().APIPasswordEdit->text(), QString());
}

namespace {

// The demo login, an ordinary user who cannot select the passwords from the table.
std::unique_ptr<TnoxGlobals> DemoSession(const TTestDatabase& database)
{
  // The caller owns this session and must keep it alive for as long as a TUseSession refers to it,
  // which is why the tests declare it outside the block that uses it.
  auto demo = std::make_unique<TnoxGlobals>();
  demo->Connect(database.DemoParams());
  return demo;
}

} // namespace

// An ordinary user edits a definition of an older installation, which still holds passwords in its
// row: he neither sees nor writes them there, and what he types is kept on his workstation.
TEST_F(TXMLExportDatenFormTest, AnOrdinaryUserKeepsThePasswordsOnHisWorkstation)
{
  // Kept in variables because the row is compared with exactly these scrambled texts at the end.
  // Comparing the stored form shows that the save did not touch the columns at all, not even to
  // write the same password again.
  const QString ftpAlt = ScrambleText(QStringLiteral("ftp-alt"), noxScrambleKeyStored);
  const QString apiAlt = ScrambleText(QStringLiteral("rest-alt"), noxScrambleKeyStored);
  const int id = Definition(QStringLiteral("Lager"), QStringLiteral("UseFTP, UseFTPS, FTPPassword, APIPassword"),
                            {1, 1, ftpAlt, apiAlt});
  const auto demo = DemoSession(*fDatabase);
  {
    // Puts the demo login in place as the current session until the block ends. The password
    // columns are read after the block, under the installation's session again, because the demo
    // login may not select them.
    TUseSession use(*demo);
    auto form = Zeigen(id);
    Ui::XMLExportDatenPanel& ui = form->Controls();
    // Opening the definition must already succeed without an error, although this user has no
    // right to read two of its columns.
    ASSERT_TRUE(Recorder->Errors.isEmpty()) << Meldungen();
    EXPECT_EQ(ui.FTPPasswordEdit->text(), QString());
    EXPECT_EQ(ui.APIPasswordEdit->text(), QString());
    EXPECT_EQ(ui.UseFTPSRadioGroup->Value(), QStringLiteral("1"));
    ui.FTPPasswordEdit->setText(QStringLiteral("ftp-neu"));
    ui.BeschreibungMemo->setPlainText(QStringLiteral("vom Lager"));
    form->OKButtonClick();
    ASSERT_EQ(form->result(), QDialog::Accepted) << Meldungen();
    EXPECT_EQ(DefinitionKennwoerter(id).FTP, QStringLiteral("ftp-neu"));
  }
  EXPECT_EQ(Wert("FTPPassword", id), ftpAlt);
  // The dialog was saved with an empty API password. It must not reach the row, or an ordinary
  // user would wipe a password he was not even shown.
  EXPECT_EQ(Wert("APIPassword", id), apiAlt);
  EXPECT_EQ(Wert("Beschreibung", id), QStringLiteral("vom Lager"));
  EXPECT_EQ(Wert("UseFTPS", id), QStringLiteral("1"));
}

// An administrator's program takes what an older installation stored in the row into the
// workstation once; afterwards the workstation's password counts, an emptied one too.
TEST_F(TXMLExportDatenFormTest, AnAdministratorTakesTheStoredPasswordsOnce)
{
  const int id = Definition(QStringLiteral("Alt"), QStringLiteral("FTPPassword, APIPassword"),
                            {ScrambleText(QStringLiteral("ftp-alt"), noxScrambleKeyStored),
                             ScrambleText(QStringLiteral("rest-alt"), noxScrambleKeyStored)});
  {
    auto form = Zeigen(id);
    EXPECT_EQ(form->Controls().FTPPasswordEdit->text(), QStringLiteral("ftp-alt"));
    EXPECT_EQ(form->Controls().APIPasswordEdit->text(), QStringLiteral("rest-alt"));
    // An emptied password has to be kept as a value of its own. If empty counted as "not yet
    // taken", the next look would fetch "rest-alt" from the row again.
    form->Controls().APIPasswordEdit->clear();
    form->OKButtonClick();
    ASSERT_EQ(form->result(), QDialog::Accepted) << Meldungen();
  }
  // Changes the row behind the workstation's back. Reading "ftp-alt" afterwards shows that the
  // stored column is no longer consulted once its password has been taken over.
  ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET FTPPassword = ? WHERE RADOQueryID = ?"),
                 {ScrambleText(QStringLiteral("von nebenan"), noxScrambleKeyStored), id});
  const TDefinitionKennwoerter gehalten = DefinitionKennwoerter(id);
  EXPECT_EQ(gehalten.FTP, QStringLiteral("ftp-alt"));
  EXPECT_EQ(gehalten.API, QString());
}

TEST_F(TXMLExportDatenFormTest, ScriptPageFollowsTheUsersRights)
{
  const int mitScript = Definition(QStringLiteral("Mit Script"), QStringLiteral("UseSQLBatch, SQLBatch"),
                                   {1, QStringLiteral("begin end.")});
  const int ohneScript = Definition(QStringLiteral("Ohne Script"));
  struct TFall
  {
    bool admin;
    int id;
    bool sichtbar;
    bool editierbar;
  };
  // Both kinds of user are tried on a definition with a script, on one without, and on a new one
  // (id 0). An administrator sees and edits the page in all three cases; another user sees it only
  // where a script exists, and then cannot change it.
  const TFall faelle[] = {
      {true, mitScript, true, true},   {true, ohneScript, true, true},    {true, 0, true, true},
      {false, mitScript, true, false}, {false, ohneScript, false, false}, {false, 0, false, false},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(testing::Message() << "admin " << fall.admin << " id " << fall.id);
    // The right is set before the dialog is created, and each case gets a fresh dialog, so no
    // state of the previous case can leak in.
    Session().SetUserIsAdmin(fall.admin);
    auto form = Zeigen(fall.id);
    Ui::XMLExportDatenPanel& ui = form->Controls();
    EXPECT_EQ(ui.SeitenTabWidget->isTabVisible(ui.SeitenTabWidget->indexOf(ui.ScriptPage)), fall.sichtbar);
    // On a hidden page the state of the controls does not matter, so it is checked for visible
    // pages only.
    if (fall.sichtbar) {
      EXPECT_EQ(ui.SQLBatchMemo->isEnabled(), fall.editierbar);
      EXPECT_EQ(ui.UseSQLBatchCheckBox->isEnabled(), fall.editierbar);
      EXPECT_EQ(Sichtbar(ui.ScriptHinweisLabel), !fall.editierbar);
    }
    // This group depends on the user alone: another user does not see it even where the script
    // page itself is shown to him.
    EXPECT_EQ(Sichtbar(ui.DatenfunktionGroupBox), fall.admin);
  }
}

TEST_F(TXMLExportDatenFormTest, ContextIsFixedInEditAndADesignedStatementIsForAdministrators)
{
  // One definition bound to a context, whose source is qryFilm, and one with a statement of its
  // own marked as built in the query designer. They open different pages of the SQL stack and
  // differ in whether the designer button is enabled.
  const int kontext = Definition(QStringLiteral("Filme"), QStringLiteral("RADOContextID"), {5});
  const int designer =
      Definition(QStringLiteral("Designt"), QStringLiteral("RADOContextID, QueryBuilderActive, SQLNoContext"),
                 {100, 1, QStringLiteral("SELECT * FROM tblFilm")});
  {
    auto form = Zeigen(kontext);
    Ui::XMLExportDatenPanel& ui = form->Controls();
    EXPECT_FALSE(ui.RADOContextIDComboBox->isEnabled());
    EXPECT_EQ(ui.SQLStackedWidget->currentWidget(), ui.SQLKontextPage);
    EXPECT_EQ(ui.TabelleLabel->text(), QStringLiteral("qryFilm"));
    EXPECT_FALSE(ui.SeitenTabWidget->isTabVisible(ui.SeitenTabWidget->indexOf(ui.FilterPage)));
    EXPECT_FALSE(ui.QueryDesignerButton->isEnabled());
  }
  // Both passes save the same row, so the second one starts from what the first one stored.
  // Opening and saving without a change must leave the designer flag and the context as they are,
  // for an administrator and for the user to whom the statement is read-only.
  for (const bool admin : {true, false}) {
    Session().SetUserIsAdmin(admin);
    auto form = Zeigen(designer);
    EXPECT_TRUE(form->Controls().QueryDesignerButton->isEnabled());
    EXPECT_EQ(form->Controls().SQLNoContextMemo->isReadOnly(), !admin);
    form->OKButtonClick();
    ASSERT_EQ(form->result(), QDialog::Accepted) << Meldungen();
    EXPECT_EQ(Wert("QueryBuilderActive", designer), QStringLiteral("1"));
    EXPECT_EQ(Wert("RADOContextID", designer), QStringLiteral("100"));
  }
}

TEST_F(TXMLExportDatenFormTest, AChangeOfAnotherWorkstationRefusesTheSave)
{
  const int id = Definition(QStringLiteral("Geteilt"), QStringLiteral("EMailSubject"), {QStringLiteral("alt")});
  auto form = Zeigen(id);
  {
    // A second session stands for the other workstation. It changes the mail subject while the
    // dialog changes the description: the save has to be refused even though the two edits touch
    // different columns.
    std::unique_ptr<TnoxGlobals> andere = NewSession();
    andere->Run(QStringLiteral("UPDATE RADOQuery SET EMailSubject = 'von nebenan' WHERE RADOQueryID = ?"), {id});
  }
  form->Controls().BeschreibungMemo->setPlainText(QStringLiteral("meins"));
  form->OKButtonClick();
  EXPECT_NE(form->result(), QDialog::Accepted);
  EXPECT_TRUE(Recorder->Messages.join(QLatin1Char('\n')).contains(TnoxDatenBasisForm::ConflictText()));
  // The other workstation's value survives and nothing of the dialog's own change is stored, so
  // the refused save has not written a part of the row.
  EXPECT_EQ(Wert("EMailSubject", id), QStringLiteral("von nebenan"));
  EXPECT_EQ(Wert("Beschreibung", id), QString());
}

TEST_F(TXMLExportDatenFormTest, CheckBoxesGiveTheirStartTextsAndShowTheirParts)
{
  auto form = Zeigen(Definition(QStringLiteral("Leer")));
  Ui::XMLExportDatenPanel& ui = form->Controls();
  EXPECT_FALSE(Sichtbar(ui.FilterPanel));
  // click() takes the user's way and emits clicked as well as toggled; setChecked() would emit
  // toggled alone and could miss a handler.
  ui.UseFilterCheckBox->click();
  EXPECT_TRUE(Sichtbar(ui.FilterPanel));
  EXPECT_EQ(ui.FilterXMLMemo->toPlainText(), RADOFilterStartTemplate().join(QLatin1Char('\n')));
  ui.UseVarsCheckBox->click();
  EXPECT_EQ(ui.VarsMemo->toPlainText(), RADOVarsStartTemplate().join(QLatin1Char('\n')));
  ui.UseXLSXCheckBox->click();
  EXPECT_EQ(ui.XLSXMemo->toPlainText(), RADOXLSXStartTemplate().join(QLatin1Char('\n')));
  EXPECT_FALSE(Sichtbar(ui.XLSXTemplateButton));
  ui.UseXLSXTemplateCheckBox->click();
  EXPECT_TRUE(Sichtbar(ui.XLSXTemplateButton));
  ui.UseXMLCheckBox->click();
  EXPECT_TRUE(Sichtbar(ui.XMLGroupBox));
  // The template replaces the settings of the XML group. The group that the box before has just
  // shown must therefore disappear again while XML itself stays switched on.
  ui.UseXMLTemplateCheckBox->click();
  EXPECT_FALSE(Sichtbar(ui.XMLGroupBox));
  EXPECT_EQ(ui.XMLTemplateMemo->toPlainText(), RADOXMLStartTemplate().join(QLatin1Char('\n')));
  // a memo with text keeps it
  ui.UseVarsCheckBox->click();
  ui.VarsMemo->setPlainText(QStringLiteral("<vars/>"));
  // The third click on this box: the first switched it on, the second off, and this one on again.
  // The start text may go into an empty memo only, or switching a part off and on would destroy
  // the author's text.
  ui.UseVarsCheckBox->click();
  EXPECT_EQ(ui.VarsMemo->toPlainText(), QStringLiteral("<vars/>"));
}

TEST_F(TXMLExportDatenFormTest, FieldListListsTheSourceSortedAndTakesFieldsOver)
{
  auto form = Zeigen(Definition(QStringLiteral("Filme"), QStringLiteral("RADOContextID"), {5}));
  Ui::XMLExportDatenPanel& ui = form->Controls();
  // At least three fields are required, since the sorting check below would prove little on a
  // shorter list.
  ASSERT_GT(ui.KontextFeldListWidget->count(), 2);
  QStringList namen;
  for (int i = 0; i < ui.KontextFeldListWidget->count(); ++i)
    namen << ui.KontextFeldListWidget->item(i)->text();
  QStringList sortiert = namen;
  sortiert.sort(Qt::CaseInsensitive);
  EXPECT_EQ(namen, sortiert);
  EXPECT_TRUE(namen.contains(QStringLiteral("filmid")));

  // A field goes into the part of the statement that was chosen last, at first the select list.
  // The separator depends on that part: a comma here, whereas the condition gets "field=" with a
  // line break and AND before the second one.
  form->FeldUebernehmen(QStringLiteral("filmid"));
  form->FeldUebernehmen(QStringLiteral("titel"));
  EXPECT_EQ(ui.SQLSelectMemo->toPlainText(), QStringLiteral("filmid,titel"));
  ui.WhereButton->click();
  form->FeldUebernehmen(QStringLiteral("filmid"));
  form->FeldUebernehmen(QStringLiteral("titel"));
  EXPECT_EQ(ui.SQLWhereMemo->toPlainText(), QStringLiteral("filmid=\nAND titel="));
  ui.OrderButton->click();
  form->FeldUebernehmen(QStringLiteral("titel"));
  EXPECT_EQ(ui.SQLOrderByEdit->text(), QStringLiteral("titel"));
  // The grouping was not chosen at any time, so none of the fields taken over may have landed
  // there.
  EXPECT_TRUE(ui.SQLGroupByEdit->text().isEmpty());

  // the free page: a name that is no table, or SQL, lists nothing
  auto frei = Zeigen(Definition(QStringLiteral("Frei")));
  Ui::XMLExportDatenPanel& f = frei->Controls();
  EXPECT_GT(f.FreieFeldListWidget->count(), 0); // qryEinsatz
  // A name that does not exist, a text with a second statement behind a valid name, and an empty
  // source. The check on Film after the loop shows that the appended DELETE was not run.
  for (const char* quelle : {"gibtsnicht", "qryFilm; DELETE FROM Film", ""}) {
    f.FelderInLineEdit->setText(QLatin1String(quelle));
    f.FelderInButton->click();
    EXPECT_EQ(f.FreieFeldListWidget->count(), 0) << quelle;
  }
  EXPECT_GT(ExecSQL(QStringLiteral("SELECT COUNT(*) FROM Film")), 0);
}

TEST_F(TXMLExportDatenFormTest, ScriptTestSaysSyntaxOkOrTheCompilersMessage)
{
  auto form = Zeigen(Definition(QStringLiteral("Script"), QStringLiteral("UseSQLBatch"), {1}));
  // The script declares an event procedure and has an empty main block. It is tested for its
  // syntax from the memo, without the definition being saved first.
  form->Controls().SQLBatchMemo->setPlainText(
      QStringLiteral("procedure onGetSQL;\nbegin\n  SQLWhere := SQLWhere + ' AND 1=1';\nend;\n\nbegin\nend."));
  form->Controls().ScriptTestenButton->click();
  EXPECT_EQ(Recorder->Messages, QStringList{QStringLiteral("Syntax ok")});
  // The recorder collects over the whole test; without emptying it the "Syntax ok" of the first
  // script would still be there when the faulty one is judged.
  Recorder->Messages.clear();
  form->Controls().SQLBatchMemo->setPlainText(QStringLiteral("begin\n  x := ;\nend."));
  form->Controls().ScriptTestenButton->click();
  // the compiler's reason, and no "Syntax ok"
  EXPECT_TRUE(Recorder->Messages.isEmpty()) << Meldungen();
  ASSERT_EQ(Recorder->Errors.size(), 1);
  EXPECT_FALSE(Recorder->Errors.first().isEmpty());
}

TEST_F(TXMLExportDatenFormTest, FTPTestConnectsToTheServerAndItsFolder)
{
  TTestFtpServer server(QStringLiteral("lager"), QStringLiteral("geheim"));
  // Created inside the folder the server serves, so that "eingang" can be entered while "fehlt"
  // cannot.
  ASSERT_TRUE(QDir(server.Folder()).mkpath(QStringLiteral("eingang")));
  auto form = Zeigen(Definition(QStringLiteral("FTP")));
  Ui::XMLExportDatenPanel& ui = form->Controls();
  struct TFall
  {
    const char* port;
    const char* passwort;
    const char* ordner;
    const char* meldung;
  };
  // The table below stores pointers into this array, so it has to stay a named variable that lives
  // as long as the table. A temporary would be gone before the first case is run.
  const QByteArray port = QByteArray::number(server.Port());
  // The texts are compared as beginnings, because the failure messages go on with a reason. A
  // refused login and a missing folder have different beginnings, which shows at which step the
  // test stopped.
  const TFall faelle[] = {
      {port.constData(), "geheim", "", "Erfolgreich verbunden!"},
      {port.constData(), "geheim", "eingang", "Erfolgreich verbunden!"},
      {port.constData(), "geheim", "fehlt", "FTP Verzeichnis fehlgeschlagen: "},
      {port.constData(), "falsch", "", "FTP Verbindung fehlgeschlagen: "},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.ordner);
    Recorder->Messages.clear();
    ui.FTPHostEdit->setText(QStringLiteral("127.0.0.1"));
    ui.FTPPortEdit->setText(QLatin1String(fall.port));
    ui.FTPUserEdit->setText(QStringLiteral("lager"));
    ui.FTPPasswordEdit->setText(QLatin1String(fall.passwort));
    ui.FTPDirEdit->setText(QLatin1String(fall.ordner));
    form->FTPTesten();
    ASSERT_EQ(Recorder->Messages.size(), 1);
    EXPECT_TRUE(Recorder->Messages.first().startsWith(QString::fromUtf8(fall.meldung)))
        << Recorder->Messages.first().toStdString();
  }
  // a port that is no number stops before connecting
  Recorder->Messages.clear();
  ui.FTPPortEdit->setText(QStringLiteral("x1"));
  form->FTPTesten();
  EXPECT_TRUE(Recorder->Messages.isEmpty());
  // The port is reported as an input error, which the recorder keeps apart from the messages; an
  // empty message list therefore means that no connection result was announced.
  ASSERT_EQ(Recorder->Errors.size(), 1);
  EXPECT_TRUE(Recorder->Errors.first().contains(QStringLiteral("Integerwert")));
}

// Plain FTP is the start of a new definition and says that it is unencrypted; with FTPS the test
// checks the server's certificate as the mail does, against the setting Mail/CAFile.
TEST_F(TXMLExportDatenFormTest, FTPTestGoesByFTPSWhenChosenAndTrustsTheMailsCAFile)
{
  TTestFtpServer server(QStringLiteral("lager"), QStringLiteral("geheim"), TTestFtpMode::ExplicitTLS);
  // Removes the setting on every way out, including an ASSERT that returns early. Left behind, it
  // would make later tests trust a certificate of this server.
  const auto ohneCA = qScopeGuard([] { ProgramSettings().remove(QStringLiteral("Mail/CAFile")); });
  auto form = Zeigen(0);
  Ui::XMLExportDatenPanel& ui = form->Controls();
  EXPECT_EQ(ui.UseFTPSRadioGroup->Value(), QStringLiteral("0"));
  ui.UseFTPCheckBox->click();
  // The check below uses isVisible(), not the fixture's Sichtbar, so the page must really be in
  // front and its events worked off.
  ui.SeitenTabWidget->setCurrentWidget(ui.FTPPage);
  QCoreApplication::processEvents();
  const auto knoepfe = ui.UseFTPSRadioGroup->findChildren<QRadioButton*>();
  ASSERT_EQ(knoepfe.size(), 2);
  EXPECT_TRUE(knoepfe[0]->isVisible());
  EXPECT_TRUE(knoepfe[0]->text().contains(QStringLiteral("unverschlüsselt"))) << knoepfe[0]->text().toStdString();
  KeepScreenshot(*form, QStringLiteral("XMLExportDaten-FTP.png"));

  ui.FTPHostEdit->setText(QStringLiteral("127.0.0.1"));
  ui.FTPPortEdit->setText(QString::number(server.Port()));
  ui.FTPUserEdit->setText(QStringLiteral("lager"));
  ui.FTPPasswordEdit->setText(QStringLiteral("geheim"));
  // The server requires TLS throughout. The first case fails for lack of encryption although the
  // certificate is trusted, the second encrypts but lacks the trust, and the third has both; so
  // each of the two conditions is shown to be needed.
  const struct
  {
    const char* Why;
    const char* Verbindung;
    bool Vertraut; // Mail/CAFile names the server's certificate
    const char* Meldung;
  } faelle[] = {
      {"plain FTP to a server that requires TLS", "0", true, "FTP Verbindung fehlgeschlagen: "},
      {"FTPS with a certificate nobody vouches for", "1", false,
       "FTP Verbindung fehlgeschlagen: Das Zertifikat des FTP-Servers 127.0.0.1 konnte nicht bestätigt werden"},
      {"FTPS trusting the mail's CA file", "1", true, "Erfolgreich verbunden!"},
  };
  // The setting changes while the same dialog stays open. The expected results come about only if
  // the connection test reads it when it runs and not once at opening.
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Why);
    if (fall.Vertraut)
      ProgramSettings().setValue(QStringLiteral("Mail/CAFile"), server.CertFile());
    else
      ProgramSettings().remove(QStringLiteral("Mail/CAFile"));
    ui.UseFTPSRadioGroup->SetValue(QLatin1String(fall.Verbindung));
    Recorder->Messages.clear();
    form->FTPTesten();
    ASSERT_EQ(Recorder->Messages.size(), 1);
    EXPECT_TRUE(Recorder->Messages.first().startsWith(QString::fromUtf8(fall.Meldung)))
        << Recorder->Messages.first().toStdString();
  }
  // The last case left the choice on FTPS, so saving this new definition has to store 1 and not
  // the 0 it started with.
  form->OKButtonClick();
  ASSERT_EQ(form->result(), QDialog::Accepted) << Meldungen();
  EXPECT_EQ(Wert("UseFTPS", form->ID()), QStringLiteral("1"));
}

TEST_F(TXMLExportDatenFormTest, GeneratorsWriteTheirTemplatesFromTheStatementAndAskBeforeOverwriting)
{
  auto form = Zeigen(Definition(QStringLiteral("Generator")));
  Ui::XMLExportDatenPanel& ui = form->Controls();
  // Needs no table. The quoted aliases keep their capitals in the result, so the template can show
  // both forms: the column's heading "ID" and its field name "id" in small letters.
  ui.SQLNoContextMemo->setPlainText(QStringLiteral("SELECT 1 AS \"ID\", 'a'::citext AS \"Name\""));
  form->XMLTemplateErzeugen();
  EXPECT_TRUE(
      ui.XMLTemplateMemo->toPlainText().contains(QStringLiteral("           <cell name=\"ID\" field=\"id\"/>")));
  // an existing template stays unless the author says Yes
  ui.XMLTemplateMemo->setPlainText(QStringLiteral("meins"));
  // Sets the reply to the next yes/no question. The first call needed none, because the memo was
  // still empty.
  Recorder->Answers = {false};
  form->XMLTemplateErzeugen();
  EXPECT_EQ(ui.XMLTemplateMemo->toPlainText(), QStringLiteral("meins"));
  EXPECT_EQ(Recorder->Questions.last(), QStringLiteral("Achtung!: Vorhandenes Template überschreiben?"));

  // The UUID column has to come out as a string in the JSON template.
  ui.SQLNoContextMemo->setPlainText(QStringLiteral("SELECT gen_random_uuid() AS \"G\""));
  form->JsonTemplateErzeugen();
  EXPECT_TRUE(ui.JsonTemplateMemo->toPlainText().contains(QStringLiteral("name=\"G\" datatype=\"string\"")));

  // a statement that does not parse: the message, and the memo as it was
  ui.SQLNoContextMemo->setPlainText(QStringLiteral("SELEC kaputt"));
  // The memo is filled by now, so the question comes again and is answered with Yes. Even with
  // that consent a failed statement must not empty the template or replace it.
  Recorder->Answers = {true};
  form->JsonTemplateErzeugen();
  EXPECT_EQ(Recorder->Errors.size(), 1);
  EXPECT_TRUE(ui.JsonTemplateMemo->toPlainText().contains(QStringLiteral("name=\"G\"")));
}

TEST_F(TXMLExportDatenFormTest, TestRunUsesTheTestedSQLWithoutADialog)
{
  // Takes the file addresses that would otherwise be opened in a program on the desktop, and
  // records them.
  TUrlCatcher desktop(QStringLiteral("file"));
  int dialoge = 0;
  // Counts the filter dialogs and would accept each of them, so a dialog that should not appear
  // shows up in the count and does not block the test.
  TGRIMFilterStep::Instance().ShowDialog = [&dialoge](TFilterForm&) {
    ++dialoge;
    return true;
  };
  QList<int> gelesen;
  // Stands in for the real export: it notes the first column of the rows the run has read, then
  // writes a small file, so that there is a result to be opened.
  TGRIMData::Instance().Steps.ExportXML = [&gelesen](const QString&, const QString& outfile, const QString&,
                                                     const QString&, bool) {
    for (const QSqlRecord& row : TGRIMData::Instance().RADOExportQuery().Rows)
      gelesen << row.value(0).toInt();
    QFile file(outfile);
    file.open(QIODevice::WriteOnly);
    file.write("<ROWS/>");
  };
  // The stored statement returns 1 and the tested SQL 7, so the row that arrives tells which of
  // the two was run. The filter is on, which would be the reason for a dialog.
  auto form = Zeigen(Definition(QStringLiteral("Gefiltert"), QStringLiteral("UseFilter, SQLNoContext"),
                                {1, QStringLiteral("SELECT 1 AS n")}));
  Ui::XMLExportDatenPanel& ui = form->Controls();
  ui.GetestetesSQLText->setPlainText(QStringLiteral("SELECT 7 AS n"));
  EXPECT_TRUE(form->TestLauf(TXMLExportDatenForm::TTestArt::XML))
      << Recorder->Messages.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(dialoge, 0);
  EXPECT_EQ(gelesen, QList<int>{7});
  ASSERT_EQ(desktop.Opened.size(), 1);
  EXPECT_TRUE(desktop.Opened.first().toLocalFile().endsWith(QStringLiteral(".xml")));
  // editing the free statement empties the tested SQL
  ui.SQLNoContextMemo->setPlainText(QStringLiteral("SELECT 2 AS n"));
  // The tested SQL belongs to the statement it was made from. If it stayed after an edit, the next
  // test run would use the old statement.
  EXPECT_TRUE(ui.GetestetesSQLText->toPlainText().isEmpty());

  // a statement that does not parse: a German message, nothing opened
  ui.UseFilterCheckBox->setChecked(false);
  ui.SQLNoContextMemo->setPlainText(QStringLiteral("SELEC kaputt"));
  EXPECT_FALSE(form->TestLauf(TXMLExportDatenForm::TTestArt::XML));
  EXPECT_FALSE(Recorder->Messages.isEmpty());
  // The count still includes the file of the first run; one entry means that the failed run added
  // none.
  EXPECT_EQ(desktop.Opened.size(), 1);
}

TEST_F(TXMLExportDatenFormTest, APDFTestRendersTheRedesignedReportBeforeSaving)
{
  const QByteArray alt = "<?xml version=\"1.0\"?><Report name=\"alt\"><Page/></Report>";
  const int id = Definition(QStringLiteral("Report"), QStringLiteral("UseReport, Report, SQLNoContext"),
                            {1, alt, QStringLiteral("SELECT 1 AS n")});
  QByteArray gerendert;
  // Stands in for the report engine. It keeps the layout it was given, which is the only way to
  // see which version the test run passed on, and writes an output file.
  TGRIMData::Instance().Steps.ExecuteReport = [&gerendert](const QString& infile, const QString& outfile,
                                                           const QString&, const QString&) {
    QFile in(infile);
    in.open(QIODevice::ReadOnly);
    gerendert = in.readAll();
    QFile out(outfile);
    out.open(QIODevice::WriteOnly);
    out.write("%PDF-1.4");
  };
  TUrlCatcher desktop(QStringLiteral("file"));
  Session().InternePDFAnzeigeMenuChecked = false;
  auto form = Zeigen(id);
  // Opening the dialog puts the stored layout into a working file. The test then overwrites this
  // file, as the report designer would when saving.
  ASSERT_TRUE(QFileInfo::exists(form->ReportFileName()));
  // the designer saved a new layout into the working file
  const QByteArray neu = "<?xml version=\"1.0\"?><Report name=\"neu\"><Page/></Report>";
  {
    // The inner block closes the file, and so writes it out, before the test run reads it.
    QFile file(form->ReportFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(neu);
  }
  EXPECT_TRUE(form->TestLauf(TXMLExportDatenForm::TTestArt::Report))
      << Recorder->Messages.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(gerendert, neu);
  // Cancel keeps the stored layout; OK stores the new one
  form->CancelButtonClick();
  // The column holds bytes, so it is converted to text for the comparison. The test run has
  // already used the new layout, yet the row must still hold the old one.
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT convert_from(Report, 'UTF8') FROM RADOQuery WHERE RADOQueryID = ?"), {id}),
      QString::fromUtf8(alt));
  // A new dialog has a working file of its own to fill, so the new layout is written once more
  // before it is saved with OK.
  auto zweite = Zeigen(id);
  {
    QFile file(zweite->ReportFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(neu);
  }
  zweite->OKButtonClick();
  ASSERT_EQ(zweite->result(), QDialog::Accepted) << Meldungen();
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT convert_from(Report, 'UTF8') FROM RADOQuery WHERE RADOQueryID = ?"), {id}),
      QString::fromUtf8(neu));
}

TEST_F(TXMLExportDatenFormTest, BeforeTheDesignerOpensTheScriptPreparesTablesAndStatementAsARunDoes)
{
  // The script supplies a condition and a temporary table. The statement alone yields 1 and 2;
  // with "WHERE n > 1" one row with the value 2 is left, which is what the export query has to
  // hold later.
  const int id = Definition(
      QStringLiteral("Designer"), QStringLiteral("UseReport, UseSQLBatch, SQLBatch, SQLNoContext"),
      {1, 1,
       QStringLiteral(
           "procedure onGetSQL;\nbegin\n  SQLWhere := 'WHERE n > 1';\nend;\n\n"
           "procedure onCreateTempTable;\nbegin\n  ExecSQL('CREATE TEMP TABLE tmp_Designer AS SELECT 5 AS n');\n"
           "end;\n\nbegin\nend."),
       QStringLiteral("SELECT n FROM (SELECT 1 AS n UNION ALL SELECT 2) t")});
  auto form = Zeigen(id);
  // the band designer opens over what the script prepared; it is closed without changes
  TModalDriver designer([](TReportDesignerForm* d) { d->Panel()->SchliessenButton->click(); });
  form->ReportDesigner();
  EXPECT_TRUE(designer.Shown());
  // A temporary table is visible only in the database session that created it. Reading it here
  // shows that the script ran on the same session the program goes on using.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT n FROM tmp_Designer")), 5);
  const TGRIMExportRows& rows = TGRIMData::Instance().RADOExportQuery();
  ASSERT_EQ(rows.Rows.size(), 1);
  EXPECT_EQ(rows.Rows.first().value(0).toInt(), 2);
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TXMLExportDatenFormTest, FontAssignmentChangesEveryTextObjectAndRefusesUnknownFonts)
{
  // A text object with a size and a weight of its own, so that the test can see the font name
  // change while the other attributes stay.
  const QByteArray vorlage = "<?xml version=\"1.0\"?><Report><Page/><Band type=\"MasterData\" height=\"10\" "
                             "dataset=\"Query\"><Text name=\"a\" left=\"0\" top=\"0\" width=\"20\" height=\"5\" "
                             "font=\"Wingdings\" size=\"14\" bold=\"true\">[Query.\"n\"]</Text></Band></Report>";
  const int id = Definition(QStringLiteral("Font"), QStringLiteral("UseReport, Report"), {1, vorlage});
  auto form = Zeigen(id);
  // Sets the reply to the next text question. The name of a font that does not exist must be
  // refused with a message, before any text is changed.
  Recorder->TextAnswers = {QStringLiteral("KeinFontDerWelt")};
  form->FontZuweisen();
  EXPECT_EQ(Recorder->Messages, QStringList{QStringLiteral("Ungültiger Font")});
  // Entered in small letters, while the layout has to hold "Arial"; the name is written in the
  // font's own spelling and not as it was typed.
  Recorder->TextAnswers = {QStringLiteral("arial")};
  form->FontZuweisen();
  // The new font is looked for in the working file, because the dialog has not been saved and the
  // row still has the old layout.
  const QByteArray neu = [&] {
    QFile file(form->ReportFileName());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
  }();
  EXPECT_TRUE(neu.contains("font=\"Arial\"")) << neu.constData();
  EXPECT_TRUE(neu.contains("size=\"14\""));
  EXPECT_TRUE(neu.contains("bold=\"true\""));
  EXPECT_FALSE(neu.contains("Wingdings"));
}

TEST_F(TXMLExportDatenFormTest, ArchiveLoadTakesTheDefinitionButKeepsRecipientsAndStoredTemplates)
{
  const QByteArray report = "<?xml version=\"1.0\"?><Report name=\"gespeichert\"><Page/></Report>";
  // The source fills the fields the import treats differently: statement and mail text, which the
  // target takes over, and mail subject, recipients and API user, which it does not.
  const int quelle = Definition(
      QStringLiteral("Quelle"),
      QStringLiteral("RADOContextID, SQLSelect, SQLWhere, EMailSubject, EMailBody, EMailTo, UseXML, RADOGuid, "
                     "RADOCreationGUID, UseXLSX, UseXLSXTemplate, XLSXTemplate, APIUsername"),
      {5, QStringLiteral("FilmID,Titel"), QStringLiteral("FilmNr > 2"), QStringLiteral("Betreff der Quelle"),
       QStringLiteral("Text der Quelle"), QStringLiteral("quelle@example.org"), 1, QStringLiteral("{QUELLE-GUID}"),
       QStringLiteral("{QUELLE-ERST}"), 1, 1, QByteArray("PK-vorlage"), QStringLiteral("nutzer")});
  // The target already has a subject, a recipient, an FTP host and a report, and lies in the other
  // folder. It has no mail text, so the one from the archive can be seen to arrive.
  const int ziel =
      Definition(QStringLiteral("Ziel"), QStringLiteral("EMailSubject, EMailTo, FTPHost, Report, UseReport"),
                 {QStringLiteral("Mein Betreff"), QStringLiteral("ziel@example.org"), QStringLiteral("ftp.example.org"),
                  report, 1},
                 kAnderer);
  const QString cab = fDir.filePath(QStringLiteral("quelle.cab"));
  {
    auto form = Zeigen(quelle);
    Recorder->Answers = {false}; // the workbook stays out of the archive
    form->ArchivSpeichernNach(cab);
    EXPECT_EQ(Recorder->Questions.size(), 1);
    EXPECT_TRUE(Recorder->Questions.first().startsWith(QStringLiteral("XLSX (Excel) Template speichern: ")));
    form->CancelButtonClick();
  }
  ASSERT_TRUE(QFileInfo::exists(cab)) << Recorder->Errors.join(QLatin1Char('\n')).toStdString();
  // A picture of the whole row as JSON. Comparing it after Cancel catches a change in any column,
  // not just in those the test names.
  const QString vorher =
      ExecSQLString(QStringLiteral("SELECT row_to_json(q)::text FROM RADOQuery q WHERE RADOQueryID = ?"), {ziel});

  {
    auto form = Zeigen(ziel);
    // The import fills the dialog only. What the next expectations see is not yet in the database;
    // it gets there with OK.
    ASSERT_TRUE(form->ImportCABFile(cab));
    Ui::XMLExportDatenPanel& ui = form->Controls();
    EXPECT_EQ(ui.RADOQueryNameEdit->text(), QStringLiteral("Quelle"));
    EXPECT_EQ(ui.SQLStackedWidget->currentWidget(), ui.SQLKontextPage);
    EXPECT_EQ(ui.SQLSelectMemo->toPlainText(), QStringLiteral("FilmID,Titel"));
    EXPECT_EQ(ui.EMailSubjectEdit->text(), QStringLiteral("Mein Betreff"));
    EXPECT_EQ(ui.EMailBodyMemo->toPlainText(), QStringLiteral("Text der Quelle"));
    EXPECT_EQ(ui.EMailToMemo->toPlainText(), QStringLiteral("ziel@example.org"));
    EXPECT_EQ(ui.FTPHostEdit->text(), QStringLiteral("ftp.example.org"));
    EXPECT_TRUE(ui.APIUsernameEdit->text().isEmpty());
    // The workbook was left out of the archive, so there is no foreign template that would have to
    // be activated first.
    EXPECT_FALSE(form->XLSXTemplateNeedsActivation());
    EXPECT_TRUE(Recorder->Messages.last().startsWith(QStringLiteral("Die Daten wurden importiert.")));
    // Cancel: the database is as it was
    form->CancelButtonClick();
  }
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT row_to_json(q)::text FROM RADOQuery q WHERE RADOQueryID = ?"), {ziel}),
            vorher);

  // The import is done again from the start, this time to be saved, since the first one ended with
  // Cancel.
  auto form = Zeigen(ziel);
  ASSERT_TRUE(form->ImportCABFile(cab));
  form->OKButtonClick();
  ASSERT_EQ(form->result(), QDialog::Accepted) << Meldungen();
  EXPECT_EQ(Wert("RADOQueryName", ziel), QStringLiteral("Quelle"));
  EXPECT_EQ(Wert("RADOContextID", ziel), QStringLiteral("5"));
  EXPECT_EQ(Wert("RADOGuid", ziel), QStringLiteral("{QUELLE-GUID}"));
  // The GUID comes from the archive but the folder does not: the definition stays in its own
  // folder, although Zeigen gave the dialog kOrdner.
  EXPECT_EQ(Wert("RADOFolderID", ziel), QString::number(kAnderer));
  EXPECT_EQ(Wert("EMailSubject", ziel), QStringLiteral("Mein Betreff"));
  EXPECT_EQ(Wert("EMailTo", ziel), QStringLiteral("ziel@example.org"));
  EXPECT_EQ(Wert("FTPHost", ziel), QStringLiteral("ftp.example.org"));
  // the archive's source had a workbook that stayed out, and its report is absent: the stored
  // report stays, and no empty workbook appears
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT convert_from(Report, 'UTF8') FROM RADOQuery WHERE RADOQueryID = ?"), {ziel}),
      QString::fromUtf8(report));
  EXPECT_EQ(Wert("XLSXTemplate", ziel), QString());
}

// An archive's script reaches a definition only through an administrator: the demo login, who is
// none, takes the rest of the archive but keeps the stored script and is told so.
TEST_F(TXMLExportDatenFormTest, ArchiveLoadKeepsTheStoredScriptForAnotherUser)
{
  const int quelle =
      Definition(QStringLiteral("Quelle"), QStringLiteral("SQLSelect, UseSQLBatch, SQLBatch, DelphiFunctionCreateData"),
                 {QStringLiteral("FilmID"), 1, QStringLiteral("begin ExecSQL('DELETE FROM Kunde'); end."),
                  QStringLiteral("Fremddaten")},
                 kAnderer);
  const QString cab = fDir.filePath(QStringLiteral("skript.cab"));
  {
    auto form = Zeigen(quelle);
    form->ArchivSpeichernNach(cab);
    form->CancelButtonClick();
  }
  ASSERT_TRUE(QFileInfo::exists(cab)) << Meldungen();
  const QString gespeichert = QStringLiteral("begin Stop; end.");
  const QString hinweis = QStringLiteral("Das Skript der Definition wurde nicht übernommen");
  struct TFall
  {
    bool demo;
    const char* skript; // the stored script after the save, as UseSQLBatch|SQLBatch|DelphiFunctionCreateData
    bool hinweis;
  };
  // The texts come from concat_ws, which leaves out NULL values. The first one therefore ends
  // after the script: the target has no data function, and none may arrive from the archive. The
  // second case shows that an administrator gets all three values.
  const TFall faelle[] = {
      {true, "1|begin Stop; end.", true},
      {false, "1|begin ExecSQL('DELETE FROM Kunde'); end.|Fremddaten", false},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(testing::Message() << "demo " << fall.demo);
    const int ziel = Definition(QStringLiteral("Ziel"), QStringLiteral("UseSQLBatch, SQLBatch"), {1, gespeichert});
    std::unique_ptr<TnoxGlobals> demo;
    if (fall.demo) {
      demo = NewDemoSession();
    }
    {
      // Takes the demo session where there is one and otherwise the current one, so both cases run
      // through the same code. `demo` is declared outside the block and thus outlives this object.
      TUseSession sitzung(demo ? *demo : Session());
      auto form = Zeigen(ziel);
      ASSERT_TRUE(form->ImportCABFile(cab)) << Meldungen();
      Ui::XMLExportDatenPanel& ui = form->Controls();
      EXPECT_EQ(ui.SQLSelectMemo->toPlainText(), QStringLiteral("FilmID"));
      // Checks both directions at once: the stored script must still stand for the demo login and
      // must be gone for the administrator.
      EXPECT_EQ(ui.SQLBatchMemo->toPlainText() == gespeichert, fall.demo);
      EXPECT_EQ(Recorder->Messages.last().contains(hinweis), fall.hinweis) << Meldungen();
      form->OKButtonClick();
      ASSERT_EQ(form->result(), QDialog::Accepted) << Meldungen();
    }
    EXPECT_EQ(Wert("SQLSelect", ziel), QStringLiteral("FilmID"));
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws('|', UseSQLBatch, SQLBatch, DelphiFunctionCreateData) "
                                           "FROM RADOQuery WHERE RADOQueryID = ?"),
                            {ziel}),
              QString::fromUtf8(fall.skript));
    // The target is deleted so that the next case starts again from a fresh definition with the
    // stored script and the same name.
    ExecSQLCommand(QStringLiteral("DELETE FROM RADOQuery WHERE RADOQueryID = ?"), {ziel});
  }
}

// Whatever the disabled script controls hold, the save of a user who is no administrator writes
// the stored script again, and a new definition of his has none. The session is the installation's,
// which the database would let through: the dialog alone keeps the script here.
TEST_F(TXMLExportDatenFormTest, SaveOfAnotherUserWritesTheStoredScript)
{
  Session().SetUserIsAdmin(false);
  const int id = Definition(QStringLiteral("Geschützt"), QStringLiteral("UseSQLBatch, SQLBatch"),
                            {1, QStringLiteral("begin Stop; end.")});
  for (const int fall : {id, 0}) {
    SCOPED_TRACE(testing::Message() << "id " << fall);
    auto form = Zeigen(fall);
    Ui::XMLExportDatenPanel& ui = form->Controls();
    // The new definition gets its own name, and the edited one is given the name it already has,
    // so that nothing but the script fields is in question.
    ui.RADOQueryNameEdit->setText(fall == 0 ? QStringLiteral("Neu") : QStringLiteral("Geschützt"));
    // Setting a control from code works even while it is disabled, so the save meets foreign
    // values that this user could not have typed.
    ui.SQLBatchMemo->setPlainText(QStringLiteral("begin ExecSQL('DELETE FROM Kunde'); end."));
    ui.UseSQLBatchCheckBox->setChecked(true);
    ui.DelphiFunctionCreateDataEdit->setText(QStringLiteral("Fremddaten"));
    form->OKButtonClick();
    ASSERT_EQ(form->result(), QDialog::Accepted) << Meldungen();
  }
  // Joins both rows of the folder in the order of their ids. The edited one gives "1|begin Stop;
  // end."; the new one gives just "0", since concat_ws drops its script and data function, which
  // are NULL.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(concat_ws('|', UseSQLBatch, SQLBatch, "
                                         "DelphiFunctionCreateData), ';' ORDER BY RADOQueryID) FROM RADOQuery "
                                         "WHERE RADOFolderID = ?"),
                          {kOrdner}),
            QStringLiteral("1|begin Stop; end.;0"));
}

TEST_F(TXMLExportDatenFormTest, TheWorkbookQuestionWarnsAndEnterLeavesTheWorkbookOutOfTheArchive)
{
  const int id =
      Definition(QStringLiteral("Vertraulich"), QStringLiteral("UseXLSX, UseXLSXTemplate, XLSXTemplate, SQLNoContext"),
                 {1, 1, QByteArray("PK-vorlage"), QStringLiteral("SELECT 1 AS n")});
  auto form = Zeigen(id);
  const QString cab = fDir.filePath(QStringLiteral("vertraulich.cab"));
  // the message box a user sees, not the recorded question
  Recorder.reset();
  // Set up before the archive is saved, because the message box blocks that call until it is
  // answered. Return presses the default button, which is No, and that has to keep the workbook
  // out.
  TModalDriver enter([](QMessageBox* box) {
    EXPECT_EQ(box->windowTitle(), QStringLiteral("XLSX (Excel) Template speichern"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    EXPECT_TRUE(box->text().contains(QStringLiteral("möglicherweise vertrauliche Daten")));
    QTest::keyClick(box, Qt::Key_Return);
  });
  form->ArchivSpeichernNach(cab);
  EXPECT_TRUE(enter.Shown());
  TCABFile inhalt;
  inhalt.CABFile = cab;
  inhalt.GetContents();
  QStringList namen;
  for (const TCABFileEntry& entry : inhalt.CABFileContents)
    namen << entry.Name;
  // This entry proves that the archive was really written. Without it, the missing workbook could
  // simply mean an empty list.
  EXPECT_TRUE(namen.contains(QStringLiteral("Config.txt"))) << namen.join(u',').toStdString();
  EXPECT_FALSE(namen.contains(QStringLiteral("Template.xlsx")));
  form->CancelButtonClick();
}

TEST_F(TXMLExportDatenFormTest, AnImportedWorkbookNeedsActivationAndTheAuthorsActivationClearsIt)
{
  const int quelle =
      Definition(QStringLiteral("Mit Vorlage"), QStringLiteral("UseXLSX, UseXLSXTemplate, XLSXTemplate, SQLNoContext"),
                 {1, 1, QByteArray("PK-vorlage"), QStringLiteral("SELECT 1 AS n")});
  const int ziel = Definition(QStringLiteral("Empfänger"), {}, {}, kAnderer);
  const QString cab = fDir.filePath(QStringLiteral("vorlage.cab"));
  {
    auto form = Zeigen(quelle);
    // Yes this time: the workbook goes into the archive, so the target receives a template from
    // elsewhere.
    Recorder->Answers = {true};
    form->ArchivSpeichernNach(cab);
    form->CancelButtonClick();
  }
  {
    auto form = Zeigen(ziel);
    ASSERT_TRUE(form->ImportCABFile(cab));
    EXPECT_TRUE(form->XLSXTemplateNeedsActivation());
    EXPECT_TRUE(Recorder->Messages.last().contains(QStringLiteral("Bitte aktivieren Sie die XLSX Vorlage")));
    EXPECT_EQ(form->Controls().XLSXTemplateButton->text(), QStringLiteral("Template aktivieren"));
    // Until the template is activated no new one may be generated either, so the second button is
    // locked along with the flag.
    EXPECT_FALSE(form->Controls().XLSXErzeugenButton->isEnabled());
    form->OKButtonClick();
    ASSERT_EQ(form->result(), QDialog::Accepted) << Meldungen();
  }
  // The flag is stored with the definition. Saving and opening it again must not count as an
  // activation.
  EXPECT_EQ(Wert("XLSXTemplateNeedsActivation", ziel), QStringLiteral("1"));
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT convert_from(XLSXTemplate, 'UTF8') FROM RADOQuery WHERE RADOQueryID = ?"),
                    {ziel}),
      QStringLiteral("PK-vorlage"));

  TUrlCatcher desktop(QStringLiteral("file"));
  auto form = Zeigen(ziel);
  EXPECT_EQ(form->Controls().XLSXTemplateButton->text(), QStringLiteral("Template aktivieren"));
  // One call does two things here: it clears the flag and opens the template's working file on the
  // desktop. The row changes only with the OK that follows.
  form->XLSXTemplateBearbeiten();
  EXPECT_FALSE(form->XLSXTemplateNeedsActivation());
  EXPECT_EQ(form->Controls().XLSXTemplateButton->text(), QStringLiteral("Template bearbeiten"));
  EXPECT_TRUE(form->Controls().XLSXErzeugenButton->isEnabled());
  ASSERT_FALSE(desktop.Opened.isEmpty());
  EXPECT_EQ(desktop.Opened.last().toLocalFile(), form->XLSXTemplateFileName());
  form->OKButtonClick();
  ASSERT_EQ(form->result(), QDialog::Accepted) << Meldungen();
  EXPECT_EQ(Wert("XLSXTemplateNeedsActivation", ziel), QStringLiteral("0"));
}

TEST_F(TXMLExportDatenFormTest, ArchiveGuidOfAnotherExampleIsRefusedThere)
{
  // The folder may already exist in the test database; in that case the insert does nothing and
  // the existing one is used.
  ExecSQLCommand(QStringLiteral("INSERT INTO RADOFolder (RADOFolderID, RADOParentFolderID, RADOFolderName) "
                                "VALUES (800030, 0, 'Beispiele') ON CONFLICT (RADOFolderID) DO NOTHING"));
  const int quelle =
      Definition(QStringLiteral("Beispiel A"), QStringLiteral("RADOGuid"), {QStringLiteral("{BEISPIEL-A}")}, 800030);
  const int imBaum = Definition(QStringLiteral("Beispiel B"), {}, {}, 800030);
  // Lies outside the examples folder. The same archive that is refused for a definition in that
  // folder is accepted here, GUID included.
  const int draussen = Definition(QStringLiteral("Eigenes"));
  const QString cab = fDir.filePath(QStringLiteral("beispiel.cab"));
  {
    auto form = Zeigen(quelle);
    form->ArchivSpeichernNach(cab);
    form->CancelButtonClick();
  }
  {
    auto form = Zeigen(imBaum);
    EXPECT_FALSE(form->ImportCABFile(cab));
    EXPECT_EQ(Recorder->Messages.last(),
              QStringLiteral("Ein Report mit dieser GUID {BEISPIEL-A} ist bereits vorhanden"));
    // The refusal comes before the dialog is filled, so the name still is the definition's own.
    EXPECT_EQ(form->Controls().RADOQueryNameEdit->text(), QStringLiteral("Beispiel B"));
  }
  auto form = Zeigen(draussen);
  EXPECT_TRUE(form->ImportCABFile(cab));
  EXPECT_EQ(form->Controls().RADOGuidEdit->text(), QStringLiteral("{BEISPIEL-A}"));

  // a broken archive: the message, and the dialog as it was
  const QString kaputt = fDir.filePath(QStringLiteral("kaputt.cab"));
  {
    QFile file(kaputt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text begins with the signature of a cabinet file but has no valid structure behind it,
    // so looking at the first four bytes would not be enough to refuse it.
    file.write("MSCF das ist kein Archiv");
  }
  // Opened anew because the dialog before has already been filled by the import and could not show
  // that a failed one changes nothing.
  auto zweite = Zeigen(draussen);
  Recorder->Errors.clear();
  EXPECT_FALSE(zweite->ImportCABFile(kaputt));
  EXPECT_EQ(Recorder->Errors.size(), 1);
  EXPECT_EQ(zweite->Controls().RADOQueryNameEdit->text(), QStringLiteral("Eigenes"));
}

TEST_F(TXMLExportDatenFormTest, F1AndTheTitleBarsHelpButtonOpenTheManual)
{
  ProgramSettings().setValue(QStringLiteral("Einstellungen/HandbuchURL"),
                             QStringLiteral("https://handbuch.example/rado"));
  const auto zurueck = qScopeGuard([] { ProgramSettings().remove(QStringLiteral("Einstellungen/HandbuchURL")); });
  TUrlCatcher browser(QStringLiteral("https"));
  auto form = Zeigen(Definition(QStringLiteral("Hilfe")));
  EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
  // F1 from inside the statement, and the title bar's button
  QTest::keyClick(form->Controls().SQLNoContextMemo, Qt::Key_F1);
  // Qt sends this event when the question mark in the title bar is pressed; sending it directly
  // spares the test from clicking on the window frame.
  QEvent hilfe(QEvent::EnterWhatsThisMode);
  QCoreApplication::sendEvent(form.get(), &hilfe);
  ASSERT_EQ(browser.Opened.size(), 2) << Meldungen();
  EXPECT_EQ(browser.Opened.first().toString(), QStringLiteral("https://handbuch.example/rado"));
  // The key was pressed in the statement's memo and must open the manual without leaving anything
  // in the text.
  EXPECT_TRUE(form->Controls().SQLNoContextMemo->toPlainText().isEmpty());
}

TEST_F(TXMLExportDatenFormTest, PagesOfTheEditor)
{
  const int id = Definition(
      QStringLiteral("Filmliste"),
      QStringLiteral("SQLNoContext, UseSQLBatch, SQLBatch, UseXML, UseFTP, FTPHost, FTPPort, TargetDir, Beschreibung"),
      {QStringLiteral("SELECT FilmID, Titel\nFROM qryFilm\nWHERE FilmNr > 0 -- nur echte\nORDER BY Titel"), 1,
       QStringLiteral("procedure onCreateTempTable;\nbegin\n  // Tabellen vorbereiten\nend;\n\nbegin\nend."), 1, 1,
       QStringLiteral("ftp.example.org"), 21, QStringLiteral("/srv/export/filme.xml"),
       QStringLiteral("Alle Filme mit Titel.")});
  auto form = Zeigen(id);
  Ui::XMLExportDatenPanel& ui = form->Controls();
  // Pages are brought to the front one after the other and their events worked off before each
  // picture, or it could still show the previous page.
  for (QWidget* seite : {ui.SQLPage, ui.ScriptPage, ui.ExportPage, ui.XMLPage, ui.FTPPage, ui.MailPage}) {
    ui.SeitenTabWidget->setCurrentWidget(seite);
    QCoreApplication::processEvents();
    KeepScreenshot(*form, QStringLiteral("rado-editor-%1.png").arg(seite->objectName()));
  }
  auto kontext = Zeigen(Definition(QStringLiteral("Kontext"), QStringLiteral("RADOContextID"), {5}));
  QCoreApplication::processEvents();
  KeepScreenshot(*kontext, QStringLiteral("rado-editor-kontext.png"));
  // count() includes hidden tabs, so the number does not depend on which pages this definition and
  // this user get to see.
  EXPECT_EQ(ui.SeitenTabWidget->count(), 13);
}
