// Layout of a report into pages: bands in the order of the README, page breaks, group changes,
// aggregates over the rows of a band's scope, stretching texts. Runs once per pass.

#include "platform/report/ReportLayout.h"

#include "platform/report/Report.h"
#include "platform/report/ReportLayouter.h"

#include <QtGui/QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

// Metrics at the layout's resolution, the same the PDF is written with.
const QImage& MeasureDevice()
{
  // Built on first use and shared afterwards; the single pixel is never drawn on, it only carries
  // the resolution that text is measured with.
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32);
    // Qt wants dots per metre: 720 / 0.0254 is 28346.46, rounded to 28346.
    const int dotsPerMeter = static_cast<int>(std::lround(kUnitsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
  }();
  return device;
}

QString Key(const QString& name)
{
  // fDatasets and fRows are both indexed through this, so a dataset is found whatever the case of
  // its name in the template.
  return name.toLower();
}

} // namespace

QFont ReportFont(const TReportFont& font)
{
  QFont result(ReportFontFamily(font.Family));
  // The point size resolves against the device's resolution: at 720 dpi a 10 pt font is 100 units
  // high.
  result.setPointSizeF(font.Size);
  result.setBold(font.Bold);
  result.setItalic(font.Italic);
  result.setUnderline(font.Underline);
  result.setHintingPreference(QFont::PreferNoHinting);
  result.setKerning(true);
  return result;
}

int ReportTextFlags(const TReportObject& object)
{
  int flags = 0;
  switch (object.HAlign) {
  case TReportHAlign::Left: flags |= Qt::AlignLeft; break;
  case TReportHAlign::Center: flags |= Qt::AlignHCenter; break;
  case TReportHAlign::Right: flags |= Qt::AlignRight; break;
  case TReportHAlign::Justify: flags |= Qt::AlignJustify; break;
  }
  switch (object.VAlign) {
  case TReportVAlign::Top: flags |= Qt::AlignTop; break;
  case TReportVAlign::Center: flags |= Qt::AlignVCenter; break;
  case TReportVAlign::Bottom: flags |= Qt::AlignBottom; break;
  }
  if (object.WordWrap)
    flags |= Qt::TextWordWrap;
  return flags;
}

// The template, the variables, the callback and the image cache are held by reference and the
// datasets by pointer, so the caller must keep them alive for the whole run.
TReportLayouter::TReportLayouter(const TReportTemplate& aTemplate,
                                 const QHash<QString, const TReportDataset*>& datasets,
                                 const QHash<QString, QVariant>& variables,
                                 const std::function<void(const QString&, int)>& onMasterRow, QList<int> sectionPages,
                                 QHash<QByteArray, QImage>& images)
    : fTemplate(aTemplate), fVariables(variables), fOnMasterRow(onMasterRow), fSectionPages(std::move(sectionPages)),
      fImages(images)
{
  for (auto it = datasets.cbegin(); it != datasets.cend(); ++it)
    fDatasets.insert(Key(it.key()), it.value());
  const TReportPageSetup& page = fTemplate.Page;
  fPageHeight = page.Height() * kUnitsPerMm;
  fTopMargin = page.Top * kUnitsPerMm;
  fBottomEdge = fPageHeight - page.Bottom * kUnitsPerMm;
  fLeft = page.Left * kUnitsPerMm;
  const TReportBand* footer = fTemplate.Band(TReportBandKind::PageFooter);
  // The footer's height is reserved on every page, also where FinishPage leaves the footer out. A
  // 297 mm page with a 10 mm bottom margin and a 15 mm footer has its body end at 272 mm, about
  // 7710 units.
  fBodyBottom = fBottomEdge - (footer ? footer->Height * kUnitsPerMm : 0.0);
}

// ---- scope --------------------------------------------------------------------------------------

const TReportDataset* TReportLayouter::Dataset(const QString& name) const
{
  const TReportDataset* dataset = fDatasets.value(Key(name));
  if (dataset == nullptr)
    throw EReportError(QStringLiteral("Die Datenmenge \"%1\" ist im Report nicht vorhanden.").arg(name));
  return dataset;
}

TReportValue TReportLayouter::Field(const QString& dataset, const QString& field) const
{
  const TReportDataset* data = Dataset(dataset);
  if (!data->HasField(field))
    throw EReportError(QStringLiteral("Das Feld %1.\"%2\" ist nicht vorhanden.").arg(dataset, field));
  // A dataset that was never moved to is read at row 0. A row outside the data, as in an empty
  // dataset, gives a null value and no error; only an unknown field name throws.
  const int row = fRows.value(Key(dataset), 0);
  if (row < 0 || row >= data->RowCount())
    return {};
  return TReportValue::FromVariant(data->Value(row, field));
}

