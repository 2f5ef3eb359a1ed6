/*
 * Turns a template with its datasets and variables into pages and paints them into an image or a
 * PDF. Prepare lays the pages out and keeps them in fPages; RenderPage and ExportPdf both paint
 * them through PaintReportPage. A new dataset or variable discards the pages: ExportPdf then
 * prepares again by itself, while PageCount gives 0 and RenderPage a null image until Prepare has
 * run. ReportFontFamily stands apart and maps font names through fontconfig.
 */
#include "platform/report/Report.h"

#include "platform/report/ReportLayout.h"
#include "platform/report/ReportLayouter.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <fontconfig/fontconfig.h>

#include <cmath>

TReport::TReport(TReportTemplate aTemplate) : fTemplate(std::move(aTemplate)) {}
// Moves and destructor are defined here because the header only declares TReportPage, and
// destroying the page list needs the full type.
TReport::TReport(TReport&&) noexcept = default;
TReport& TReport::operator=(TReport&&) noexcept = default;
TReport::~TReport() = default;

void TReport::AddDataset(const QString& name, const TReportDataset* dataset)
{
  // Only the pointer is kept, so the dataset must live as long as the report may be laid out. Rows
  // added to it after Prepare do not show until the next Prepare.
  fDatasets.insert(name, dataset);
  fPages.reset();
}

void TReport::SetVariable(const QString& name, const QVariant& value)
{
  fVariables.insert(name, value);
  fPages.reset();
}

void TReport::Prepare()
{
  // the first pass counts the pages, the second prints "Seite x von y"
  QHash<QByteArray, QImage> images;
  // The empty list stands for totals not yet known. OnMasterRow goes to both passes, so it must
  // supply the same rows each time or the counted pages do not fit.
  const QList<TReportPage> counted = TReportLayouter(fTemplate, fDatasets, fVariables, OnMasterRow, {}, images).Run();
  QHash<int, int> pagesOfSection;
  for (const TReportPage& page : counted)
    ++pagesOfSection[page.Section];
  // One entry per page with the page count of its section: pages in sections 0, 0, 1 give 2, 2, 1.
  QList<int> sectionPages;
  for (const TReportPage& page : counted)
    sectionPages.append(pagesOfSection.value(page.Section));
  // Assigned only after the second pass, so an exception leaves fPages as it was.
  fPages = std::make_unique<QList<TReportPage>>(
      TReportLayouter(fTemplate, fDatasets, fVariables, OnMasterRow, std::move(sectionPages), images).Run());
}

int TReport::PageCount() const
{
  return fPages ? static_cast<int>(fPages->size()) : 0;
}

QImage TReport::RenderPage(int index, int dpi) const
{
  if (!fPages || index < 0 || index >= fPages->size())
    return {};
  // Pixels per layout unit; both the image size and the painter use it.
  const double factor = dpi / kUnitsPerInch;
  const QSize size(static_cast<int>(std::lround(fTemplate.Page.Width() * kUnitsPerMm * factor)),
                   static_cast<int>(std::lround(fTemplate.Page.Height() * kUnitsPerMm * factor)));
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  // fonts resolve at the layout's resolution, the painter scales them down with everything else
  const int layoutDotsPerMeter = static_cast<int>(std::lround(kUnitsPerInch / 0.0254));
  image.setDotsPerMeterX(layoutDotsPerMeter);
  image.setDotsPerMeterY(layoutDotsPerMeter);
  {
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.scale(factor, factor);
    PaintReportPage(painter, fPages->at(index), fScale, fBackground);
  }
  // The true resolution is set after painting and changes no pixel: 96 dpi are 3780 dots per
  // metre.
  const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  return image;
}

void TReport::ExportPdf(const QString& path, const TReportPdfInfo& info)
{
  if (!fPages)
    Prepare();
  // written beside the target and put in its place only when complete
  const QString partial = path + QStringLiteral(".part");
  // A leftover from an earlier run must not pass the check on existence and size below.
  QFile::remove(partial);
  {
    QPdfWriter writer(partial);
    // Makes painter units equal layout units, so nothing is scaled here, unlike in RenderPage.
    writer.setResolution(static_cast<int>(kUnitsPerInch));
    writer.setTitle(info.Title);
    writer.setCreator(info.Creator.isEmpty() ? info.Author : info.Creator);
    const QPageSize size(fTemplate.Page.Size, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    writer.setPageLayout(QPageLayout(size, fTemplate.Page.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer))
      throw EReportError(QStringLiteral("Die PDF-Datei %1 kann nicht geschrieben werden.").arg(path));
    for (qsizetype i = 0; i < fPages->size(); ++i) {
      // The writer begins with a page of its own; three pages need two calls.
      if (i > 0)
        writer.newPage();
      PaintReportPage(painter, fPages->at(i), fScale, fBackground);
    }
    // The painter must end before the writer is destroyed at the end of this block; only then is
    // the file complete and its size meaningful.
    painter.end();
  }
  if (!QFileInfo::exists(partial) || QFileInfo(partial).size() == 0) {
    QFile::remove(partial);
    throw EReportError(QStringLiteral("Die PDF-Datei %1 kann nicht geschrieben werden.").arg(path));
  }
  // QFile::rename does not overwrite an existing file, so the target has to go first.
  QFile::remove(path);
  if (!QFile::rename(partial, path)) {
    QFile::remove(partial);
    throw EReportError(QStringLiteral("Die PDF-Datei %1 kann nicht geschrieben werden.").arg(path));
  }
}

QString ReportFontFamily(const QString& templateName)
{
  // Each name is resolved once per run, and a name without a match is remembered as itself. Fonts
  // installed later do not change a known name.
  static QHash<QString, QString> resolved;
  const auto known = resolved.constFind(templateName);
  if (known != resolved.constEnd())
    return *known;
  QString family = templateName;
  FcPattern* pattern = FcPatternCreate();
  const QByteArray name = templateName.toUtf8();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  // Both substitutions must precede the match: the first applies the configured aliases, the
  // second fills in properties left open.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* matched = nullptr;
    // `matched` points into `match`, so the text is copied before the pattern is destroyed.
    if (FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch && matched != nullptr)
      family = QString::fromUtf8(reinterpret_cast<const char*>(matched));
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  resolved.insert(templateName, family);
  return family;
}
