/*
 * Turns the rows of the export query into one JSON array with an object per row. The column list
 * and an optional XML template are first reduced to a fixed list of members, each with its column,
 * its finished name text and its value kind. Each row then runs through that list, and the pieces
 * are joined as bytes. The whole text is built in memory and handed to the output file last, so a
 * bad template or a value that can't be converted raises before the file is opened. The installed
 * step is how the export run reaches this code.
 */
#include "documents/outputs/JsonDataUnit.h"

#include "documents/outputs/OutputFile.h"

#include "documents/engine/GRIMDataUnit.h"
#include "framework/db/noxWaitCursor.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonValue>
#include <QtCore/QLocale>
#include <QtCore/QXmlStreamReader>

#include <cmath>
#include <vector>

namespace {

// How a member's value is written: by the value's own type, or as the template's `datatype` says.
enum class TJsonKind { Own, String, Date, DateTime, Time };

// One entry of the template's `fields` element. The two Has flags keep an absent attribute apart
// from an empty one, since both read as an empty text.
struct TTemplateField
{
  bool HasName = false;
  QString Name;
  bool HasJsonName = false;
  QString JsonName;
  bool Visible = true;
  TJsonKind Kind = TJsonKind::Own;
};

// One member of every object: the column it reads, its name as JSON text and its kind.
struct TJsonMember
{
  // Position in the export record; values are fetched by this index, so it must stay the index in
  // the same column list the members were built from.
  int Column = 0;
  // The column's own name, kept only for the error texts; the file gets Name instead.
  QString Field;
  // Already quoted and escaped, so it is appended to the output as it stands.
  QByteArray Name;
  TJsonKind Kind = TJsonKind::Own;
};

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");
// The quoted T is a literal character. Fractions of a second and the time zone are not written, as
// in 2024-03-05T14:07:09.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss");

// The JSON text of one value. QJsonDocument holds only arrays and objects, so the value goes in as
// the one element of an array whose brackets are cut off again; Qt does the escaping.
QByteArray JsonText(const QJsonValue& value)
{
  // For the text a"b the document reads ["a\"b"]; dropping the first and last byte leaves "a\"b".
  // This relies on the compact form, because the indented one would put line breaks inside the
  // brackets.
  const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return text.mid(1, text.size() - 2);
}

QByteArray StringText(const QString& text)
{
  return JsonText(QJsonValue(text));
}

// Fixed-point digits, as few as give the value back exactly: amounts read as written (1000000,
// 12.5), never in exponent notation. JSON has no NaN or infinity: those become null.
QByteArray NumberText(double value)
{
  // Must come before the formatting, which would otherwise give nan or inf and make the whole file
  // unreadable as JSON.
  if (!std::isfinite(value))
    return QByteArrayLiteral("null");
  return QByteArray::number(value, 'f', QLocale::FloatingPointShortest);
}

TJsonKind KindOfDatatype(const QString& datatype)
{
  // case-sensitive on purpose: "Date" is no datatype and leaves the field its own kind
  const QString text = datatype.trimmed();
  if (text == QLatin1String("string"))
    return TJsonKind::String;
  if (text == QLatin1String("date"))
    return TJsonKind::Date;
  if (text == QLatin1String("datetime"))
    return TJsonKind::DateTime;
  if (text == QLatin1String("time"))
    return TJsonKind::Time;
  return TJsonKind::Own;
}

// Reads the template in one pass, using the element depth as position: `template` is 1, `fields`
// is 2 and its entries are 3. Entries keep their document order, which matters later when two name
// the same column. An empty `fields` is valid and gives an empty list.
std::vector<TTemplateField> ParseTemplate(const QString& spec)
{
  std::vector<TTemplateField> fields;
  QXmlStreamReader xml(spec);
  int depth = 0;
  bool rootIsTemplate = false;
  bool fieldsSeen = false;
  bool inFields = false;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) {
      // Checked before the depth is lowered, so it is the closing element's own depth. Without the
      // reset, children of a later sibling of `fields` would be taken as entries too.
      if (depth == 2)
        inFields = false;
      --depth;
      continue;
    }
    if (token != QXmlStreamReader::StartElement)
      continue;
    ++depth;
    if (depth == 1) {
      // The root's name is only noted here; a wrong root is reported after the loop, once the text
      // is known to be well-formed.
      rootIsTemplate = xml.name() == QLatin1String("template");
    } else if (depth == 2 && rootIsTemplate && !fieldsSeen && xml.name() == QLatin1String("fields")) {
      fieldsSeen = true;
      // Only the first `fields` element is read, since fieldsSeen blocks the branch for a second
      // one.
      inFields = true;
    } else if (depth == 3 && inFields) {
      // The entry's element name is not looked at, and anything nested deeper than it is ignored.
      const QXmlStreamAttributes attributes = xml.attributes();
      TTemplateField field;
      field.HasName = attributes.hasAttribute(QLatin1String("name"));
      field.Name = attributes.value(QLatin1String("name")).toString();
      field.HasJsonName = attributes.hasAttribute(QLatin1String("jsonname"));
      field.JsonName = attributes.value(QLatin1String("jsonname")).toString().trimmed();
      // Only the word false hides a field, in any case and with blanks around it; a missing
      // attribute or any other text leaves it visible.
      field.Visible =
          attributes.value(QLatin1String("visible")).trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive)
          != 0;
      field.Kind = KindOfDatatype(attributes.value(QLatin1String("datatype")).toString());
      fields.push_back(std::move(field));
    }
  }
  // Comes first because a syntax error also ends the loop, and a text broken off early would
  // otherwise be reported as lacking `template` or `fields`.
  if (xml.hasError())
    throw ENoxError(QStringLiteral("Die JSON-Vorlage ist kein gültiges XML (Zeile %1, Spalte %2): %3")
                        .arg(xml.lineNumber())
                        .arg(xml.columnNumber())
                        .arg(xml.errorString()));
  if (!rootIsTemplate)
    throw ENoxError(QStringLiteral("Der JSON-Vorlage fehlt das Element \"template\"."));
  if (!fieldsSeen)
    throw ENoxError(QStringLiteral("Der JSON-Vorlage fehlt das Element \"fields\" in \"template\"."));
  return fields;
}

