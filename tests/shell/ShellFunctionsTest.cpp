// Shell routines: the mail address, window positions in the settings, the working folders, messages
// and questions in silent mode, context questions and the internal PDF viewer, all offscreen.

#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxMessageDialogUnit.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/FormServicesUnit.h"
#include "shell/PDFViewerFormUnit.h"
#include "shell/ShellFunctionsUnit.h"
#include "support/ModalDriver.h"
#include "support/TestDatabase.h"
#include "support/UrlCatcher.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtGui/QGuiApplication>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QScreen>
#include <QtPdf/QPdfDocument>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace {

// Calls the shell routines and checks what they leave behind: URLs caught on their way to the
// desktop, settings entries, folders on disk, answered dialogs and lines of the start-up log.
// Tests that depend on session state put a TnoxGlobals in use through TUseSession and then switch
// its flags, such as SilentMode, to steer the routine down one path or the other. A TModalDriver
// has to exist before the call that opens a dialog, because that call returns only once the dialog
// is closed. Tests that install the shell's form services reset them at the end, so that later
// tests do not inherit them.
QSettings Settings()
{
  return QSettings(QStringLiteral("Brasko"), QStringLiteral("Mirandol"));
}

// ---- mail ------------------------------------------------------------------------------------

TEST(OpenMailTo, FieldsJoinedAndEncoded)
{
  struct TCase
  {
    const char* Recipient;
    const char* Cc;
    const char* Bcc;
    const char* Subject;
    const char* Expected;
  };
  // An empty or blank field is left out together with its separator, so the first field present
  // follows "?" and later ones "&". Inside a value the reserved characters must be escaped: in
  // "Dick & Doof #2? Ärger" a bare "&" would start a new field and "#" the fragment. "Ä" becomes
  // its two UTF-8 bytes, %C3%84.
  const TCase cases[] = {
      {"kasse@kino.de", "", "", "", "mailto:kasse@kino.de"},
      {"kasse@kino.de", "", "B@x.de", "S", "mailto:kasse@kino.de?bcc=B%40x.de&Subject=S"},
      {"kasse@kino.de", "c@x.de", "", "S", "mailto:kasse@kino.de?cc=c%40x.de&Subject=S"},
      {"kasse@kino.de", "  ", "", "Abrechnung", "mailto:kasse@kino.de?Subject=Abrechnung"},
      {"kasse@kino.de", "", "", "Dick & Doof #2? Ärger",
       "mailto:kasse@kino.de?Subject=Dick%20%26%20Doof%20%232%3F%20%C3%84rger"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    const QUrl url = MailToUrl(QString::fromUtf8(c.Recipient), QString::fromUtf8(c.Cc), QString::fromUtf8(c.Bcc),
                               QString::fromUtf8(c.Subject));
    // FullyEncoded keeps the percent escapes in the text; the default form of toString decodes
    // some of them and would hide a difference.
    EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromLatin1(c.Expected));
  }
}

TEST(OpenMailTo, MailProgramReceivesTheTextsUnchanged)
{
  TUrlCatcher desktop(QStringLiteral("mailto"));
  // Characters with a meaning of their own in a URL: if "&" went out bare, the subject would end
  // at "Rechnung 12".
  const QString subject = QStringLiteral("Rechnung 12&13 für Kino \"Löwe\" + Co?");
  OpenMailTo(QStringLiteral("kasse@kino.de"), QStringLiteral("a@b.de;c@d.de"), QString(), subject);
  ASSERT_EQ(desktop.Opened.size(), 1);
  const QUrlQuery query(desktop.Opened.constFirst());
  EXPECT_EQ(desktop.Opened.constFirst().path(), QStringLiteral("kasse@kino.de"));
  EXPECT_EQ(query.queryItemValue(QStringLiteral("cc"), QUrl::FullyDecoded), QStringLiteral("a@b.de;c@d.de"));
  EXPECT_EQ(query.queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded), subject);
  // Two items are cc and Subject: the null Bcc adds no empty field, and the "&" in the subject has
  // not split off a third.
  EXPECT_EQ(query.queryItems().size(), 2);
}

// ---- window positions ------------------------------------------------------------------------

