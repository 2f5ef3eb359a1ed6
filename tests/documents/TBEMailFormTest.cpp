// The mail compose dialog: which buttons may send, the result numbers the callers compare with, the
// attachment list read from a ";" text, opening copies of the attachments, and the mail-test mode.

#include "documents/printjobs/TBEMailFormUnit.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

namespace {

// ASSERT_TRUE leaves a function without a value, so this must return void; a failure ends the
// helper but not the calling test. The file is flushed and closed when it goes out of scope.
void WriteFile(const QString& path, const QByteArray& content)
{
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
}

// A file that cannot be opened reads as empty, so comparing it with expected text fails instead of
// crashing.
QByteArray Content(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Shows the dialog modally and lets `act` work on it once it is up; the dialog's result.
int ShowAndAct(TTBEMailForm& form, const std::function<void()>& act)
{
  // The zero timer fires only once exec() runs its event loop, so `act` meets an open dialog.
  QTimer::singleShot(0, &form, act);
  // Ends a dialog that nobody closed after five seconds, so a failing test cannot hang; -1 matches
  // none of the expected results. With the form as context, the timer dies with it.
  QTimer::singleShot(5000, &form, [&form] { form.done(-1); });
  return form.exec();
}

// Adds nothing to the database fixture but gives these tests their own group name.
class TTBEMailFormTest : public TDatabaseTest
{};

} // namespace

TEST_F(TTBEMailFormTest, SendingNeedsARecipientThatIsNotBlank)
{
  struct TFall
  {
    const char* to;
    bool enabled;
  };
  // Spaces, line breaks and tabs count as blank. The last case starts with a blank entry but has
  // an address after the semicolon, so the text as a whole may be sent.
  const TFall faelle[] = {
      {"", false}, {" ", false}, {" \n\t", false}, {"kino@example.org", true}, {"  ;kino@example.org", true}};
  TTBEMailForm form;
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.to);
    // The dialog is never shown here, so SetTo itself has to update the buttons.
    form.SetTo(QString::fromUtf8(fall.to));
    EXPECT_EQ(form.OKButton()->isEnabled(), fall.enabled);
    EXPECT_EQ(form.YesToAllButton()->isEnabled(), fall.enabled);
    // Skipping and cancelling need no recipient and stay available in every case.
    EXPECT_TRUE(form.NoToAllButton()->isEnabled());
    EXPECT_TRUE(form.AbbruchButton()->isEnabled());
  }
}

TEST_F(TTBEMailFormTest, OpensWithoutRecipientWithTheSendButtonsOffAndTypingAnAddressTurnsThemOn)
{
  TTBEMailForm form;
  // Each flag starts at the opposite of what is expected, so the test fails if the callback never
  // runs.
  bool vorher = true, nachLeerzeichen = true, nachAdresse = false;
  ShowAndAct(form, [&] {
    vorher = form.OKButton()->isEnabled() || form.YesToAllButton()->isEnabled();
    // Typing goes through the edit field and not SetTo, which proves that the buttons follow
    // changes made by the user.
    form.ToEdit()->insertPlainText(QStringLiteral(" "));
    nachLeerzeichen = form.OKButton()->isEnabled();
    form.ToEdit()->insertPlainText(QStringLiteral("kino@example.org"));
    nachAdresse = form.OKButton()->isEnabled() && form.YesToAllButton()->isEnabled();
    form.AbbruchButton()->click();
  });
  EXPECT_FALSE(vorher);
  EXPECT_FALSE(nachLeerzeichen);
  EXPECT_TRUE(nachAdresse);
}