// The members every object gets, worked out once from the columns and the template.
std::vector<TJsonMember> Members(const QSqlRecord& columns, const QString& spec)
{
  std::vector<TJsonMember> members;
  // A template of blanks only counts as none, so it exports all columns instead of raising an XML
  // error.
  const bool withTemplate = !spec.trimmed().isEmpty();
  const std::vector<TTemplateField> fields = withTemplate ? ParseTemplate(spec) : std::vector<TTemplateField>();
  for (int column = 0; column < columns.count(); ++column) {
    const QString name = columns.fieldName(column);
    if (!withTemplate) {
      members.push_back({column, name, StringText(name), TJsonKind::Own});
      continue;
    }
    const TTemplateField* chosen = nullptr;
    bool hidden = false;
    for (const TTemplateField& field : fields) {
      // An entry without a name attribute is skipped explicitly; its empty Name would otherwise
      // match a column with an empty name.
      if (!field.HasName || field.Name.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) != 0)
        continue;
      if (!field.Visible) {
        // One hidden entry outweighs every visible entry for the same column, whether it stands
        // before or after them, so the search can stop.
        hidden = true;
        break;
      }
      chosen = &field; // the last entry naming the field wins
    }
    if (hidden || chosen == nullptr)
      continue;
    members.push_back({column, name, StringText(chosen->HasJsonName ? chosen->JsonName : chosen->Name), chosen->Kind});
  }
  return members;
}

[[noreturn]] void RaiseNotConvertible(const QVariant& value, const QString& field, const QString& what)
{
  ::RaiseNotConvertible(value, field, what, QStringLiteral("JSON"));
}

QDate AsDate(const QVariant& value, const QString& field)
{
  // A value with a time of day loses it here, so 2024-03-05 14:07:09 is written as 2024-03-05.
  const QDate date = OutputMoment(value).date();
  if (!date.isValid())
    RaiseNotConvertible(value, field, QStringLiteral("kein Datum"));
  return date;
}

QTime AsTime(const QVariant& value, const QString& field)
{
  const QTime time = OutputTime(value);
  if (!time.isValid())
    RaiseNotConvertible(value, field, QStringLiteral("keine Uhrzeit"));
  return time;
}

QDateTime AsDateTime(const QVariant& value, const QString& field)
{
  const QDateTime moment = OutputMoment(value);
  if (!moment.isValid())
    RaiseNotConvertible(value, field, QStringLiteral("kein Zeitpunkt"));
  return moment;
}

bool IsIntegerType(int type)
{
  switch (type) {
  case QMetaType::Int:
  case QMetaType::Short:
  case QMetaType::Long:
  case QMetaType::LongLong:
  case QMetaType::SChar:
  case QMetaType::Char: return true;
  default: return false;
  }
}

// Kept apart from the signed types because an unsigned 64-bit value can exceed
// 9223372036854775807, the most toLongLong can return.
bool IsUnsignedType(int type)
{
  switch (type) {
  case QMetaType::UInt:
  case QMetaType::UShort:
  case QMetaType::ULong:
  case QMetaType::ULongLong:
  case QMetaType::UChar: return true;
  default: return false;
  }
}

