/*
 * Turns the rows of the open export query into an XML file, either as a plain dump of every column
 * or in the shape of a stored template. InstallXMLData hooks both ways into the run's export step,
 * where a blank template selects the plain one. The plain way streams text to the file in chunks
 * and can add an XSD beside it. The template way parses the template into a node tree, hands
 * special types to their own exporters, and otherwise builds the whole document in memory before
 * the file is opened. Both classify a field with KindOfField and share the text helpers, but treat
 * NULL and Booleans differently.
 */
#include "documents/outputs/XMLDataUnit.h"

#include "documents/outputs/OutputFile.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/outputs/SepaLastschriftWriter.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxWaitCursor.h"
#include "framework/forms/VirtualTableProgressForm.h"
#include "framework/util/noxMetaTypes.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>
#include <QtSql/QSqlField>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

const QString kSchemaInstance = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kSchema = QStringLiteral("http://www.w3.org/2001/XMLSchema");
// Put in front of the plain export and its schema, both of which are assembled as text here. The
// template export gets its bytes from QXmlStreamWriter and carries no such mark.
const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");
// A plain export of up to this many rows runs without a progress window.
constexpr int kProgressFrom = 1000;
// Compared with QSqlField::typeID(), because numeric and floating-point columns both arrive as
// Double or Float and the metatype alone cannot tell them apart.
constexpr int kNumericOid = 1700;

// ---- values ------------------------------------------------------------------------------------

// How a field's values are written, and which schema type describes them.
enum class TXmlKind { Boolean, Integer, Float, Currency, Date, Time, DateTime, Other };

// Amounts are numeric columns with two to four decimals; a numeric without decimals is a whole
// number; other numbers (rates with six decimals, computed numerics, floats) are floating point.
TXmlKind KindOfField(const QSqlField& field)
{
  // Integer types are settled first, so the switch only has to separate the remaining metatypes.
  if (IsIntegerType(field.metaType().id()))
    return TXmlKind::Integer;
  switch (field.metaType().id()) {
  case QMetaType::Bool: return TXmlKind::Boolean;
  case QMetaType::Float:
  case QMetaType::Double:
    if (field.typeID() == kNumericOid && field.precision() == 0)
      return TXmlKind::Integer;
    // The range starts at one decimal, so a numeric with a single decimal is an amount too and is
    // written with two. A precision outside 0 to 4, such as six decimals, falls through to Float.
    if (field.typeID() == kNumericOid && field.precision() >= 1 && field.precision() <= 4)
      return TXmlKind::Currency;
    return TXmlKind::Float;
  case QMetaType::QDate: return TXmlKind::Date;
  case QMetaType::QTime: return TXmlKind::Time;
  case QMetaType::QDateTime: return TXmlKind::DateTime;
  default: return TXmlKind::Other;
  }
}

// Fixed-point text with between `least` and `most` decimals ("0.0#####" is 1 and 6), "." as
// decimal point and no group separators; a value that rounds to zero has no minus sign.
QString FixedText(double value, int least, int most)
{
  // Rounds to `most` decimals first, then strips zeros from the end. With 2.5, least 2 and most 4
  // the text is "2.5000", `point` is 1, and `end` moves from 6 to 4, which leaves "2.50".
  QString text = QString::number(value, 'f', most);
  qsizetype end = text.size();
  // Index of the decimal point, counted from the end so that a minus sign or a long whole part
  // does not matter. This holds only for `most` of at least 1, since with 0 the text has no point.
  const qsizetype point = end - most - 1;
  while (end > point + 1 + least && text.at(end - 1) == u'0')
    --end;
  text.truncate(end);
  // Looks for any digit from 1 to 9 after the sign. With 1 and 6 decimals, -0.0000001 becomes
  // "-0.000000", then "-0.0", and finally "0.0".
  if (text.startsWith(u'-')
      && !std::any_of(text.cbegin() + 1, text.cend(), [](QChar c) { return c > u'0' && c <= u'9'; }))
    text.remove(0, 1);
  return text;
}

QString DateText(const QDate& date)
{
  return date.toString(Qt::ISODate);
}

QString TimeText(const QTime& time)
{
  return time.toString(Qt::ISODate);
}

// Joins the two parts by hand because QDateTime's own ISO text adds a "Z" or an offset for moments
// that are not local time. The written text has neither, and no fractions of a second.
QString DateTimeText(const QDateTime& moment)
{
  return moment.date().toString(Qt::ISODate) + u'T' + moment.time().toString(Qt::ISODate);
}

