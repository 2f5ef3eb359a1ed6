#pragma once
// The small XML parts of a workbook package (workbook, relationships, content types, styles) as a
// tree that keeps what the merger does not change: element and attribute names are kept as
// written, prefixes and namespace declarations included, so a part that is read and written again
// says the same to every reader.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <utility>
#include <vector>

class QXmlStreamReader;
class QXmlStreamWriter;

struct TXmlNode
{
  QString Name; // qualified name as written; empty for a text node
  QString Text; // the characters of a text node
  std::vector<std::pair<QString, QString>> Attributes;
  std::vector<TXmlNode> Children;

  bool IsElement() const { return !Name.isEmpty(); }
  // The name without its prefix: "x:sheet" and "sheet" are both "sheet".
  QStringView LocalName() const;
  // The prefix with its colon ("x:"), empty for the default namespace; new children use it.
  QString Prefix() const;

  bool HasAttribute(const QString& name) const;
  QString Attribute(const QString& name) const;
  void SetAttribute(const QString& name, const QString& value); // replaces in place or appends
  void RemoveAttribute(const QString& name);

  // The first child element of that local name, or null.
  TXmlNode* Child(QStringView localName);
  const TXmlNode* Child(QStringView localName) const;
  std::vector<TXmlNode*> Elements(QStringView localName);
  std::vector<const TXmlNode*> Elements(QStringView localName) const;
  // A new child element with the prefix of this element, inserted before the first child whose
  // local name is in `before` (the elements the schema puts after it), else at the end.
  TXmlNode& InsertChild(const QString& localName, const std::vector<QStringView>& before = {});
};

// Parses a part; raises ENoxError (German, naming `partName` and the parser's reason) when the
// part is no well-formed XML. Comments and processing instructions are left out.
TXmlNode ParseXmlPart(const QByteArray& data, const QString& partName);
// Reads the element the reader stands on (a StartElement) up to its end into a tree.
TXmlNode ReadXmlElement(QXmlStreamReader& reader);
// Writes the tree with an XML declaration (UTF-8, standalone).
QByteArray WriteXmlPart(const TXmlNode& root);
void WriteXmlNode(QXmlStreamWriter& writer, const TXmlNode& node);

// A number as the file writes it: the shortest text that reads back as the same double.
QString Decimal(double value);

// Characters XML 1.0 cannot carry (control characters, lone surrogates) are written the way
// spreadsheet files escape them, as _xHHHH_; a literal "_x" before four hexadecimal digits is
// escaped itself so that it reads back unchanged.
QString XlsxEscapeText(const QString& text);