TReportValue TReportLayouter::Variable(const QString& name) const
{
  // Built-in names are tested first and so hide passed variables of the same name. With a section
  // starting at index 3, the fourth page gives 4 - 3 = 1.
  if (name.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0 || name == QLatin1String("Page#"))
    return TReportValue::OfNumber(TReportNumber::FromInteger(fPages.size() - fSectionStart));
  // Looked up by the index of the current page; without an entry, as in the counting pass, the
  // result is 0.
  if (name.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0 || name == QLatin1String("TotalPages#"))
    return TReportValue::OfNumber(TReportNumber::FromInteger(fSectionPages.value(fPages.size() - 1, 0)));
  if (name.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0 || name == QLatin1String("Line#"))
    return TReportValue::OfNumber(TReportNumber::FromInteger(fLine));
  for (auto it = fVariables.cbegin(); it != fVariables.cend(); ++it)
    if (it.key().compare(name, Qt::CaseInsensitive) == 0)
      return TReportValue::FromVariant(it.value());
  throw EReportError(QStringLiteral("Die Variable \"%1\" ist im Report nicht vorhanden.").arg(name));
}

// Steps the scope dataset's current row through [Begin, End) and evaluates the inner expression at
// each, with Field reading the row from fRows. Null values are skipped: over 5, null, 7 the count
// is 2, the sum 12 and the minimum 5.
TReportValue TReportLayouter::Aggregate(TReportAggregate kind, const TReportExprNode* inner) const
{
  if (fScope.Dataset.isEmpty())
    throw EReportError(QStringLiteral("SUM, COUNT, MIN und MAX stehen nur in Bändern mit Datenzeilen."));
  const QString key = Key(fScope.Dataset);
  QHash<QString, int>& rows = fRows;
  const int saved = rows.value(key, 0);
  TReportValue result;
  qint64 count = 0;
  for (int row = fScope.Begin; row < fScope.End; ++row) {
    rows[key] = row;
    // Without an inner expression a constant stands in for the value, so every row counts.
    const TReportValue value = inner ? TReportExpression::Evaluate(inner, *this) : TReportValue::OfBool(true);
    if (value.IsNull())
      continue;
    ++count;
    if (kind == TReportAggregate::Count)
      continue;
    const auto number = value.AsNumber();
    if (kind == TReportAggregate::Sum) {
      if (!number)
        throw EReportError(
            QStringLiteral("\"%1\" ist keine Zahl und kann nicht summiert werden.").arg(value.Display(false)));
      result = TReportValue::OfNumber(result.IsNull() ? *number : result.Number + *number);
      continue;
    }
    if (result.IsNull()) {
      result = value;
      continue;
    }
    // Two numbers compare as numbers and moments in time order; everything else compares as
    // displayed text, where "10" comes before "9".
    int order = 0;
    if (number && result.AsNumber())
      order = number->Compare(*result.AsNumber());
    else if (!value.Moment.isNull())
      order = value.Moment < result.Moment ? -1 : value.Moment > result.Moment ? 1 : 0;
    else
      order = QString::compare(value.Display(false), result.Display(false));
    if ((kind == TReportAggregate::Min && order < 0) || (kind == TReportAggregate::Max && order > 0))
      result = value;
  }
  // The band's other expressions still need the row that was current before the walk.
  rows[key] = saved;
  if (kind == TReportAggregate::Count)
    return TReportValue::OfNumber(TReportNumber::FromInteger(count));
  // A sum without any non-null value is still a number, while MIN and MAX stay null.
  if (kind == TReportAggregate::Sum && result.IsNull())
    return TReportValue::OfNumber(TReportNumber{});
  return result;
}

// ---- bands ----------------------------------------------------------------------------------------

bool TReportLayouter::Visible(const std::shared_ptr<const TReportExpression>& condition) const
{
  // No condition means visible. Conditions may aggregate, so callers set fScope before asking.
  return !condition || condition->Evaluate(*this).AsBool();
}

