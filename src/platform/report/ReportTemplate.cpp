/*
 * Turns the XML of a report template into a TReportTemplate in one forward pass, checking
 * attributes and compiling expressions as it goes. TReader owns the XML cursor: its Read methods
 * descend from the report to the page, the bands and their objects, and each must leave the cursor
 * on the end tag of its element. An include loads another file through LoadTemplate, which starts
 * a new TReader one level deeper. The first fault raises EReportError, so no half-read template is
 * returned.
 */
#include "platform/report/ReportTemplate.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QXmlStreamReader>

namespace {

struct TBandName
{
  const char* Name;
  TReportBandKind Kind;
};

// Used in both directions: ReadBand looks up the spelling, ReportBandTypeName the kind. A kind
// without an entry here is refused on reading and has an empty type name.
constexpr TBandName kBandNames[] = {{"ReportTitle", TReportBandKind::ReportTitle},
                                    {"PageHeader", TReportBandKind::PageHeader},
                                    {"MasterData", TReportBandKind::MasterData},
                                    {"DetailData", TReportBandKind::DetailData},
                                    {"DetailFooter", TReportBandKind::DetailFooter},
                                    {"GroupHeader", TReportBandKind::GroupHeader},
                                    {"GroupFooter", TReportBandKind::GroupFooter},
                                    {"MasterFooter", TReportBandKind::MasterFooter},
                                    {"Summary", TReportBandKind::Summary},
                                    {"PageFooter", TReportBandKind::PageFooter},
                                    {"Overlay", TReportBandKind::Overlay}};

// Shared bands (letterhead, footer) are included from the template cache: beside the including
// file in its folders "Vorlagen" and "Vorlagen/Internal", or beside it, with the including file's
// extension (the cache writes all templates with one). A chain of includes deeper than this is
// taken for a cycle.
constexpr int kMaxIncludeDepth = 8;

// Declared ahead because ReadInclude calls it, while its own body needs the complete TReader.
TReportTemplate LoadTemplate(const QString& path, int depth);

class TReader
{
public:
  explicit TReader(const QByteArray& xml, const QString& file = {}, int depth = 0)
      : fXml(xml), fFile(file), fDepth(depth)
  {}

  TReportTemplate Read()
  {
    TReportTemplate result;
    if (!NextElement() || fXml.name() != QLatin1String("Report"))
      Fail(QStringLiteral("Die Vorlage ist kein Report (Wurzelelement \"Report\" fehlt)"));
    CheckAttributes({"name"});
    result.Name = Text(QLatin1String("name"));
    while (NextChild()) {
      if (fXml.name() == QLatin1String("Page"))
        result.Page = ReadPage();
      else if (fXml.name() == QLatin1String("Band"))
        result.Bands.append(ReadBand());
      else
        Fail(QStringLiteral("Unbekanntes Element \"%1\"").arg(fXml.name()));
    }
    if (fXml.hasError())
      Fail(fXml.errorString());
    return result;
  }

private:
  // Marked noreturn so that readers with a result can end in a call to it. The line is the one the
  // cursor has reached, not necessarily where the element began.
  [[noreturn]] void Fail(const QString& what) const
  {
    // The text goes in last: a %1 or %2 inside it would otherwise be taken for a placeholder.
    throw EReportError(
        QStringLiteral("Die Report-Vorlage ist fehlerhaft (Zeile %1): %2.").arg(fXml.lineNumber()).arg(what));
  }

  bool NextElement()
  {
    // atEnd() is true after a parse error as well, so the end of the loop alone does not tell an
    // empty document from a broken one.
    while (!fXml.atEnd()) {
      if (fXml.readNext() == QXmlStreamReader::StartElement)
        return true;
    }
    if (fXml.hasError())
      Fail(fXml.errorString());
    return false;
  }

  // The next child element of the current one; false at its end tag.
  bool NextChild()
  {
    // The previous child must have been read up to its own end tag, otherwise that tag would pass
    // for the end of the parent.
    const bool found = fXml.readNextStartElement();
    if (fXml.hasError())
      Fail(fXml.errorString());
    return found;
  }

