// "Was gibt es Neues?": the article cut out of the version page, served by a real HTTP server on
// 127.0.0.1 or read from a file: address, the error page when the load or the format fails, and
// "lastinfoversion" remembered only after a successful load.

#include "app/VersionsInfoForm.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxTypes.h"
#include "support/ExpectThrow.h"
#include "support/ScreenCheck.h"
#include "support/TestDatabase.h"
#include "support/TestHttpServer.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>

namespace {

// Checks the version article from the raw page down to the dialog. One test calls ArticleHtml
// directly on page text; the fixture tests write an address into QSettings, construct the form,
// show it and then read the browser's text, FOpenOK and the remembered version. QSettings is the
// channel in both directions, so an address has to be stored before the form that should use it is
// built. The pages below serve as input for both kinds of test.
const QByteArray kPage = "<html><head><title>Versionen</title></head><body><div class=\"kopf\">Forum</div>\n"
                         "<BLOCKQUOTE class=\"blogcontent restore floatcontainer\">\n"
                         "  <p>Version 6.501: Telefonliste und Infofenster.</p>\n"
                         "  <p>Schöne Grüße</p>\n"
                         "</blockquote><div>Fuß</div></body></html>";
const QByteArray kPageWithoutBlock = "<html><body><blockquote class=\"anders\">Nichts</blockquote></body></html>";

// QSettings cannot be copied; returning it by value works because the returned temporary is
// constructed directly in the caller. Several QSettings objects for the same organisation and
// application see each other's changes within one process, so a fresh one per call is enough.
QSettings Settings()
{
  return QSettings(QStringLiteral("Brasko"), QStringLiteral("Mirandol"));
}

TEST(TVersionsInfoFormArticle, CutsTheBlogBlockOrRaisesTheFormatMessage)
{
  // The opening tag is upper case and the closing one lower case, so the cut must not depend on
  // the case of the tags. The heading is put in front, white space at both ends of the block is
  // dropped, and the line break with its two blanks between the paragraphs stays.
  EXPECT_EQ(TVersionsInfoForm::ArticleHtml(QString::fromUtf8(kPage)),
            QStringLiteral("<b>Was gibt es Neues im Mirandol?</b><br><br><p>Version 6.501: Telefonliste und "
                           "Infofenster.</p>\n  <p>Schöne Grüße</p>"));
  // The first page does have a blockquote, but of class "anders", so the tag alone must not be
  // taken for the article. The second is an empty answer and has to raise the same message instead
  // of giving an empty article.
  for (const QByteArray& page : {kPageWithoutBlock, QByteArray()}) {
    SCOPED_TRACE(page.toStdString());
    ExpectThrowsWithMessage<ENoxError>(
        [&] { TVersionsInfoForm::ArticleHtml(QString::fromUtf8(page)); },
        QStringLiteral("Das Format des Infoartikels hat sich geändert. Bitte informieren Sie <a "
                       "href=\"mailto:support@brasko.de\">das Support Team des Mirandols</a>!"));
  }
}

// The window with its address set and a session that knows the program version.
class TVersionsInfoFormTest : public ::testing::Test
{
protected:
  // Settings outlive the process, so a version left behind by an aborted run would make the
  // "nothing written" checks fail and the "written" checks pass for no reason.
  void SetUp() override
  {
    Settings().remove(QStringLiteral("lastinfoversion"));
    fSession.SetProgrammversion(QStringLiteral("6.501.1"));
  }
  // The address is removed here as well, because SetUrl stores it persistently and it would
  // otherwise still be set after the test.
  void TearDown() override
  {
    Settings().remove(QStringLiteral("lastinfoversion"));
    Settings().remove(QStringLiteral("Einstellungen/VersionsInfoURL"));
  }
  static void SetUrl(const QString& url) { Settings().setValue(QStringLiteral("Einstellungen/VersionsInfoURL"), url); }
  static QVariant LastInfoVersion() { return Settings().value(QStringLiteral("lastinfoversion")); }