TEST_F(TTBEMailFormTest, EachButtonClosesWithTheNumberTheCallersCompareWith)
{
  struct TFall
  {
    // A pointer to the getter lets one loop press a different button on a fresh dialog each time.
    QPushButton* (TTBEMailForm::*button)() const;
    int result;
  };
  // The numbers are written out because callers depend on the values; renumbering the results must
  // fail here.
  const TFall faelle[] = {{&TTBEMailForm::OKButton, 1},
                          {&TTBEMailForm::YesToAllButton, 12},
                          {&TTBEMailForm::NoToAllButton, 13},
                          {&TTBEMailForm::AbbruchButton, 2}};
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.result);
    TTBEMailForm form;
    // Without a recipient the send buttons are disabled, click() would do nothing, and the dialog
    // would run into the timeout.
    form.SetTo(QStringLiteral("kino@example.org"));
    form.SetSubject(QStringLiteral("Rechnungen (PDF)"));
    const int result = ShowAndAct(form, [&] {
      form.SubjectEdit()->setText(QStringLiteral("Rechnungen geändert"));
      (form.*fall.button)()->click();
    });
    EXPECT_EQ(result, fall.result);
    EXPECT_EQ(form.Subject(), QStringLiteral("Rechnungen geändert")) << "the caller reads the edits back";
  }
  TTBEMailForm esc;
  esc.SetTo(QStringLiteral("kino@example.org"));
  // Calling reject() covers both ways, since QDialog routes the Esc key and the close box through
  // it.
  EXPECT_EQ(ShowAndAct(esc, [&] { esc.reject(); }), mrEMailAbbruch) << "Esc and the close box cancel";
}

TEST_F(TTBEMailFormTest, AttachmentTextIsSplitAtSemicolonsAndBlankEntriesAreDropped)
{
  TTBEMailForm form;
  // The text splits into five parts, "/tmp/a.pdf", an empty one, "/tmp/b.xml", a space and an
  // empty one, of which two remain.
  form.SetAnhang(QStringLiteral("/tmp/a.pdf;;/tmp/b.xml; ;"));
  EXPECT_EQ(form.AnhangDateien(), (QStringList{QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b.xml")}));
  // The form is not shown, so isVisible() would be false anyway; isVisibleTo tells whether the
  // memo would appear along with the form.
  EXPECT_FALSE(form.AnhangMemo()->isVisibleTo(&form));
  // A second call replaces the list instead of adding to it. Blanks decide whether an entry is
  // dropped but are not trimmed from one that stays.
  form.SetAnhang(QStringLiteral(" /tmp/c.pdf"));
  EXPECT_EQ(form.AnhangDateien(), QStringList{QStringLiteral(" /tmp/c.pdf")}) << "lines are kept as written";
}

TEST_F(TTBEMailFormTest, OpeningTheAttachmentsOpensCopiesAndEditingOneLeavesTheOriginal)
{
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("R-261213-1015.pdf"));
  const QString xml = dir.filePath(QStringLiteral("R-261213-1015.xml"));
  WriteFile(pdf, "%PDF-1.4 original");
  WriteFile(xml, "<etransfer/>");
  TTBEMailForm form;
  QStringList geoeffnet;
  // Records the paths instead of starting a viewer, which also gives the test access to the
  // copies.
  form.OpenFile = [&](const QString& path) { geoeffnet << path; };
  form.SetAnhang(pdf + QStringLiteral(";;") + xml);
  form.AnhangButtonClick();

  ASSERT_EQ(geoeffnet.size(), 2);
  // The copies keep their extension, since the system picks the program to open them by it.
  EXPECT_TRUE(geoeffnet[0].endsWith(QStringLiteral(".pdf")));
  EXPECT_TRUE(geoeffnet[1].endsWith(QStringLiteral(".xml")));
  EXPECT_NE(geoeffnet[0], pdf);
  EXPECT_NE(geoeffnet[0], geoeffnet[1]);
  EXPECT_EQ(Content(geoeffnet[0]), QByteArray("%PDF-1.4 original"));
  // Overwrites the copy as an editing user would; the source files must still hold their old
  // content.
  WriteFile(geoeffnet[0], "vom Benutzer geändert");
  EXPECT_EQ(Content(pdf), QByteArray("%PDF-1.4 original"));
  EXPECT_EQ(Content(xml), QByteArray("<etransfer/>"));
}

TEST_F(TTBEMailFormTest, AMissingAttachmentIsNamedAndTheOthersStillOpen)
{
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("da.pdf"));
  WriteFile(pdf, "%PDF");
  TFormServicesRecorder recorder;
  TTBEMailForm form;
  QStringList geoeffnet;
  form.OpenFile = [&](const QString& path) { geoeffnet << path; };
  // The missing file comes first, so the second one opens only if the loop carries on after the
  // failure.
  form.SetAnhang(dir.filePath(QStringLiteral("fehlt.pdf")) + QLatin1Char(';') + pdf);
  form.AnhangButtonClick();
  EXPECT_EQ(geoeffnet.size(), 1);
  ASSERT_EQ(recorder.Messages.size(), 1);
  EXPECT_TRUE(recorder.Messages[0].contains(QStringLiteral("fehlt.pdf")));
}

TEST_F(TTBEMailFormTest, MailTestModePutsTheTestMailboxFirstOnceAndMarksTheCaption)
{
  Session().SetMailtest(true);
  struct TFall
  {
    QString to;
    QString erwartet;
  };
  // The mailbox is put in front, is not added again when already there, and with no recipient
  // leaves a trailing semicolon.
  const TFall faelle[] = {
      {QStringLiteral("kino@example.org"), QStringLiteral("mailtest@localhost;kino@example.org")},
      {QStringLiteral("mailtest@localhost;kino@example.org"), QStringLiteral("mailtest@localhost;kino@example.org")},
      {QString(), QStringLiteral("mailtest@localhost;")}};
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.to.toStdString());
    TTBEMailForm form;
    form.SetTo(fall.to);
    QString caption;
    ShowAndAct(form, [&] {
      // The title is read while the dialog is open, the recipient after it has closed, so the
      // latter is what a caller would get.
      caption = form.windowTitle();
      form.AbbruchButton()->click();
    });
    EXPECT_EQ(caption, QStringLiteral("E-Mail - MAILTEST"));
    EXPECT_EQ(form.To(), fall.erwartet);
  }
}