  // A misspelt attribute would silently fall back to its default: refused instead.
  void CheckAttributes(std::initializer_list<const char*> known) const
  {
    // Attributes belong to the current start tag, so this check and the attribute readers below
    // must run before NextChild or readElementText moves the cursor.
    for (const QXmlStreamAttribute& attribute : fXml.attributes()) {
      bool found = false;
      for (const char* name : known)
        found = found || attribute.name() == QLatin1String(name);
      if (!found)
        Fail(QStringLiteral("Unbekanntes Attribut \"%1\" in \"%2\"").arg(attribute.name(), fXml.name()));
    }
  }

  // The fallback replaces a missing attribute, not an empty one: an empty size on a page stays
  // empty and is refused by ReadPage.
  QString Text(QLatin1String name, const QString& fallback = {}) const
  {
    return fXml.attributes().hasAttribute(name) ? fXml.attributes().value(name).toString() : fallback;
  }

  // Zero passes, negative values do not. The conversion uses the C locale, so "12.5" is read and
  // "12,5" is refused.
  double Number(QLatin1String name, double fallback) const
  {
    if (!fXml.attributes().hasAttribute(name))
      return fallback;
    bool ok = false;
    const double value = fXml.attributes().value(name).toDouble(&ok);
    if (!ok || value < 0)
      Fail(QStringLiteral("\"%1\" ist kein Maß für %2").arg(fXml.attributes().value(name), name));
    return value;
  }

  bool Flag(QLatin1String name, bool fallback) const
  {
    if (!fXml.attributes().hasAttribute(name))
      return fallback;
    const QString value = fXml.attributes().value(name).toString().toLower();
    if (value == QLatin1String("true") || value == QLatin1String("1"))
      return true;
    if (value == QLatin1String("false") || value == QLatin1String("0"))
      return false;
    Fail(QStringLiteral("\"%1\" ist kein Wahrheitswert für %2").arg(value, name));
  }

  // A value that gives no valid colour is refused, so an invalid QColor can come from the fallback
  // alone, as for a missing fill.
  QColor Color(QLatin1String name, const QColor& fallback) const
  {
    if (!fXml.attributes().hasAttribute(name))
      return fallback;
    const QColor color = QColor::fromString(fXml.attributes().value(name));
    if (!color.isValid())
      Fail(QStringLiteral("\"%1\" ist keine Farbe").arg(fXml.attributes().value(name)));
    return color;
  }

  // Blank text gives a null pointer, which stands for "no expression".
  std::shared_ptr<const TReportExpression> Expression(const QString& text) const
  {
    if (text.trimmed().isEmpty())
      return nullptr;
    try {
      return std::make_shared<const TReportExpression>(TReportExpression::Parse(text));
    } catch (const EReportError& error) {
      // Raised again through Fail to add the line in the template, since Parse sees just the text.
      Fail(error.Message());
    }
  }

  TReportPageSetup ReadPage()
  {
    TReportPageSetup page;
    CheckAttributes({"size", "orientation", "left", "top", "right", "bottom"});
    const QString size = Text(QLatin1String("size"), QStringLiteral("A4")).toUpper();
    // Size stays portrait whatever the orientation; Width() and Height() swap the sides. For A4
    // the default of page.Size is already right.
    if (size == QLatin1String("A5"))
      page.Size = QSizeF(148.0, 210.0);
    else if (size != QLatin1String("A4"))
      Fail(QStringLiteral("Unbekanntes Papierformat \"%1\"").arg(size));
    const QString orientation = Text(QLatin1String("orientation"), QStringLiteral("portrait")).toLower();
    if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
      Fail(QStringLiteral("Unbekannte Ausrichtung \"%1\"").arg(orientation));
    page.Landscape = orientation == QLatin1String("landscape");
    page.Left = Number(QLatin1String("left"), page.Left);
    page.Top = Number(QLatin1String("top"), page.Top);
    page.Right = Number(QLatin1String("right"), page.Right);
    page.Bottom = Number(QLatin1String("bottom"), page.Bottom);
    // Needs Size and Landscape set first. Landscape A4 is 297 wide, so margins of 150 and 147 are
    // refused: no width would be left.
    if (page.Left + page.Right >= page.Width() || page.Top + page.Bottom >= page.Height())
      Fail(QStringLiteral("Die Ränder sind größer als die Seite"));
    // This call also moves the cursor to the end tag of Page, so it is needed although no child is
    // allowed.
    if (NextChild())
      Fail(QStringLiteral("Unerwartetes Element \"%1\" in \"Page\"").arg(fXml.name()));
    return page;
  }