  TnoxGlobals fSession;
  // Built from fSession, so it must be declared after it: members are constructed in this order
  // and destroyed in reverse.
  TUseSession fUse{fSession};
  TTestHttpServer fServer;
};

TEST_F(TVersionsInfoFormTest, ShowsArticleFromHttpServerAndRemembersTheVersion)
{
  fServer.Serve(QStringLiteral("/forum/versionen.html"), kPage);
  SetUrl(fServer.Url(QStringLiteral("/forum/versionen.html")));
  TVersionsInfoForm form;
  // The constructor leaves the placeholder in place; the article only appears with show(), which
  // returns with the load already finished, as FOpenOK is checked without any waiting.
  EXPECT_EQ(form.HTMLText()->toPlainText(), QStringLiteral("Wird aus dem Mirandol-Forumsblog gefüllt!"));
  form.show();
  EXPECT_TRUE(form.FOpenOK);
  // Comparing the whole list also proves that the page is fetched exactly once.
  EXPECT_EQ(fServer.Requests(), QStringList{QStringLiteral("/forum/versionen.html")});
  const QString shown = form.HTMLText()->toPlainText();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Was gibt es Neues im Mirandol?"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Schöne Grüße")));
  // "Fuß" stands behind the closing blockquote, so finding it would mean that more than the block
  // was shown.
  EXPECT_FALSE(shown.contains(QStringLiteral("Fuß")));

  form.NichtmehrCheckBox()->setChecked(true);
  QTest::mouseClick(form.OKButton(), Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // The session's 6.501.1 is stored, not the 6.501 named in the article.
  EXPECT_EQ(LastInfoVersion().toString(), QStringLiteral("6.501.1"));
}

