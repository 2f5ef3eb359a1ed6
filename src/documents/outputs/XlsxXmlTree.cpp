/*
 * Holds an XML part as a tree of nodes that can be searched, changed and written back. Parsing
 * keeps qualified names and namespace declarations as plain text, so lookups compare local names,
 * and a new element must be given a prefix that fits its surroundings. Elements and text share one
 * child list in document order, which keeps mixed content and white space in place. The last
 * functions turn numbers and cell texts into the form a workbook stores.
 */
#include "documents/outputs/XlsxXmlTree.h"

#include "framework/util/noxTypes.h"

#include <QtCore/QLocale>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

// Gives "sheet" for x:sheet. The view points into Name, so it is valid only while the node lives
// and keeps its name.
QStringView TXmlNode::LocalName() const
{
  const qsizetype colon = Name.indexOf(QLatin1Char(':'));
  return colon < 0 ? QStringView(Name) : QStringView(Name).mid(colon + 1);
}

// Includes the colon, so that Prefix() + local name is a complete name with or without a prefix.
QString TXmlNode::Prefix() const
{
  const qsizetype colon = Name.indexOf(QLatin1Char(':'));
  return colon < 0 ? QString() : Name.left(colon + 1);
}

bool TXmlNode::HasAttribute(const QString& name) const
{
  for (const auto& attribute : Attributes)
    if (attribute.first == name)
      return true;
  return false;
}

// A missing attribute and an empty one both read as empty; HasAttribute tells them apart.
QString TXmlNode::Attribute(const QString& name) const
{
  for (const auto& attribute : Attributes)
    if (attribute.first == name)
      return attribute.second;
  return {};
}

void TXmlNode::SetAttribute(const QString& name, const QString& value)
{
  for (auto& attribute : Attributes)
    if (attribute.first == name) {
      attribute.second = value;
      return;
    }
  Attributes.emplace_back(name, value);
}

void TXmlNode::RemoveAttribute(const QString& name)
{
  std::erase_if(Attributes, [&](const auto& attribute) { return attribute.first == name; });
}

// Looks at direct children only and returns the first match. The pointer is lost when Children
// grows or shrinks.
TXmlNode* TXmlNode::Child(QStringView localName)
{
  for (auto& child : Children)
    if (child.IsElement() && child.LocalName() == localName)
      return &child;
  return nullptr;
}

const TXmlNode* TXmlNode::Child(QStringView localName) const
{
  // The cast is sound because the other overload changes nothing itself.
  return const_cast<TXmlNode*>(this)->Child(localName);
}

// The pointers lead into Children, so no child may be added or removed while the result is in use.
std::vector<TXmlNode*> TXmlNode::Elements(QStringView localName)
{
  std::vector<TXmlNode*> found;
  for (auto& child : Children)
    if (child.IsElement() && child.LocalName() == localName)
      found.push_back(&child);
  return found;
}

std::vector<const TXmlNode*> TXmlNode::Elements(QStringView localName) const
{
  std::vector<const TXmlNode*> found;
  for (const auto& child : Children)
    if (child.IsElement() && child.LocalName() == localName)
      found.push_back(&child);
  return found;
}

// Inserts in front of the first child that bears one of the names in `before`, or at the end if
// there is none. The children's order decides, not that of the list: with sheets, calcPr, extLst
// the position for definedNames is before calcPr. The insertion can move the siblings.
TXmlNode& TXmlNode::InsertChild(const QString& localName, const std::vector<QStringView>& before)
{
  auto at = Children.end();
  for (auto it = Children.begin(); it != Children.end() && at == Children.end(); ++it)
    for (const QStringView name : before)
      if (it->IsElement() && it->LocalName() == name) {
        at = it;
        break;
      }
  TXmlNode node;
  node.Name = Prefix() + localName;
  return *Children.insert(at, std::move(node));
}