// The text a value shows when the template asks for a string.
QString ValueText(const QVariant& value, const QString& field)
{
  switch (value.metaType().id()) {
  case QMetaType::QDate: return AsDate(value, field).toString(kDateFormat);
  case QMetaType::QTime: return AsTime(value, field).toString(kTimeFormat);
  case QMetaType::QDateTime: return AsDateTime(value, field).toString(kDateTimeFormat);
  case QMetaType::Double:
  case QMetaType::Float: return QString::fromLatin1(NumberText(value.toDouble()));
  case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  default: return value.toString();
  }
}

// A value by its own type: number, Boolean, date and time texts, else a string.
QByteArray OwnValue(const QVariant& value, const QString& field)
{
  const int type = value.metaType().id();
  if (IsIntegerType(type))
    return QByteArray::number(value.toLongLong());
  if (IsUnsignedType(type))
    return QByteArray::number(value.toULongLong());
  switch (type) {
  case QMetaType::Double:
  case QMetaType::Float: return NumberText(value.toDouble());
  case QMetaType::Bool: return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
  default: return StringText(ValueText(value, field));
  }
}

// A text that is a JSON array goes into the file as it stands. Only texts can hold one, and an
// array starts with "[", so other texts are not parsed at all.
bool IsJsonArray(const QVariant& value, QByteArray& raw)
{
  const int type = value.metaType().id();
  if (type != QMetaType::QString && type != QMetaType::QByteArray)
    return false;
  const QString text = value.toString();
  if (!text.trimmed().startsWith(QLatin1Char('[')))
    return false;
  const QByteArray bytes = text.toUtf8();
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isArray())
    return false;
  raw = bytes;
  return true;
}

QByteArray MemberValue(const QVariant& value, const TJsonMember& member)
{
  // Null is settled before any conversion, so an empty date column gives null instead of an error,
  // whatever the template's datatype says.
  if (value.isNull())
    return QByteArrayLiteral("null");
  QByteArray raw;
  // Stands before the kind is applied, so a text holding [1,2] is written as an array even where
  // the template asks for string or date.
  if (IsJsonArray(value, raw))
    return raw;
  switch (member.Kind) {
  case TJsonKind::String: return StringText(ValueText(value, member.Field));
  case TJsonKind::Date: return StringText(AsDate(value, member.Field).toString(kDateFormat));
  case TJsonKind::Time: return StringText(AsTime(value, member.Field).toString(kTimeFormat));
  case TJsonKind::DateTime: return StringText(AsDateTime(value, member.Field).toString(kDateTimeFormat));
  case TJsonKind::Own: break;
  }
  return OwnValue(value, member.Field);
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
  try {
    TOutputFile file(path);
    file.Write(bytes);
    file.Close();
  } catch (const ENoxError& error) {
    // Both texts go in through one arg call, so a path that itself contains %2 is not taken for a
    // placeholder.
    throw ENoxError(QStringLiteral("Die JSON-Datei %1 konnte nicht geschrieben werden: %2")
                        .arg(QDir::toNativeSeparators(path), error.Message()));
  }
}

} // namespace

void TJsonData::ExportJson(const QString& OutFilename, const QString& aXMLSpec)
{
  const TGRIMExportRows& rows = TGRIMData::Instance().RADOExportQuery();
  if (!rows.Active)
    throw ENoxError(QStringLiteral("Die Exportabfrage ist nicht geöffnet; die JSON-Datei wurde nicht geschrieben."));
  // Worked out before the loop, so a faulty template raises even when there are no rows.
  const std::vector<TJsonMember> members = Members(rows.Fields, aXMLSpec);
  QByteArray out;
  out += '[';
  // No rows give [], and rows without any member give {} each; separators are written before every
  // item but the first.
  for (qsizetype r = 0; r < rows.Rows.size(); ++r) {
    const QSqlRecord& row = rows.Rows.at(r);
    if (r > 0)
      out += ',';
    out += '{';
    for (std::size_t m = 0; m < members.size(); ++m) {
      const TJsonMember& member = members[m];
      if (m > 0)
        out += ',';
      out += member.Name;
      out += ':';
      out += MemberValue(row.value(member.Column), member);
    }
    out += '}';
  }
  out += ']';
  WriteFile(OutFilename, out);
}

void InstallJsonData()
{
  TGRIMData::Instance().Steps.ExportJson = [](const QString& outfile, const QString& jsonTemplate) {
    // Held as a named local so that it lasts until the export returns or throws.
    const TnoxWaitCursor wait;
    TJsonData().ExportJson(outfile, jsonTemplate);
  };
}