TEST(FormPosition, StoredValuesAreKeptOnScreen)
{
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  const int w = screen.width();
  const int h = screen.height();
  struct TCase
  {
    int Left;
    int Top;
    int ReadLeft;
    int ReadTop;
  };
  // Left and top are judged separately. A value from 0 up to the screen size minus 300 is kept,
  // and anything outside becomes 10. On a screen 1920 wide, 1620 stays and 1621 is read as 10; in
  // the last case the left 120 survives although the top is replaced.
  const TCase cases[] = {
      {-20, 50, 10, 50},       {0, 0, 0, 0}, {w - 300, h - 300, w - 300, h - 300}, {w - 299, -1, 10, 10},
      {120, h - 299, 120, 10},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Left) + "/" + std::to_string(c.Top));
    // Written straight into the settings under the form's name plus _Left and _Top, so that
    // reading is checked independently of SaveFormPosition. Each temporary QSettings shares its
    // values with others of the same name in this process.
    Settings().setValue(QStringLiteral("Forms/TestForm_Left"), c.Left);
    Settings().setValue(QStringLiteral("Forms/TestForm_Top"), c.Top);
    int left = 0;
    int top = 0;
    LoadFormPosition(QStringLiteral("TestForm"), left, top);
    EXPECT_EQ(left, c.ReadLeft);
    EXPECT_EQ(top, c.ReadTop);
  }
}

// Relies on the settings holding no entry for this form name at the start.
TEST(FormPosition, NothingStoredAndNothingSaved)
{
  TnoxGlobals session;
  TUseSession use(session);
  int left = 0;
  int top = 0;
  LoadFormPosition(QStringLiteral("NieGesehen"), left, top);
  // With nothing stored the result is -1, which a caller can tell from a stored position: a stored
  // negative value is read as 10.
  EXPECT_EQ(left, -1);
  EXPECT_EQ(top, -1);

  // With this flag off, saving must not even create the key; the same call with the flag on then
  // stores both values.
  session.FormdatenSpeichern = false;
  SaveFormPosition(QStringLiteral("NieGesehen"), 100, 120);
  EXPECT_FALSE(Settings().contains(QStringLiteral("Forms/NieGesehen_Left")));

  session.FormdatenSpeichern = true;
  SaveFormPosition(QStringLiteral("NieGesehen"), 100, 120);
  LoadFormPosition(QStringLiteral("NieGesehen"), left, top);
  EXPECT_EQ(left, 100);
  EXPECT_EQ(top, 120);
  // Reads the key itself, since a round trip through save and load would also succeed if both used
  // the same wrong name.
  EXPECT_EQ(Settings().value(QStringLiteral("Forms/NieGesehen_Top")).toInt(), 120);
}

// ---- folders ---------------------------------------------------------------------------------

class LocalFoldersTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fSession.SetDatenbankname(QStringLiteral("zrordnertest"));
    fSession.SilentMode = true;
  }
  // Declared before fUse, which is built from it: members are constructed in this order and
  // destroyed in reverse, so the session outlives its use.
  TnoxGlobals fSession;
  TUseSession fUse{fSession};
};

TEST_F(LocalFoldersTest, CreatesTheWorkingFoldersAndEmptiesTemp)
{
  const QDir data(GetUserDataFolder());
  const QDir temp(GetUserTempFolder());
  // A leftover folder gives the emptying something to remove. TBDruck lies in the same temp folder
  // and must exist afterwards, so the emptying has to come before it is created.
  ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("alt"))));
  ASSERT_TRUE(EnsureLocalFolders());
  for (const char* folder : {"Reports", "Dokumente", "Filters", "Reports/Benutzer", "QueryExecutor"})
    EXPECT_TRUE(QFileInfo(data.filePath(QString::fromLatin1(folder))).isDir()) << folder;
  EXPECT_TRUE(QFileInfo(temp.filePath(QStringLiteral("TBDruck"))).isDir());
  EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("alt"))));
  EXPECT_TRUE(fSession.ZRLog().isEmpty());
}

