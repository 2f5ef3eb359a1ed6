// The value labels (formatting by kind and mask, negative colour per label class, dates, links),
// the option labels as painted, and the mini-HTML converter with a label showing its result.

#include "framework/controls/TnoxLabel.h"
#include "framework/controls/TnoxDBLabel.h"
#include "framework/controls/TnoxDBOptionLabel.h"
#include "framework/controls/TnoxDBText.h"
#include "framework/controls/TnoxMiniHtml.h"
#include "framework/controls/TnoxOptionLabel.h"
#include "framework/controls/TnoxValueText.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

namespace {

// Feeds values to the labels and compares the resulting text, colour or painted pixels with fixed
// expectations. One group runs tables through the labels and the text functions behind them, so
// that both give the same rounded text. Another renders widgets into an image with grab(), which
// needs no visible window, and looks for colour or dark pixels at computed places. The rest covers
// links, names, null fields and the conversion of mini-HTML. The tests share no state; each builds
// its own labels.
struct TFormatCase
{
  noxDataType Type;
  // The mask, written with a comma for thousands and a point for decimals although the text comes
  // out the German way: "#,##0.00" turns -0.5 into "-0,50". An empty mask selects the default form
  // of the data type.
  const char* Format;
  // An invalid variant stands for no value and must give an empty text, not "0,00".
  QVariant Value;
  const char* Text;
  bool NegativeOnLabel;   // TnoxLabel paints in the negative colour
  bool NegativeOnDBLabel; // TnoxDBLabel paints in the negative colour
};

class TnoxLabelFormatTest : public ::testing::TestWithParam<TFormatCase>
{};

// The text must be the same from both classes; only the colour may differ. In the table that
// happens for a negative currency value without a mask: the field label turns to the negative
// colour, the plain one stays black.
TEST_P(TnoxLabelFormatTest, BothLabelsWriteTheValueByKind)
{
  const TFormatCase& c = GetParam();
  // Chosen to differ from the black that both labels paint with otherwise, so the two outcomes
  // cannot be confused.
  const QColor negative(200, 0, 0);
  TnoxLabel label;
  label.SetDataType(c.Type);
  label.SetFormat(QString::fromUtf8(c.Format));
  label.SetNegativeColor(negative);
  label.SetVariantValue(c.Value);
  EXPECT_EQ(label.text(), QString::fromUtf8(c.Text));
  EXPECT_EQ(label.PaintColor(), c.NegativeOnLabel ? negative : QColor(Qt::black));

  TnoxDBLabel dbLabel;
  dbLabel.SetDataType(c.Type);
  dbLabel.SetFormat(QString::fromUtf8(c.Format));
  dbLabel.SetNegativeColor(negative);
  dbLabel.SetDataField(QStringLiteral("Betrag"));
  dbLabel.SetFieldValue(c.Value);
  EXPECT_EQ(dbLabel.text(), QString::fromUtf8(c.Text));
  EXPECT_EQ(dbLabel.PaintColor(), c.NegativeOnDBLabel ? negative : QColor(Qt::black));
}

INSTANTIATE_TEST_SUITE_P(Table, TnoxLabelFormatTest,
                         ::testing::Values(TFormatCase{noxPercent, "", 0.125, "12,50 %", false, false},
                                           TFormatCase{noxDiscount, "", 0.125, "87,50 %", false, false},
                                           TFormatCase{noxCurrency, "", -1234.5, "-1.234,50", false, true},
                                           TFormatCase{noxCurrency, "", 1234567.891, "1.234.567,89", false, false},
                                           TFormatCase{noxFloat, "#,##0.00", -0.5, "-0,50", true, true},
                                           TFormatCase{noxFloat, "0", 2.5, "3", false, false},
                                           TFormatCase{noxFloat, "", 1.25, "1,25", false, false},
                                           TFormatCase{noxInteger, "#,##0", -12345, "-12.345", true, true},
                                           TFormatCase{noxInteger, "", 42, "42", false, false},
                                           TFormatCase{noxNone, "", QStringLiteral("Apollo"), "Apollo", false, false},
                                           TFormatCase{noxDate, "", QDateTime(QDate(2025, 12, 24), QTime(18, 30)),
                                                       "24.12.2025", false, false},
                                           TFormatCase{noxDateTime, "", QDateTime(QDate(2025, 12, 24), QTime(18, 30)),
                                                       "24.12.2025 18:30:00", false, false},
                                           TFormatCase{noxDateTime, "dd.mm.yy hh:nn",
                                                       QDateTime(QDate(2025, 12, 24), QTime(18, 30)), "24.12.25 18:30",
                                                       false, false},
                                           TFormatCase{noxCurrency, "", QVariant(), "", false, false}));

// Halves that binary floating point holds a little below (1.005 is 1.00499...) or exactly: a label
// shows the amount the rounding routine stores, half away from zero, and its text reads back as
// that very amount.
TEST(TnoxValueText, HalvesShowAsTheyAreStored)
{
  // The row 1.0049 is the counterpart to the halves: it lies truly below 1.005 and must stay at
  // 1,00, so simply nudging values upwards would fail here.
  const struct
  {
    double Value;
    const char* Text;
  } cases[] = {
      {1.005, "1,01"},   {0.285, "0,29"},   {2.675, "2,68"},
      {-1.005, "-1,01"}, {1.115, "1,12"},   {0.125, "0,13"},
      {0.015, "0,02"},   {-0.005, "-0,01"}, {1234567.885, "1.234.567,89"},
      {10.075, "10,08"}, {1.0049, "1,00"},  {-2.675, "-2,68"},
  };
  for (const auto& c : cases) {
    // The reference for this row, for example 1.01 for 1.005. The label text, read back below, has
    // to give this same double.
    const double stored = RoundDecimals(2, c.Value);
    TnoxLabel label;
    label.SetDataType(noxCurrency);
    label.SetVariantValue(c.Value);
    EXPECT_EQ(label.text(), QString::fromUtf8(c.Text)) << c.Value;
    // A float with an explicit two-decimal mask and a currency without one must round alike, or
    // the same amount would differ between two labels.
    EXPECT_EQ(TnoxValueText::FloatText(noxFloat, QStringLiteral("#,##0.00"), c.Value), label.text()) << c.Value;
    // Comparing doubles for exact equality is intended: "1,01" read with two decimals must give
    // the very number the rounding returned, with no tolerance.
    EXPECT_EQ(TextToFloat(label.text(), 2), stored) << c.Value;
    // The same amount given already rounded shows the same text.
    EXPECT_EQ(TnoxValueText::FloatText(noxCurrency, QString(), stored), label.text()) << c.Value;
  }
  // Percentages are rounded after the scaling: 0.01005 is 1.005 %.
  EXPECT_EQ(TnoxValueText::FloatText(noxPercent, QString(), 0.01005), QStringLiteral("1,01 %"));
}

// A numeric column's text is formatted from its digits: the double nearest 99999999999999.99 would
// show as ...,98.
TEST(TnoxValueText, NumericTextShowsExactly)
{
  // "#,##0.0#" demands one decimal and allows a second, so 1234.505 rounds to 1.234,51. Without a
  // mask a float drops its trailing zero: 1234.50 becomes 1234,5. The discount 0.875 leaves 0.125,
  // shown as 12,50 %.
  const struct
  {
    noxDataType Type;
    const char* Format;
    // The digits as text, with a point for the decimals. Turning them into a double first would
    // already lose the last cent of the largest row.
    const char* Value;
    const char* Text;
  } cases[] = {
      {noxCurrency, "", "99999999999999.99", "99.999.999.999.999,99"},
      {noxCurrency, "", "-0.005", "-0,01"},
      {noxFloat, "", "1234.50", "1234,5"},
      {noxFloat, "#,##0.0#", "1234.505", "1.234,51"},
      {noxPercent, "", "0.123450", "12,35 %"},
      {noxDiscount, "", "0.875", "12,50 %"},
  };
  for (const auto& c : cases) {
    TnoxLabel label;
    label.SetDataType(c.Type);
    label.SetFormat(QString::fromLatin1(c.Format));
    // The variant holds a string here, not a number, and that is what takes the label down the
    // path working on digits.
    label.SetVariantValue(QString::fromLatin1(c.Value));
    EXPECT_EQ(label.text(), QString::fromUtf8(c.Text)) << c.Value;
  }
  // far beyond any amount a double is still shown, as a double
  EXPECT_EQ(TnoxValueText::FloatText(noxCurrency, QString(), 1e300), QStringLiteral("1E+300"));
}

// A number given through SetFloatValue leaves the text empty, even after painting. The same number
// as a variant appears as "5,00".
TEST(TnoxLabel, ShowsOnlyValuesGivenAsVariant)
{
  TnoxLabel label;
  label.SetDataType(noxCurrency);
  label.SetFloatValue(5);
  // Painting needs an area. The grab that follows runs the paint code at once, so a text filled in
  // only while painting would be noticed too.
  label.resize(100, 20);
  (void)label.grab();
  EXPECT_TRUE(label.text().isEmpty());
  label.SetVariantValue(5.0);
  (void)label.grab();
  EXPECT_EQ(label.text(), QStringLiteral("5,00"));
}

// Shows -3,00 first, so that a leftover from the previous record would be seen once the null
// arrives.
TEST(TnoxDBLabel, NullFieldShowsNothingAndKeepsNoOldValue)
{
  TnoxDBLabel label;
  label.SetDataType(noxCurrency);
  label.SetDataField(QStringLiteral("Betrag"));
  label.SetFieldValue(-3.0);
  EXPECT_EQ(label.text(), QStringLiteral("-3,00"));
  // A null with a type, as a database column delivers it: isValid() is still true for such a
  // variant. The label must nevertheless end up with an invalid value, which the last check asks
  // for.
  label.SetFieldValue(QVariant(QMetaType(QMetaType::Double)));
  EXPECT_TRUE(label.text().isEmpty());
  EXPECT_FALSE(label.VariantValue().isValid());
}

// The link type decides: a mail link puts "mailto:" before the text, the automatic type takes a
// web address as it is, and without a link type the same kind of text gives an empty URL.
TEST(TnoxLabel, LinksOpenTheirTextOrAMailAddress)
{
  TnoxLabel mail;
  mail.SetLinkType(noxLinkMail);
  mail.SetVariantValue(QStringLiteral("dispo@kino.de"));
  EXPECT_EQ(mail.LinkUrl(), QUrl(QStringLiteral("mailto:dispo@kino.de")));
  TnoxLabel web;
  web.SetLinkType(noxLinkAuto);
  web.SetVariantValue(QStringLiteral("https://kino.de/programm"));
  EXPECT_EQ(web.LinkUrl(), QUrl(QStringLiteral("https://kino.de/programm")));
  // A link must also be recognisable, so the underline and the hand cursor come along with the
  // link type and value, with no further call.
  EXPECT_TRUE(web.font().underline());
  EXPECT_EQ(web.cursor().shape(), Qt::PointingHandCursor);
  TnoxLabel plain;
  plain.SetVariantValue(QStringLiteral("https://kino.de"));
  EXPECT_TRUE(plain.LinkUrl().isEmpty());
}

// The colour of the pixel a little inside the given row of a painted option label.
QColor RowColour(QWidget& label, int row, int rowHeight)
{
  const QImage image = label.grab().toImage();
  // Samples near the right edge, away from where the row's text starts, and halfway down the row:
  // row 1 at height 20 is read at y = 30.
  return image.pixelColor(label.width() - 4, row * rowHeight + rowHeight / 2);
}

// Each item is written as caption=value, and the key is compared with the value, not with the row
// number. Key 7 matches neither item, so no row is highlighted and row 1 returns to the normal
// colour.
TEST(TnoxOptionLabel, HighlightsTheRowWhoseValueIsTheKey)
{
  TnoxOptionLabel label;
  // Two rows share 40 pixels, which gives the row height of 20 passed to RowColour. Changing one
  // means changing the other.
  label.resize(80, 40);
  label.SetItems({QStringLiteral("Brief=0"), QStringLiteral("E-Mail=1")});
  label.SetItemKey(1);
  EXPECT_EQ(label.HighlightedRow(), 1);
  EXPECT_EQ(RowColour(label, 1, 20), label.HighlightColor());
  EXPECT_EQ(RowColour(label, 0, 20), label.Color());
  label.SetItemKey(7);
  EXPECT_EQ(label.HighlightedRow(), -1);
  EXPECT_EQ(RowColour(label, 1, 20), label.Color());
}

// The handler gets the key by reference and may replace it. SetItemKey passes 1, the handler
// writes 0, and ItemKey returns the corrected 0.
TEST(TnoxOptionLabel, TheWindowCanCorrectTheKey)
{
  TnoxOptionLabel label;
  label.SetItems({QStringLiteral("Brief=0"), QStringLiteral("E-Mail=1")});
  label.OnGetItemKey = [](QObject*, int& key) { key = 0; };
  label.SetItemKey(1);
  EXPECT_EQ(label.ItemKey(), 0);
}

// A single item without "=" and a value works as a lamp for a boolean field: true highlights row
// 0, false leaves it in the normal colour.
TEST(TnoxDBOptionLabel, SingleItemLightsUpForATrueField)
{
  TnoxDBOptionLabel label;
  label.resize(60, 20);
  label.SetItems({QStringLiteral("Aktiv")});
  label.SetDataField(QStringLiteral("Aktiv"));
  label.SetFieldValue(false);
  EXPECT_EQ(RowColour(label, 0, 20), label.Color());
  label.SetFieldValue(true);
  EXPECT_EQ(RowColour(label, 0, 20), label.HighlightColor());
  EXPECT_EQ(label.HighlightedRow(), 0);
}

// Before SetScriptable the new name is ignored without an error. Switching it on publishes the
// current object name as the script name, and from then on SetName changes both together.
TEST(TnoxDBText, NameChangesOnlyWhilePublished)
{
  TnoxDBText text;
  text.setObjectName(QStringLiteral("OrtText"));
  text.SetName(QStringLiteral("Ort2Text"));
  EXPECT_EQ(text.objectName(), QStringLiteral("OrtText"));
  text.SetScriptable(true);
  EXPECT_EQ(text.ScriptName(), QStringLiteral("OrtText"));
  text.SetName(QStringLiteral("Ort2Text"));
  EXPECT_EQ(text.objectName(), QStringLiteral("Ort2Text"));
  EXPECT_EQ(text.ScriptName(), QStringLiteral("Ort2Text"));
}

struct THtmlCase
{
  const char* MiniHtml;
  // Compared character by character, so the order of the style properties, the quotes and the
  // lower-case tag names are all part of the expectation.
  const char* RichText;
};

class TnoxMiniHtmlTest : public ::testing::TestWithParam<THtmlCase>
{};

TEST_P(TnoxMiniHtmlTest, ConvertsToQtRichText)
{
  EXPECT_EQ(TnoxMiniHtml::ToRichText(QString::fromUtf8(GetParam().MiniHtml)), QString::fromUtf8(GetParam().RichText));
}

// FONT becomes a span with family, colour and size in that order, and a surplus closing FONT
// vanishes. The unknown SHAD tag is dropped but its content kept, while the field marker keeps its
// text with only the opening bracket escaped. An existing entity is not escaped twice. An indent
// of 30 becomes six hard spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, TnoxMiniHtmlTest,
    ::testing::Values(THtmlCase{"<B>fett</B> und <i>kursiv</I><BR>Zeile", "<b>fett</b> und <i>kursiv</i><br>Zeile"},
                      THtmlCase{"<FONT face=\"Verdana\" color=\"clRed\" size=\"10\">rot</FONT>",
                                "<span style=\"font-family:'Verdana';color:#ff0000;font-size:10pt\">rot</span>"},
                      THtmlCase{"<font color=#00FF00>grün</font></font>", "<span style=\"color:#00ff00\">grün</span>"},
                      THtmlCase{"<P align=\"right\">1.234</P>", "<p align=\"right\">1.234</p>"},
                      THtmlCase{"<A href=\"https://kino.de\">Kino</A>", "<a href=\"https://kino.de\">Kino</a>"},
                      THtmlCase{"ab<IND x=\"30\">c", "ab&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;c"},
                      THtmlCase{"<SHAD>x</SHAD> <#Feld> &amp;", "x &lt;#Feld> &amp;"},
                      THtmlCase{"<UL indent=\"20\"><LI>eins</LI></UL>", "<ul><li>eins</li></ul>"}));

