/*
 * Merges cell formats into the style tree of a workbook and hands back indexes that cells can
 * refer to. The constructor parses the style part, or the defaults if it is empty, adds missing
 * lists and indexes the existing entries by their serialized text. CellFormat then copies a base
 * format, changes what the request names, and sends each changed font, fill, border and finally
 * the format itself through Append, which reuses an equal entry or adds one at the end. Entries
 * are not removed or reordered, so indexes already stored in cells keep their meaning. Save writes
 * the tree as it stands at that moment.
 */
#include "documents/outputs/XlsxTemplateStyles.h"

#include "framework/util/noxTypes.h"

#include <QtCore/QXmlStreamWriter>

#include <algorithm>

namespace {

// The formats a new workbook has: what a package without styles part starts from, and what fills
// a style part that lacks one of the lists the merger adds to.
const char* const kDefaultStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="0"/>)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Standard" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

// The number formats every spreadsheet program knows by id without the workbook defining them.
// Only those that do not depend on the reader's regional settings: a date code is always written.
const std::pair<int, const char*> kBuiltInFormats[] = {
    {0, "General"}, {1, "0"},         {2, "0.00"},   {3, "#,##0"},      {4, "#,##0.00"}, {9, "0%"},
    {10, "0.00%"},  {11, "0.00E+00"}, {12, "# ?/?"}, {13, "# ?\?/?\?"}, {49, "@"}};

// Where the schema places the lists of a style sheet: each is inserted before the first of those
// that must follow it.
const std::vector<QStringView> kAfterNumFmts = {u"fonts",      u"fills", u"borders",     u"cellStyleXfs", u"cellXfs",
                                                u"cellStyles", u"dxfs",  u"tableStyles", u"colors",       u"extLst"};

// The text serves as the identity of an entry: two entries count as equal only if names,
// attributes and children are written identically and in the same order.
QString Serialized(const TXmlNode& node)
{
  QString text;
  QXmlStreamWriter writer(&text);
  WriteXmlNode(writer, node);
  return text;
}

// A node named like `sibling`'s namespace (same prefix).
TXmlNode Element(const QString& prefix, const QString& localName,
                 std::vector<std::pair<QString, QString>> attributes = {}, std::vector<TXmlNode> children = {})
{
  TXmlNode node;
  node.Name = prefix + localName;
  node.Attributes = std::move(attributes);
  node.Children = std::move(children);
  return node;
}

QString FormatKey(const TSheetCellFormat& format)
{
  // The \x01 keeps "no number format requested" apart from a requested empty one, and the \x02
  // separators keep neighbouring parts from running together.
  return format.NumberFormat.value_or(QStringLiteral("\x01")) + QLatin1Char('\x02')
         + (format.Fill ? format.Fill->name(QColor::HexRgb) : QString()) + QLatin1Char('\x02')
         + QString::number(static_cast<int>(format.Border)) + QString::number(static_cast<int>(format.VAlign))
         + (format.Bold ? u'b' : u'-') + (format.FontSize ? Decimal(*format.FontSize) : QString());
}

} // namespace

TXlsxTemplateStyles::TXlsxTemplateStyles(const QByteArray& part, const QString& partName)
{
  // Parsed even when the workbook brings its own styles, because missing lists are copied from
  // here below.
  const TXmlNode defaults = ParseXmlPart(kDefaultStyles, partName);
  fRoot = part.isEmpty() ? defaults : ParseXmlPart(part, partName);
  if (fRoot.LocalName() != u"styleSheet")
    throw ENoxError(QStringLiteral("Der Teil %1 der Arbeitsmappe enthält keine Formate.").arg(partName));

  // Every list the merger appends to must exist before pointers into the tree are taken.
  const QStringView lists[] = {u"numFmts", u"fonts", u"fills", u"borders", u"cellXfs"};
  for (const QStringView name : lists) {
    if (fRoot.Child(name))
      continue;
    // Example: for a missing "fills", `at` points to that name and the list goes before the first
    // of borders, cellStyleXfs and so on.
    const auto at = std::find(kAfterNumFmts.begin(), kAfterNumFmts.end(), name);
    // numFmts is not in the list: everything follows it
    TXmlNode& added = fRoot.InsertChild(
        name.toString(),
        std::vector<QStringView>(at == kAfterNumFmts.end() ? kAfterNumFmts.begin() : at + 1, kAfterNumFmts.end()));
    // The prefix has to be read before the next line overwrites the whole node, name included,
    // with the default list.
    const QString prefix = added.Prefix();
    added = *defaults.Child(name);
    added.Name = prefix + name.toString();
    for (TXmlNode& entry : added.Children)
      entry.Name = prefix + entry.LocalName().toString();
    // An added numFmts is empty and Save drops it again while it stays so, hence it does not count
    // as a change. NumberFormatId sets the flag once a format goes in.
    if (name != u"numFmts")
      fChanged = true;
  }
  fNumFmts = fRoot.Child(u"numFmts");
  for (TList* list : {&fFonts, &fFills, &fBorders, &fCellXfs}) {
    list->Node = fRoot.Child(list == &fFonts     ? u"fonts"
                             : list == &fFills   ? u"fills"
                             : list == &fBorders ? u"borders"
                                                 : u"cellXfs");
    // Only elements are numbered, since cells refer to entries by their position among elements.
    // When two entries are equal, the later index replaces the earlier one in the lookup; both
    // stay in the list.
    for (const TXmlNode& entry : list->Node->Children)
      if (entry.IsElement())
        list->Index.insert(Serialized(entry), list->Count++);
  }
  for (const TXmlNode* format : std::as_const(*fNumFmts).Elements(u"numFmt")) {
    // New ids start above the highest one in use: with 170 as the largest, the next is at least
    // 171. If a code is defined twice, emplace keeps the first id.
    const int id = format->Attribute(QStringLiteral("numFmtId")).toInt();
    fNumFmtIds.emplace(format->Attribute(QStringLiteral("formatCode")), id);
    fNextNumFmtId = std::max(fNextNumFmtId, id + 1);
  }
}

