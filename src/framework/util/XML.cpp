/*
 * Holds a tree of nodes, reads it from XML-like text and writes it back. XMLParse and ParseElement
 * call each other: the first walks a range of positions and gathers text runs, the second reads
 * one element and hands the range up to its end tag to the new child. A status other than 0
 * travels back up through the callers and ends the parse. Parents own their children, while
 * FParent is a plain back pointer. Values stay escaped in memory; neither parser nor writer
 * converts them.
 */
#include "framework/util/XML.h"

#include <QtCore/QIODevice>

namespace {

// XMLStatusText repeats these codes as plain case numbers, so a change here must be made there
// too.
constexpr int kStatusTagCharacter = 1;
constexpr int kStatusIllegalName = 2;
constexpr int kStatusEndTagMissing = 3;
constexpr int kStatusCloseTagMissing = 4;

// Positions are counted from 1, as the parser's callers give them.
char At(const QByteArray& text, int position)
{
  // The position must lie between 1 and text.size(); callers compare it with their last position
  // first.
  return text.at(position - 1);
}

bool IsTagNameCharacter(char c)
{
  return c == '!' || c == '-' || c == ':' || c == '?' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')
         || (c >= 'a' && c <= 'z');
}

bool IsBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

QByteArray TrimBlanks(const QByteArray& text)
{
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && IsBlank(text.at(first)))
    ++first;
  while (last > first && IsBlank(text.at(last - 1)))
    --last;
  return text.mid(first, last - first);
}

// The first position in first..last where `searched` stands outside double quotes; 0 when none.
int QuoteAwareFind(const QByteArray& text, const QByteArray& searched, int first, int last)
{
  // A doubled quote inside a value flips the state twice and so leaves it unchanged. In t="x>y">
  // the search for > passes position 5 and returns 8.
  bool inQuotes = false;
  for (int position = first; position + int(searched.size()) - 1 <= last; ++position) {
    if (At(text, position) == '"')
      inQuotes = !inQuotes;
    if (!inQuotes && text.mid(position - 1, searched.size()) == searched)
      return position;
  }
  return 0;
}

// Splits at the separator outside double quotes.
QList<QByteArray> SplitOutsideQuotes(const QByteArray& text, char separator)
{
  // The quotes stay in the pieces, because UnquotedValue needs them. Two separators in a row give
  // an empty piece between them.
  QList<QByteArray> pieces;
  QByteArray piece;
  bool inQuotes = false;
  for (const char c : text) {
    if (c == '"')
      inQuotes = !inQuotes;
    if (c == separator && !inQuotes) {
      pieces << piece;
      piece.clear();
    } else {
      piece += c;
    }
  }
  pieces << piece;
  return pieces;
}

// A double-quoted value with doubled quotes inside; empty when the text is not quoted.
QByteArray UnquotedValue(const QByteArray& text)
{
  // "a""b" gives a"b. Reading stops at the first closing quote that is not doubled, so text behind
  // it, such as the ? that ends a declaration, is dropped.
  if (!text.startsWith('"'))
    return {};
  QByteArray value;
  for (qsizetype i = 1; i < text.size(); ++i) {
    if (text.at(i) != '"') {
      value += text.at(i);
    } else if (i + 1 < text.size() && text.at(i + 1) == '"') {
      value += '"';
      ++i;
    } else {
      break;
    }
  }
  return value;
}

QByteArray Indent(int level, TXMLOutputType type)
{
  // One blank per level for otMemo and otList; otFile output is not indented.
  return type == TXMLOutputType::otFile ? QByteArray() : QByteArray(level, ' ');
}

} // namespace

QString XMLStatusText(int status, int errorPos)
{
  switch (status) {
  case 0: return QStringLiteral("XML definition is OK");
  case 1: return QStringLiteral("tagname character error at position %1").arg(errorPos);
  case 2: return QStringLiteral("Illegal tag name at position %1").arg(errorPos);
  case 3: return QStringLiteral("End tag missing at position %1").arg(errorPos);
  case 4: return QStringLiteral("Close tag missing at position %1").arg(errorPos);
  case 5: return QStringLiteral("Only one root object allowed");
  default: return QStringLiteral("Unknown error");
  }
}

TXMLObject::~TXMLObject() = default;