TEST_F(TVersionsInfoFormTest, FileAddressAndClosingTheWindowCountLikeTheButton)
{
  QTemporaryDir folder;
  QFile file(folder.filePath(QStringLiteral("versionen.html")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(kPage);
  // Closing flushes the buffered bytes, so the form finds the complete page when it reads the
  // file.
  file.close();
  SetUrl(QUrl::fromLocalFile(file.fileName()).toString());
  {
    // This form lives in its own block and is gone before the ticked one is built. The key was
    // removed in SetUp, so an invalid QVariant means that closing without the tick wrote nothing.
    TVersionsInfoForm unticked;
    unticked.show();
    EXPECT_TRUE(unticked.FOpenOK);
    unticked.close();
    EXPECT_FALSE(LastInfoVersion().isValid());
  }
  TVersionsInfoForm form;
  form.show();
  EXPECT_TRUE(form.FOpenOK);
  form.NichtmehrCheckBox()->setChecked(true);
  form.close();
  // close() alone would normally reject a dialog; here it has to end as accepted and store the
  // version just as the button does.
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(LastInfoVersion().toString(), QStringLiteral("6.501.1"));
}

TEST_F(TVersionsInfoFormTest, FailedLoadShowsTheErrorAndWritesNothing)
{
  fServer.Serve(QStringLiteral("/ohne-block.html"), kPageWithoutBlock);
  struct TCase
  {
    QString Url;
    QString ErrorPart;
  };
  // The first path is never handed to Serve, so the load itself fails with 404. The second loads
  // well but has no article block; its message appears without the link markup because toPlainText
  // drops the tags.
  const TCase cases[] = {
      {fServer.Url(QStringLiteral("/fehlt.html")), QStringLiteral("404")},
      {fServer.Url(QStringLiteral("/ohne-block.html")),
       QStringLiteral("Das Format des Infoartikels hat sich geändert. Bitte informieren Sie das Support Team des "
                      "Mirandols!")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Url.toStdString());
    SetUrl(c.Url);
    TVersionsInfoForm form;
    form.show();
    EXPECT_FALSE(form.FOpenOK);
    const QString shown = form.HTMLText()->toPlainText();
    EXPECT_TRUE(
        shown.startsWith(QStringLiteral("FEHLER!\n\nBeim Zugriff auf das Internet ist ein Fehler aufgetreten:")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(c.ErrorPart)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(
        QStringLiteral("Bitte informieren Sie Ihren Systemadministrator oder probieren Sie es später noch einmal!")));
    // The tick is set on purpose: after a failed load even a ticked box must not mark the version
    // as seen, as no article was shown.
    form.NichtmehrCheckBox()->setChecked(true);
    QTest::mouseClick(form.OKButton(), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(LastInfoVersion().isValid());
  }
}

// A profile in which no address was ever set: the program's own note instead of an error, no box
// to tick, and closing writes nothing.
TEST_F(TVersionsInfoFormTest, WithoutAddressShowsTheProgramsOwnNoteAndNoError)
{
  // A null string stands for a key that does not exist and is removed below, while the two blanks
  // are really stored. Both must count as no address.
  for (const QString& url : {QString(), QStringLiteral("  ")}) {
    SCOPED_TRACE(url.toStdString());
    if (url.isNull())
      Settings().remove(QStringLiteral("Einstellungen/VersionsInfoURL"));
    else
      SetUrl(url);
    EXPECT_FALSE(TVersionsInfoForm::OpensAtStart());
    TVersionsInfoForm form;
    form.show();
    // FOpenOK is false here without any error page, so false means "no article loaded" and not
    // necessarily "load failed".
    EXPECT_FALSE(form.FOpenOK);
    const QString shown = form.HTMLText()->toPlainText();
    EXPECT_TRUE(
        shown.startsWith(QStringLiteral("Was gibt es Neues im Mirandol?\n\nSie arbeiten mit Mirandol 6.501.1.")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("(Einstellungen/VersionsInfoURL)"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("FEHLER"))) << shown.toStdString();
    EXPECT_FALSE(form.NichtmehrCheckBox()->isVisible());
    // A hidden box can still be ticked from code, which shows that the write depends on more than
    // the tick.
    form.NichtmehrCheckBox()->setChecked(true);
    QTest::mouseClick(form.OKButton(), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(LastInfoVersion().isValid());
  }
  // an address brings the box back
  fServer.Serve(QStringLiteral("/v.html"), kPage);
  SetUrl(fServer.Url(QStringLiteral("/v.html")));
  EXPECT_TRUE(TVersionsInfoForm::OpensAtStart());
  TVersionsInfoForm form;
  form.show();
  // isVisible is also false for a child of a window not yet shown, so it says something about the
  // box only after show().
  EXPECT_TRUE(form.NichtmehrCheckBox()->isVisible());
}

TEST_F(TVersionsInfoFormTest, LooksRightWithItsGermanTexts)
{
  fServer.Serve(QStringLiteral("/v.html"), kPage);
  SetUrl(fServer.Url(QStringLiteral("/v.html")));
  TVersionsInfoForm form;
  form.show();
  TPictures pictures;
  const QImage picture = pictures.Take(form, QStringLiteral("VersionsInfoForm.png"));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Was gibt es Neues?"));
  EXPECT_EQ(form.NichtmehrCheckBox()->text(), QStringLiteral("Nicht mehr automatisch für diese Version anzeigen"));
  EXPECT_EQ(form.OKButton()->text(), QStringLiteral("Schließen"));
  EXPECT_TRUE(form.OKButton()->isDefault());
  // The casts give the three different widget classes one common type, without which the braced
  // list could not be deduced.
  for (const QWidget* widget :
       {static_cast<const QWidget*>(form.HTMLText()), static_cast<const QWidget*>(form.NichtmehrCheckBox()),
        static_cast<const QWidget*>(form.OKButton())}) {
    ExpectSeen(widget, picture);
    ExpectSizeHintFits(widget);
  }
}

} // namespace