// The text of a value that is not NULL, written as its field's kind (plain export).
QString PlainValueText(const QVariant& value, TXmlKind kind)
{
  switch (kind) {
  case TXmlKind::Boolean: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  case TXmlKind::Integer:
    // A numeric without decimals is classed as Integer but still arrives as a double, whose
    // default text can switch to an exponent for large values. Fixed notation with no decimals
    // keeps all digits written out.
    return value.metaType().id() == QMetaType::Double ? QString::number(value.toDouble(), 'f', 0) : value.toString();
  case TXmlKind::Float: return FixedText(value.toDouble(), 1, 6);
  case TXmlKind::Currency: return FixedText(value.toDouble(), 2, 4);
  case TXmlKind::Date: return DateText(value.toDate());
  case TXmlKind::Time: return TimeText(value.toTime());
  case TXmlKind::DateTime: return DateTimeText(value.toDateTime());
  case TXmlKind::Other: break;
  }
  return value.toString();
}

// Adds the output's name to the global function of the same name. The `::` in the call is needed
// because this function hides the global one inside the namespace. Being noreturn, it lets callers
// go on without a fallback value.
[[noreturn]] void RaiseNotConvertible(const QVariant& value, const QString& field, const QString& what)
{
  ::RaiseNotConvertible(value, field, what, QStringLiteral("XML"));
}

// Decides by type, not by content. Texts are excluded although QVariant could convert them, so
// that NumberOf parses them itself and notices a failure; dates and times are excluded so that
// they are not taken for numbers.
bool IsNumber(const QVariant& value)
{
  switch (value.metaType().id()) {
  case QMetaType::QString:
  case QMetaType::QByteArray:
  case QMetaType::QDate:
  case QMetaType::QTime:
  case QMetaType::QDateTime: return false;
  default: return value.canConvert<double>();
  }
}

// Takes a numeric value directly and parses anything else as text in C notation: " 12.5 " gives
// 12.5, while "12,5" and a date are refused with an error that names the field.
double NumberOf(const QVariant& value, const QString& field, const QString& what)
{
  bool ok = IsNumber(value);
  double number = ok ? value.toDouble() : 0;
  if (!ok)
    number = value.toString().trimmed().toDouble(&ok);
  // The finiteness check is separate because "inf" and "nan" parse successfully as doubles but
  // have no place in a decimal text.
  if (!ok || !std::isfinite(number))
    RaiseNotConvertible(value, field, what);
  return number;
}

// Guarantees a valid moment to its callers, so the Date and DateTime branches can format the
// result without checking it again.
QDateTime MomentOf(const QVariant& value, const QString& field, const QString& what)
{
  const QDateTime moment = OutputMoment(value);
  if (!moment.isValid())
    RaiseNotConvertible(value, field, what);
  return moment;
}

// The text of a value in the template export: whole numbers in decimal, Booleans by their text,
// NULL empty; a cell's `type` may ask for another kind than the field's own.
QString TemplateValueText(const QVariant& value, TXmlKind kind, const QString& field)
{
  // NULL leaves before any conversion; otherwise a NULL in a number or date cell would end in a
  // conversion error instead of an empty element.
  if (value.isNull())
    return QString();
  switch (kind) {
  case TXmlKind::Integer: {
    // Reached when a cell asks for "integer" on a Boolean field. Without a `type` the same field
    // is written by its QVariant text, "true" or "false", unlike the 1 and 0 of the plain export.
    if (value.metaType().id() == QMetaType::Bool)
      return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    bool ok = false;
    const qlonglong whole = value.toLongLong(&ok);
    // Integers and whole-number texts take this path because a double cannot hold every 64-bit
    // value: 9007199254740993 would lose its last digit. Floating values, and texts such as "3.7",
    // go on to be rounded below: 3.7 gives 4, 2.5 gives 3 and -2.5 gives -3.
    if (ok && value.metaType().id() != QMetaType::Double && value.metaType().id() != QMetaType::Float)
      return QString::number(whole);
    const double number = NumberOf(value, field, QStringLiteral("keine Zahl"));
    // half away from zero, as every rounding of this program
    return QString::number(std::round(number), 'f', 0);
  }
  case TXmlKind::Float: return FixedText(NumberOf(value, field, QStringLiteral("keine Zahl")), 1, 6);
  case TXmlKind::Currency: return FixedText(NumberOf(value, field, QStringLiteral("keine Zahl")), 2, 4);
  case TXmlKind::Date: return DateText(MomentOf(value, field, QStringLiteral("kein Datum")).date());
  case TXmlKind::Time: {
    const QTime time = OutputTime(value);
    if (!time.isValid())
      RaiseNotConvertible(value, field, QStringLiteral("keine Uhrzeit"));
    return TimeText(time);
  }
  case TXmlKind::DateTime: return DateTimeText(MomentOf(value, field, QStringLiteral("kein Zeitpunkt")));
  case TXmlKind::Boolean:
  case TXmlKind::Other: break;
  }
  return value.toString();
}