// The parent link, the last status and the OnSpecialTag handler stay. The children are destroyed,
// so pointers to them taken earlier dangle.
void TXMLObject::Clear()
{
  FName.clear();
  FValue.clear();
  FProps.clear();
  FChilds.clear();
}

// A raw < in a written value would open an element when read again, and a raw double quote would
// flip the quote state in which ParseElement looks for the end tag.
void TXMLObject::SetValue(const QByteArray& value)
{
  QByteArray escaped;
  escaped.reserve(value.size());
  for (const char c : value) {
    switch (c) {
    case '&': escaped += "&amp;"; break;
    case '\'': escaped += "&apos;"; break;
    case '"': escaped += "&quot;"; break;
    case '>': escaped += "&gt;"; break;
    case '<': escaped += "&lt;"; break;
    default: escaped += c;
    }
  }
  FValue = escaped;
}

TXMLObject* TXMLObject::Childs(int i) const
{
  return i >= 0 && i < ChildCount() ? FChilds[size_t(i)].get() : nullptr;
}

TXMLProperty* TXMLObject::Props(int i) const
{
  return i >= 0 && i < PropCount() ? FProps[size_t(i)].get() : nullptr;
}

// The parser, ChildAdd and PropsToSingleChilds take their nodes from here, and each node creates
// its own children, so an override has to return its own type to keep the tree uniform. Callers
// dereference the result at once: it must not be null.
std::unique_ptr<TXMLObject> TXMLObject::CreateNewTag(const QByteArray& name)
{
  return std::make_unique<TXMLObject>(name);
}

// The returned pointer survives later additions, because a growing vector moves only the
// unique_ptrs. It ends with ChildDelete or Clear.
TXMLObject* TXMLObject::ChildAdd(const QByteArray& name, const QByteArray& value)
{
  auto child = CreateNewTag(name);
  child->SetValue(value);
  child->FParent = this;
  FChilds.push_back(std::move(child));
  return FChilds.back().get();
}

void TXMLObject::ChildDelete(int i)
{
  if (i >= 0 && i < ChildCount())
    FChilds.erase(FChilds.begin() + i);
}

std::unique_ptr<TXMLObject> TXMLObject::ChildExtract(int i)
{
  if (i < 0 || i >= ChildCount())
    return nullptr;
  // Moving the node out first leaves a null slot, so erase does not destroy it.
  std::unique_ptr<TXMLObject> child = std::move(FChilds[size_t(i)]);
  FChilds.erase(FChilds.begin() + i);
  child->FParent = nullptr;
  return child;
}

void TXMLObject::ChildsPurgeEmpty()
{
  // Going backwards keeps the indexes still to visit unaffected by a deletion. Purging the child
  // before testing it also removes a node that held nothing but empty children.
  for (int i = ChildCount() - 1; i >= 0; --i) {
    FChilds[size_t(i)]->ChildsPurgeEmpty();
    if (FChilds[size_t(i)]->IsEmptyNode())
      ChildDelete(i);
  }
}

void TXMLObject::PropAdd(const QByteArray& name, const QByteArray& value)
{
  FProps.push_back(std::make_unique<TXMLProperty>(TXMLProperty{name, value, TXMLPropertyType::prProp}));
}

// A later match overrides an earlier one: with A=1 and a=2 the result is 2. A missing or empty
// property lets the child elements of that name answer instead, so an empty result does not tell
// whether the name exists.
QByteArray TXMLObject::PropByName(const QByteArray& name) const
{
  QByteArray value;
  for (const auto& prop : FProps)
    if (prop->FName.compare(name, Qt::CaseInsensitive) == 0)
      value = prop->FValue;
  if (!value.isEmpty())
    return value;
  for (const auto& child : FChilds)
    if (child->FName.compare(name, Qt::CaseInsensitive) == 0)
      value = child->FValue;
  return value;
}

// The value is compared with the stored, escaped text, and an empty one matches all. Matches are
// appended to resultList, which is not cleared first.
TXMLObject* TXMLObject::FindChild(const QByteArray& name, const QByteArray& value, QList<TXMLObject*>* resultList) const
{
  TXMLObject* first = nullptr;
  for (const auto& child : FChilds) {
    if (child->FName.compare(name, Qt::CaseInsensitive) != 0)
      continue;
    if (!value.isEmpty() && child->FValue.compare(value, Qt::CaseInsensitive) != 0)
      continue;
    if (!first)
      first = child.get();
    if (resultList)
      resultList->append(child.get());
  }
  return first;
}

