#pragma once
// Reads a PDF back the way a user's tools do: its text through pdftotext, the boxes of its words
// through pdftotext -bbox, its pages as images through pdftoppm.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

struct TPdfWord
{
  int Page = 0; // from 1
  double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  QString Text;
};

inline QString RunTool(const QString& program, const QStringList& arguments)
{
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of each page (pdftotext splits pages by form feed).
inline QStringList PdfPages(const QString& pdf)
{
  QStringList pages = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                          .split(QLatin1Char('\f'));
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
    pages.removeLast();
  return pages;
}

inline QString PdfText(const QString& pdf)
{
  return PdfPages(pdf).join(QLatin1Char('\n'));
}

inline QList<TPdfWord> PdfWords(const QString& pdf)
{
  const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  static const QRegularExpression word(QStringLiteral(
      "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
  QList<TPdfWord> words;
  int page = 0;
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const auto match = it.next();
    if (match.captured(0).startsWith(QLatin1String("<page"))) {
      ++page;
      continue;
    }
    words.append({page, match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(3).toDouble(),
                  match.captured(4).toDouble(), match.captured(5)});
  }
  return words;
}

inline QList<TPdfWord> WordsNamed(const QList<TPdfWord>& words, const QString& text)
{
  QList<TPdfWord> found;
  for (const TPdfWord& w : words)
    if (w.Text == text)
      found.append(w);
  return found;
}

// Page `page` (from 1) at 50 dpi.
inline QImage PdfPageImage(const QString& pdf, int page, int dpi = 50)
{
  QTemporaryDir dir;
  const QString prefix = dir.filePath(QStringLiteral("p"));
  RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                       QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                       QString::number(page), QStringLiteral("-singlefile"), pdf, prefix});
  return QImage(prefix + QStringLiteral(".png"));
}

// The share of pixels in `area` (whole image when empty) that are not near white.
inline double InkShare(const QImage& image, QRect area = {})
{
  if (area.isNull())
    area = image.rect();
  area &= image.rect();
  if (area.isEmpty())
    return 0;
  qint64 ink = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(image.pixel(x, y)) < 200)
        ++ink;
  return static_cast<double>(ink) / (static_cast<double>(area.width()) * area.height());
}