// The filled mail dialog as the user sees it before sending: sender, recipients, subject and text
// stand in sight, the one-line fields whole.
TEST_F(TTBEMailFormTest, FilledDialogShowsTheMail)
{
  TTBEMailForm form;
  form.SetVersender(QStringLiteral("Diese Nachricht wird über den E-Mail-Server von <b>Verleih Nord</b> versendet"));
  form.SetTo(QStringLiteral("dispo@kino-sued.example"));
  form.SetCC(QStringLiteral("buchhaltung@kino-sued.example"));
  form.SetSubject(QStringLiteral("Terminbestätigungen (PDF)"));
  form.SetBody(QStringLiteral("=============================================\nEnthaltene TBs:\n\n"
                              "TB 2026/17 | 18.12.-24.12. | Nordlicht | Linz\n"
                              "============================================="));
  form.SetAnhang(QStringLiteral("/tmp/VN TB-261213-1015.pdf"));
  QImage picture;
  ShowAndAct(form, [&] {
    // The picture is taken inside the running dialog, when the layout has its final sizes; the
    // checks below measure the fields against it.
    picture = form.grab().toImage();
    for (const QWidget* feld :
         std::initializer_list<const QWidget*>{form.VersenderLabel(), form.ToEdit(), form.CCEdit(), form.SubjectEdit(),
                                               form.BodyEdit(), form.OKButton(), form.AbbruchButton()})
      ExpectSeen(feld, picture);
    ExpectTextFits(form.SubjectEdit(), form.SubjectEdit()->text(), 6);
    ExpectTextFits(form.ToEdit(), form.ToEdit()->toPlainText(), 6);
    // A scroll bar maximum of 0 means there is nothing to scroll, so the five lines of the body
    // fit.
    EXPECT_EQ(form.BodyEdit()->verticalScrollBar()->maximum(), 0) << "the whole text in sight";
    form.AbbruchButton()->click();
  });
  // A null image means the callback never ran, in which case the checks inside it did not run
  // either.
  ASSERT_FALSE(picture.isNull());
  KeepScreenshot(picture, QStringLiteral("printmail-maildialog.png"));
}
