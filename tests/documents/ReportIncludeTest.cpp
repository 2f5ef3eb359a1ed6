// Shared bands of the documents: a template includes another one's objects from the template
// cache, moved to where it stands. The include is found in the cache folders of the internal
// templates; a missing or cyclic include and an include in a template without a file are refused
// with a message that names it.

#include "platform/report/Report.h"
#include "platform/report/ReportTemplate.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class TReportIncludeTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(fDir.isValid()); }

  QString Write(const QString& relative, const QByteArray& text)
  {
    const QString path = fDir.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    return path;
  }

  static QString Failure(const QString& path)
  {
    try {
      TReportTemplate::Load(path);
    } catch (const EReportError& e) {
      return e.Message();
    }
    return QString();
  }

  QTemporaryDir fDir;
};

const char* const kKopf = R"(<Report name="Kopf"><Band type="ReportTitle" height="20">
  <Text left="5" top="2" width="50" height="5">Kopfzeile</Text>
  <Line left="0" top="10" width="100" height="0"/>
</Band></Report>)";

TEST_F(TReportIncludeTest, IncludedObjectsStandMovedInTheIncludingBand)
{
  Write(QStringLiteral("Vorlagen/Kopf.fr3"), kKopf);
  Write(
      QStringLiteral("Vorlagen/Internal/Fuss.fr3"),
      R"(<Report name="Fuss"><Band type="PageFooter" height="5"><Text width="40" height="4">Fuß</Text></Band></Report>)");
  const QString path = Write(QStringLiteral("42.fr3"), R"(<Report name="Brief">
  <Band type="MasterData" dataset="Query" height="40">
    <Include name="Kopf" left="10" top="3"/>
    <Text left="0" top="30" width="80" height="5">eigen</Text>
  </Band>
  <Band type="PageFooter" height="6"><Include name="Fuss"/></Band>
</Report>)");
  const TReportTemplate report = TReportTemplate::Load(path);
  ASSERT_EQ(report.Bands.size(), 2);
  const QList<TReportObject>& objects = report.Bands[0].Objects;
  ASSERT_EQ(objects.size(), 3);
  EXPECT_EQ(objects[0].Text, QStringLiteral("Kopfzeile"));
  EXPECT_DOUBLE_EQ(objects[0].Left, 15.0);
  EXPECT_DOUBLE_EQ(objects[0].Top, 5.0);
  EXPECT_EQ(objects[1].Kind, TReportObjectKind::Line);
  EXPECT_DOUBLE_EQ(objects[1].Top, 13.0);
  EXPECT_EQ(objects[2].Text, QStringLiteral("eigen"));
  // the including band keeps its own height and kind
  EXPECT_DOUBLE_EQ(report.Bands[0].Height, 40.0);
  EXPECT_EQ(report.Bands[0].Kind, TReportBandKind::MasterData);
  ASSERT_EQ(report.Bands[1].Objects.size(), 1);
  EXPECT_EQ(report.Bands[1].Objects[0].Text, QStringLiteral("Fuß"));
}

TEST_F(TReportIncludeTest, MissingCyclicAndFilelessIncludesAreRefusedByName)
{
  Write(QStringLiteral("Vorlagen/Selbst.fr3"),
        R"(<Report name="Selbst"><Band type="ReportTitle" height="5"><Include name="Selbst"/></Band></Report>)");
  Write(QStringLiteral("Vorlagen/Kaputt.fr3"), R"(<Report name="Kaputt"><Band type="Unbekannt" height="5"/></Report>)");
  const QByteArray band =
      R"(<Report name="B"><Band type="ReportTitle" height="5"><Include name="%1"/></Band></Report>)";
  const struct
  {
    const char* Name;
    const char* Says;
  } cases[] = {
      {"Fehlt", "Die eingebundene Vorlage \"Fehlt\" wurde nicht gefunden"},
      {"Selbst", "bindet sich selbst ein"},
      {"Kaputt", "Eingebundene Vorlage \"Kaputt\": Die Report-Vorlage ist fehlerhaft (Zeile 1): Unbekannte Bandart"}};
  for (const auto& c : cases) {
    const QString path = Write(QStringLiteral("b.fr3"), QString::fromUtf8(band).arg(QLatin1String(c.Name)).toUtf8());
    const QString message = Failure(path);
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.Says))) << c.Name << ": " << message.toStdString();
  }
  try {
    TReportTemplate::Parse(QString::fromUtf8(band).arg(QStringLiteral("Kopf")).toUtf8());
    ADD_FAILURE() << "eine Vorlage ohne Datei kann nichts einbinden";
  } catch (const EReportError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("nur aus einer Vorlagendatei"))) << e.Message().toStdString();
  }
}

// The included objects are drawn: the letterhead's text reaches the page.
TEST_F(TReportIncludeTest, IncludedTextIsRendered)
{
  Write(QStringLiteral("Vorlagen/Kopf.fr3"), kKopf);
  const QString path = Write(QStringLiteral("7.fr3"), R"(<Report name="Brief">
  <Band type="ReportTitle" height="20"><Include name="Kopf"/></Band>
</Report>)");
  TReport report = TReport::FromFile(path);
  report.Prepare();
  ASSERT_EQ(report.PageCount(), 1);
  const QImage page = report.RenderPage(0, 72);
  // the line of the letterhead, 10 mm below the top margin: dark pixels in that row
  const int y = qRound((10.0 + 10.0) / 25.4 * 72);
  int dark = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int x = 0; x < page.width(); ++x)
      dark += qGray(page.pixel(x, y + dy)) < 200 ? 1 : 0;
  EXPECT_GT(dark, 100);
}

} // namespace