// A child with neither children nor properties becomes a prAttr property; the others are searched
// in turn. After an erase the next child sits at index i, so i advances only in the other branch.
void TXMLObject::SingleChildsToProps()
{
  for (size_t i = 0; i < FChilds.size();) {
    TXMLObject* child = FChilds[i].get();
    if (child->FChilds.empty() && child->FProps.empty()) {
      FProps.push_back(
          std::make_unique<TXMLProperty>(TXMLProperty{child->FName, child->FValue, TXMLPropertyType::prAttr}));
      FChilds.erase(FChilds.begin() + std::ptrdiff_t(i));
    } else {
      child->SingleChildsToProps();
      ++i;
    }
  }
}

// The children return at the end of the list: leaf x, branch y, leaf z come back from a round trip
// as y, x, z.
void TXMLObject::PropsToSingleChilds()
{
  for (size_t i = 0; i < FProps.size();) {
    if (FProps[i]->FType != TXMLPropertyType::prAttr) {
      ++i;
      continue;
    }
    auto child = CreateNewTag(FProps[i]->FName);
    // Assigned directly, since the value is already escaped and SetValue would escape it again.
    child->FValue = FProps[i]->FValue;
    child->FParent = this;
    FChilds.push_back(std::move(child));
    FProps.erase(FProps.begin() + std::ptrdiff_t(i));
  }
  for (const auto& child : FChilds)
    child->PropsToSingleChilds();
}

// ---- parser --------------------------------------------------------------------------------------

void TXMLObject::XMLParse(const QByteArray& text, int first, int last)
{
  // Existing children, properties and value are not cleared, so a second parse adds to the first.
  FStatus = 0;
  FErrorPos = first;
  last = std::min(last, int(text.size()));
  int position = std::max(first, 1);
  // An element ending exactly at last leaves the position at last + 1; that round finds an empty
  // run and returns.
  while (position > 0 && position <= last + 1) {
    const int open = position <= last ? int(text.indexOf('<', position - 1)) + 1 : 0;
    const int runEnd = open > 0 && open <= last ? open - 1 : last;
    const QByteArray run = TrimBlanks(text.mid(position - 1, std::max(0, runEnd - position + 1)));
    // Blank runs leave the value alone, so line ends and indentation between elements do not reach
    // it. Of several runs with text the last one stays.
    if (!run.isEmpty())
      FValue = run;
    if (open == 0 || open > last)
      return;
    position = ParseElement(text, open, last);
  }
}

int TXMLObject::ParseElement(const QByteArray& text, int open, int last)
{
  int afterName = open + 1;
  while (afterName <= last && IsTagNameCharacter(At(text, afterName)))
    ++afterName;
  // open counts from 1 and mid from 0, so mid(open) starts just behind the <. For the name ab with
  // open 1, afterName is 4 and the length 4 - 1 - 1 = 2.
  const QByteArray name = text.mid(open, afterName - open - 1);
  // A stray end tag lands here too, since / is no name character.
  if (name.isEmpty()) {
    FStatus = kStatusIllegalName;
    FErrorPos = open + 1;
    return 0;
  }
  const char next = afterName <= last ? At(text, afterName) : '\0';
  if (next != ' ' && next != '/' && next != '>') {
    FStatus = kStatusTagCharacter;
    FErrorPos = afterName;
    return 0;
  }
  std::unique_ptr<TXMLObject> node = CreateNewTag(name);
  node->FParent = this;
  node->OnSpecialTag = OnSpecialTag;
  int close = afterName;
  if (next != '>') {
    close = QuoteAwareFind(text, ">", afterName + 1, last);
    if (close == 0) {
      FStatus = kStatusCloseTagMissing;
      FErrorPos = last;
      return 0;
    }
    const int attributesEnd = At(text, close - 1) == '/' ? close - 2 : close - 1;
    node->ParseAttributes(text.mid(afterName - 1, std::max(0, attributesEnd - afterName + 1)));
  }
  // Tags whose names begin with ! or ? need no end tag and do not join the tree. The node dies on
  // return, so a handler must not keep its pointer.
  if (name.startsWith('!') || name.startsWith('?')) {
    if (OnSpecialTag)
      OnSpecialTag(this, node.get());
    return close + 1;
  }
  TXMLObject* child = node.get();
  // Added before the end tag is looked for, so the child remains in the tree even when the parse
  // fails behind this point.
  FChilds.push_back(std::move(node));
  if (close > afterName && At(text, close - 1) == '/')
    return close + 1;
  const QByteArray endTag = "</" + name + ">";
  const int end = QuoteAwareFind(text, endTag, close + 1, last);
  if (end == 0) {
    FStatus = kStatusEndTagMissing;
    FErrorPos = last;
    return 0;
  }
  // The child gets the whole text with absolute positions, so an error position it reports fits
  // the full input. For an empty element the range ends before it starts, and the child's parse
  // returns with status 0.
  child->XMLParse(text, close + 1, end - 1);
  FStatus = child->FStatus;
  FErrorPos = child->FErrorPos;
  return FStatus == 0 ? end + int(endTag.size()) : 0;
}