TXmlNode ParseXmlPart(const QByteArray& data, const QString& partName)
{
  QXmlStreamReader reader(data);
  // Names stay as written, prefixes and declarations included: the parts are written back.
  reader.setNamespaceProcessing(false);
  TXmlNode root;
  // The path from the root to the current element. Its pointers stay valid because only the
  // innermost element gains children, and whatever that moves has already been closed and popped.
  std::vector<TXmlNode*> open;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
    case QXmlStreamReader::StartElement: {
      TXmlNode* node = nullptr;
      if (open.empty()) {
        if (!root.Name.isEmpty())
          break; // a second root is reported by the reader
        node = &root;
      } else {
        open.back()->Children.emplace_back();
        node = &open.back()->Children.back();
      }
      node->Name = reader.qualifiedName().toString();
      for (const QXmlStreamAttribute& attribute : reader.attributes())
        node->Attributes.emplace_back(attribute.qualifiedName().toString(), attribute.value().toString());
      open.push_back(node);
      break;
    }
    case QXmlStreamReader::EndElement:
      if (!open.empty())
        open.pop_back();
      break;
    case QXmlStreamReader::Characters:
      // White space between elements is kept as text nodes; text outside the root is dropped.
      if (!open.empty()) {
        TXmlNode text;
        text.Text = reader.text().toString();
        open.back()->Children.push_back(std::move(text));
      }
      break;
    case QXmlStreamReader::DTD:
      // no part of a workbook has one; an entity declared there could blow the text up
      throw ENoxError(QStringLiteral("Der Teil %1 der Arbeitsmappe enthält eine Dokumenttypdefinition.").arg(partName));
    default: break;
    }
  }
  // An error also ends the loop, so it is checked here before the half-built tree could be
  // returned.
  if (reader.hasError() || root.Name.isEmpty())
    throw ENoxError(QStringLiteral("Der Teil %1 der Arbeitsmappe ist kein gültiges XML: %2")
                        .arg(partName, reader.hasError() ? QStringLiteral("%1 (Zeile %2, Spalte %3)")
                                                               .arg(reader.errorString())
                                                               .arg(reader.lineNumber())
                                                               .arg(reader.columnNumber())
                                                         : QStringLiteral("leer")));
  return root;
}

// The reader must stand on the element's start tag and is left on the matching end tag, so the
// caller can go on with what follows. After a read error the result is incomplete and the error
// stays in the reader for the caller to check.
TXmlNode ReadXmlElement(QXmlStreamReader& reader)
{
  TXmlNode root;
  root.Name = reader.qualifiedName().toString();
  for (const QXmlStreamAttribute& attribute : reader.attributes())
    root.Attributes.emplace_back(attribute.qualifiedName().toString(), attribute.value().toString());
  std::vector<TXmlNode*> open{&root};
  while (!open.empty() && !reader.atEnd()) {
    switch (reader.readNext()) {
    case QXmlStreamReader::StartElement: {
      TXmlNode& node = open.back()->Children.emplace_back();
      node.Name = reader.qualifiedName().toString();
      for (const QXmlStreamAttribute& attribute : reader.attributes())
        node.Attributes.emplace_back(attribute.qualifiedName().toString(), attribute.value().toString());
      open.push_back(&node);
      break;
    }
    case QXmlStreamReader::EndElement: open.pop_back(); break;
    case QXmlStreamReader::Characters: {
      TXmlNode& text = open.back()->Children.emplace_back();
      text.Text = reader.text().toString();
      break;
    }
    default: break;
    }
  }
  return root;
}

void WriteXmlNode(QXmlStreamWriter& writer, const TXmlNode& node)
{
  if (!node.IsElement()) {
    writer.writeCharacters(node.Text);
    return;
  }
  writer.writeStartElement(node.Name);
  // Namespace declarations are among these attributes, as the parser kept them, so the writer
  // needs no declarations of its own.
  for (const auto& [name, value] : node.Attributes)
    writer.writeAttribute(name, value);
  for (const TXmlNode& child : node.Children)
    WriteXmlNode(writer, child);
  writer.writeEndElement();
}

QByteArray WriteXmlPart(const TXmlNode& root)
{
  QByteArray data;
  QXmlStreamWriter writer(&data);
  writer.writeStartDocument(QStringLiteral("1.0"), true);
  WriteXmlNode(writer, root);
  writer.writeEndDocument();
  return data;
}

// The shortest digits that read back as the same double, with a point whatever the system's
// locale: 0.1 gives "0.1".
QString Decimal(double value)
{
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

namespace {

bool IsXmlChar(char32_t c)
{
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
         || (c >= 0x10000 && c <= 0x10FFFF);
}

// Tests for the seven characters of an escape, "_x", four hex digits and "_", starting at `i`.
bool IsEscapeAt(const QString& text, qsizetype i)
{
  if (i + 6 >= text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
    return false;
  for (qsizetype k = i + 2; k < i + 6; ++k) {
    const char16_t c = text[k].unicode();
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
      return false;
  }
  return true;
}

} // namespace

// Writes what XML cannot hold as _xHHHH_. A text that already looks like such an escape gets its
// underscore escaped, so that it is read back literally: _x0041_ becomes _x005F_x0041_.
QString XlsxEscapeText(const QString& text)
{
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // Pairs go first, because each half taken alone would be escaped below.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      out += c;
      out += text[++i];
    } else if (IsEscapeAt(text, i)) {
      out += QStringLiteral("_x005F_");
    } else if (c.isSurrogate() || !IsXmlChar(c.unicode())) {
      // U+0001 becomes _x0001_ and a lone surrogate D800 becomes _xD800_. Only the digits are put
      // in upper case; the x has to stay small.
      out += QStringLiteral("_x") + QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper()
             + QLatin1Char('_');
    } else {
      out += c;
    }
  }
  return out;
}