TEST_F(LocalFoldersTest, StopsAtTheFirstFolderThatCannotBeMade)
{
  const QDir data(GetUserDataFolder());
  // Opening a QFile for writing does not create parent folders, so the data folder must exist
  // before the blocking file can be placed in it.
  ASSERT_TRUE(QDir().mkpath(data.path()));
  // A plain file that already has the folder's name makes creating "Dokumente" fail. Reports comes
  // earlier and is made; Filters and QueryExecutor come later and must be missing.
  QFile blocker(data.filePath(QStringLiteral("Dokumente")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  EXPECT_FALSE(EnsureLocalFolders());
  EXPECT_TRUE(QFileInfo(data.filePath(QStringLiteral("Reports"))).isDir());
  EXPECT_FALSE(QFileInfo::exists(data.filePath(QStringLiteral("Filters"))));
  EXPECT_FALSE(QFileInfo::exists(data.filePath(QStringLiteral("QueryExecutor"))));
  // silent mode: logged, not shown
  ASSERT_EQ(fSession.ZRLog().size(), 1);
  EXPECT_EQ(fSession.ZRLog().constFirst(), QStringLiteral("Fehler beim Erstellen von ")
                                               + QDir::toNativeSeparators(data.filePath(QStringLiteral("Dokumente"))));
}

// ---- messages --------------------------------------------------------------------------------

TEST(ShowMessageOrLog, BoxOutsideSilentModeLogOtherwise)
{
  TnoxGlobals session;
  TUseSession use(session);
  TModalDriver box(QMessageBox::Ok);
  ShowMessageOrLog(QStringLiteral("Bitte prüfen"));
  EXPECT_TRUE(box.Shown());
  EXPECT_EQ(box.Text(), QStringLiteral("Bitte prüfen"));
  EXPECT_TRUE(session.ZRLog().isEmpty());

  session.SilentMode = true;
  TModalDriver none;
  // The log keeps one line per message, so the line break turns into a space.
  ShowMessageOrLog(QStringLiteral("Zeile 1\nZeile 2"));
  EXPECT_FALSE(none.Shown());
  EXPECT_EQ(session.ZRLog(), QStringList{QStringLiteral("Zeile 1 Zeile 2")});
}

TEST(ShellQuestions, SilentModeLogsEachQuestionWithTheAnswerItTakesAndOpensNoBox)
{
  TnoxGlobals session;
  TUseSession use(session);
  InstallShellFormServices();
  session.SilentMode = true;
  {
    // Closes a box that should not appear, so a mistake ends in the failed check on Shown()
    // instead of a test that waits for an answer.
    TModalDriver none([](QWidget* dialog) { dialog->close(); });
    EXPECT_FALSE(noxFormServices().AskYesNo(QStringLiteral("Soll der Einsatz\nwirklich storniert werden?"),
                                            QStringLiteral("Information")));
    EXPECT_EQ(noxFormServices().AskYesNoCancel(QStringLiteral("Wollen Sie das Filterpreset\r\nNord\r\nüberschreiben?"),
                                               QStringLiteral("Achtung!")),
              TnoxAntwort::Abbrechen);
    EXPECT_FALSE(none.Shown());
  }
  // One line per question, in the order asked. A "\r\n" counts as a single break and gives one
  // space, not two. Silent mode takes the answer that changes nothing: Nein for yes/no, Abbrechen
  // where cancelling is offered.
  EXPECT_EQ(session.ZRLog(),
            (QStringList{QStringLiteral("Soll der Einsatz wirklich storniert werden? — Antwort im stillen Modus: Nein"),
                         QStringLiteral("Wollen Sie das Filterpreset Nord überschreiben? — Antwort im stillen Modus: "
                                        "Abbrechen")}));

  // outside silent mode the box asks and nothing is logged
  session.SilentMode = false;
  TModalDriver driver([](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    // A failed ASSERT leaves just this lambda, not the test, but it does so before the null
    // pointer is used.
    ASSERT_NE(box, nullptr);
    // Clicks No rather than closing the box, so that the expected Nein can be told apart from
    // Abbrechen.
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(noxFormServices().AskYesNoCancel(QStringLiteral("Überschreiben?"), QStringLiteral("Achtung!")),
            TnoxAntwort::Nein);
  EXPECT_TRUE(driver.Shown());
  // Still the two lines from the silent part above.
  EXPECT_EQ(session.ZRLog().size(), 2);
  ResetFormServices();
}

// A refusal's warning shows its caption in a warning box; in silent mode it is a line of the start-up
// log and no box opens.
TEST(ShellQuestions, WarningShowsItsCaptionOrIsLoggedInSilentMode)
{
  TnoxGlobals session;
  TUseSession use(session);
  InstallShellFormServices();
  QString titel;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  {
    TModalDriver driver([&](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      // Title and icon are copied out while the box is open, because they are checked after
      // ShowWarning has returned.
      titel = box->windowTitle();
      icon = box->icon();
      box->button(QMessageBox::Ok)->click();
    });
    noxFormServices().ShowWarning(QStringLiteral("Bitte erst drucken!"), QStringLiteral("Nicht möglich!"));
    EXPECT_TRUE(driver.Shown());
  }
  EXPECT_EQ(titel, QStringLiteral("Nicht möglich!"));
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_TRUE(session.ZRLog().isEmpty());

  session.SilentMode = true;
  TModalDriver none([](QWidget* dialog) { dialog->close(); });
  noxFormServices().ShowWarning(QStringLiteral("Bitte erst drucken!"), QStringLiteral("Nicht möglich!"));
  EXPECT_FALSE(none.Shown());
  // Caption and text share one log line, joined by a space.
  EXPECT_EQ(session.ZRLog(), QStringList{QStringLiteral("Nicht möglich! Bitte erst drucken!")});
  ResetFormServices();
}

TEST(ShowContextDialog, RememberedAnswerAndSilentMode)
{
  TnoxGlobals session;
  TUseSession use(session);
  const int kontakt = static_cast<int>(TnoxMessageDialogContext::KontaktGemerkt);
  TModalDriver driver([](QWidget* dialog) {
    // Ticking the box before OK makes the answer 1 stick for this context and the number 3, which
    // the next call relies on.
    dialog->findChild<QCheckBox*>(QStringLiteral("MerkenCheckBox"))->setChecked(true);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
  });
  EXPECT_EQ(ShowContextDialog(kontakt, 3), 1);
  EXPECT_TRUE(driver.Shown());
  EXPECT_EQ(ShowContextDialog(TnoxMessageDialogContext::KontaktGemerkt, 3), 1); // remembered: no dialog
  EXPECT_EQ(ShowContextDialog(99, 3), 0);

  session.SilentMode = true;
  // Drops the remembered 1, so the next call has to decide without it: silent mode gives 0 and
  // logs the question's text.
  ResetContextDialog(kontakt, 3);
  TModalDriver none;
  EXPECT_EQ(ShowContextDialog(kontakt, 3), 0);
  EXPECT_FALSE(none.Shown());
  ASSERT_EQ(session.ZRLog().size(), 1);
  EXPECT_TRUE(session.ZRLog().constFirst().startsWith(QStringLiteral("Sie können den ausgewählten Kontakt")));
}

// ---- PDF -------------------------------------------------------------------------------------

class ShowPDFTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fFolder.isValid());
    fSession.InternePDFAnzeigeMenuChecked = true;
  }

  // Writes a PDF with the given number of pages and returns its path. The writer starts with one
  // page, so newPage runs from the second on: three pages take two calls. The painter is declared
  // after the writer and therefore destroyed first, which ends the drawing, and the file is
  // complete once the method returns.
  QString WritePdf(const QString& name, int pages)
  {
    const QString path = fFolder.filePath(name);
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
      if (page > 1)
        writer.newPage();
      painter.drawText(200, 200, QStringLiteral("Seite %1").arg(page));
    }
    return path;
  }

  QTemporaryDir fFolder;
  TnoxGlobals fSession;
  TUseSession fUse{fSession};
};

