// The band report engine over datasets in memory: display formats and expressions, templates that
// are refused, a long grouped list (page header on every page, group headers kept with their rows,
// sums per group and in total, "Seite x von y"), master and detail rows through the master-row
// callback, the PDF factor, fonts, the page image and a failed export that leaves no file.

#include "platform/report/PdfProbe.h"
#include "platform/report/Report.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>

#include <map>

namespace {

// Wraps the bands in a complete report. The default A4 page with 15 mm margins leaves 210 - 30 =
// 180 mm across and 297 - 30 = 267 mm down, which is why full-width objects in these tests are 180
// wide. Pass another Page element to change that.
QByteArray
Template(const QString& bands,
         const QString& page = QStringLiteral(R"(<Page size="A4" left="15" top="15" right="15" bottom="15"/>)"))
{
  return (QStringLiteral("<Report name=\"Test\">") + page + bands + QStringLiteral("</Report>")).toUtf8();
}

// Lets expressions be evaluated without a report or dataset. A field is looked up by its name
// alone, whatever dataset it names, and an aggregate gives an empty value, so tests of aggregates
// need a real report.
class TValues : public TReportScope
{
public:
  std::map<QString, QVariant> Vars;
  TReportValue Field(const QString&, const QString& field) const override { return Variable(field); }
  TReportValue Variable(const QString& name) const override
  {
    const auto it = Vars.find(name);
    // An unknown name raises instead of giving an empty value; otherwise a misspelt variable in a
    // case would look like a null.
    if (it == Vars.end())
      throw EReportError(QStringLiteral("unbekannt: ") + name);
    return TReportValue::FromVariant(it->second);
  }
  TReportValue Aggregate(TReportAggregate, const TReportExprNode*) const override { return {}; }
};

QString Eval(const QString& text, const TValues& scope, const QString& format = {}, bool english = false)
{
  // Parses afresh on each call, so a fault in reading and a fault in computing both come out of
  // this one call as an exception.
  return TReportTextTemplate::Parse(text).Evaluate(scope, format, english);
}

TEST(ReportEngine, DisplayFormatsRoundHalfAwayFromZeroInGermanAndEnglish)
{
  // Numbers are mostly passed as text, which keeps their decimal digits exact. With a format the
  // text is read as a number, without one it is left alone. "0.0#" demands one decimal place and
  // allows two: 12 gives 12,0 and 12.345 gives 12,35. In date formats "mm" is the month and "nn"
  // the minutes.
  const struct
  {
    QVariant Value;
    const char* Format;
    bool English;
    const char* Shown;
  } cases[] = {
      {QStringLiteral("1234567.5"), "#,##0.00", false, "1.234.567,50"},
      {QStringLiteral("1234567.5"), "#,##0.00", true, "1,234,567.50"},
      {QStringLiteral("2.675"), "#,##0.00", false, "2,68"},   // the decimal, not the double 2.67499…
      {QStringLiteral("-2.675"), "#,##0.00", false, "-2,68"}, // away from zero
      {QStringLiteral("-0.004"), "#,##0.00", false, "0,00"},  // no "-0,00"
      {2.5, "0", false, "3"},
      {QStringLiteral("0.19"), "0 %", false, "19 %"},
      {QStringLiteral("1234.5"), "#,##0.00 €", false, "1.234,50 €"},
      {QStringLiteral("12"), "0.0#", false, "12,0"},
      {QStringLiteral("12.345"), "0.0#", false, "12,35"},
      {qlonglong(1234), "", false, "1234"},
      {QStringLiteral("1234.50"), "", false, "1234.50"}, // text without format stays as it came
      {QDate(2026, 3, 5), "dd.mm.yyyy", false, "05.03.2026"},
      {QDate(2026, 3, 5), "d. mmmm yyyy", false, "5. März 2026"},
      {QDate(2026, 3, 5), "d mmmm yyyy", true, "5 March 2026"},
      {QDateTime(QDate(2026, 3, 5), QTime(9, 7)), "dd.mm.yy hh:nn", false, "05.03.26 09:07"},
      {QVariant(), "#,##0.00", false, ""},
  };
  TValues scope;
  for (const auto& c : cases) {
    // One scope serves all cases; each overwrites x, so no value carries over to the next.
    scope.Vars[QStringLiteral("x")] = c.Value;
    EXPECT_EQ(Eval(QStringLiteral("[x]"), scope, QString::fromUtf8(c.Format), c.English), QString::fromUtf8(c.Shown))
        << c.Format << " " << c.Value.toString().toStdString();
  }
}

TEST(ReportEngine, ExpressionsComputeExactlyCompareAndConcatenate)
{
  TValues scope;
  // a and b are doubles on purpose: in binary arithmetic 0.1 + 0.2 is not equal to 0.3, so the
  // first case below holds only if the engine computes in decimal.
  scope.Vars = {{QStringLiteral("a"), 0.1},           {QStringLiteral("b"), 0.2},
                {QStringLiteral("n"), qlonglong(3)},  {QStringLiteral("Name"), QStringLiteral("Kino Süd")},
                {QStringLiteral("leer"), QVariant()}, {QStringLiteral("Datum"), QDate(2026, 1, 31)}};
  // Quotients are rounded to 12 places, halves away from zero: -0.000000000001 / 2 is exactly half
  // of the last place and goes back to -0,000000000001. A plus sign joins as soon as one side is
  // text that is no number, working from the left, so a + '' + b gives "0,1" and then "0,10,2". A
  // doubled opening bracket stands for a literal one, a doubled quote for a quote.
  const struct
  {
    const char* Text;
    const char* Shown;
  } cases[] = {
      {"[a + b = 0.3]", "True"},
      {"[a + b]", "0,3"},
      {"[n * 2.5 - 1]", "6,5"},
      {"[10 / 4]", "2,5"},
      {"[0.0000000000006 / 2]", "0"}, // the exact quotient rounded once: 0.0000000000003 has 13 places
      {"[-0.000000000001 / 2]", "-0,000000000001"},
      {"[a + '' + b]", "0,10,2"},
      {"Theater: [Name + ' (' + n + ')']", "Theater: Kino Süd (3)"},
      {"[IIF(n > 2, 'viele', 'wenige')]", "viele"},
      {"[IIF(Name <> 'Kino Süd' or n <= 2, 'ja', 'nein')]", "nein"},
      {"[IIF(not (n = 3) and true, 1, 0)]", "0"},
      {"[IIF(IsNull(leer), '-', leer)]", "-"},
      {"[leer]", ""},
      {"[-n + 1]", "-2"},
      {"[FormatFloat('#,##0.00', 1234.5)] / [FormatDateTime('dd.mm.yyyy', Datum)]", "1.234,50 / 31.01.2026"},
      {"[UpperCase(Trim('  süd '))]", "SÜD"},
      {"[['Klammer']", "['Klammer']"},
      {"['it''s']", "it's"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Eval(QString::fromUtf8(c.Text), scope), QString::fromUtf8(c.Shown)) << c.Text;

  // faults of an expression are refused when it is read, before anything is drawn
  for (const char* broken :
       {"[1 +]", "[IIF(1, 2)]", "[Unbekannt(1)]", "[(1 + 2]", "['offen]", "[Query.]", "[a", "[1 2]"})
    EXPECT_THROW(TReportTextTemplate::Parse(QString::fromUtf8(broken)), EReportError) << broken;
  // and a value that cannot be computed fails when evaluated
  EXPECT_THROW(Eval(QStringLiteral("[n / 0]"), scope), EReportError);
  // A product that is too large must raise, not print a rounded or wrapped number.
  EXPECT_THROW(Eval(QStringLiteral("[100000000000000000000 * 100000000000000000000]"), scope), EReportError);
  // Multiplying a date has no meaning and must raise as well, instead of using the date's internal
  // number.
  EXPECT_THROW(Eval(QStringLiteral("[Datum * 2]"), scope), EReportError);
}

TEST(ReportEngine, TemplatesWithFaultsAreRefusedNamingTheLine)
{
  const struct
  {
    const char* Xml;
    const char* Says;
  } cases[] = {
      {"<Liste/>", "Wurzelelement"},
      {"<Report><Band type=\"Kopf\" height=\"5\"/></Report>", "Unbekannte Bandart \"Kopf\""},
      {"<Report>\n<Band type=\"MasterData\" height=\"5\"/></Report>", "(Zeile 2)"},
      {"<Report><Band type=\"PageHeader\" Height=\"5\"/></Report>", "Unbekanntes Attribut \"Height\""},
      {"<Report><Page><Band type=\"PageHeader\"/></Page></Report>", "Unerwartetes Element \"Band\""},
      {"<Report><Band type=\"PageHeader\" height=\"-1\"/></Report>", "kein Maß"},
      {"<Report><Band type=\"PageHeader\"><Text>[1 +]</Text></Band></Report>", "Fehler im Ausdruck"},
      {"<Report><Band type=\"PageHeader\"><Kreis/></Band></Report>", "Unbekanntes Objekt \"Kreis\""},
      {"<Report><Band type=\"GroupHeader\"/></Report>", "keine Bedingung"},
      {"<Report><Page size=\"A3\"/></Report>", "Papierformat"},
      {"<Report><Band type=\"PageHeader\"", "Die Report-Vorlage ist fehlerhaft"},
  };
  for (const auto& c : cases) {
    try {
      // The line after this one is reached only if the faulty template was accepted. Looking for a
      // fragment leaves the rest of the message free to change.
      TReportTemplate::Parse(QByteArray(c.Xml));
      ADD_FAILURE() << "accepted: " << c.Xml;
    } catch (const EReportError& error) {
      EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.Says))) << error.Message().toStdString();
    }
  }
}