  TReportBand ReadBand()
  {
    TReportBand band;
    CheckAttributes({"type", "height", "dataset", "condition", "visible", "keepTogether", "startNewPage",
                     "resetPageNumbers", "onFirstPage", "onLastPage"});
    const QString type = Text(QLatin1String("type"));
    bool known = false;
    // The spelling must match exactly, case included. A missing type arrives as an empty string
    // and is refused like an unknown one.
    for (const TBandName& name : kBandNames) {
      if (type == QLatin1String(name.Name)) {
        band.Kind = name.Kind;
        known = true;
      }
    }
    if (!known)
      Fail(QStringLiteral("Unbekannte Bandart \"%1\"").arg(type));
    band.Height = Number(QLatin1String("height"), 0);
    band.Dataset = Text(QLatin1String("dataset"));
    band.Condition = Text(QLatin1String("condition"));
    band.Visible = Text(QLatin1String("visible"));
    band.KeepTogether = Flag(QLatin1String("keepTogether"), false);
    band.StartNewPage = Flag(QLatin1String("startNewPage"), false);
    band.ResetPageNumbers = Flag(QLatin1String("resetPageNumbers"), false);
    band.OnFirstPage = Flag(QLatin1String("onFirstPage"), true);
    band.OnLastPage = Flag(QLatin1String("onLastPage"), true);
    // Checked before the children are read, so the message carries the line of the band's start
    // tag.
    if ((band.Kind == TReportBandKind::MasterData || band.Kind == TReportBandKind::DetailData)
        && band.Dataset.isEmpty())
      Fail(QStringLiteral("Das Datenband \"%1\" nennt keine Datenmenge").arg(type));
    if (band.Kind == TReportBandKind::GroupHeader && band.Condition.trimmed().isEmpty())
      Fail(QStringLiteral("Der Gruppenkopf nennt keine Bedingung"));
    band.CompiledVisible = Expression(band.Visible);
    band.CompiledCondition = Expression(band.Condition);
    // Objects keep the order of the document, those of an include taking the place of the Include
    // element.
    while (NextChild()) {
      if (fXml.name() == QLatin1String("Include"))
        band.Objects.append(ReadInclude(band));
      else
        band.Objects.append(ReadObject());
    }
    return band;
  }