void TXMLObject::ParseAttributes(const QByteArray& text)
{
  for (const QByteArray& piece : SplitOutsideQuotes(text, ' ')) {
    const QList<QByteArray> sides = SplitOutsideQuotes(piece, '=');
    // Empty pieces and a lone trailing ? have no = and are skipped. A value without quotes leaves
    // a property with an empty value.
    if (sides.size() < 2)
      continue;
    PropAdd(sides.first(), UnquotedValue(piece.mid(sides.first().size() + 1)));
  }
}

void TXMLObject::LoadFromStream(QIODevice& stream, qint64 size)
{
  // A stream that delivers fewer bytes than size shortens the parsed range accordingly.
  const QByteArray text = stream.read(size);
  XMLParse(text, 1, int(text.size()));
}

// ---- writer --------------------------------------------------------------------------------------

bool TXMLObject::HasPropOfType(TXMLPropertyType type) const
{
  return std::any_of(FProps.cbegin(), FProps.cend(), [type](const auto& prop) { return prop->FType == type; });
}

QByteArray TXMLObject::AttributeText() const
{
  QList<QByteArray> attributes;
  for (const auto& prop : FProps) {
    if (prop->FType != TXMLPropertyType::prProp)
      continue;
    QByteArray value = prop->FValue;
    // Counterpart of UnquotedValue: a"b is written as a""b.
    value.replace("\"", "\"\"");
    attributes << prop->FName.toUpper() + "=\"" + value + '"';
  }
  return attributes.join(' ');
}

QByteArray TXMLObject::AsString(int level, TXMLOutputType outputType) const
{
  const QByteArray lineEnd = outputType == TXMLOutputType::otFile ? "\n" : "\r\n";
  const bool isList = outputType == TXMLOutputType::otList;
  const bool hasAttr = HasPropOfType(TXMLPropertyType::prProp);
  // prAttr properties count as content because they are written as child elements, behind the real
  // children.
  const bool hasInner = !FChilds.empty() || HasPropOfType(TXMLPropertyType::prAttr);
  const QByteArray name = FName.toUpper();
  if (!hasInner && FValue.isEmpty()) {
    if (isList)
      return {};
    return Indent(level, outputType) + '<' + name + (hasAttr ? ' ' + AttributeText() + " />" : QByteArray("/>"));
  }
  QByteArray result = Indent(level, outputType);
  if (isList)
    result += FName + " = " + FValue;
  else
    result += '<' + name + (hasAttr ? ' ' + AttributeText() : QByteArray()) + '>' + FValue;
  if (hasInner) {
    result += lineEnd;
    for (const auto& child : FChilds)
      result += child->AsString(level + 1, outputType) + lineEnd;
    for (const auto& prop : FProps) {
      if (prop->FType != TXMLPropertyType::prAttr)
        continue;
      const QByteArray propName = prop->FName.toUpper();
      const QByteArray element = prop->FValue.isEmpty()
                                     ? QByteArray('<' + propName + "/>")
                                     : QByteArray('<' + propName + '>' + prop->FValue + "</" + propName + '>');
      result += Indent(level + 1, outputType) + element + lineEnd;
    }
    // Aligns the end tag with its start tag, which stands lineEnd and all inner lines above it.
    result += Indent(level, outputType);
  }
  if (!isList)
    result += "</" + name + '>';
  return result;
}

void TXMLObject::SaveToStream(QIODevice& stream) const
{
  stream.write(AsString(0, TXMLOutputType::otMemo));
}