// Looks in the workbook's own formats first, then among the built-in ones, and defines a new id
// only if both fail. Codes are compared literally, so a different spelling of the same format gets
// its own id.
int TXlsxTemplateStyles::NumberFormatId(const QString& code)
{
  if (const auto found = fNumFmtIds.find(code); found != fNumFmtIds.end())
    return found->second;
  for (const auto& [id, builtIn] : kBuiltInFormats)
    if (code == QLatin1String(builtIn))
      return id;
  const int id = fNextNumFmtId++;
  fNumFmts->Children.push_back(
      Element(fNumFmts->Prefix(), QStringLiteral("numFmt"),
              {{QStringLiteral("numFmtId"), QString::number(id)}, {QStringLiteral("formatCode"), code}}));
  fNumFmts->SetAttribute(QStringLiteral("count"), QString::number(fNumFmts->Elements(u"numFmt").size()));
  fNumFmtIds.emplace(code, id);
  fChanged = true;
  return id;
}

// Walks the list, counting elements only, and returns null for an index outside it. The pointer is
// good only until the next Append to the same list, which may move the entries.
const TXmlNode* TXlsxTemplateStyles::Entry(TList& list, int index)
{
  int i = 0;
  for (const TXmlNode& entry : list.Node->Children)
    if (entry.IsElement() && i++ == index)
      return &entry;
  return nullptr;
}

int TXlsxTemplateStyles::Append(TList& list, TXmlNode entry)
{
  // Taken before the entry is moved into the list, as it is needed again for the index.
  const QString key = Serialized(entry);
  if (const auto found = list.Index.constFind(key); found != list.Index.constEnd())
    return found.value();
  list.Node->Children.push_back(std::move(entry));
  list.Index.insert(key, list.Count);
  // With 5 entries present, the new one gets index 5 and the count attribute becomes 6.
  list.Node->SetAttribute(QStringLiteral("count"), QString::number(list.Count + 1));
  fChanged = true;
  return list.Count++;
}