// A name that would make the written file ill-formed (a blank, a leading digit, "?column?" of an
// unnamed expression) is refused before anything is written.
void CheckElementName(const QString& name)
{
  // Lets the XML parser judge the name by reading it as an empty element, so no naming rules have
  // to be repeated here.
  QXmlStreamReader probe(QString(QLatin1Char('<') + name + QStringLiteral("/>")));
  // Without this a prefixed name such as "a:b" would fail, because the probe declares no prefix.
  probe.setNamespaceProcessing(false);
  bool valid = !name.isEmpty();
  while (valid && !probe.atEnd()) {
    // Parsing without an error is not enough: a name like `a b="1"` reads as element "a" with an
    // attribute. Only a name that comes back whole is accepted.
    if (probe.readNext() == QXmlStreamReader::StartElement)
      valid = probe.qualifiedName() == name;
  }
  if (!valid || probe.hasError())
    throw ENoxError(QStringLiteral("\"%1\" ist kein gültiger Name für ein XML-Element.").arg(name));
}

// ---- files -------------------------------------------------------------------------------------

// The progress window of a long plain export; none in silent mode or without a widget application.
class TExportProgress
{
public:
  explicit TExportProgress(qsizetype total)
  {
    // The early return leaves `fBar` null, which is how Step knows that there is no window. The
    // cast yields null when the application is not a QApplication, where widgets cannot be
    // created.
    if (total <= kProgressFrom || (noxGlobals != nullptr && noxGlobals->SilentMode)
        || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
      return;
    fWindow = std::make_unique<TVirtualTableProgressForm>(QApplication::activeWindow());
    fWindow->setWindowTitle(QStringLiteral("XML Export"));
    if (auto* info = fWindow->findChild<QLabel*>(QStringLiteral("InfoLabel")))
      info->setText(QStringLiteral("XML Export"));
    fBar = fWindow->ProgressBar();
    fBar->setRange(0, static_cast<int>(total));
    fBar->setValue(0);
    fWindow->show();
    // Gives the window a chance to be painted before the first rows are written, since the export
    // does not return to the event loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  // `done` is the number of rows finished so far. The bar moves with every row, but events are
  // processed only for every 512th, which keeps their cost small against the writing.
  void Step(qsizetype done)
  {
    if (fBar == nullptr)
      return;
    fBar->setValue(static_cast<int>(done));
    // the window stays drawn, but no click reaches another window while the file is written
    if (done % 512 == 0)
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

private:
  std::unique_ptr<TVirtualTableProgressForm> fWindow;
  // Belongs to the window held in `fWindow`; null means that no progress is shown.
  QProgressBar* fBar = nullptr;
};

// ---- plain export ------------------------------------------------------------------------------

// One field of the plain export: its kind and the ready-made tags of its line.
struct TPlainColumn
{
  // Prepared once per column before the first row, so the loop over the cells only appends
  // strings. The columns stand in the order of the query's fields, and values are fetched by that
  // same index.
  TXmlKind Kind;
  QString Open;  // "  <name>"
  QString Close; // "</name>\r\n"
  QString Empty; // "  <name/>\r\n"
};

// Must agree with what PlainValueText writes for the same kind. Amounts and rates can both be
// xs:decimal, which forbids exponents, because FixedText writes fixed notation.
QString SchemaType(TXmlKind kind)
{
  switch (kind) {
  case TXmlKind::Integer: return QStringLiteral("xs:integer");
  case TXmlKind::Boolean: return QStringLiteral("xs:boolean");
  case TXmlKind::Float:
  case TXmlKind::Currency: return QStringLiteral("xs:decimal");
  case TXmlKind::Date: return QStringLiteral("xs:date");
  case TXmlKind::Time: return QStringLiteral("xs:time");
  case TXmlKind::DateTime: return QStringLiteral("xs:dateTime");
  case TXmlKind::Other: break;
  }
  return QStringLiteral("xs:string");
}

// Describes the file that PlainExport writes, so element names, nesting and lower-casing have to
// be changed in both places together. The names go in unescaped, which relies on PlainExport
// having checked them first.
QByteArray SchemaText(const QString& rowsName, const QString& rowName, const QSqlRecord& fields)
{
  QString text;
  text += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  text += QStringLiteral("<xs:schema xmlns:xs=\"") + kSchema + QStringLiteral("\">\r\n");
  text += QStringLiteral(" <xs:element name=\"") + rowsName + QStringLiteral("\" nillable=\"true\">\r\n");
  text += QStringLiteral("  <xs:complexType>\r\n   <xs:sequence minOccurs=\"0\">\r\n");
  text += QStringLiteral("    <xs:element name=\"") + rowName
          + QStringLiteral("\" minOccurs=\"0\" maxOccurs=\"unbounded\" nillable=\"true\">\r\n");
  text += QStringLiteral("     <xs:complexType>\r\n      <xs:sequence minOccurs=\"0\">\r\n");
  // Each field is optional (minOccurs 0) because an export with a schema omits the element of a
  // NULL value.
  for (int i = 0; i < fields.count(); ++i)
    text += QStringLiteral("       <xs:element name=\"") + fields.fieldName(i).toLower() + QStringLiteral("\" type=\"")
            + SchemaType(KindOfField(fields.field(i))) + QStringLiteral("\" minOccurs=\"0\" nillable=\"true\"/>\r\n");
  text += QStringLiteral("      </xs:sequence>\r\n     </xs:complexType>\r\n    </xs:element>\r\n");
  text += QStringLiteral("   </xs:sequence>\r\n  </xs:complexType>\r\n </xs:element>\r\n</xs:schema>\r\n");
  return kByteOrderMark + text.toUtf8();
}

// Checks the query and all names before it opens the file, then writes the rows in chunks and last
// the schema, if wanted. The two names are taken by value because empty ones are replaced by
// defaults.
void PlainExport(const QString& outFilename, QString rowsName, QString rowName, bool generateXSD)
{
  const TGRIMExportRows& rows = TGRIMData::Instance().RADOExportQuery();
  if (!rows.Active)
    throw ENoxError(QStringLiteral("Die Exportabfrage ist nicht geöffnet."));
  if (rowsName.isEmpty())
    rowsName = QStringLiteral("ROWS");
  if (rowName.isEmpty())
    rowName = QStringLiteral("ROW");
  CheckElementName(rowsName);
  CheckElementName(rowName);
  std::vector<TPlainColumn> columns;
  columns.reserve(static_cast<std::size_t>(rows.Fields.count()));
  for (int i = 0; i < rows.Fields.count(); ++i) {
    // Lower-cased before the check and before the tags are built, so that the elements match those
    // in the schema.
    const QString name = rows.Fields.fieldName(i).toLower();
    CheckElementName(name);
    columns.push_back({KindOfField(rows.Fields.field(i)), QStringLiteral("  <") + name + QLatin1Char('>'),
                       QStringLiteral("</") + name + QStringLiteral(">\r\n"),
                       QStringLiteral("  <") + name + QStringLiteral("/>\r\n")});
  }
  const QFileInfo out(outFilename);
  // completeBaseName drops only the last suffix: "liste.v2.xml" gets "liste.v2.xsd" in the same
  // folder.
  const QString schemaFile = out.dir().filePath(out.completeBaseName() + QStringLiteral(".xsd"));

  TOutputFile file(outFilename);
  QString text;
  text += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<") + rowsName;
  // Refers to the schema by file name alone, so the two files can be moved together. The name is
  // escaped because a file name may contain "&".
  if (generateXSD)
    text += QStringLiteral(" xmlns:xsi=\"") + kSchemaInstance + QStringLiteral("\" xsi:noNamespaceSchemaLocation=\"")
            + XMLEscape(QFileInfo(schemaFile).fileName()) + QLatin1Char('"');
  text += QStringLiteral(">\r\n");
  file.Write(kByteOrderMark + text.toUtf8());
  text.clear();

  const QString rowOpen = QStringLiteral(" <") + rowName + QStringLiteral(">\r\n");
  const QString rowClose = QStringLiteral(" </") + rowName + QStringLiteral(">\r\n");
  // Counted in QChars, not in bytes, and tested after a complete row, so a chunk can be longer by
  // the rest of its last row.
  constexpr qsizetype kChunk = qsizetype(1) << 16;
  text.reserve(kChunk + 4096);
  TExportProgress progress(rows.Rows.size());
  const int count = static_cast<int>(columns.size());
  for (qsizetype r = 0; r < rows.Rows.size(); ++r) {
    const QSqlRecord& row = rows.Rows.at(r);
    text += rowOpen;
    for (int c = 0; c < count; ++c) {
      const TPlainColumn& column = columns[static_cast<std::size_t>(c)];
      const QVariant value = row.value(c);
      if (value.isNull()) {
        // with a schema a NULL is no element at all, so that it differs from an empty text
        if (!generateXSD)
          text += column.Empty;
        continue;
      }
      // Trimming means that a text of blanks only is written like an empty one, as `<name/>`, and
      // that blanks around a text are not kept.
      const QString shown = XMLEscape(PlainValueText(value, column.Kind)).trimmed();
      if (shown.isEmpty()) {
        text += column.Empty;
      } else {
        text += column.Open;
        text += shown;
        text += column.Close;
      }
    }
    text += rowClose;
    // Keeps memory use bounded for large exports. Whatever is left after the last row is written
    // together with the closing root tag.
    if (text.size() >= kChunk) {
      file.Write(text.toUtf8());
      text.clear();
    }
    progress.Step(r + 1);
  }
  text += QStringLiteral("</") + rowsName + QStringLiteral(">\r\n");
  file.Write(text.toUtf8());
  file.Close();

  // Comes after the data file is closed, so an error while writing the rows leaves this step
  // without having touched the schema.
  if (generateXSD) {
    TOutputFile schema(schemaFile);
    schema.Write(SchemaText(rowsName, rowName, rows.Fields));
    schema.Close();
  }
}

// ---- template export ---------------------------------------------------------------------------

// An element of the template: its name, attributes and child elements (text is not used).
struct TTemplateNode
{
  QString Name;
  QXmlStreamAttributes Attributes;
  // Child elements in document order, held by value. Pointers returned by Child stay valid only as
  // long as the tree is not changed.
  std::vector<TTemplateNode> Children;

  // The first child element of that name, or none.
  const TTemplateNode* Child(const QString& name) const
  {
    for (const TTemplateNode& child : Children)
      if (child.Name == name)
        return &child;
    return nullptr;
  }
  bool Has(const QString& attribute) const { return Attributes.hasAttribute(attribute); }
  // The attribute's value trimmed; empty when it is missing.
  QString Attr(const QString& attribute) const { return Attributes.value(attribute).trimmed().toString(); }
};

// Builds the tree with a stack of open elements and returns its "template" root. Raises ENoxError
// with line and column when the text is not well-formed, or when the root has another name.
TTemplateNode ParseTemplate(const QString& text)
{
  QXmlStreamReader xml(text);
  // names such as xmlns:xsi are taken as they stand, to be copied onto the output
  xml.setNamespaceProcessing(false);
  // A nameless holder above the root, so that the root is added like any other child.
  TTemplateNode document;
  // Points into the Children vectors of the tree. Adding a child may move its siblings, but those
  // are already closed and off the stack; the vectors that hold the open ancestors do not grow
  // until these are closed, so the pointers stay good.
  std::vector<TTemplateNode*> open{&document};
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      open.back()->Children.push_back({xml.qualifiedName().toString(), xml.attributes(), {}});
      open.push_back(&open.back()->Children.back());
    } else if (token == QXmlStreamReader::EndElement) {
      open.pop_back();
    }
  }
  if (xml.hasError())
    throw ENoxError(QStringLiteral("Die XML-Vorlage ist kein gültiges XML (Zeile %1, Spalte %2): %3")
                        .arg(xml.lineNumber())
                        .arg(xml.columnNumber())
                        .arg(xml.errorString()));
  if (document.Children.empty() || document.Children.front().Name != QLatin1String("template"))
    throw ENoxError(QStringLiteral("Der XML-Vorlage fehlt das Element \"template\"."));
  return std::move(document.Children.front());
}

// The mode is compared exactly: "lower" and "upper" take effect, while anything else, including an
// empty mode or "Upper", leaves the name as it is.
QString AppliedCase(const QString& name, const QString& caseMode)
{
  if (caseMode == QLatin1String("lower"))
    return name.toLower();
  if (caseMode == QLatin1String("upper"))
    return name.toUpper();
  return name;
}

// The kind a cell's `type` asks for; an unknown or missing keyword leaves the field its own kind.
TXmlKind KindOfKeyword(const QString& keyword, TXmlKind own)
{
  // Keywords match in any case. None of them asks for Boolean or plain text, so a cell cannot turn
  // a number field into either.
  const QString key = keyword.toLower();
  if (key == QLatin1String("integer"))
    return TXmlKind::Integer;
  if (key == QLatin1String("currency"))
    return TXmlKind::Currency;
  if (key == QLatin1String("float"))
    return TXmlKind::Float;
  if (key == QLatin1String("date"))
    return TXmlKind::Date;
  if (key == QLatin1String("time"))
    return TXmlKind::Time;
  if (key == QLatin1String("datetime"))
    return TXmlKind::DateTime;
  return own;
}

// "&ret;" and "&car;" mark line breaks in stored texts; the file gets a blank instead. Control
// characters other than line breaks and tabs cannot stand in XML 1.0 and are left out.
QString CellText(const QString& value)
{
  static const QRegularExpression breaks(QStringLiteral("&(ret|car);"), QRegularExpression::CaseInsensitiveOption);
  QString text = value;
  // Spares the regular expression for the many cells without an ampersand. "Zeile 1&ret;Zeile 2"
  // becomes "Zeile 1 Zeile 2".
  if (text.contains(QLatin1Char('&')))
    text.replace(breaks, QStringLiteral(" "));
  return XMLCharacters(text);
}

// Writes the document in the template's shape, in document order: the root, the header from the
// first row, then the data rows.
class TTemplateWriter
{
public:
  // Keeps references to the rows and variables, which must outlive the writer. One writer serves
  // one document, because its output is appended to a single buffer.
  TTemplateWriter(const TGRIMExportRows& rows, const TGRIMVarList& vars) : fRows(rows), fVars(vars), fXml(&fBytes)
  {
    fXml.setAutoFormatting(true);
    fXml.setAutoFormattingIndent(2);
  }