TEST(TnoxMiniHtml, ALabelShowsTheConvertedText)
{
  QLabel label;
  // Set explicitly, since QLabel otherwise guesses from the text whether it is rich text.
  label.setTextFormat(Qt::RichText);
  label.setText(TnoxMiniHtml::ToRichText(QStringLiteral("<B>Achtung!</B><BR><FONT color=\"clRed\">rot</FONT>")));
  label.resize(200, 60);
  const QImage image = label.grab().toImage();
  // The search stops at the first clearly red pixel. Text edges are smoothed into mixed shades, so
  // a range is tested instead of the exact colour.
  bool hasRed = false;
  for (int y = 0; y < image.height() && !hasRed; ++y)
    for (int x = 0; x < image.width() && !hasRed; ++x) {
      const QColor c = image.pixelColor(x, y);
      hasRed = c.red() > 200 && c.green() < 80 && c.blue() < 80;
    }
  EXPECT_TRUE(hasRed);
  EXPECT_EQ(TnoxMiniHtml::CssColor(QStringLiteral("clNavy")), QStringLiteral("#000080"));
  // A text that is no colour gives an empty string instead of being handed on as it stands.
  EXPECT_TRUE(TnoxMiniHtml::CssColor(QStringLiteral("red;x")).isEmpty());
}

} // namespace

