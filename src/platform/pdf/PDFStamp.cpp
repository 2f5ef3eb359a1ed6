/*
 * Lays a line of text over page 1 of an existing PDF. StampFirstPage loads the file, has StampPage
 * draw the text on a page of the same size, brings that page in as a form XObject and appends the
 * operators that place it. The whole result is built in memory before the path is opened for
 * writing, so an error raised by qpdf comes before the file is touched. Such errors leave as
 * EPDFError.
 */
#include "platform/pdf/PDFStamp.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>

namespace {

// 72 points and 25.4 mm are both one inch, so 10 mm come to about 28.3 points.
constexpr double kPunkteJeMM = 72.0 / 25.4;

QSizeF Seitengroesse(QPDFPageObjectHelper& seite)
{
  // The box holds two corners, and the lower left one need not be 0, 0: [10 20 605 862] is a page
  // of 595 by 842.
  const QPDFObjectHandle::Rectangle box = seite.getMediaBox().getArrayAsRectangle();
  return {box.urx - box.llx, box.ury - box.lly};
}

} // namespace

QByteArray StampPage(const TPDFStamp& stamp, const QSizeF& pagePoints)
{
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // Writer and painter live in a block of their own: the PDF is complete in `bytes` only once
    // both are destroyed, the painter first.
    QPdfWriter writer(&buffer);
    writer.setCreator(QStringLiteral("Mirandol"));
    writer.setResolution(72); // painter units are points
    writer.setPageSize(QPageSize(pagePoints, QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    // "Courier New" where it is installed, else the system's monospace font
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(stamp.PointSize);
    painter.setFont(font);
    painter.setOpacity(stamp.Opacity);
    painter.setPen(Qt::black);
    // Measured against the writer, so that widths are in the painter's units.
    const QFontMetricsF metrics(font, &writer);
    const double breite = metrics.horizontalAdvance(stamp.Text);
    const double oben = stamp.TopMM * kPunkteJeMM;
    // drawText takes the baseline, hence the ascent below the wanted top edge. On a page 595 wide
    // a text of 195 starts at 200; a text wider than the page starts left of it.
    painter.drawText(QPointF((pagePoints.width() - breite) / 2, oben + metrics.ascent()), stamp.Text);
  }
  return bytes;
}

void StampFirstPage(const QString& path, const TPDFStamp& stamp)
{
  QByteArray ergebnis;
  try {
    if (!QFile::exists(path))
      throw EPDFError(QString(QStringLiteral("Datei nicht gefunden: ") + path).toStdString());
    QPDF ziel;
    ziel.setSuppressWarnings(true);
    ziel.processFile(QFile::encodeName(path).constData());
    std::vector<QPDFPageObjectHelper> seiten = QPDFPageDocumentHelper(ziel).getAllPages();
    if (seiten.empty())
      throw EPDFError(QString(QStringLiteral("Das Dokument hat keine Seite: ") + path).toStdString());
    QPDFPageObjectHelper& seite = seiten.front();

    // the stamp on a page of the same size, so that it is placed without scaling
    const QByteArray stempelBytes = StampPage(stamp, Seitengroesse(seite));
    QPDF stempel;
    // qpdf reads from this memory without copying it, so the bytes must outlive `stempel`.
    stempel.processMemoryFile("Stempel", stempelBytes.constData(), size_t(stempelBytes.size()));
    QPDFPageObjectHelper stempelSeite = QPDFPageDocumentHelper(stempel).getAllPages().at(0);
    // An object belongs to its own document and must be copied before the target may refer to it.
    // `stempel` stays alive until the target is written, as stream data may still be read from it.
    QPDFObjectHandle form = ziel.copyForeignObject(stempelSeite.getFormXObjectForPage());

    // The page may inherit its resources from the page tree; `true` gives it a copy of a shared
    // dictionary before a name is added.
    QPDFObjectHandle resources = seite.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
      resources = QPDFObjectHandle::newDictionary();
      seite.getObjectHandle().replaceKey("/Resources", resources);
    }
    if (!resources.hasKey("/XObject") || !resources.getKey("/XObject").isDictionary())
      resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
    int suffix = 0;
    const std::string name = resources.getUniqueResourceName("/Fx", suffix);
    resources.getKey("/XObject").replaceKey(name, form);
    const std::string platzieren = seite.placeFormXObject(form, name, seite.getTrimBox().getArrayAsRectangle());
    // the page's own content in a saved graphics state, so that whatever state it leaves behind
    // does not reach the stamp
    seite.addPageContents(QPDFObjectHandle::newStream(&ziel, "q\n"), true);
    // The Q must come before the stamp's operators, and the line break keeps it apart from the
    // last token of the page's content.
    seite.addPageContents(QPDFObjectHandle::newStream(&ziel, "\nQ\n" + platzieren + "\n"), false);

    QPDFWriter writer(ziel);
    writer.setOutputMemory();
    writer.write();
    const std::unique_ptr<Buffer> buffer(writer.getBuffer());
    ergebnis = QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
  } catch (const EPDFError&) {
    throw;
  } catch (const std::exception& e) {
    throw EPDFError(e.what());
  }
  // QSaveFile writes to a temporary file and replaces the target in commit(); after a short write
  // it is never committed.
  QSaveFile datei(path);
  if (!datei.open(QIODevice::WriteOnly) || datei.write(ergebnis) != ergebnis.size() || !datei.commit())
    throw EPDFError(QString(QStringLiteral("Die Datei kann nicht geschrieben werden: ") + path).toStdString());
}