  // Returns the finished bytes and writes no file, so an unknown field or a bad element name found
  // halfway raises before the target is opened.
  QByteArray Write(const TTemplateNode& templ)
  {
    const QString rootName = templ.Attr(QStringLiteral("name"));
    if (rootName.isEmpty())
      throw ENoxError(
          QStringLiteral("Der XML-Vorlage fehlt der Name des Wurzelelements (Attribut \"name\" von \"template\")."));
    fXml.writeStartDocument();
    Start(rootName);
    // Attributes have to follow directly on the start tag, before any child element. They are
    // copied only when the template has them.
    for (const QString& attribute : {QStringLiteral("xsi:noNamespaceSchemaLocation"), QStringLiteral("xmlns:xsi")})
      if (templ.Has(attribute))
        fXml.writeAttribute(attribute, templ.Attributes.value(attribute).toString());

    // Null when the query gave no rows. The header is still written then, with its field cells
    // empty and its variables and fixed values filled.
    const QSqlRecord* first = fRows.Rows.isEmpty() ? nullptr : &fRows.Rows.first();
    const TTemplateNode* header = templ.Child(QStringLiteral("header"));
    if (const TTemplateNode* rows = header ? header->Child(QStringLiteral("rows")) : nullptr) {
      const QString caseMode = rows->Attr(QStringLiteral("elementnames_case"));
      const QString group = rows->Attr(QStringLiteral("name"));
      if (!group.isEmpty())
        Start(group);
      // a row without a name adds its cells to the row before it, or to the group
      bool rowOpen = false;
      // Template rows named "A", unnamed, "B" give an element A with the cells of the first two
      // rows, followed by an element B.
      for (const TTemplateNode& row : rows->Children) {
        const QString name = row.Attr(QStringLiteral("name"));
        if (!name.isEmpty()) {
          if (rowOpen)
            fXml.writeEndElement();
          Start(name);
          rowOpen = true;
        }
        Fill(row, first, caseMode);
      }
      // The last named row is still open here, since a row is otherwise closed only by the next
      // named one.
      if (rowOpen)
        fXml.writeEndElement();
      if (!group.isEmpty())
        fXml.writeEndElement();
    }

    const TTemplateNode* data = templ.Child(QStringLiteral("data"));
    if (const TTemplateNode* rows = data ? data->Child(QStringLiteral("rows")) : nullptr) {
      QString dataCase = data->Attr(QStringLiteral("elementnames_case"));
      const QString group = rows->Attr(QStringLiteral("name"));
      if (!group.isEmpty()) {
        Start(group);
        // A case given on "rows" replaces that of "data" only when the group has a name.
        if (rows->Has(QStringLiteral("elementnames_case")))
          dataCase = rows->Attr(QStringLiteral("elementnames_case"));
      }
      for (const QSqlRecord& record : fRows.Rows) {
        // a row's case holds for the rows after it within the record; every record starts alike,
        // so one template row always gives the same element names
        QString caseMode = dataCase;
        for (const TTemplateNode& row : rows->Children) {
          const QString name = row.Attr(QStringLiteral("name"));
          // Unlike in the header, a data row without a name is skipped together with its cells.
          if (name.isEmpty())
            continue;
          if (row.Has(QStringLiteral("elementnames_case")))
            caseMode = row.Attr(QStringLiteral("elementnames_case"));
          Start(name);
          Fill(row, &record, caseMode);
          fXml.writeEndElement();
        }
      }
      if (!group.isEmpty())
        fXml.writeEndElement();
    }
    fXml.writeEndElement();
    fXml.writeEndDocument();
    return fBytes;
  }

private:
  // Opens an element and leaves closing it to the caller. The same names return for every record,
  // so each is probed once and then remembered.
  void Start(const QString& name)
  {
    if (!fCheckedNames.contains(name)) {
      CheckElementName(name);
      fCheckedNames.insert(name);
    }
    fXml.writeStartElement(name);
  }