TEST_F(ShowPDFTest, ViewerShowsTheDocumentAndKeepsItsPlace)
{
  // The upper-case extension must also lead to the internal viewer.
  const QString path = WritePdf(QStringLiteral("Rechnung.PDF"), 3);
  int pages = 0;
  TModalDriver first([&pages](TPDFViewerForm* viewer) {
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("PDF Viewer"));
    pages = viewer->Document()->pageCount();
    // Sets a position and size before closing; the second viewer must open with exactly these. The
    // first is closed through Panel1, the second through its menu, so both ways out are exercised.
    viewer->setGeometry(140, 90, 500, 600);
    viewer->findChild<QPushButton*>(QStringLiteral("Panel1"))->click();
  });
  ShowPDF(path);
  ASSERT_TRUE(first.Shown());
  EXPECT_EQ(pages, 3);

  QRect reopened;
  TModalDriver second([&reopened](TPDFViewerForm* viewer) {
    reopened = viewer->geometry();
    viewer->SchliessenMenu->trigger();
  });
  ShowPDF(path);
  ASSERT_TRUE(second.Shown());
  EXPECT_EQ(reopened, QRect(140, 90, 500, 600));
}

TEST_F(ShowPDFTest, OtherFilesAndSwitchedOffViewerGoToTheDesktop)
{
  TUrlCatcher desktop(QStringLiteral("file"));
  const QString pdf = WritePdf(QStringLiteral("Liste.pdf"), 1);
  // Just a path, with no file behind it: the catcher records the URL and nothing is opened.
  const QString sheet = fFolder.filePath(QStringLiteral("Liste.xlsx"));
  TModalDriver none;
  ShowPDF(sheet);
  // The first call went to the desktop because of its extension; this PDF goes there because the
  // option is now off.
  fSession.InternePDFAnzeigeMenuChecked = false;
  ShowPDF(pdf);
  EXPECT_FALSE(none.Shown());
  ASSERT_EQ(desktop.Opened.size(), 2);
  EXPECT_EQ(desktop.Opened.at(0).toLocalFile(), sheet);
  EXPECT_EQ(desktop.Opened.at(1).toLocalFile(), pdf);
}

