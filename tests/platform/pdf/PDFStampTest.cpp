// The stamp on page 1 of a PDF file: its text is there for a reader, centred across the page and
// near its top edge, on pages of either orientation; the page's own text and the other pages stay
// as they were; a file that is no PDF raises and is left untouched.

#include "platform/pdf/PDFStamp.h"
#include "platform/report/PdfProbe.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPageLayout>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <gtest/gtest.h>

namespace {

// Two pages of the given orientation, "Seite eins" and "Seite zwei" in the middle of each.
void ZweiSeiten(const QString& path, QPageLayout::Orientation orientation)
{
  QPdfWriter writer(path);
  writer.setResolution(72);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageOrientation(orientation);
  QPainter painter(&writer);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
  const QRect seite = painter.viewport();
  painter.drawText(seite, Qt::AlignCenter, QStringLiteral("Seite eins"));
  writer.newPage();
  painter.drawText(seite, Qt::AlignCenter, QStringLiteral("Seite zwei"));
}

QByteArray Lesen(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(PDFStampTest, TheTextStandsCentredNearTheTopOfPageOneOnly)
{
  const struct
  {
    QPageLayout::Orientation Orientation;
    double Breite; // points
  } faelle[] = {{QPageLayout::Portrait, 595.3}, {QPageLayout::Landscape, 841.9}};
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Breite);
    QTemporaryDir ordner;
    const QString datei = ordner.filePath(QStringLiteral("rechnung.pdf"));
    ZweiSeiten(datei, fall.Orientation);

    StampFirstPage(datei, TPDFStamp{QStringLiteral("Entwurf")});

    const QStringList seiten = PdfPages(datei);
    ASSERT_EQ(seiten.size(), 2);
    EXPECT_TRUE(seiten[0].contains(QStringLiteral("Entwurf")));
    EXPECT_TRUE(seiten[0].contains(QStringLiteral("Seite eins")));
    EXPECT_FALSE(seiten[1].contains(QStringLiteral("Entwurf")));
    EXPECT_TRUE(seiten[1].contains(QStringLiteral("Seite zwei")));

    int gefunden = 0;
    for (const TPdfWord& wort : PdfWords(datei)) {
      if (wort.Text != QStringLiteral("Entwurf"))
        continue;
      ++gefunden;
      EXPECT_EQ(wort.Page, 1);
      EXPECT_NEAR((wort.XMin + wort.XMax) / 2, fall.Breite / 2, 3.0);
      // 10 mm below the top edge, in a 38 point font
      EXPECT_GT(wort.YMin, 20.0);
      EXPECT_LT(wort.YMax, 80.0);
      EXPECT_GT(wort.XMax - wort.XMin, 120.0);
    }
    EXPECT_EQ(gefunden, 1);
  }
}

TEST(PDFStampTest, AFileThatIsNoPDFRaisesAndStaysAsItWas)
{
  QTemporaryDir ordner;
  const QString datei = ordner.filePath(QStringLiteral("kaputt.pdf"));
  {
    QFile file(datei);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kein PDF, nur Text");
  }
  EXPECT_THROW(StampFirstPage(datei, TPDFStamp{QStringLiteral("Entwurf")}), EPDFError);
  EXPECT_EQ(Lesen(datei), QByteArray("kein PDF, nur Text"));
  EXPECT_THROW(StampFirstPage(ordner.filePath(QStringLiteral("fehlt.pdf")), TPDFStamp{QStringLiteral("Entwurf")}),
               EPDFError);
}