  // An empty value leaves the element without text, so it comes out as `<name/>`. Escaping is left
  // to writeCharacters.
  void Cell(const QString& name, const QString& value)
  {
    Start(name);
    const QString text = CellText(value);
    if (!text.isEmpty())
      fXml.writeCharacters(text);
    fXml.writeEndElement();
  }

  // Finds the field without regard to case, as QSqlRecord::indexOf does, and raises an error for
  // an unknown one instead of returning -1.
  int Column(const QString& field) const
  {
    const int column = fRows.Fields.indexOf(field);
    if (column < 0)
      throw ENoxError(QStringLiteral("Das Feld \"%1\" der XML-Vorlage gibt es in der Abfrage nicht.").arg(field));
    return column;
  }

  // Writes the cells of one template row into the element that is currently open. `record` may be
  // null, for a header without data.
  void Fill(const TTemplateNode& row, const QSqlRecord* record, const QString& caseMode)
  {
    const TTemplateNode* cells = row.Child(QStringLiteral("cells"));
    if (cells == nullptr)
      return;
    // The mere presence of `fields` counts, whatever its value: all columns of the query are
    // written under their own names and any listed cells are ignored.
    if (cells->Has(QStringLiteral("fields"))) {
      for (int i = 0; i < fRows.Fields.count(); ++i) {
        const QString field = fRows.Fields.fieldName(i);
        Cell(AppliedCase(field, caseMode),
             record ? TemplateValueText(record->value(i), KindOfField(fRows.Fields.field(i)), field) : QString());
      }
      return;
    }
    for (const TTemplateNode& cell : cells->Children) {
      QString name = cell.Attr(QStringLiteral("name"));
      const QString var = cell.Attr(QStringLiteral("var"));
      const QString field = cell.Attr(QStringLiteral("field"));
      // The element name is `name`, else the variable's name, else the field's, the latter two in
      // lower case. A cell with only field="Betrag" becomes "betrag" before the case mode is
      // applied.
      if (name.isEmpty())
        name = var.toLower();
      if (name.isEmpty())
        name = field.toLower();
      if (name.isEmpty())
        throw ENoxError(
            QStringLiteral("Die Zelle \"%1\" der XML-Vorlage hat weder \"name\" noch \"var\" noch \"field\".")
                .arg(cell.Name));
      // The value is chosen in the opposite order: a field overrides a variable, and a variable
      // overrides the fixed `value`.
      QString value = cell.Attr(QStringLiteral("value"));
      if (!var.isEmpty())
        value = fVars.GetVarValue(var);
      if (!field.isEmpty()) {
        // Looked up even without a record, so a misspelled field in the header is reported for an
        // empty result too.
        const int column = Column(field);
        const TXmlKind kind = KindOfKeyword(cell.Attr(QStringLiteral("type")), KindOfField(fRows.Fields.field(column)));
        value = record ? TemplateValueText(record->value(column), kind, fRows.Fields.fieldName(column)) : QString();
      }
      Cell(AppliedCase(name, caseMode), value);
    }
  }