// A list of `rows` rows in groups of `perGroup` with amounts of the form n.05.
TReportTable Amounts(int rows, int perGroup)
{
  // Rows of one group are adjacent, and the zero-padded names have equal length, so a search for
  // one name cannot match part of another. With 37 rows per group, row 40 is "Ort 001",
  // "Theater0040", "40.05". The amounts are text and run from 0.05 to 96.05 before they repeat.
  TReportTable table({QStringLiteral("Ort"), QStringLiteral("Theater"), QStringLiteral("Betrag")});
  for (int i = 0; i < rows; ++i)
    table.AppendRow({QStringLiteral("Ort %1").arg(i / perGroup, 3, 10, QLatin1Char('0')),
                     QStringLiteral("Theater%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("%1.05").arg(i % 97)});
  return table;
}

// Quotes inside the condition attribute must be written as &quot;, while the text of an element
// may contain them plainly. The title is a variable, so each test using these bands must set
// ReportTitel before exporting. The same SUM appears in the group footer and in the summary and
// covers the group in one and the whole list in the other.
const QString kListBands = QStringLiteral(R"(
  <Band type="PageHeader" height="12">
    <Text left="0" top="0" width="120" height="7" size="14" bold="true">[ReportTitel]</Text>
    <Text left="0" top="7" width="180" height="5" size="8">Kopfzeile Theaterliste</Text>
  </Band>
  <Band type="GroupHeader" height="7" condition="Query.&quot;Ort&quot;" keepTogether="true">
    <Text left="0" top="1" width="100" height="5" bold="true">Gruppe [Query."Ort"]</Text>
  </Band>
  <Band type="MasterData" dataset="Query" height="5">
    <Text left="5" top="0" width="100" height="5">[Query."Theater"]</Text>
    <Text left="120" top="0" width="60" height="5" align="right" format="#,##0.00">[Query."Betrag"]</Text>
  </Band>
  <Band type="GroupFooter" height="6">
    <Text left="0" top="0" width="60" height="5">[COUNT()] Zeilen</Text>
    <Text left="60" top="0" width="120" height="5" align="right" format="#,##0.00">Summe [Query."Ort"]: [SUM(Query."Betrag")]</Text>
  </Band>
  <Band type="Summary" height="8">
    <Text left="0" top="1" width="180" height="5" align="right" format="#,##0.00">Gesamt: [SUM(Query."Betrag")]</Text>
  </Band>
  <Band type="PageFooter" height="6">
    <Text left="0" top="0" width="180" height="5" align="right">Seite [Page] von [TotalPages]</Text>
  </Band>)");

// Amounts of numeric columns arrive as their exact text; a sum of aggregates over them, as the
// dunning letter's "Zu zahlen" line has it, is a number and takes the object's display format.
TEST(ReportEngine, SumsOfAggregatesOverNumericTextTakeTheDisplayFormat)
{
  // Mahnstufe is an integer, the other numeric columns are text, and the second Verzugzins is
  // null. The sum skips the null: 1200.50 + 20.00 + 1.25 + 15.00 gives 1.236,75 in the first case.
  TReportTable query({QStringLiteral("Restbetrag"), QStringLiteral("Verzugzins"), QStringLiteral("Mahnkosten"),
                      QStringLiteral("Mahnstufe"), QStringLiteral("Titel")});
  query.AppendRow(
      {QStringLiteral("1200.50"), QStringLiteral("1.25"), QStringLiteral("10.00"), 3, QStringLiteral("Der Film")});
  query.AppendRow({QStringLiteral("20.00"), QVariant(), QStringLiteral("15.00"), 4, QStringLiteral("Ein Film")});
  // The last two cases give text, so the object's number format does not apply: the highest level
  // 4 - 1 joins to "3. Mahnung", and 15.00 keeps its point behind the title.
  const struct
  {
    const char* Expression;
    const char* Shown;
  } cases[] = {
      {R"(SUM(Query."Restbetrag") + SUM(Query."Verzugzins") + MAX(Query."Mahnkosten"))", "1.236,75"},
      {R"(MAX(Query."Mahnkosten") + SUM(Query."Restbetrag"))", "1.235,50"},
      {R"(MIN(Query."Mahnkosten") + 0.5)", "10,50"},
      {R"(SUM(Query."Restbetrag") - MAX(Query."Mahnkosten") * 2)", "1.190,50"},
      {R"(-MAX(Query."Mahnkosten") + SUM(Query."Verzugzins"))", "-13,75"},
      {R"(COUNT() + MAX(Query."Mahnkosten"))", "17,00"},
      {R"(MAX(Query."Mahnstufe") + MIN(Query."Mahnkosten"))", "14,00"},
      // a text that is no number still joins: the level's caption of the letter, a title
      {R"(MAX(Query."Mahnstufe") - 1 + '. Mahnung')", "3. Mahnung"},
      {R"(MIN(Query."Titel") + ' ' + MAX(Query."Mahnkosten"))", "Der Film 15.00"},
  };
  // All cases share one summary band with 6 mm per line. Nine cases need 54 mm and so fit on one
  // page.
  QString bands =
      QStringLiteral(R"(<Band type="MasterData" dataset="Query" height="5"/><Band type="Summary" height="%1">)")
          .arg(std::size(cases) * 6);
  int line = 0;
  for (const auto& c : cases) {
    // The expressions contain quotes, which are escaped here along with any angle bracket or
    // ampersand, so that the assembled template stays well-formed XML.
    QString expression = QString::fromUtf8(c.Expression).toHtmlEscaped();
    // "Fall" with its number and "Ende" enclose each value, so the search below matches the whole
    // result and not just a part of a longer number.
    bands +=
        QStringLiteral(R"(<Text left="0" top="%1" width="180" height="5" format="#,##0.00">Fall%2 [%3] Ende</Text>)")
            .arg(line * 6)
            .arg(line)
            .arg(expression);
    ++line;
  }
  bands += QStringLiteral("</Band>");
  TReport report = TReport::FromXml(Template(bands));
  report.AddDataset(QStringLiteral("Query"), &query);
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("summen.pdf"));
  report.ExportPdf(pdf);
  // Collapsing white space removes the padding that pdftotext adds to imitate the layout.
  const QString text = PdfText(pdf).simplified();
  line = 0;
  for (const auto& c : cases) {
    const QString expected = QStringLiteral("Fall%1 %2 Ende").arg(line++).arg(QString::fromUtf8(c.Shown));
    EXPECT_TRUE(text.contains(expected)) << c.Expression << "\n" << text.toStdString();
  }
}

TEST(ReportEngine, LongGroupedListRepeatsItsHeaderKeepsGroupsTogetherAndSums)
{
  // 2000 rows make 54 groups of 37 and a last one of 2. A full group takes 7 + 37 * 5 + 6 = 198 mm
  // and fits between page header and page footer, which leave 267 - 12 - 6 = 249 mm, so groups can
  // be kept together.
  TReportTable query = Amounts(2000, 37);
  TReport report = TReport::FromXml(Template(kListBands));
  report.AddDataset(QStringLiteral("Query"), &query);
  report.SetVariable(QStringLiteral("ReportTitel"), QStringLiteral("Theaterliste"));
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
  report.ExportPdf(pdf);

  const QStringList pages = PdfPages(pdf);
  // Must hold before the pages are indexed below. PageCount is read after the export, which has
  // done the layout.
  ASSERT_EQ(pages.size(), report.PageCount());
  ASSERT_GT(pages.size(), 30);
  std::map<QString, int> headerPage, firstRowPage;
  for (int p = 0; p < pages.size(); ++p) {
    const QString page = pages[p].simplified();
    EXPECT_TRUE(page.contains(QStringLiteral("Theaterliste"))
                && page.contains(QStringLiteral("Kopfzeile Theaterliste")))
        << "page " << p + 1;
    // The total is known only once the whole list has been laid out, yet it must already be right
    // on page 1.
    EXPECT_TRUE(page.contains(QStringLiteral("Seite %1 von %2").arg(p + 1).arg(pages.size()))) << "page " << p + 1;
    static const QRegularExpression group(QStringLiteral("Gruppe (Ort \\d+)"));
    // Remembers the page on which each group's header was found, for the comparison with the first
    // row below.
    for (auto it = group.globalMatch(page); it.hasNext();)
      headerPage[it.next().captured(1)] = p;
  }
  // every group header stands on the page of its group's first row
  for (int i = 0; i < 2000; i += 37) {
    // Stepping by 37 lands on the first row of each group; the last step, row 1998, starts the
    // group of two.
    const QString ort = query.Value(i, QStringLiteral("Ort")).toString();
    const QString first = query.Value(i, QStringLiteral("Theater")).toString();
    ASSERT_TRUE(headerPage.count(ort)) << ort.toStdString();
    EXPECT_TRUE(pages[headerPage[ort]].contains(first)) << ort.toStdString();
  }
  // the sums, exact, per group and in total
  std::map<QString, qint64> cents;
  std::map<QString, int> counts;
  qint64 total = 0;
  for (int i = 0; i < 2000; ++i) {
    // The expected sums are kept in whole cents, free of floating-point error. Row 100 has the
    // amount 3.05 and counts as 305.
    const qint64 c = (i % 97) * 100 + 5;
    cents[query.Value(i, QStringLiteral("Ort")).toString()] += c;
    ++counts[query.Value(i, QStringLiteral("Ort")).toString()];
    total += c;
  }
  const QString text = pages.join(QLatin1Char('\n')).simplified();
  // Writes cents the German way, with the cents padded to two digits: 123456 becomes "1.234,56"
  // and 5 becomes "0,05".
  auto shown = [](qint64 c) -> QString {
    return QLocale(QLocale::German).toString(c / 100) + QStringLiteral(",")
           + QStringLiteral("%1").arg(c % 100, 2, 10, QLatin1Char('0'));
  };
  // COUNT and SUM must start again with each group. Rows 0 to 36 add up to 666 + 37 * 0.05, so the
  // first footer reads "37 Zeilen Summe Ort 000: 667,85". The first call of arg fills markers 1
  // and 2 together, the second fills the remaining marker 3.
  for (const auto& [ort, sum] : cents)
    EXPECT_TRUE(text.contains(QStringLiteral("%3 Zeilen Summe %1: %2").arg(ort, shown(sum)).arg(counts[ort])))
        << ort.toStdString() << " " << shown(sum).toStdString();
  // 20 full rounds of 97 amounts and 60 more rows give 94890 + 2000 * 0.05, so the list ends in
  // "Gesamt: 94.990,00".
  EXPECT_TRUE(text.contains(QStringLiteral("Gesamt: ") + shown(total))) << shown(total).toStdString();
  KeepScreenshot(PdfPageImage(pdf, 2, 60), QStringLiteral("repengine-liste-seite2.png"));
}

TEST(ReportEngine, TwoPageListCountsItsPagesInTheFooter)
{
  // A group size of 1000 puts all 60 rows into one group. Its rows alone need 300 mm, more than
  // the 249 mm available on one page but well under two, even with header, footer and summary.
  TReportTable query = Amounts(60, 1000);
  TReport report = TReport::FromXml(Template(kListBands));
  report.AddDataset(QStringLiteral("Query"), &query);
  report.SetVariable(QStringLiteral("ReportTitel"), QStringLiteral("Kurzliste"));
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("kurz.pdf"));
  report.ExportPdf(pdf);
  const QStringList pages = PdfPages(pdf);
  ASSERT_EQ(pages.size(), 2);
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Seite 1 von 2")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Seite 2 von 2")));
  // The summary belongs after the last row and must not appear on a page before it.
  EXPECT_FALSE(pages[0].contains(QStringLiteral("Gesamt")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Gesamt")));
}

// Letters of one run: each group counts its own pages, so a two-page letter after a one-page letter
// says "Seite 1 von 2", not "Seite 2 von 3".
TEST(ReportEngine, GroupThatResetsPageNumbersCountsItsOwnPages)
{
  // Eight groups of 5 rows, each 7 + 25 = 32 mm high. They would share pages if the group header
  // did not ask for a new page each time.
  TReportTable query = Amounts(40, 5); // "Ort 000" 5 rows ...
  // 7 + 55 * 5 = 282 mm is more than the 267 mm between the margins, so this group has to run onto
  // a second page.
  for (int i = 0; i < 55; ++i)         // ... and a group long enough for two pages
    query.AppendRow({QStringLiteral("Ort 999"), QStringLiteral("Lang%1").arg(i), QStringLiteral("1.00")});
  const QString bands = QStringLiteral(R"(
  <Band type="GroupHeader" height="7" condition="Query.&quot;Ort&quot;" startNewPage="true" resetPageNumbers="true">
    <Text left="0" top="1" width="100" height="5" bold="true">Brief an [Query."Ort"]</Text>
  </Band>
  <Band type="MasterData" dataset="Query" height="5">
    <Text left="5" top="0" width="100" height="5">[Query."Theater"]</Text>
  </Band>
  <Band type="PageFooter" height="6">
    <Text left="0" top="0" width="180" height="5" align="right">Seite [Page] von [TotalPages]</Text>
  </Band>)");
  TReport report = TReport::FromXml(Template(bands));
  report.AddDataset(QStringLiteral("Query"), &query);
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("briefe.pdf"));
  report.ExportPdf(pdf);
  const QStringList pages = PdfPages(pdf);
  // The exact count also shows that the new page asked for by the first group does not leave an
  // empty page in front of it.
  ASSERT_EQ(pages.size(), 8 + 2); // eight one-page letters, one of two pages
  // Page index and group number coincide here, because each of the first eight groups fills
  // exactly one page.
  for (int p = 0; p < 8; ++p) {
    EXPECT_TRUE(pages[p].contains(QStringLiteral("Brief an Ort 00%1").arg(p))) << p;
    EXPECT_TRUE(pages[p].contains(QStringLiteral("Seite 1 von 1"))) << p;
  }
  EXPECT_TRUE(pages[8].contains(QStringLiteral("Brief an Ort 999")));
  EXPECT_TRUE(pages[8].contains(QStringLiteral("Seite 1 von 2")));
  EXPECT_TRUE(pages[9].contains(QStringLiteral("Seite 2 von 2")));
}