// Builds the items without touching fPages or fY, which lets Measure use it for a trial run and
// Place throw a result away after a page break.
TReportLayouter::TRendered TReportLayouter::Render(const TReportBand& band, double left, double top)
{
  TRendered rendered;
  rendered.Height = band.Height * kUnitsPerMm;
  for (const TReportObject& object : band.Objects) {
    if (!Visible(object.CompiledVisible))
      continue;
    TReportDrawItem item;
    // The item points into the template, so the template must outlive the finished pages.
    item.Object = &object;
    item.Rect = QRectF(left + object.Left * kUnitsPerMm, top + object.Top * kUnitsPerMm, object.Width * kUnitsPerMm,
                       object.Height * kUnitsPerMm);
    if (object.Kind == TReportObjectKind::Text) {
      // Set before evaluating, since the expression can ask this scope for English().
      fEnglish = object.English;
      item.Text = object.CompiledText ? object.CompiledText->Evaluate(*this, object.Format, object.English) : QString();
      if (object.Stretch && !item.Text.isEmpty()) {
        const QFontMetricsF metrics(ReportFont(object.Font), &MeasureDevice());
        // The width loses the inset on both sides, just as the painter draws it; the huge height
        // lets the text wrap freely without a lower limit.
        const QRectF needed = metrics.boundingRect(QRectF(0, 0, item.Rect.width() - 2 * kTextInset, 1e7),
                                                   ReportTextFlags(object), item.Text);
        // Stretching only grows an object: at 140 units high, text needing 251.3 makes it 252,
        // while text needing 90 leaves it at 140.
        item.Rect.setHeight(std::max(item.Rect.height(), std::ceil(needed.height())));
      }
    } else if (object.Kind == TReportObjectKind::Image) {
      item.Image = Image(object);
    }
    // The band grows to its lowest object: one starting 200 units down and stretched to 252 makes
    // the band at least 452 high. The other objects keep their place and size.
    rendered.Height = std::max(rendered.Height, item.Rect.bottom() - top);
    rendered.Items.append(item);
  }
  return rendered;
}

QImage TReportLayouter::Image(const TReportObject& object)
{
  QByteArray bytes = object.ImageData;
  // A field takes precedence over the embedded picture; if its value is not bytes, nothing is
  // drawn.
  if (object.CompiledField) {
    const TReportValue value = object.CompiledField->Evaluate(*this);
    bytes = value.Kind == TReportValue::Type::Bytes ? value.Bytes : QByteArray();
  }
  if (bytes.isEmpty())
    return {};
  const auto cached = fImages.constFind(bytes);
  if (cached != fImages.constEnd())
    return *cached;
  const QImage image = QImage::fromData(bytes);
  // Bytes that cannot be decoded are stored as a null image too, so they are not tried again.
  fImages.insert(bytes, image);
  return image;
}

// Puts a band at fY and moves fY below it, breaking the page first if the band does not fit. An
// invisible band returns before any page or section change, so it causes none.
void TReportLayouter::Place(const TReportBand& band, const TScope& scope)
{
  fScope = scope;
  if (!Visible(band.CompiledVisible))
    return;
  if (band.ResetPageNumbers)
    NewSection();
  else if (band.StartNewPage && fPageHasContent)
    NewPage();
  TRendered rendered = Render(band, fLeft, fY);
  // On a page without content a break would gain nothing, so a band taller than the body is placed
  // there and runs over. At fY 7600 a band of 200 breaks when the body ends at 7710.
  if (fY + rendered.Height > fBodyBottom && fPageHasContent) {
    NewPage();
    // StartPage empties the scope for overlays and header, and the first rendering holds the old
    // position and page number, so both steps are repeated.
    fScope = scope;
    rendered = Render(band, fLeft, fY);
  }
  fPages.last().Items.append(rendered.Items);
  fY += rendered.Height;
  fPageHasContent = true;
}

// Position does not matter for the height, so the band is rendered at 0. The scope is left
// changed; Place sets its own afterwards.
double TReportLayouter::Measure(const TReportBand& band, const TScope& scope)
{
  fScope = scope;
  if (!Visible(band.CompiledVisible))
    return 0;
  return Render(band, fLeft, 0).Height;
}

void TReportLayouter::StartPage()
{
  // The page is appended before its bands are rendered, because Page is derived from the number of
  // pages.
  fPages.append(TReportPage());
  fPages.last().Section = fSection;
  fY = fTopMargin;
  fPageHasContent = false;
  fPageFirstRow = -1;
  const TScope none;
  // Overlays are laid out from the paper's corner, ignoring the margins, and do not move fY. Being
  // first in the list, they are painted beneath the rest.
  for (const TReportBand* overlay : fTemplate.BandsOf(TReportBandKind::Overlay)) {
    fScope = none;
    if (Visible(overlay->CompiledVisible))
      fPages.last().Items.append(Render(*overlay, 0, 0).Items);
  }
  const TReportBand* header = fTemplate.Band(TReportBandKind::PageHeader);
  // The first page here is the first of the report, not of each section. A header moves fY but
  // does not count as content.
  if (header && (fPages.size() > 1 || header->OnFirstPage) && Visible(header->CompiledVisible)) {
    fScope = none;
    TRendered rendered = Render(*header, fLeft, fY);
    fPages.last().Items.append(rendered.Items);
    fY += rendered.Height;
  }
}

