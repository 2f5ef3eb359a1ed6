// The band designer's canvas and its template writer: every delivered template reads back from
// what the writer makes exactly as it was (includes kept as includes) and renders the same pages;
// bands go to their place on the page; arrow keys move and (with Shift) resize, never past the
// band's edge where the file would become unreadable; the mouse resizes a band at its lower edge
// and moves objects; edits that would break the template are refused and change nothing.

#include "documents/reports/ReportDesignerScene.h"
#include "platform/report/Report.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

// A namespace of the file's own: the designer window's tests name their helpers alike, and a unity
// batch may compile both files as one.
namespace report_designer_scene_test {

// Root folder of the delivered templates. The round trip test searches it recursively and takes
// the shared letterhead and footer from it.
const QString kRado = SourcePath(QStringLiteral("db/rado"));

// Every field the reader fills, so that two templates compare field by field.
QString Dump(const TReportTemplate& t)
{
  // The dump is plain text with one entry for the page, each band and each object, so a failed
  // comparison shows which value differs. Numbers are written with six significant digits; a
  // difference beyond that does not show.
  QStringList lines;
  const TReportPageSetup& p = t.Page;
  lines << QStringLiteral("Report %1 page %2x%3 %4 %5 %6 %7 %8")
               .arg(t.Name)
               .arg(p.Size.width())
               .arg(p.Size.height())
               .arg(p.Landscape)
               .arg(p.Left)
               .arg(p.Top)
               .arg(p.Right)
               .arg(p.Bottom);
  for (const TReportBand& b : t.Bands) {
    QStringList includes;
    for (const TReportInclude& i : b.Includes)
      includes << QStringLiteral("%1@%2,%3").arg(i.Name).arg(i.Left).arg(i.Top);
    // The five flags stand side by side as 0 or 1. The includes are listed with name and position,
    // so an include that was dropped or moved makes the dumps differ even if the band's objects
    // look alike.
    lines << QStringLiteral("Band %1 h=%2 ds=%3 cond=%4 vis=%5 %6%7%8%9%10 inc=%11")
                 .arg(ReportBandTypeName(b.Kind))
                 .arg(b.Height)
                 .arg(b.Dataset, b.Condition, b.Visible)
                 .arg(b.KeepTogether)
                 .arg(b.StartNewPage)
                 .arg(b.ResetPageNumbers)
                 .arg(b.OnFirstPage)
                 .arg(b.OnLastPage)
                 .arg(includes.join(u';'));
    // Objects are indented below their band in drawing order, so a changed order is a difference
    // too. An object without a fill gets an empty text, which no colour name equals, and the
    // picture goes in whole as base64, so altered image bytes are noticed.
    for (const TReportObject& o : b.Objects)
      lines << QStringLiteral("  %1 %2 %3,%4 %5x%6 vis=%7 text=%8 fmt=%9 en=%10 font=%11/%12/%13%14%15 "
                              "color=%16 fill=%17 al=%18/%19 wrap=%20 stretch=%21 frame=%22 lw=%23 field=%24 "
                              "img=%25 aspect=%26 inc=%27")
                   .arg(static_cast<int>(o.Kind))
                   .arg(o.Name)
                   .arg(o.Left)
                   .arg(o.Top)
                   .arg(o.Width)
                   .arg(o.Height)
                   .arg(o.Visible, o.Text, o.Format)
                   .arg(o.English)
                   .arg(o.Font.Family)
                   .arg(o.Font.Size)
                   .arg(o.Font.Bold)
                   .arg(o.Font.Italic)
                   .arg(o.Font.Underline)
                   .arg(o.Color.name(QColor::HexArgb), o.Fill.isValid() ? o.Fill.name(QColor::HexArgb) : QString())
                   .arg(static_cast<int>(o.HAlign))
                   .arg(static_cast<int>(o.VAlign))
                   .arg(o.WordWrap)
                   .arg(o.Stretch)
                   .arg(o.Frame)
                   .arg(o.LineWidth)
                   .arg(o.Field, QString::fromLatin1(o.ImageData.toBase64()))
                   .arg(o.KeepAspect)
                   .arg(o.IncludeIndex);
  }
  return lines.join(u'\n');
}

// The fatal assertion is the reason for the void return type, which GoogleTest requires. It leaves
// this helper but not the calling test, which goes on and fails later on the missing content.
void Write(const QString& path, const QByteArray& content)
{
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(content);
}

// A small PNG, embedded as an image object carries it.
QByteArray Png()
{
  // A new QImage holds uninitialised pixels; the fill sets them all, so the fixture is the same in
  // each run.
  QImage image(8, 4, QImage::Format_RGB32);
  image.fill(QColor(0x20, 0x80, 0x40));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The format is named because a buffer has no file extension from which Qt could derive it.
  image.save(&buffer, "PNG");
  return bytes;
}

// Every attribute the format has, away from its default, in one template over dataset "Query".
QByteArray Fixture()
{
  // The %1 in the Image element is replaced by the base64 picture, so another percent sign
  // followed by a digit must not be added to this text. Quotes inside attributes are written as
  // &quot;, while element text may hold them plainly. "zweite Zeile" starts in the first column
  // because an indent would become part of the text. The raw string ends at the first closing
  // parenthesis directly followed by a quote, so no attribute value may end in a parenthesis.
  return QStringLiteral(R"(<Report name="Alles">
  <Page size="A5" orientation="landscape" left="12.5" top="8" right="9" bottom="7.25"/>
  <Band type="ReportTitle" height="14" visible="1 = 1">
    <Text name="Titel" left="0" top="0" width="120" height="9" font="Times New Roman" size="16" bold="true" italic="true" underline="true" color="#203040" fill="#eeeeff" align="center" valign="bottom" frame="all" lineWidth="0.4">Liste [ReportTitel] [[fest</Text>
    <Line left="0" top="10" width="170" height="0" lineWidth="0.5" color="#800000"/>
    <Image left="150" top="0" width="20" height="10" keepAspect="false">%1</Image>
  </Band>
  <Band type="PageHeader" height="6" onFirstPage="false">
    <Text left="0" top="0" width="60" height="5" frame="lb" wordwrap="false">Seite [Page]</Text>
  </Band>
  <Band type="GroupHeader" height="7" condition="Query.&quot;Ort&quot;" keepTogether="true" startNewPage="true" resetPageNumbers="true">
    <Rect left="0" top="0" width="170" height="6" lineWidth="0" fill="#f0f0f0"/>
    <Text left="1" top="0.5" width="100" height="5" bold="true">[Query."Ort"]</Text>
  </Band>
  <Band type="MasterData" dataset="Query" height="5">
    <Text left="0" top="0" width="100" height="5" stretch="true">[Query."Name"]
zweite Zeile</Text>
    <Text left="100" top="0" width="40" height="5" align="right" format="#,##0.00" lang="en" visible="Query.&quot;Betrag&quot; &lt;&gt; 0">[Query."Betrag"]</Text>
  </Band>
  <Band type="GroupFooter" height="6">
    <Text left="100" top="0" width="40" height="5" align="justify" valign="center" format="#,##0.00">[SUM(Query."Betrag")]</Text>
  </Band>
  <Band type="PageFooter" height="6" onLastPage="false">
    <Text name="_pagebackground" left="0" top="0" width="170" height="5">Fuß</Text>
  </Band>
</Report>)")
      .arg(QString::fromLatin1(Png().toBase64()))
      .toUtf8();
}

TReportTable Rows()
{
  // The rows are sorted by Ort because the fixture's group follows that field: two rows for
  // Berlin, then one for Köln, which starts a new page. The amount 0 is the case where the
  // condition of the Betrag text is false.
  TReportTable table({QStringLiteral("Ort"), QStringLiteral("Name"), QStringLiteral("Betrag")});
  table.AppendRow({QStringLiteral("Berlin"), QStringLiteral("Kino am Platz"), QStringLiteral("1234.50")});
  table.AppendRow({QStringLiteral("Berlin"), QStringLiteral("Lichtspiele"), QStringLiteral("0")});
  table.AppendRow({QStringLiteral("Köln"), QStringLiteral("Rex"), QStringLiteral("99.99")});
  return table;
}

QList<QImage> Pages(const TReportTemplate& t, const TReportTable& rows)
{
  // "Query" and "ReportTitel" are the names the fixture refers to. The report receives the address
  // of the caller's table, which outlives it here. Data and variable are set before Prepare, and
  // pages are counted and rendered after it.
  TReport report(t);
  report.AddDataset(QStringLiteral("Query"), &rows);
  report.SetVariable(QStringLiteral("ReportTitel"), QStringLiteral("Probe"));
  report.Prepare();
  QList<QImage> pages;
  for (int i = 0; i < report.PageCount(); ++i)
    pages << report.RenderPage(i, 72);
  return pages;
}

TEST(ReportDesignerWriterTest, EveryAttributeReadsBackAndRendersTheSamePages)
{
  // The chain is fixture, template, written text, template again. The written text is not compared
  // with the fixture, since quoting and layout may differ without a change in meaning; the two
  // parsed templates are compared instead.
  const TReportTemplate original = TReportTemplate::Parse(Fixture());
  const QByteArray written = ReportTemplateXml(original);
  const TReportTemplate reread = TReportTemplate::Parse(written);
  EXPECT_EQ(Dump(reread), Dump(original)) << written.toStdString();
  const TReportTable rows = Rows();
  const QList<QImage> before = Pages(original, rows);
  // Two empty page lists would be equal, so the comparison below means something only once pages
  // exist. Two are expected at least, as the second group starts a new page.
  ASSERT_GE(before.size(), 2);
  EXPECT_EQ(Pages(reread, rows), before);
  // written once more it is the same text: nothing drifts from save to save
  EXPECT_EQ(ReportTemplateXml(reread), written);
}

// The delivered templates with their shared letterhead and footer: the includes stay includes.
TEST(ReportDesignerWriterTest, DeliveredTemplatesRoundTripWithTheirIncludes)
{
  // The copy and the saved file both lie in this folder with the same Vorlagen/Internal beside
  // them, so their includes are resolved under the same conditions.
  QTemporaryDir dir;
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Vorlagen/Internal"))));
  Write(dir.filePath(QStringLiteral("Vorlagen/Internal/Briefkopf.fr3")),
        ReadFileBytes(kRado + QStringLiteral("/801001/Briefkopf/Report.fr3")));
  Write(dir.filePath(QStringLiteral("Vorlagen/Internal/Fusszeile.fr3")),
        ReadFileBytes(kRado + QStringLiteral("/801002/Fusszeile/Report.fr3")));
  int count = 0;
  int withIncludes = 0;
  // The search takes in each Report.fr3 below the root, so a newly delivered template is tested
  // without a change here.
  for (QDirIterator it(kRado, {QStringLiteral("Report.fr3")}, QDir::Files, QDirIterator::Subdirectories);
       it.hasNext();) {
    const QString source = it.next();
    SCOPED_TRACE(source.toStdString());
    const QString copy = dir.filePath(QStringLiteral("Vorlage.fr3"));
    // Removing the old copy first keeps a failed Write from leaving the previous template to be
    // loaded under the new one's name.
    QFile::remove(copy);
    Write(copy, ReadFileBytes(source));
    const TReportTemplate original = TReportTemplate::Load(copy);
    const QString saved = dir.filePath(QStringLiteral("Gespeichert.fr3"));
    SaveReportTemplate(original, saved);
    const TReportTemplate reread = TReportTemplate::Load(saved);
    EXPECT_EQ(Dump(reread), Dump(original));
    // The raw bytes are looked at as well as the dump, because what counts is the file on disk: a
    // source with an include must be saved with one, and a source without must not gain one.
    const bool includes = ReadFileBytes(source).contains("<Include");
    EXPECT_EQ(ReadFileBytes(saved).contains("<Include"), includes);
    EXPECT_EQ(ReadFileBytes(saved).contains("Briefkopf"), ReadFileBytes(source).contains("Briefkopf"));
    withIncludes += includes ? 1 : 0;
    ++count;
  }
  // With a wrong root folder the loop would not run at all and the test would pass without
  // checking anything. The lower bounds rule that out and leave room for further templates.
  EXPECT_GE(count, 30);
  EXPECT_GE(withIncludes, 8);
}

TEST(ReportDesignerWriterTest, UnwritableFileIsRefusedWithItsReason)
{
  QTemporaryDir dir;
  // The folder "fehlt" is never created, so the file cannot be opened for writing.
  const QString path = dir.filePath(QStringLiteral("fehlt/Report.fr3"));
  try {
    SaveReportTemplate(TReportTemplate::Parse(Fixture()), path);
    // Reached only when nothing was thrown. An exception of another type is not caught here and
    // fails the test through GoogleTest.
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const EReportError& error) {
    EXPECT_TRUE(error.Message().contains(QStringLiteral("kann nicht gespeichert werden")))
        << error.Message().toStdString();
  }
  EXPECT_FALSE(QFile::exists(path));
}

// Each test gets a fresh scene with PageHeader at index 0, MasterData at 1 and PageFooter at 2.
// The tests use these indexes as plain numbers, and also rely on one text each in the first two
// bands, so a change to the template in SetUp affects them all.
class TReportDesignerSceneTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fScene.SetTemplate(TReportTemplate::Parse(R"(<Report name="Liste">
  <Page size="A4" left="15" top="10" right="15" bottom="10"/>
  <Band type="PageHeader" height="10">
    <Text left="0" top="0" width="60" height="5">Kopf</Text>
  </Band>
  <Band type="MasterData" dataset="Query" height="5">
    <Text left="0" top="0" width="40" height="5">[Query."Name"]</Text>
  </Band>
  <Band type="PageFooter" height="6"/>
</Report>)"));
  }

  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
  {
    // The event goes straight to the scene, so no view or keyboard focus is needed. sendEvent
    // returns after the event was handled, which lets the event live on the stack and the caller
    // check the result at once.
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&fScene, &event);
  }

  // Band kinds are compared by name, so a failure prints a readable order instead of enum numbers.
  QStringList Kinds() const
  {
    QStringList kinds;
    for (const TReportBand& band : fScene.Template().Bands)
      kinds << ReportBandTypeName(band.Kind);
    return kinds;
  }

  TReportDesignerScene fScene;
};

TEST_F(TReportDesignerSceneTest, NewBandsGoToTheirPlaceOnThePage)
{
  struct TCase
  {
    TReportBandKind Kind;
    int Index;
  };
  // each case adds to the bands the earlier ones left
  const TCase cases[] = {{TReportBandKind::GroupHeader, 1}, {TReportBandKind::Summary, 3},
                         {TReportBandKind::ReportTitle, 0}, {TReportBandKind::GroupFooter, 4},
                         {TReportBandKind::DetailData, 4},  {TReportBandKind::GroupHeader, 3}};
  // Starting from PageHeader, MasterData, PageFooter, the group header goes before the data (1),
  // the summary before the page footer (3) and the title to the front (0). The group footer then
  // follows the data (4), and the detail band takes 4 and pushes that footer down. The second
  // group header lands at 3, behind the first one and still before the data.
  for (const TCase& c : cases) {
    const int index = fScene.AddBand(c.Kind, QStringLiteral("Query"), QStringLiteral("Query.\"Ort\""));
    EXPECT_EQ(index, c.Index) << ReportBandTypeName(c.Kind).toStdString();
    EXPECT_EQ(fScene.CurrentBand(), index);
  }
  EXPECT_EQ(Kinds(), (QStringList{"ReportTitle", "PageHeader", "GroupHeader", "GroupHeader", "MasterData", "DetailData",
                                  "GroupFooter", "Summary", "PageFooter"}));
  // the strips follow the template's order without overlapping
  for (int i = 1; i < fScene.BandCount(); ++i)
    EXPECT_GE(fScene.BandItem(i)->y(), fScene.BandItem(i - 1)->y() + fScene.Band(i - 1).Height);
  EXPECT_TRUE(fScene.IsModified());
}

TEST_F(TReportDesignerSceneTest, BrokenBandsAndObjectsAreRefusedAndChangeNothing)
{
  // The state before the refused edits, compared once after all of them, so a partial change by
  // one of them shows.
  const QString before = Dump(fScene.Template());
  // Without the further arguments the band has no dataset, which a MasterData band needs.
  EXPECT_THROW(fScene.AddBand(TReportBandKind::MasterData), EReportError);
  EXPECT_THROW(fScene.AddBand(TReportBandKind::GroupHeader, {}, QStringLiteral("Query.(")), EReportError);
  TReportBand band = fScene.Band(1);
  band.Dataset.clear();
  EXPECT_THROW(fScene.SetBand(1, band), EReportError);
  // A fresh copy, so that the broken condition is the one fault in this band; with the dataset
  // still cleared, the refusal could come from that instead.
  band = fScene.Band(1);
  band.Visible = QStringLiteral("Query.\"Name\" = ");
  EXPECT_THROW(fScene.SetBand(1, band), EReportError);
  TReportObjectItem* item = fScene.Objects(1).first();
  TReportObject object = item->Object();
  // The opening bracket of the expression is never closed.
  object.Text = QStringLiteral("[Query.\"Name\"");
  EXPECT_THROW(fScene.SetObject(item, object), EReportError);
  EXPECT_EQ(Dump(fScene.Template()), before);
  // This also holds the rule that loading a template, as SetUp does, does not count as a
  // modification.
  EXPECT_FALSE(fScene.IsModified());
  EXPECT_THROW(fScene.AddObject(-1, TReportObjectKind::Text, {}), EReportError);
}

TEST_F(TReportDesignerSceneTest, ArrowKeysMoveAndShiftResizesWithinTheReadableRange)
{
  TReportObjectItem* item = fScene.Objects(1).first();
  // The arrow keys act on the selected objects, so without this the presses would move nothing.
  item->setSelected(true);
  struct TCase
  {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    double Left, Top, Width, Height;
  };
  // The cases build on each other, and one press is a step of 1 mm. Left goes 0 to 1, back to 0
  // and stays there on a further press; then Shift with Right widens 40 to 41, and Shift with Up
  // lowers the height from 5 to 4.
  const TCase cases[] = {
      {Qt::Key_Right, Qt::NoModifier, 1, 0, 40, 5},    {Qt::Key_Down, Qt::NoModifier, 1, 1, 40, 5},
      {Qt::Key_Left, Qt::NoModifier, 0, 1, 40, 5},     {Qt::Key_Left, Qt::NoModifier, 0, 1, 40, 5}, // not below 0
      {Qt::Key_Up, Qt::NoModifier, 0, 0, 40, 5},       {Qt::Key_Up, Qt::NoModifier, 0, 0, 40, 5},
      {Qt::Key_Right, Qt::ShiftModifier, 0, 0, 41, 5}, {Qt::Key_Up, Qt::ShiftModifier, 0, 0, 41, 4},
  };
  for (const TCase& c : cases) {
    Key(c.Key, c.Modifiers);
    const TReportObject& o = item->Object();
    // The values can be compared exactly because whole steps of 1 are represented in a double
    // without rounding.
    EXPECT_EQ(QList<double>({o.Left, o.Top, o.Width, o.Height}), QList<double>({c.Left, c.Top, c.Width, c.Height}));
  }
  // The height is 4 here, so four presses reach 0 and the last two must leave it there instead of
  // making it negative.
  for (int i = 0; i < 6; ++i)
    Key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(item->Object().Height, 0.0);
  // what the keys made is a template the reader takes
  EXPECT_NO_THROW(TReportTemplate::Parse(ReportTemplateXml(fScene.Template())));
  // The text of the master band is still selected and goes; the header's text was not selected and
  // has to stay.
  Key(Qt::Key_Delete);
  EXPECT_TRUE(fScene.Objects(1).isEmpty());
  EXPECT_EQ(fScene.Objects(0).size(), 1);
}

TEST_F(TReportDesignerSceneTest, IncludedObjectsStayAsTheIncludeHasThem)
{
  QTemporaryDir dir;
  // The include is named "Kopf" and its file Kopf.xml lies beside Brief.xml. Its text comes from a
  // PageHeader band but is shown in the MasterData band that includes it.
  Write(
      dir.filePath(QStringLiteral("Kopf.xml")),
      R"(<Report><Band type="PageHeader" height="5"><Text left="0" top="0" width="50" height="5">Briefkopf</Text></Band></Report>)");
  Write(dir.filePath(QStringLiteral("Brief.xml")), R"(<Report><Band type="MasterData" dataset="Query" height="20">
    <Include name="Kopf" left="10" top="2"/><Text left="0" top="10" width="50" height="5">Eigen</Text></Band></Report>)");
  fScene.SetTemplate(TReportTemplate::Load(dir.filePath(QStringLiteral("Brief.xml"))));
  const QList<TReportObjectItem*> items = fScene.Objects(0);
  // The included text and the band's own text both become items, the included one first. The
  // checks below rely on that order.
  ASSERT_EQ(items.size(), 2);
  EXPECT_TRUE(items.at(0)->Locked());
  EXPECT_FALSE(items.at(0)->flags().testFlag(QGraphicsItem::ItemIsSelectable));
  // Moving the band's own text changes the template, so what is written afterwards shows an edit
  // next to an untouched include: left goes from 0 to 1, while the include keeps 10 and 2.
  items.at(1)->setSelected(true);
  Key(Qt::Key_Right);
  const QByteArray xml = ReportTemplateXml(fScene.Template());
  EXPECT_TRUE(xml.contains(R"(<Include name="Kopf" left="10" top="2"/>)")) << xml.toStdString();
  // "Briefkopf" occurs in the included file alone. Finding it here would mean the include's
  // content had been written out in place of the reference.
  EXPECT_FALSE(xml.contains("Briefkopf"));
  EXPECT_TRUE(xml.contains(R"(<Text left="1" top="10")")) << xml.toStdString();
}

// The mouse on a shown view: the lower edge of a band drags its height, an object drags along.
TEST_F(TReportDesignerSceneTest, MouseResizesBandsAtTheirLowerEdgeAndMovesObjects)
{
  // setScene does not hand over ownership. The view is local and is destroyed before the fixture's
  // scene, so it never points to a scene that is gone.
  TReportDesignerView view;
  view.setScene(&fScene);
  view.resize(900, 700);
  view.show();
  // Mapping between scene and window positions depends on the final window size, so the test stops
  // if the window does not appear.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QWidget* port = view.viewport();
  // Both ends are turned into window pixels before the press, so the target stays put even when
  // bands shift during the drag. The moves are built by hand with the left button held down. The
  // fourth of the four steps lands exactly on the end point, so the release adds no distance.
  const auto drag = [&](QPointF from, QPointF to) {
    const QPoint a = view.mapFromScene(from);
    const QPoint b = view.mapFromScene(to);
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, a);
    for (int step = 1; step <= 4; ++step) {
      const QPointF p = a + (b - a) * step / 4.0;
      QMouseEvent move(QEvent::MouseMove, p, port->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(port, &move);
    }
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, b);
  };
  // the master band's lower edge 8 mm down: 5 mm become 13 mm, the footer moves down with it
  const double footerBefore = fScene.BandItem(2)->y();
  // In the band's own coordinates, 5 is its height and so its lower edge. 100 lies to the right of
  // the 40 mm wide text, so the press meets the band and not the object.
  const QPointF edge = fScene.BandItem(1)->mapToScene(QPointF(100, 5));
  drag(edge, edge + QPointF(0, 8));
  // The drag runs in whole window pixels, so the result can miss 13 mm by a fraction; the
  // tolerance allows for that.
  EXPECT_NEAR(fScene.Band(1).Height, 13.0, 0.3);
  // The footer's shift is compared with the height actually reached, not with 8 mm, so pixel
  // rounding plays no part and the tolerance can be tight.
  EXPECT_NEAR(fScene.BandItem(2)->y() - footerBefore, fScene.Band(1).Height - 5.0, 0.01);
  // the header's text dragged 20 mm to the right and 3 mm down
  TReportObjectItem* text = fScene.Objects(0).first();
  // A point well inside the 60 by 5 mm text, away from its lower right corner, where a drag would
  // resize instead of move.
  const QPointF inside = text->mapToScene(QPointF(10, 2));
  drag(inside, inside + QPointF(20, 3));
  EXPECT_NEAR(text->Object().Left, 20.0, 0.3);
  EXPECT_NEAR(text->Object().Top, 3.0, 0.3);
  EXPECT_TRUE(text->isSelected());
  // the selected text's lower right corner 10 mm to the right and 2 mm down: it grows, stays put
  const TReportObject before = text->Object();
  // The earlier drags have already set the flag. Clearing it makes the last check prove that
  // resizing an object sets it by itself.
  fScene.SetModified(false);
  const QPointF corner = text->mapToScene(QPointF(before.Width, before.Height));
  // The text lies 3 mm down and is 5 mm high, so growing by 2 mm takes it to about 10 mm, the
  // height of the header band.
  drag(corner, corner + QPointF(10, 2));
  EXPECT_NEAR(text->Object().Width, before.Width + 10, 0.3);
  EXPECT_NEAR(text->Object().Height, before.Height + 2, 0.3);
  // Left and top are compared without a tolerance, since a resize at this corner must not touch
  // them at all.
  EXPECT_EQ(text->Object().Left, before.Left);
  EXPECT_EQ(text->Object().Top, before.Top);
  EXPECT_TRUE(fScene.IsModified());
}

} // namespace report_designer_scene_test
