/*
 * Turns a report template into XML text, saves it, and prepares hand-edited objects and bands for
 * evaluation. ReportTemplateXml writes the page setup and passes the bands to WriteBand, which
 * writes an object through WriteObject or, where it came from an include, the include through
 * WriteInclude. SaveReportTemplate puts that text into a file. The two compile functions parse
 * expression texts into the compiled members beside them, so they must run again after such a text
 * changes. Band captions and ranks are separate lookups, the rank being the position in
 * ReportBandKinds.
 */
#include "platform/report/ReportDesignerModel.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QSaveFile>
#include <QtCore/QXmlStreamWriter>

#include <cmath>

namespace {

// Millimetres with at most three decimals and no trailing zeros: "12", "4.5", "0.25".
QString Mm(double value)
{
  // The 'f' format with 3 places puts a decimal point into the text, and the loop below relies on
  // it: "100.000" loses zeros down to "100." and then the point. Without a point, 100 would shrink
  // to "1".
  QString text = QString::number(std::round(value * 1000.0) / 1000.0, 'f', 3);
  while (text.endsWith(QLatin1Char('0')))
    text.chop(1);
  if (text.endsWith(QLatin1Char('.')))
    text.chop(1);
  // A tiny negative value such as -0.0001 rounds to negative zero and would leave "-0" behind.
  return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString Flag(bool value)
{
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString ColorText(const QColor& color)
{
  // HexRgb gives "#rrggbb"; the alpha channel is not part of the text.
  return color.name(QColor::HexRgb);
}

QString HAlignText(TReportHAlign align)
{
  switch (align) {
  case TReportHAlign::Left: return QStringLiteral("left");
  case TReportHAlign::Center: return QStringLiteral("center");
  case TReportHAlign::Right: return QStringLiteral("right");
  case TReportHAlign::Justify: return QStringLiteral("justify");
  }
  // Reached only by a value outside the enumerators, which is then written as left.
  return QStringLiteral("left");
}

QString VAlignText(TReportVAlign align)
{
  switch (align) {
  case TReportVAlign::Top: return QStringLiteral("top");
  case TReportVAlign::Center: return QStringLiteral("center");
  case TReportVAlign::Bottom: return QStringLiteral("bottom");
  }
  return QStringLiteral("top");
}

QString ElementName(TReportObjectKind kind)
{
  switch (kind) {
  case TReportObjectKind::Text: return QStringLiteral("Text");
  case TReportObjectKind::Line: return QStringLiteral("Line");
  case TReportObjectKind::Rect: return QStringLiteral("Rect");
  case TReportObjectKind::Image: return QStringLiteral("Image");
  }
  return QStringLiteral("Text");
}

// Writes one object as an element named after its kind. All attributes must come before the
// content, because QXmlStreamWriter accepts them only directly after the start element. Position
// and size are written even when zero; most other attributes appear only when they say something a
// fresh object would not.
void WriteObject(QXmlStreamWriter& xml, const TReportObject& object)
{
  // A default-constructed object is the yardstick for leaving attributes out. Changing a default
  // in TReportObject therefore also changes which attributes are written, and files that left the
  // attribute out rely on the old value.
  const TReportObject defaults;
  xml.writeStartElement(ElementName(object.Kind));
  if (!object.Name.isEmpty())
    xml.writeAttribute(QStringLiteral("name"), object.Name);
  xml.writeAttribute(QStringLiteral("left"), Mm(object.Left));
  xml.writeAttribute(QStringLiteral("top"), Mm(object.Top));
  xml.writeAttribute(QStringLiteral("width"), Mm(object.Width));
  xml.writeAttribute(QStringLiteral("height"), Mm(object.Height));
  if (!object.Visible.isEmpty())
    xml.writeAttribute(QStringLiteral("visible"), object.Visible);
  if (!object.Format.isEmpty())
    xml.writeAttribute(QStringLiteral("format"), object.Format);
  if (object.English)
    xml.writeAttribute(QStringLiteral("lang"), QStringLiteral("en"));
  if (object.Font.Family != defaults.Font.Family)
    xml.writeAttribute(QStringLiteral("font"), object.Font.Family);
  if (object.Font.Size != defaults.Font.Size)
    xml.writeAttribute(QStringLiteral("size"), Mm(object.Font.Size));
  if (object.Font.Bold)
    xml.writeAttribute(QStringLiteral("bold"), Flag(true));
  if (object.Font.Italic)
    xml.writeAttribute(QStringLiteral("italic"), Flag(true));
  if (object.Font.Underline)
    xml.writeAttribute(QStringLiteral("underline"), Flag(true));
  if (object.Color != defaults.Color)
    xml.writeAttribute(QStringLiteral("color"), ColorText(object.Color));
  // An invalid colour means no fill. Validity is tested rather than a default colour, so a white
  // fill is still written.
  if (object.Fill.isValid())
    xml.writeAttribute(QStringLiteral("fill"), ColorText(object.Fill));
  if (object.HAlign != defaults.HAlign)
    xml.writeAttribute(QStringLiteral("align"), HAlignText(object.HAlign));
  if (object.VAlign != defaults.VAlign)
    xml.writeAttribute(QStringLiteral("valign"), VAlignText(object.VAlign));
  if (object.WordWrap != defaults.WordWrap)
    xml.writeAttribute(QStringLiteral("wordwrap"), Flag(object.WordWrap));
  if (object.Stretch != defaults.Stretch)
    xml.writeAttribute(QStringLiteral("stretch"), Flag(object.Stretch));
  if (!object.Frame.isEmpty())
    xml.writeAttribute(QStringLiteral("frame"), object.Frame);
  if (object.LineWidth != defaults.LineWidth)
    xml.writeAttribute(QStringLiteral("lineWidth"), Mm(object.LineWidth));
  if (object.KeepAspect != defaults.KeepAspect)
    xml.writeAttribute(QStringLiteral("keepAspect"), Flag(object.KeepAspect));
  if (!object.Field.isEmpty())
    xml.writeAttribute(QStringLiteral("field"), object.Field);
  // The writer escapes characters such as "<" and "&" itself, so the text goes in raw. Image bytes
  // go in as Base64, which is pure ASCII and so passes through fromLatin1 without loss. Lines and
  // rectangles have no content.
  if (object.Kind == TReportObjectKind::Text)
    xml.writeCharacters(object.Text);
  else if (object.Kind == TReportObjectKind::Image && !object.ImageData.isEmpty())
    xml.writeCharacters(QString::fromLatin1(object.ImageData.toBase64()));
  xml.writeEndElement();
}

void WriteInclude(QXmlStreamWriter& xml, const TReportInclude& include)
{
  // The element is closed by whatever is written next, so the attributes can still follow here and
  // no end element is needed.
  xml.writeEmptyElement(QStringLiteral("Include"));
  xml.writeAttribute(QStringLiteral("name"), include.Name);
  if (include.Left != 0)
    xml.writeAttribute(QStringLiteral("left"), Mm(include.Left));
  if (include.Top != 0)
    xml.writeAttribute(QStringLiteral("top"), Mm(include.Top));
}

// Writes the band's attributes, then its content in the order of Objects. Flags are written only
// where they depart from the usual case: the first three when true, onFirstPage and onLastPage
// when false.
void WriteBand(QXmlStreamWriter& xml, const TReportBand& band)
{
  xml.writeStartElement(QStringLiteral("Band"));
  xml.writeAttribute(QStringLiteral("type"), ReportBandTypeName(band.Kind));
  xml.writeAttribute(QStringLiteral("height"), Mm(band.Height));
  if (!band.Dataset.isEmpty())
    xml.writeAttribute(QStringLiteral("dataset"), band.Dataset);
  if (!band.Condition.isEmpty())
    xml.writeAttribute(QStringLiteral("condition"), band.Condition);
  if (!band.Visible.isEmpty())
    xml.writeAttribute(QStringLiteral("visible"), band.Visible);
  if (band.KeepTogether)
    xml.writeAttribute(QStringLiteral("keepTogether"), Flag(true));
  if (band.StartNewPage)
    xml.writeAttribute(QStringLiteral("startNewPage"), Flag(true));
  if (band.ResetPageNumbers)
    xml.writeAttribute(QStringLiteral("resetPageNumbers"), Flag(true));
  if (!band.OnFirstPage)
    xml.writeAttribute(QStringLiteral("onFirstPage"), Flag(false));
  if (!band.OnLastPage)
    xml.writeAttribute(QStringLiteral("onLastPage"), Flag(false));
  // One mark per include, so that an include is written once however many objects it brought in.
  // With two includes and objects of IncludeIndex -1, 0, 0, 1 the output is the object, include 0,
  // nothing, include 1.
  QList<bool> written(band.Includes.size(), false);
  for (const TReportObject& object : band.Objects) {
    // An index outside the list marks an object of the template's own. The check also guards the
    // access to written below.
    if (object.IncludeIndex < 0 || object.IncludeIndex >= band.Includes.size()) {
      WriteObject(xml, object);
    } else if (!written[object.IncludeIndex]) {
      // Only the include's name and offset are written here, not the properties of the objects it
      // brought in.
      written[object.IncludeIndex] = true;
      WriteInclude(xml, band.Includes.at(object.IncludeIndex));
    }
  }
  // an included template without objects is still named
  for (qsizetype i = 0; i < band.Includes.size(); ++i)
    if (!written[i])
      WriteInclude(xml, band.Includes.at(i));
  xml.writeEndElement();
}

// Blank text gives a null pointer, which stands for "no expression"; faulty text makes Parse raise
// EReportError.
std::shared_ptr<const TReportExpression> Compile(const QString& text)
{
  if (text.trimmed().isEmpty())
    return nullptr;
  return std::make_shared<const TReportExpression>(TReportExpression::Parse(text));
}

} // namespace

QByteArray ReportTemplateXml(const TReportTemplate& aTemplate)
{
  QByteArray result;
  // The buffer writes straight into result, which is declared first so that it outlives both the
  // buffer and the writer.
  QBuffer buffer(&result);
  buffer.open(QIODevice::WriteOnly);
  QXmlStreamWriter xml(&buffer);
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(2);
  xml.writeStartDocument();
  xml.writeStartElement(QStringLiteral("Report"));
  if (!aTemplate.Name.isEmpty())
    xml.writeAttribute(QStringLiteral("name"), aTemplate.Name);
  const TReportPageSetup& page = aTemplate.Page;
  xml.writeEmptyElement(QStringLiteral("Page"));
  // Only two sizes are written: a width of 148 gives A5, 210 gives A4, and any other width falls
  // to one side of the 200 limit.
  xml.writeAttribute(QStringLiteral("size"), page.Size.width() < 200 ? QStringLiteral("A5") : QStringLiteral("A4"));
  xml.writeAttribute(QStringLiteral("orientation"),
                     page.Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
  xml.writeAttribute(QStringLiteral("left"), Mm(page.Left));
  xml.writeAttribute(QStringLiteral("top"), Mm(page.Top));
  xml.writeAttribute(QStringLiteral("right"), Mm(page.Right));
  xml.writeAttribute(QStringLiteral("bottom"), Mm(page.Bottom));
  for (const TReportBand& band : aTemplate.Bands)
    WriteBand(xml, band);
  xml.writeEndElement();
  xml.writeEndDocument();
  return result;
}

void SaveReportTemplate(const TReportTemplate& aTemplate, const QString& path)
{
  // The XML is built before the file is touched, so an error while building it leaves the disk as
  // it was.
  const QByteArray xml = ReportTemplateXml(aTemplate);
  QSaveFile file(path);
  // The tests run in this order and stop at the first failure. QSaveFile writes to a temporary
  // file that replaces the target in commit; if the exception leaves before that, its destructor
  // discards the temporary file and the old template stays.
  if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.commit())
    throw EReportError(
        QStringLiteral("Die Report-Vorlage %1 kann nicht gespeichert werden.").arg(QDir::toNativeSeparators(path)));
}

// Parses everything into locals first and assigns only afterwards. Parsing can raise, moving the
// pointers cannot, so a failure leaves no mix of old and new expressions. For kinds other than
// Text the local stays null, which clears a compiled text left from before.
void CompileReportObject(TReportObject& object)
{
  std::shared_ptr<const TReportTextTemplate> text;
  if (object.Kind == TReportObjectKind::Text)
    text = std::make_shared<const TReportTextTemplate>(TReportTextTemplate::Parse(object.Text));
  auto visible = Compile(object.Visible);
  auto field = Compile(object.Field);
  object.CompiledText = std::move(text);
  object.CompiledVisible = std::move(visible);
  object.CompiledField = std::move(field);
}

// Checks what the band kind requires, then compiles in the same two steps as CompileReportObject.
// A blank dataset or condition counts as missing; whether the named dataset exists is not checked
// here.
void CompileReportBand(TReportBand& band)
{
  if ((band.Kind == TReportBandKind::MasterData || band.Kind == TReportBandKind::DetailData)
      && band.Dataset.trimmed().isEmpty())
    throw EReportError(QStringLiteral("Das Datenband braucht eine Datenmenge."));
  if (band.Kind == TReportBandKind::GroupHeader && band.Condition.trimmed().isEmpty())
    throw EReportError(QStringLiteral("Der Gruppenkopf braucht einen Gruppenausdruck."));
  auto visible = Compile(band.Visible);
  auto condition = Compile(band.Condition);
  band.CompiledVisible = std::move(visible);
  band.CompiledCondition = std::move(condition);
}

QString ReportBandCaption(TReportBandKind kind)
{
  switch (kind) {
  case TReportBandKind::ReportTitle: return QStringLiteral("Berichtskopf");
  case TReportBandKind::PageHeader: return QStringLiteral("Seitenkopf");
  case TReportBandKind::GroupHeader: return QStringLiteral("Gruppenkopf");
  case TReportBandKind::MasterData: return QStringLiteral("Stammdaten");
  case TReportBandKind::DetailData: return QStringLiteral("Detaildaten");
  case TReportBandKind::DetailFooter: return QStringLiteral("Detailfuß");
  case TReportBandKind::GroupFooter: return QStringLiteral("Gruppenfuß");
  case TReportBandKind::MasterFooter: return QStringLiteral("Stammdatenfuß");
  case TReportBandKind::Summary: return QStringLiteral("Berichtsfuß");
  case TReportBandKind::PageFooter: return QStringLiteral("Seitenfuß");
  case TReportBandKind::Overlay: return QStringLiteral("Überlagerung");
  }
  // A value outside the enumerators has no caption and gives an empty string.
  return {};
}

// The order of this list is what ReportBandRank returns, so moving an entry changes where new
// bands are placed. A new band kind needs an entry here and a caption above.
QList<TReportBandKind> ReportBandKinds()
{
  return {TReportBandKind::ReportTitle, TReportBandKind::PageHeader,   TReportBandKind::GroupHeader,
          TReportBandKind::MasterData,  TReportBandKind::DetailData,   TReportBandKind::DetailFooter,
          TReportBandKind::GroupFooter, TReportBandKind::MasterFooter, TReportBandKind::Summary,
          TReportBandKind::PageFooter,  TReportBandKind::Overlay};
}

int ReportBandRank(TReportBandKind kind)
{
  // ReportTitle has rank 0, MasterData 3 and Overlay 10; a kind missing from the list would get -1
  // and sort before all of them.
  return static_cast<int>(ReportBandKinds().indexOf(kind));
}