void TReportLayouter::FinishPage(bool last)
{
  const TReportBand* footer = fTemplate.Band(TReportBandKind::PageFooter);
  // On a one-page report both conditions apply, so the footer needs OnFirstPage as well as
  // OnLastPage.
  if (!footer || (fPages.size() == 1 && !footer->OnFirstPage) || (last && !footer->OnLastPage))
    return;
  const TScope saved = fScope;
  // Footer aggregates run over the master rows that began on this page: rows 12 to 19 give [12,
  // 20), a page without any gives the empty range [0, 0).
  fScope = TScope{fMasterDataset, std::max(fPageFirstRow, 0), fPageFirstRow < 0 ? 0 : fPageLastRow + 1};
  if (Visible(footer->CompiledVisible))
    fPages.last().Items.append(Render(*footer, fLeft, fBodyBottom).Items);
  fScope = saved;
}

void TReportLayouter::NewPage()
{
  FinishPage(false);
  StartPage();
}

// A section always starts on a page of its own; an empty first page simply becomes its first page.
void TReportLayouter::NewSection()
{
  // An empty page is dropped without a footer and started afresh, so that its header and overlays
  // are rendered with the new section's numbering.
  if (fPageHasContent)
    FinishPage(false);
  else
    fPages.removeLast();
  ++fSection;
  // Must be set before StartPage, whose header may print Page: after 3 finished pages the start is
  // 3, and the next page counts as 4 - 3 = 1.
  fSectionStart = static_cast<int>(fPages.size());
  StartPage();
}

void TReportLayouter::MoveTo(const QString& dataset, int row)
{
  fRows[Key(dataset)] = row;
  fLine = row + 1;
}

// ---- the run ------------------------------------------------------------------------------------

QList<TReportPage> TReportLayouter::Run()
{
  StartPage();
  // The title gets an empty scope, so an aggregate in it ends in the error thrown by Aggregate.
  if (const TReportBand* title = fTemplate.Band(TReportBandKind::ReportTitle))
    Place(*title, TScope{});
  const TReportBand* master = fTemplate.Band(TReportBandKind::MasterData);
  if (master)
    RunMaster(*master);
  // Taken after RunMaster, which sets the dataset and the count; these bands then aggregate over
  // all master rows.
  const TScope all{fMasterDataset, 0, fMasterCount};
  if (const TReportBand* footer = fTemplate.Band(TReportBandKind::MasterFooter))
    Place(*footer, all);
  if (const TReportBand* summary = fTemplate.Band(TReportBandKind::Summary))
    Place(*summary, all);
  FinishPage(true);
  return fPages;
}

QString TReportLayouter::GroupKey(const TReportBand& header) const
{
  const TReportValue value = header.CompiledCondition->Evaluate(*this);
  // The kind in front keeps values of different types apart even if they display the same text.
  return QString::number(static_cast<int>(value.Kind)) + QLatin1Char(':') + value.Display(false);
}