  // <Include name="Briefkopf" left="0" top="0"/>: the objects of every band of the named
  // template, moved by left and top, stand in the including band.
  QList<TReportObject> ReadInclude(TReportBand& band)
  {
    CheckAttributes({"name", "left", "top"});
    const QString name = Text(QLatin1String("name")).trimmed();
    if (name.isEmpty())
      Fail(QStringLiteral("Die Einbindung nennt keine Vorlage"));
    const double left = Number(QLatin1String("left"), 0);
    const double top = Number(QLatin1String("top"), 0);
    if (NextChild())
      Fail(QStringLiteral("Unerwartetes Element \"%1\" in \"Include\"").arg(fXml.name()));
    if (fFile.isEmpty())
      Fail(QStringLiteral("Die Vorlage \"%1\" kann nur aus einer Vorlagendatei eingebunden werden").arg(name));
    // The outermost template has depth 0, so eight nested includes are allowed and the ninth is
    // refused. A template that includes itself ends here instead of recursing without end.
    if (fDepth >= kMaxIncludeDepth)
      Fail(QStringLiteral("Die Vorlage \"%1\" bindet sich selbst ein").arg(name));
    const QFileInfo including(fFile);
    const QDir folder = including.absoluteDir();
    const QString file = name + (including.suffix().isEmpty() ? QString() : QLatin1Char('.') + including.suffix());
    QString path;
    // From /r/Brief.xml the name Kopf is sought as /r/Vorlagen/Kopf.xml,
    // /r/Vorlagen/Internal/Kopf.xml and /r/Kopf.xml; the first that exists wins.
    for (const QString& candidate : {QStringLiteral("Vorlagen/"), QStringLiteral("Vorlagen/Internal/"), QString()}) {
      if (path.isEmpty() && QFileInfo::exists(folder.filePath(candidate + file)))
        path = folder.filePath(candidate + file);
    }
    if (path.isEmpty())
      Fail(QStringLiteral("Die eingebundene Vorlage \"%1\" wurde nicht gefunden").arg(name));
    TReportTemplate included;
    try {
      included = LoadTemplate(path, fDepth + 1);
    } catch (const EReportError& error) {
      // The inner message may name a line of the included file; this adds the template's name and
      // the line in the including one.
      Fail(QStringLiteral("Eingebundene Vorlage \"%1\": %2").arg(name, error.Message()));
    }
    // Recorded before the objects are copied, since their IncludeIndex is the position of this
    // entry: 0 for the band's first include, 1 for the second.
    band.Includes.append(TReportInclude{name, left, top});
    QList<TReportObject> objects;
    for (const TReportBand& source : std::as_const(included.Bands)) {
      for (TReportObject object : source.Objects) {
        // Offsets add up through nested includes: 5 mm set further down and 10 mm here move an
        // object by 15 mm.
        object.Left += left;
        object.Top += top;
        // Overwrites the index a nested include has set, as that one refers to a band of the
        // included template.
        object.IncludeIndex = static_cast<int>(band.Includes.size()) - 1;
        objects.append(object);
      }
    }
    return objects;
  }

  TReportObject ReadObject()
  {
    TReportObject object;
    // A view into the reader's data, valid until the next token is read: it must not be used after
    // readElementText below.
    const QStringView element = fXml.name();
    if (element == QLatin1String("Text"))
      object.Kind = TReportObjectKind::Text;
    else if (element == QLatin1String("Line"))
      object.Kind = TReportObjectKind::Line;
    else if (element == QLatin1String("Rect"))
      object.Kind = TReportObjectKind::Rect;
    else if (element == QLatin1String("Image"))
      object.Kind = TReportObjectKind::Image;
    else
      Fail(QStringLiteral("Unbekanntes Objekt \"%1\"").arg(element));
    // One list serves all four kinds, so an attribute that means nothing to the kind at hand is
    // accepted too.
    CheckAttributes({"name",   "left",     "top",     "width",  "height",    "visible",    "format", "lang",
                     "font",   "size",     "bold",    "italic", "underline", "color",      "fill",   "align",
                     "valign", "wordwrap", "stretch", "frame",  "lineWidth", "keepAspect", "field"});
    object.Name = Text(QLatin1String("name"));
    object.Left = Number(QLatin1String("left"), 0);
    object.Top = Number(QLatin1String("top"), 0);
    object.Width = Number(QLatin1String("width"), 0);
    object.Height = Number(QLatin1String("height"), 0);
    object.Visible = Text(QLatin1String("visible"));
    object.CompiledVisible = Expression(object.Visible);
    object.Format = Text(QLatin1String("format"));
    object.English = Text(QLatin1String("lang")).toLower() == QLatin1String("en");
    object.Font.Family = Text(QLatin1String("font"), object.Font.Family);
    object.Font.Size = Number(QLatin1String("size"), object.Font.Size);
    object.Font.Bold = Flag(QLatin1String("bold"), false);
    object.Font.Italic = Flag(QLatin1String("italic"), false);
    object.Font.Underline = Flag(QLatin1String("underline"), false);
    object.Color = Color(QLatin1String("color"), object.Color);
    object.Fill = Color(QLatin1String("fill"), QColor());
    object.HAlign = HAlign(Text(QLatin1String("align"), QStringLiteral("left")).toLower());
    object.VAlign = VAlign(Text(QLatin1String("valign"), QStringLiteral("top")).toLower());
    object.WordWrap = Flag(QLatin1String("wordwrap"), true);
    object.Stretch = Flag(QLatin1String("stretch"), false);
    object.Frame = Text(QLatin1String("frame")).toLower();
    object.LineWidth =
        Number(QLatin1String("lineWidth"), object.Kind == TReportObjectKind::Rect ? 0.2 : object.LineWidth);
    object.KeepAspect = Flag(QLatin1String("keepAspect"), true);
    object.Field = Text(QLatin1String("field"));
    object.CompiledField = Expression(object.Field);
    // Reads up to the end tag and sets an error on a child element. The attributes must have been
    // read by now.
    const QString content = fXml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (fXml.hasError())
      Fail(fXml.errorString());
    // Text content is kept as written, blanks and line breaks included; for lines and rectangles
    // it is dropped.
    if (object.Kind == TReportObjectKind::Text) {
      object.Text = content;
      try {
        object.CompiledText = std::make_shared<const TReportTextTemplate>(TReportTextTemplate::Parse(content));
      } catch (const EReportError& error) {
        Fail(error.Message());
      }
    } else if (object.Kind == TReportObjectKind::Image && !content.trimmed().isEmpty()) {
      // Decoding skips characters outside the Base64 alphabet, so data broken over several lines
      // is read as one piece.
      object.ImageData = QByteArray::fromBase64(content.trimmed().toLatin1());
    }
    return object;
  }

