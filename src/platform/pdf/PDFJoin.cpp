#include "platform/pdf/PDFJoin.h"

#include "platform/log/Logging.h"

#include <QtCore/QFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <vector>

namespace {

std::unique_ptr<QPDF> OpenPDF(const QString& path)
{
  if (!QFile::exists(path))
    throw EPDFError(QString(QStringLiteral("Datei nicht gefunden: ") + path).toStdString());
  auto document = std::make_unique<QPDF>();
  // the library's warnings about repaired files would go to stderr: they go to the PDF log instead;
  // a file it cannot repair raises
  document->setSuppressWarnings(true);
  document->processFile(QFile::encodeName(path).constData());
  for (const QPDFExc& warning : document->getWarnings())
    qCInfo(noxPdfLog).noquote() << path << QStringLiteral("-") << QString::fromStdString(warning.what());
  return document;
}

} // namespace

QByteArray JoinPDFFiles(const QStringList& sources)
{
  try {
    QPDF target;
    target.emptyPDF();
    QPDFPageDocumentHelper targetPages(target);
    // pages copied from a source refer to its objects until the target is written
    std::vector<std::unique_ptr<QPDF>> opened;
    for (const QString& source : sources) {
      opened.push_back(OpenPDF(source));
      for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*opened.back()).getAllPages())
        targetPages.addPage(page, false);
    }
    QPDFWriter writer(target);
    writer.setOutputMemory();
    writer.write();
    const std::unique_ptr<Buffer> buffer(writer.getBuffer());
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));
  } catch (const EPDFError&) {
    throw;
  } catch (const std::exception& e) {
    throw EPDFError(e.what());
  }
}

int PDFPageCount(const QString& path)
{
  try {
    const std::unique_ptr<QPDF> document = OpenPDF(path);
    return static_cast<int>(QPDFPageDocumentHelper(*document).getAllPages().size());
  } catch (const EPDFError&) {
    throw;
  } catch (const std::exception& e) {
    throw EPDFError(e.what());
  }
}