void TReportLayouter::RunMaster(const TReportBand& master)
{
  fMasterDataset = master.Dataset;
  const TReportDataset* data = Dataset(master.Dataset);
  fMasterCount = data->RowCount();
  const QList<const TReportBand*> headers = fTemplate.BandsOf(TReportBandKind::GroupHeader);
  QList<const TReportBand*> footers = fTemplate.BandsOf(TReportBandKind::GroupFooter);
  const QList<const TReportBand*> details = fTemplate.BandsOf(TReportBandKind::DetailData);
  const TReportBand* detailFooter = fTemplate.Band(TReportBandKind::DetailFooter);
  // footers close their headers from the inside out
  auto footerOf = [&](qsizetype level) -> const TReportBand* {
    // With two headers, level 1 (inner) takes footers[0] and level 0 takes footers[1]; a level
    // without a footer yields null.
    const qsizetype index = headers.size() - 1 - level;
    return index >= 0 && index < footers.size() ? footers[index] : nullptr;
  };
  QStringList keys(headers.size());
  QList<int> starts(headers.size(), 0);
  auto closeGroups = [&](qsizetype from, int end) {
    for (qsizetype level = headers.size() - 1; level >= from; --level) {
      // Fields in a group footer show the last row of the closing group, not the row that caused
      // the change.
      MoveTo(master.Dataset, end - 1);
      if (const TReportBand* footer = footerOf(level))
        Place(*footer, TScope{master.Dataset, starts[level], end});
    }
  };

  for (int row = 0; row < fMasterCount; ++row) {
    MoveTo(master.Dataset, row);
    // Called before the row's expressions are evaluated; PlaceMasterRow asks the detail datasets
    // for their row counts only after it.
    if (fOnMasterRow)
      fOnMasterRow(master.Dataset, row);
    // headers.size() stands for no change. Otherwise this is the outermost level whose key
    // differs, and all levels inside it restart too: a change at level 0 closes level 1 even if
    // its own key stayed the same.
    qsizetype changed = headers.size();
    QStringList current;
    for (qsizetype level = 0; level < headers.size(); ++level) {
      current.append(GroupKey(*headers[level]));
      if (changed == headers.size() && (row == 0 || current[level] != keys[level]))
        changed = level;
    }
    // The old groups must close before starts is overwritten below, as their footers aggregate
    // from it. Closing leaves the master on the previous row, hence the move back.
    if (row > 0 && changed < headers.size()) {
      closeGroups(changed, row);
      MoveTo(master.Dataset, row);
    }
    for (qsizetype level = changed; level < headers.size(); ++level) {
      keys[level] = current[level];
      starts[level] = row;
      PlaceGroupHeader(*headers[level], master, level + 1 == headers.size());
    }
    PlaceMasterRow(master, details, detailFooter);
  }
  // The loop closes groups only on a change, so the last ones are still open here.
  if (fMasterCount > 0)
    closeGroups(0, fMasterCount);
}

void TReportLayouter::PlaceGroupHeader(const TReportBand& header, const TReportBand& master, bool innermost)
{
  const TScope none;
  if (header.KeepTogether && fPageHasContent) {
    // the header and the first row of its group on one page
    const double needed = Measure(header, none) + (innermost ? Measure(master, none) : 0.0);
    // Only the innermost header also reserves room for the row. At fY 7500, a header of 150 and a
    // row of 100 reach 7750 and break before a body end of 7710.
    if (fY + needed > fBodyBottom)
      NewPage();
  }
  Place(header, none);
}

// With KeepTogether, first measures the master band, its details and their footer as one block,
// then places them one by one.
void TReportLayouter::PlaceMasterRow(const TReportBand& master, const QList<const TReportBand*>& details,
                                     const TReportBand* detailFooter)
{
  const int row = fRows.value(Key(master.Dataset));
  const TScope none;
  if (master.KeepTogether && fPageHasContent) {
    double needed = Measure(master, none);
    for (const TReportBand* detail : details) {
      const TReportDataset* data = Dataset(detail->Dataset);
      for (int r = 0; r < data->RowCount(); ++r) {
        MoveTo(detail->Dataset, r);
        needed += Measure(*detail, none);
      }
    }
    if (detailFooter && !details.isEmpty())
      needed +=
          Measure(*detailFooter, TScope{details.first()->Dataset, 0, Dataset(details.first()->Dataset)->RowCount()});
    // A block higher than the body would be split anyway, so it starts where it is instead of
    // leaving a gap.
    const double fresh = fBodyBottom - fTopMargin;
    if (fY + needed > fBodyBottom && needed <= fresh)
      NewPage();
  }
  // Measuring the details left Line at a detail row; the master band needs its own number again.
  MoveTo(master.Dataset, row);
  Place(master, none);
  // Recorded after Place, because a page break inside it resets fPageFirstRow; the row belongs to
  // the page its master band landed on.
  if (fPageFirstRow < 0)
    fPageFirstRow = row;
  fPageLastRow = row;
  for (const TReportBand* detail : details) {
    const TReportDataset* data = Dataset(detail->Dataset);
    for (int r = 0; r < data->RowCount(); ++r) {
      MoveTo(detail->Dataset, r);
      Place(*detail, none);
    }
  }
  // The detail footer aggregates over the first detail band's dataset, even if there are several
  // detail bands.
  if (detailFooter && !details.isEmpty())
    Place(*detailFooter, TScope{details.first()->Dataset, 0, Dataset(details.first()->Dataset)->RowCount()});
  fLine = row + 1;
}