// FormatFloat and FormatDateTime inside an expression write in the language of their object.
TEST(ReportEngine, FormatFunctionsFollowTheLanguageOfTheirObject)
{
  TReportTable query({QStringLiteral("Betrag"), QStringLiteral("Tag")});
  query.AppendRow({QStringLiteral("1234.5"), QDateTime(QDate(2026, 3, 1), QTime(0, 0))});
  // Both objects make the same two calls and differ in lang alone; without it German applies. The
  // objects have no format of their own, so separators and month names can come only from the
  // functions.
  const QString bands = QStringLiteral(R"(
  <Band type="MasterData" dataset="Query" height="12">
    <Text left="0" top="0" width="180" height="5">DE [FormatFloat('#,##0.00', Query."Betrag")] [FormatDateTime('mmmm yyyy', Query."Tag")]</Text>
    <Text left="0" top="6" width="180" height="5" lang="en">EN [FormatFloat('#,##0.00', Query."Betrag")] [FormatDateTime('mmmm yyyy', Query."Tag")]</Text>
  </Band>)");
  TReport report = TReport::FromXml(Template(bands));
  report.AddDataset(QStringLiteral("Query"), &query);
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("sprachen.pdf"));
  report.ExportPdf(pdf);
  const QString text = PdfPages(pdf).join(QLatin1Char('\n')).simplified();
  EXPECT_TRUE(text.contains(QStringLiteral("DE 1.234,50 März 2026"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("EN 1,234.50 March 2026"))) << text.toStdString();
}