// An address block shows each of its lines (a one-line painter drew them run together).
TEST(TnoxDBLabel, TextOfSeveralLinesIsPaintedLineByLine)
{
  TnoxDBLabel label;
  label.SetDataField(QStringLiteral("AdresseText"));
  label.SetFieldValue(QStringLiteral("Donau Kinobetriebe\nMariahilfer Straße 80\n1070 Wien"));
  // Wide enough that the first line leaves room to its right, where text run together would show
  // up.
  label.resize(300, 80);
  const QImage image = label.grab().toImage();
  const int lineHeight = QFontMetrics(label.font()).height();
  // Reports whether the rows from top up to but not including bottom hold a dark pixel; rows below
  // the image are skipped, so a missing line counts as no ink.
  const auto inkIn = [&](int top, int bottom) {
    for (int y = top; y < bottom && y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 100)
          return true;
    return false;
  };
  for (int line = 0; line < 3; ++line)
    EXPECT_TRUE(inkIn(2 + line * lineHeight, 2 + (line + 1) * lineHeight)) << "line " << line;
  // the first line alone: no text runs on past the first line's end
  const int firstLineWidth = QFontMetrics(label.font()).horizontalAdvance(QStringLiteral("Donau Kinobetriebe"));
  // Looks only at the first line's band, from 20 pixels past the measured width of its text. Dark
  // pixels there would mean that the second line was drawn on behind the first.
  bool beyond = false;
  for (int y = 2; y < 2 + lineHeight; ++y)
    for (int x = firstLineWidth + 20; x < image.width(); ++x)
      beyond = beyond || qGray(image.pixel(x, y)) < 100;
  EXPECT_FALSE(beyond);
}