  const TGRIMExportRows& fRows;
  const TGRIMVarList& fVars;
  // Has to stand before `fXml`, which is constructed with its address and writes into it.
  QByteArray fBytes;
  QXmlStreamWriter fXml;
  QSet<QString> fCheckedNames;
};

} // namespace

// Writes the bytes in one go and puts the path in front of the message of an ENoxError, so the
// user sees which file failed.
void WriteXMLFile(const QString& path, const QByteArray& bytes)
{
  try {
    TOutputFile file(path);
    file.Write(bytes);
    file.Close();
  } catch (const ENoxError& error) {
    throw ENoxError(QDir::toNativeSeparators(path) + QStringLiteral(": ") + error.Message());
  }
}

// Runs the plain export and reports failures with the target path. It catches std::exception, so
// errors of the standard library are also passed on as ENoxError.
void TXMLData::ExportXML(const QString& OutFilename, const QString& RowsName, const QString& RowName, bool GenerateXSD)
{
  try {
    PlainExport(OutFilename, RowsName, RowName, GenerateXSD);
  } catch (const std::exception& error) {
    throw ENoxError(QDir::toNativeSeparators(OutFilename) + QStringLiteral(": ") + ExceptionText(error));
  }
}

// Requires an open export query, also for the special types. A template without a `type` attribute
// goes through TTemplateWriter; one with it is handed to the matching exporter, and an empty or
// unknown type raises an error.
void TXMLData::ExportXMLFromTemplate(const QString& Template, const QString& OutFilename)
{
  TGRIMData& module = TGRIMData::Instance();
  const TGRIMExportRows& rows = module.RADOExportQuery();
  if (!rows.Active)
    throw ENoxError(QStringLiteral("Die Exportabfrage ist nicht geöffnet; die XML-Datei wurde nicht geschrieben."));
  // a stored template may start with a line break before its XML declaration
  const TTemplateNode templ = ParseTemplate(Template.trimmed());
  if (templ.Has(QStringLiteral("type"))) {
    const QString type = templ.Attr(QStringLiteral("type"));
    if (type.compare(kSepaLastschriftTyp, Qt::CaseInsensitive) == 0) {
      ExportSepaLastschrift(OutFilename);
      return;
    }
    // any other special output is unknown here: writing nothing would let the run report success
    if (type.compare(QLatin1String("maccsbox7"), Qt::CaseInsensitive) != 0)
      throw ENoxError(
          QStringLiteral("Die XML-Vorlage hat den unbekannten Typ \"%1\"; es wurde keine Datei geschrieben.")
              .arg(type));
    ExportMaccsbox7(OutFilename);
    return;
  }
  TTemplateWriter writer(rows, module.VarList());
  WriteXMLFile(OutFilename, writer.Write(templ));
}

// Has to run before an export step is started, since it sets the function that the step calls.
void InstallXMLData()
{
  TGRIMData::Instance().Steps.ExportXML = [](const QString& xmlTemplate, const QString& outfile,
                                             const QString& rowsName, const QString& rowName, bool generateXSD) {
    const TnoxWaitCursor wait;
    TXMLData xml;
    // With a template, the row names and the XSD flag have no effect; the template names its own
    // elements.
    if (!xmlTemplate.trimmed().isEmpty())
      xml.ExportXMLFromTemplate(xmlTemplate, outfile);
    else
      xml.ExportXML(outfile, rowsName, rowName, generateXSD);
  };
}

// Removes the control characters below 32 except tab, line feed and carriage return, the only ones
// of that range allowed in XML 1.0. They vanish without a replacement, so the text may become
// shorter or empty.
QString XMLCharacters(const QString& text)
{
  QString result = text;
  result.removeIf([](QChar c) { return c.unicode() < 32 && c != u'\t' && c != u'\n' && c != u'\r'; });
  return result;
}