int TXlsxTemplateStyles::CellFormat(int baseXf, const TSheetCellFormat& format)
{
  // An index the workbook does not have falls back to the first format.
  if (baseXf < 0 || baseXf >= fCellXfs.Count)
    baseXf = 0;
  if (format.IsEmpty())
    return baseXf;
  // The same request on the same base is answered from fDerived without building the nodes again.
  const QString key = QString::number(baseXf) + QLatin1Char('|') + FormatKey(format);
  if (const auto found = fDerived.find(key); found != fDerived.end())
    return found->second;

  // A copy, so cells that use the base format directly keep their look.
  TXmlNode xf = *Entry(fCellXfs, baseXf);
  auto index = [&](const char* attribute) { return xf.Attribute(QLatin1String(attribute)).toInt(); };
  // Sets the reference together with its apply flag, which marks the value as the format's own and
  // not that of the cell style behind it.
  auto set = [&](const char* attribute, int value, const char* apply) {
    xf.SetAttribute(QLatin1String(attribute), QString::number(value));
    xf.SetAttribute(QLatin1String(apply), QStringLiteral("1"));
  };

  if (format.NumberFormat)
    set("numFmtId", NumberFormatId(*format.NumberFormat), "applyNumberFormat");

  if (format.Bold || format.FontSize) {
    // Starting from the font in use keeps its name, colour and other properties; only weight and
    // size change.
    const TXmlNode* base = Entry(fFonts, index("fontId"));
    TXmlNode font = base ? *base : Element(fFonts.Node->Prefix(), QStringLiteral("font"));
    if (format.Bold) {
      if (TXmlNode* bold = font.Child(u"b"))
        bold->RemoveAttribute(QStringLiteral("val")); // <b val="0"/> says "not bold"
      else
        font.Children.insert(font.Children.begin(), Element(font.Prefix(), QStringLiteral("b")));
    }
    if (format.FontSize) {
      TXmlNode* size = font.Child(u"sz");
      // The schema fixes the order of a font's children, so a new size goes before the first of
      // these names that is present.
      if (!size)
        size = &font.InsertChild(QStringLiteral("sz"), {u"color", u"name", u"family", u"charset", u"scheme"});
      size->SetAttribute(QStringLiteral("val"), Decimal(*format.FontSize));
    }
    set("fontId", Append(fFonts, std::move(font)), "applyFont");
  }

  if (format.Fill) {
    const QString prefix = fFills.Node->Prefix();
    // The file wants alpha first: a colour named #ffcc00 becomes FFFFCC00, fully opaque.
    const QString rgb = QStringLiteral("FF") + format.Fill->name(QColor::HexRgb).mid(1).toUpper();
    // Built from scratch, unlike font and border, so a pattern in the base format is replaced
    // entirely. A solid pattern is painted in fgColor, not bgColor.
    TXmlNode fill = Element(
        prefix, QStringLiteral("fill"), {},
        {Element(prefix, QStringLiteral("patternFill"), {{QStringLiteral("patternType"), QStringLiteral("solid")}},
                 {Element(prefix, QStringLiteral("fgColor"), {{QStringLiteral("rgb"), rgb}}),
                  Element(prefix, QStringLiteral("bgColor"), {{QStringLiteral("indexed"), QStringLiteral("64")}})})});
    set("fillId", Append(fFills, std::move(fill)), "applyFill");
  }

  if (format.Border != TSheetBorder::None) {
    // The other edges of the base border survive; only the requested one is overwritten below,
    // including any line style it had.
    const TXmlNode* base = Entry(fBorders, index("borderId"));
    TXmlNode border = base ? *base : Element(fBorders.Node->Prefix(), QStringLiteral("border"));
    const bool top = format.Border == TSheetBorder::Top;
    TXmlNode* edge = border.Child(top ? u"top" : u"bottom");
    if (!edge)
      edge = top ? &border.InsertChild(QStringLiteral("top"), {u"bottom", u"diagonal", u"vertical", u"horizontal"})
                 : &border.InsertChild(QStringLiteral("bottom"), {u"diagonal", u"vertical", u"horizontal"});
    *edge = Element(
        border.Prefix(), top ? QStringLiteral("top") : QStringLiteral("bottom"),
        {{QStringLiteral("style"), QStringLiteral("thin")}},
        {Element(border.Prefix(), QStringLiteral("color"), {{QStringLiteral("indexed"), QStringLiteral("64")}})});
    set("borderId", Append(fBorders, std::move(border)), "applyBorder");
  }

  if (format.VAlign != TSheetVAlign::Unchanged) {
    TXmlNode* alignment = xf.Child(u"alignment");
    // An alignment already there is kept, so its horizontal setting or text wrapping stays as it
    // was.
    if (!alignment)
      alignment = &xf.InsertChild(QStringLiteral("alignment"), {u"protection", u"extLst"});
    alignment->SetAttribute(QStringLiteral("vertical"),
                            format.VAlign == TSheetVAlign::Center ? QStringLiteral("center") : QStringLiteral("top"));
    xf.SetAttribute(QStringLiteral("applyAlignment"), QStringLiteral("1"));
  }

  // If the changes leave the format equal to an existing one, Append returns that index and the
  // list does not grow.
  const int derived = Append(fCellXfs, std::move(xf));
  fDerived.emplace(key, derived);
  return derived;
}

QByteArray TXlsxTemplateStyles::Save() const
{
  // Works on a copy, because the method is const and fNumFmts must go on pointing at a list in
  // fRoot for later calls.
  TXmlNode root = fRoot;
  // an empty list of number formats is left out, as a spreadsheet program writes it
  std::erase_if(root.Children, [](const TXmlNode& child) {
    return child.IsElement() && child.LocalName() == u"numFmts" && child.Elements(u"numFmt").empty();
  });
  return WriteXmlPart(root);
}