// A desktop with no program to show files: nothing on the search path that could launch one.
class TNoDesktopProgram
{
public:
  // Saves both variables before changing them. They belong to the whole process, so the change
  // holds for everything it starts until this object goes out of scope.
  TNoDesktopProgram() : fPath(qgetenv("PATH")), fBrowser(qgetenv("BROWSER"))
  {
    qputenv("PATH", fEmpty.path().toLocal8Bit());
    qunsetenv("BROWSER");
  }
  ~TNoDesktopProgram()
  {
    qputenv("PATH", fPath);
    // A BROWSER that was not set stays unset instead of coming back as an empty variable.
    if (!fBrowser.isEmpty())
      qputenv("BROWSER", fBrowser);
  }

private:
  QTemporaryDir fEmpty;
  QByteArray fPath;
  QByteArray fBrowser;
};

// With the viewer option off and no program on the desktop, a PDF still shows, in the program's own
// viewer; any other file, and a PDF the viewer cannot read, is named with the place where it lies.
TEST_F(ShowPDFTest, WithoutADesktopProgramThePdfShowsInTheViewerAndOtherFilesAreNamed)
{
  // Must live to the end of the test, since each ShowPDF below has to find the desktop without a
  // program.
  const TNoDesktopProgram noProgram;
  fSession.InternePDFAnzeigeMenuChecked = false;
  fSession.SilentMode = false;
  const QString pdf = WritePdf(QStringLiteral("Vorschau.pdf"), 2);
  // Confirms the precondition: if the desktop could open the file, the fallback to the viewer
  // would not be reached.
  ASSERT_FALSE(QDesktopServices::openUrl(QUrl::fromLocalFile(pdf))) << "the desktop opened the file itself";

  int pages = 0;
  TModalDriver viewer([&pages](TPDFViewerForm* form) {
    pages = form->Document()->pageCount();
    form->SchliessenMenu->trigger();
  });
  ShowPDF(pdf);
  ASSERT_TRUE(viewer.Shown());
  EXPECT_EQ(pages, 2);

  const QString sheet = fFolder.filePath(QStringLiteral("Liste.xlsx"));
  const QString broken = fFolder.filePath(QStringLiteral("kaputt.pdf"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("kein PDF");
  file.close();
  // The two paths reach the same message differently: the sheet is no PDF and has no viewer to
  // fall back on, while the broken file has the right extension but unreadable content.
  for (const QString& path : {sheet, broken}) {
    TModalDriver box(QMessageBox::Ok);
    ShowPDF(path);
    ASSERT_TRUE(box.Shown()) << path.toStdString();
    EXPECT_EQ(box.Text(), QStringLiteral("Auf diesem Computer ist kein Programm eingerichtet, das diese Datei "
                                         "anzeigt.\r\nDie Datei liegt hier:\r\n")
                              + QDir::toNativeSeparators(path));
  }
}

TEST_F(ShowPDFTest, UnreadableFileShowsAnError)
{
  const QString broken = fFolder.filePath(QStringLiteral("kaputt.pdf"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("kein PDF");
  file.close();
  fSession.SilentMode = false;
  TModalDriver box(QMessageBox::Ok);
  ShowPDF(broken);
  EXPECT_TRUE(box.Shown());
  // SetUp leaves the viewer option on, so the text differs from the one for a missing desktop
  // program: it reports the failed opening and gives the path as passed in.
  EXPECT_EQ(box.Text(), QStringLiteral("Die Datei %1 konnte nicht als PDF geöffnet werden.").arg(broken));
}

} // namespace
