// Markdown text: the conversion steps, the image files and the scroll bar of the view.

#include "framework/markdown/TnoxMDObject.h"
#include "framework/markdown/TnoxMDText.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QScrollBar>

namespace {

// Each call uses a fresh object, so a case cannot see the settings or files of another one. The
// font size is set before the text because the sizes of the headings depend on it.
QString Convert(const QString& markdown, int fontSize = 9)
{
  TnoxMDObject object;
  object.FontSize = fontSize;
  object.MDText = markdown;
  return object.MiniHTMLText();
}

// Contains is a fragment that must occur somewhere in the HTML, not the whole result, so a row
// says nothing about the markup around it.
struct TConversionCase
{
  const char* Markdown;
  const char* Contains;
};

TEST(TnoxMDObject, ConversionTable)
{
  // With the default size 9 a heading gets 9 + 2 * (5 - level): one hash gives 17, two give 15,
  // four give 11. The fragments are compared literally, down to the order of the closing tags in
  // the list row, so a change to the paragraph or list markup shows up here.
  const TConversionCase cases[] = {
      {"# Titel\n", "<font size=\"17\">Titel</font><br><br>"},
      {"#### Titel\n", "<font size=\"11\">Titel</font><br><br>"},
      {"## Zwei\nText", "<font size=\"15\">Zwei</font><br><br>"},
      {"\\*wort\\*", "*wort*"},
      {"**fett**", "<b>fett</b>"},
      {"_kursiv_", "<i>kursiv</i>"},
      {"***beides***", "<b><i>beides</i></b>"},
      {"[Seite](https://example.org/a)", "<a href=\"https://example.org/a\">Seite</a>"},
      {"\\[kein Link\\]", "[kein Link]"},
      {"a \\\\ b", "a \\ b"},
      {"* eins\n* zwei\n", "<ul indent=\"20\"><li>eins</li></p><p indent=\"0\"><li>zwei</li></p>"},
      {"Zeile eins\n\nZeile zwei",
       "<p indent=\"0\">Zeile eins</p><br><br><p indent=\"0\"></p><p indent=\"0\">Zeile zwei"},
      {"# Titel", "<font size=\"17\">Titel"},
  };
  for (const TConversionCase& c : cases) {
    const QString html = Convert(QString::fromUtf8(c.Markdown));
    EXPECT_TRUE(html.contains(QString::fromUtf8(c.Contains))) << c.Markdown << " -> " << html.toStdString();
    // Line feeds of the input have to become markup or vanish. No input contains three braces, so
    // finding them would mean that the conversion left something of its own behind.
    EXPECT_FALSE(html.contains(QLatin1Char('\n'))) << c.Markdown;
    EXPECT_FALSE(html.contains(QStringLiteral("{{{"))) << c.Markdown;
  }
  // a kept asterisk is not read as emphasis
  EXPECT_FALSE(Convert(QStringLiteral("\\*wort\\*")).contains(QStringLiteral("<i>")));
}

TEST(TnoxMDObject, EmptyLineMakesTwoParagraphsSeparatedByBreak)
{
  const QString html = Convert(QStringLiteral("eins\n\nzwei"));
  const qsizetype one = html.indexOf(QStringLiteral("eins"));
  const qsizetype two = html.indexOf(QStringLiteral("zwei"));
  // indexOf gives -1 for a missing word; without these two checks mid would cut a meaningless
  // piece below.
  ASSERT_GE(one, 0);
  ASSERT_GT(two, one);
  EXPECT_TRUE(html.mid(one, two - one).contains(QStringLiteral("</p><br>")));
}

TEST(TnoxMDObject, SameImageAddressGivesSameFileAlsoWithCapitalScheme)
{
  TnoxMDObject object;
  // the test's data folder has underscores in its path: they must not turn into emphasis
  ASSERT_TRUE(object.TempFolder().contains(QLatin1Char('_')));
  object.MDText = QStringLiteral("![Bild](https://example.org/pic/a.png) und ![x](HTTPS://example.org/pic/a.png)"
                                 " und ![y](http://example.org/pic/b.jpg)");
  const QString html = object.MiniHTMLText();
  // The capture is the bare path, which can be compared with the folder and looked up on disk.
  // Matches come in text order, so files[0] to files[2] follow the three images of the Markdown.
  static const QRegularExpression source(QStringLiteral("<img src=\"file://([^\"]+)\">"));
  QStringList files;
  for (auto it = source.globalMatch(html); it.hasNext();)
    files << it.next().captured(1);
  ASSERT_EQ(files.size(), 3) << html.toStdString();
  // The spelling of the scheme does not count: https and HTTPS with the same rest lead to one
  // file, while the other address gets its own.
  EXPECT_EQ(files[0], files[1]);
  EXPECT_NE(files[0], files[2]);
  EXPECT_TRUE(files[0].endsWith(QStringLiteral(".png")));
  EXPECT_TRUE(files[0].startsWith(object.TempFolder()));
  EXPECT_TRUE(QFileInfo::exists(files[0]));
  EXPECT_TRUE(QFileInfo::exists(object.TempFolder() + TnoxMDObject::NotFoundImageName()));
}

// Both views show the same address, so a folder shared between views would be caught: the
// destructor of the first removes its folder, and the second must keep its files.
TEST(TnoxMDText, DestroyingOneViewKeepsTheImagesOfAnother)
{
  auto first = std::make_unique<TnoxMDText>();
  TnoxMDText second;
  const QString markdown = QStringLiteral("![Bild](https://example.org/a.png)");
  first->SetMDText(markdown);
  second.SetMDText(markdown);
  // The paths are copied out now because the first view is gone after reset().
  const QString firstFolder = first->MDObject().TempFolder();
  const QString secondFolder = second.MDObject().TempFolder();
  ASSERT_NE(firstFolder, secondFolder);
  first.reset();
  EXPECT_FALSE(QDir(firstFolder).exists());
  EXPECT_TRUE(QDir(secondFolder).exists());
  EXPECT_EQ(QDir(secondFolder).entryList(QDir::Files).size(), 2); // the image and the not-found picture
}

TEST(TnoxMDText, ShowsTheTextFormatted)
{
  TnoxMDText view;
  view.SetMDText(QStringLiteral("# Titel\n\nein **fettes** Wort und [Link](https://example.org)"));
  const QString shown = view.toPlainText();
  EXPECT_TRUE(shown.contains(QStringLiteral("Titel"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("ein fettes Wort und Link"))) << shown.toStdString();
  EXPECT_FALSE(shown.contains(QLatin1Char('*')));
  // A search without a hit gives a null cursor. After a hit the cursor stands behind the word, and
  // charFormat() describes the character before it.
  QTextCursor cursor = view.document()->find(QStringLiteral("fettes"));
  ASSERT_FALSE(cursor.isNull());
  EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
  cursor = view.document()->find(QStringLiteral("Link"));
  EXPECT_EQ(cursor.charFormat().anchorHref(), QStringLiteral("https://example.org"));
}

// The same view gets the short text first and then sixty paragraphs, far more than 120 pixels
// hold, so the state of the bar has to follow each new text.
TEST(TnoxMDText, ScrollBarOnlyForTextTallerThanTheView)
{
  TnoxMDText view;
  view.resize(300, 120);
  view.show();
  view.SetMDText(QStringLiteral("kurz"));
  EXPECT_FALSE(view.verticalScrollBar()->isEnabled());
  QString longText;
  for (int i = 0; i < 60; ++i)
    longText += QStringLiteral("Zeile %1\n\n").arg(i);
  view.SetMDText(longText);
  EXPECT_TRUE(view.verticalScrollBar()->isEnabled());
  // MDText() gives back the Markdown as it was set, not the converted text.
  EXPECT_EQ(view.MDText(), longText);
}

} // namespace