TEST(ReportEngine, DetailRowsFollowTheMasterRowCallbackWithTheirOwnSums)
{
  TReportTable rechnungen({QStringLiteral("Nr"), QStringLiteral("Kunde")});
  rechnungen.AppendRow({1, QStringLiteral("Kino Nord")});
  rechnungen.AppendRow({2, QStringLiteral("Kino Süd")});
  rechnungen.AppendRow({3, QStringLiteral("Kino Ost")});
  // Keyed by invoice number. Invoice 2 has no positions on purpose, to cover a master row without
  // details.
  const std::map<int, QList<QVariantList>> positionen = {
      {1, {{QStringLiteral("Film A"), QStringLiteral("100.10")}, {QStringLiteral("Film B"), QStringLiteral("0.20")}}},
      {2, {}},
      {3, {{QStringLiteral("Film C"), QStringLiteral("-5.00")}}}};
  // Stays empty until the callback fills it; the report is given this table's address and reads
  // whatever rows it holds at that moment.
  TReportTable detail({QStringLiteral("Film"), QStringLiteral("Betrag")});
  // Line and the sums must restart with each invoice. The footer's visible condition suppresses it
  // for an invoice without positions, which would otherwise get an amount line with nothing above
  // it.
  TReport report = TReport::FromXml(Template(QStringLiteral(R"(
    <Band type="MasterData" dataset="Rechnung" height="6" keepTogether="true">
      <Text left="0" top="0" width="100" height="5" bold="true">Rechnung [Rechnung."Nr"] an [Rechnung."Kunde"]</Text>
    </Band>
    <Band type="DetailData" dataset="Position" height="5">
      <Text left="5" top="0" width="80" height="5">[Line]. [Position."Film"]</Text>
      <Text left="90" top="0" width="40" height="5" align="right" format="#,##0.00">[Position."Betrag"]</Text>
    </Band>
    <Band type="DetailFooter" height="6" visible="COUNT() > 0">
      <Text left="0" top="0" width="130" height="5" align="right" format="#,##0.00">Rechnungsbetrag [SUM(Position."Betrag")]</Text>
    </Band>)")));
  report.AddDataset(QStringLiteral("Rechnung"), &rechnungen);
  report.AddDataset(QStringLiteral("Position"), &detail);
  QStringList calls;
  // Must leave exactly the positions of the given master row in the detail table before it
  // returns. Without the Clear, invoice 3 would list the films of invoice 1 as well. Since layout
  // runs twice, the callback has to give the same rows each time it is called for a row.
  report.OnMasterRow = [&](const QString& dataset, int row) {
    calls << dataset + QString::number(row);
    detail.Clear();
    for (const QVariantList& values : positionen.at(rechnungen.Value(row, QStringLiteral("Nr")).toInt()))
      detail.AppendRow(values);
  };
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("rechnungen.pdf"));
  report.ExportPdf(pdf);
  // two layout passes, each row once per pass
  EXPECT_EQ(calls,
            (QStringList{QStringLiteral("Rechnung0"), QStringLiteral("Rechnung1"), QStringLiteral("Rechnung2"),
                         QStringLiteral("Rechnung0"), QStringLiteral("Rechnung1"), QStringLiteral("Rechnung2")}));
  KeepScreenshot(PdfPageImage(pdf, 1, 72), QStringLiteral("repengine-rechnungen.png"));
  QStringList lines;
  for (const QString& line : PdfText(pdf).split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty())
      lines << line.simplified();
  // Comparing the complete list of lines also catches surplus output, such as an amount line under
  // invoice 2. The first sum is 100.10 + 0.20, the last one shows that a negative amount keeps its
  // sign.
  EXPECT_EQ(lines, (QStringList{QStringLiteral("Rechnung 1 an Kino Nord"), QStringLiteral("1. Film A 100,10"),
                                QStringLiteral("2. Film B 0,20"), QStringLiteral("Rechnungsbetrag 100,30"),
                                QStringLiteral("Rechnung 2 an Kino Süd"), QStringLiteral("Rechnung 3 an Kino Ost"),
                                QStringLiteral("1. Film C -5,00"), QStringLiteral("Rechnungsbetrag -5,00")}));
}

// One word at a known place, with a frame: where it lands shows the scale.
TPdfWord PlacedWord(double scale, const QString& font = QStringLiteral("Arial"))
{
  // The object starts 30 mm down in a band only 20 mm high, so it must be drawn even though it
  // lies outside its band. With the 10 mm margin its left edge is 50 mm from the edge of the
  // paper.
  TReport report = TReport::FromXml(Template(QStringLiteral(R"(
    <Band type="ReportTitle" height="20">
      <Text left="40" top="30" width="60" height="8" size="12" font="%1" frame="all">Messpunkt</Text>
    </Band>)")
                                                 .arg(font),
                                             QStringLiteral(R"(<Page left="10" top="10" right="10" bottom="10"/>)")));
  report.SetScale(scale);
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("mass.pdf"));
  report.ExportPdf(pdf);
  const QList<TPdfWord> words = WordsNamed(PdfWords(pdf), QStringLiteral("Messpunkt"));
  // An empty word stands for "not found exactly once"; callers must check Text before using the
  // coordinates.
  return words.size() == 1 ? words.first() : TPdfWord{};
}