  // Expects lower case, as ReadObject passes it.
  TReportHAlign HAlign(const QString& value) const
  {
    if (value == QLatin1String("left"))
      return TReportHAlign::Left;
    if (value == QLatin1String("center"))
      return TReportHAlign::Center;
    if (value == QLatin1String("right"))
      return TReportHAlign::Right;
    if (value == QLatin1String("justify"))
      return TReportHAlign::Justify;
    Fail(QStringLiteral("Unbekannte Ausrichtung \"%1\"").arg(value));
  }

  TReportVAlign VAlign(const QString& value) const
  {
    if (value == QLatin1String("top"))
      return TReportVAlign::Top;
    if (value == QLatin1String("center"))
      return TReportVAlign::Center;
    if (value == QLatin1String("bottom"))
      return TReportVAlign::Bottom;
    Fail(QStringLiteral("Unbekannte Ausrichtung \"%1\"").arg(value));
  }

  QXmlStreamReader fXml;
  QString fFile; // the template file, for includes; empty for a template held in memory
  int fDepth = 0;
};

// Both faults raised here concern the file as a whole, so their messages carry the path and no
// line.
TReportTemplate LoadTemplate(const QString& path, int depth)
{
  QFile file(path);
  if (!file.exists())
    throw EReportError(
        QStringLiteral("Die Report-Vorlage %1 wurde nicht gefunden.").arg(QDir::toNativeSeparators(path)));
  if (!file.open(QIODevice::ReadOnly))
    throw EReportError(
        QStringLiteral("Die Report-Vorlage %1 kann nicht gelesen werden.").arg(QDir::toNativeSeparators(path)));
  return TReader(file.readAll(), path, depth).Read();
}

} // namespace

// No file name is passed on, so an Include in such a template is refused: there is no folder to
// search.
TReportTemplate TReportTemplate::Parse(const QByteArray& xml)
{
  return TReader(xml).Read();
}

TReportTemplate TReportTemplate::Load(const QString& path)
{
  return LoadTemplate(path, 0);
}

QString ReportBandTypeName(TReportBandKind kind)
{
  for (const TBandName& name : kBandNames)
    if (name.Kind == kind)
      return QLatin1String(name.Name);
  return {};
}

// The first band of the kind in document order, or null. The pointer leads into Bands and must not
// be kept beyond a change to that list or the life of the template.
const TReportBand* TReportTemplate::Band(TReportBandKind kind) const
{
  for (const TReportBand& band : Bands)
    if (band.Kind == kind)
      return &band;
  return nullptr;
}

// Gives an empty list when there is no such band; the pointers live as long as those from Band.
QList<const TReportBand*> TReportTemplate::BandsOf(TReportBandKind kind) const
{
  QList<const TReportBand*> result;
  for (const TReportBand& band : Bands)
    if (band.Kind == kind)
      result.append(&band);
  return result;
}
