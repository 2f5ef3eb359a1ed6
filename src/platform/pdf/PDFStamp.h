#pragma once
// A text stamped onto the first page of a PDF file, as a watermark over what the page shows: the
// stamp is drawn as a page of its own with Qt's PDF writer and laid over the page by qpdf, so the
// page's own content stays as it was and the stamp's text stays text (a reader finds it).
//
//   StampFirstPage(datei, TPDFStamp{QStringLiteral("Entwurf")});

#include "platform/pdf/PDFJoin.h"

#include <QtCore/QByteArray>
#include <QtCore/QSizeF>
#include <QtCore/QString>

struct TPDFStamp
{
  QString Text;
  // in points; the font is a monospace one (fontconfig chooses among those installed)
  int PointSize = 38;
  // of the text's strokes, 0 to 1
  double Opacity = 0.3;
  // the top of the text below the page's top edge, in millimetres; centred horizontally
  double TopMM = 10;
};

// The stamp as a one-page PDF document of `pagePoints` (width and height in points).
QByteArray StampPage(const TPDFStamp& stamp, const QSizeF& pagePoints);

// Lays the stamp over page 1 of the PDF file `path`. The file is replaced only by a complete
// document; a file that cannot be read as PDF, has no page or cannot be written raises EPDFError
// and stays as it was.
void StampFirstPage(const QString& path, const TPDFStamp& stamp);