TEST(ReportEngine, ScaleDrawsEveryObjectLargerFromThePageOrigin)
{
  // The checks for an empty Text below come before the ratios, because a missing word has zero
  // coordinates and would lead to a division by zero.
  const TPdfWord normal = PlacedWord(1.0);
  const TPdfWord larger = PlacedWord(1.5);
  ASSERT_FALSE(normal.Text.isEmpty());
  ASSERT_FALSE(larger.Text.isEmpty());
  // left edge at 50 mm (page margin 10 + object 40) plus the text inset, in points
  EXPECT_NEAR(normal.XMin, 50 / 25.4 * 72 + 1.5, 1.0);
  // The position must grow by the same factor as the word. Had the object been enlarged in place,
  // its left edge would stay near 143 points and this ratio near 1 instead of 1.5.
  EXPECT_NEAR(larger.XMin / normal.XMin, 1.5, 0.01);
  EXPECT_NEAR(larger.YMin / normal.YMin, 1.5, 0.01);
  EXPECT_NEAR((larger.XMax - larger.XMin) / (normal.XMax - normal.XMin), 1.5, 0.01);
  EXPECT_NEAR((larger.YMax - larger.YMin) / (normal.YMax - normal.YMin), 1.5, 0.01);
}

TEST(ReportEngine, WindowsFontNamesDrawWithTheMetricCompatibleLiberationFontsEmbedded)
{
  const struct
  {
    const char* Template;
    const char* Installed;
  } cases[] = {
      {"Arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"}};
  for (const auto& c : cases)
    EXPECT_EQ(ReportFontFamily(QString::fromUtf8(c.Template)), QString::fromUtf8(c.Installed));

  // the template keeps its name; the PDF carries the font as an embedded subset, text stays text
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("schrift.pdf"));
  TReport report = TReport::FromXml(Template(QStringLiteral(R"(
    <Band type="ReportTitle" height="20">
      <Text left="0" top="0" width="100" height="6" font="Courier New">Größe: 12 €</Text>
      <Text left="0" top="8" width="100" height="6" font="Times New Roman" italic="true">Übersicht</Text>
    </Band>)")));
  // The name is replaced when drawing, not when reading: the parsed template must still hold the
  // family it was written with.
  EXPECT_EQ(report.Template().Bands.first().Objects.first().Font.Family, QStringLiteral("Courier New"));
  report.ExportPdf(pdf);
  // In the PDF the font names have no spaces and carry the style as a suffix, hence
  // "LiberationMono" and "LiberationSerif-Italic".
  const QString fonts = RunTool(QStringLiteral("pdffonts"), {pdf});
  EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationMono"))) << fonts.toStdString();
  EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSerif-Italic"))) << fonts.toStdString();
  // every font embedded (the first yes/no column), and only the glyphs used: the file is a fraction
  // of the two font files
  const QStringList lines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
  EXPECT_EQ(lines.size(), 2);
  // Anchored at the end of the line, where pdffonts puts three yes/no columns and the two numbers
  // of the object ID. The font names and types before them may contain spaces and are not parsed.
  static const QRegularExpression embedded(QStringLiteral("\\s(yes)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
  for (const QString& line : lines)
    EXPECT_TRUE(embedded.match(line).hasMatch()) << line.toStdString();
  EXPECT_LT(QFileInfo(pdf).size(), 60000);
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains(QStringLiteral("Größe: 12 €")) && text.contains(QStringLiteral("Übersicht")));
}

// A blue area of 100 by 40 pixels with a white edge of 10 pixels. The picture is twice as wide as
// high, like the 50 by 25 mm box it is shown in, so it can fill that box without distortion.
QByteArray LogoPng()
{
  QImage logo(120, 60, QImage::Format_RGB32);
  logo.fill(Qt::white);
  QPainter painter(&logo);
  painter.fillRect(QRect(10, 10, 100, 40), QColor(20, 60, 160));
  // Ends the painting before the image is saved, so that all drawing is finished and the painter
  // no longer holds the image.
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  logo.save(&buffer, "PNG");
  return bytes;
}

TEST(ReportEngine, PageImageAndPdfShowTextLinesAndTheLogoOfAField)
{
  TReportTable firma({QStringLiteral("Firma"), QStringLiteral("Logo")});
  // The picture is passed as the bytes of a PNG file, and the report has to decode them from the
  // field.
  firma.AppendRow({QStringLiteral("Brasko Filmverleih GmbH"), LogoPng()});
  // The background rectangle leaves 5 mm on each side of an A4 sheet: 5 + 200 + 5 = 210 and 5 +
  // 287 + 5 = 297. The long text does not fit into its 12 mm and has to grow, and the condition 1
  // = 2 hides the last object for good.
  TReport report = TReport::FromXml(Template(QStringLiteral(R"(
    <Band type="Overlay" height="0">
      <Rect name="_pagebackground" left="5" top="5" width="200" height="287" lineWidth="0.5" fill="#f4f4f4"/>
    </Band>
    <Band type="MasterData" dataset="Firma" height="60">
      <Image name="Logo" left="130" top="0" width="50" height="25" field="Firma.&quot;Logo&quot;"/>
      <Text left="0" top="0" width="120" height="8" size="16" bold="true">[Firma."Firma"]</Text>
      <Line left="0" top="30" width="180" height="0" lineWidth="0.5"/>
      <Text left="0" top="35" width="60" height="12" wordwrap="true" stretch="true" frame="all">Ein langer Text, der umbricht und sein Feld nach unten wachsen lässt, damit nichts verloren geht.</Text>
      <Text left="0" top="40" width="60" height="5" visible="1 = 2">unsichtbar</Text>
    </Band>)")));
  report.AddDataset(QStringLiteral("Firma"), &firma);
  // Lays the report out without writing a file, so that the page count and page images are
  // available before any export.
  report.Prepare();
  ASSERT_EQ(report.PageCount(), 1);
  // Pages count from 0 here, whereas PdfPageImage below counts from 1.
  const QImage page = report.RenderPage(0, 72);
  // A4 at 72 dpi: 210 / 25.4 * 72 = 595.3 and 297 / 25.4 * 72 = 841.9, rounded to whole pixels.
  EXPECT_EQ(page.size(), QSize(595, 842));
  KeepScreenshot(page, QStringLiteral("repengine-logo-vorschau.png"));
  // logo box: 15 + 130 mm from the left, 15 mm from the top; the logo's blue fills most of it
  const double px = 72 / 25.4;
  // Lies inside the blue area, not just inside the logo box. The box covers 145 to 195 mm by 15 to
  // 40 mm, and without the white edge the blue covers about 149 to 191 by 19 to 36. The light grey
  // background is too bright for InkShare to count, so a missing logo gives a share near 0.
  const QRect logoBox(qRound(150 * px), qRound(20 * px), qRound(40 * px), qRound(15 * px));
  EXPECT_GT(InkShare(page, logoBox), 0.5);
  EXPECT_GT(InkShare(page), 0.01);

  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("logo.pdf"));
  report.ExportPdf(pdf);
  // Rendered at the same 72 dpi as the preview, so the same pixel rectangle can be checked in
  // both.
  const QImage printed = PdfPageImage(pdf, 1, 72);
  EXPECT_GT(InkShare(printed, logoBox), 0.5);
  KeepScreenshot(printed, QStringLiteral("repengine-logo-pdf.png"));
  const QString text = PdfText(pdf);
  // These are the last words of the long text; finding them shows that the box grew and did not
  // cut the text off.
  EXPECT_TRUE(text.contains(QStringLiteral("verloren geht."))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("unsichtbar")));

  // the background switched off: the grey page is white again outside the objects
  report.SetBackground(false);
  const QImage plain = report.RenderPage(0, 72);
  // A spot from 7 to 27 mm across and 250 to 270 mm down. It is inside the background rectangle
  // but far below the band, which ends at 15 + 60 = 75 mm, so its colour comes from the background
  // alone.
  const QRect margin(qRound(7 * px), qRound(250 * px), qRound(20 * px), qRound(20 * px));
  EXPECT_NE(page.pixel(margin.center()), plain.pixel(margin.center()));
  EXPECT_EQ(plain.pixel(margin.center()), QColor(Qt::white).rgb());
}

TEST(ReportEngine, AFailedExportLeavesNoFileAndKeepsWhatWasThere)
{
  TReportTable query({QStringLiteral("Name")});
  query.AppendRow({QStringLiteral("x")});
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("alt.pdf"));
  {
    // The inner block closes the file, so its content is on disk before the first export tries to
    // replace it.
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
  }
  // These faults pass the parser, because they depend on the datasets, variables and context that
  // are known only when the report runs.
  const struct
  {
    const char* Bands;
    const char* Says;
  } cases[] = {
      {R"(<Band type="MasterData" dataset="Query" height="5"><Text>[Query."Fehlt"]</Text></Band>)", "Fehlt"},
      {R"(<Band type="MasterData" dataset="Andere" height="5"/>)", "\"Andere\""},
      {R"(<Band type="PageHeader" height="5"><Text>[Unbekannt]</Text></Band>)", "Unbekannt"},
      {R"(<Band type="PageHeader" height="5"><Text>[SUM(1)]</Text></Band>)", "SUM"},
  };
  for (const auto& c : cases) {
    // Stands outside the try block: a template refused already here would fail the test, since the
    // error has to come from the export.
    TReport report = TReport::FromXml(Template(QString::fromUtf8(c.Bands)));
    report.AddDataset(QStringLiteral("Query"), &query);
    try {
      report.ExportPdf(pdf);
      ADD_FAILURE() << "exported: " << c.Bands;
    } catch (const EReportError& error) {
      EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.Says))) << error.Message().toStdString();
    }
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The old file must survive byte for byte, so the export may not touch the target before the
    // whole report has succeeded.
    EXPECT_EQ(old.readAll(), QByteArray("alt"));
    // With the old file as the only entry, no partial or temporary file has been left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("alt.pdf")});
  }
  // a folder that does not exist
  TReport report = TReport::FromXml(Template(QString()));
  // The template has no bands and therefore no fault of its own, so the error comes from the
  // target path. The folder must not be created on the way either.
  EXPECT_THROW(report.ExportPdf(dir.filePath(QStringLiteral("fehlt/neu.pdf"))), EReportError);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("fehlt/neu.pdf"))));
}

} // namespace
