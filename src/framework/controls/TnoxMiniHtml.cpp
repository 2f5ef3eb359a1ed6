/*
 * Converts mini-HTML to Qt rich text in one pass from left to right. ToRichText hands the source
 * to a new TConverter, whose Run alternates between the text before a tag (Text) and the tag
 * itself (Tag), with the attributes already parsed into a map. Both append to the same result
 * string and maintain two pieces of state: an estimate of the characters on the current line,
 * which Indent needs, and the stack of open font spans, which pairs closing tags with opening
 * ones. CssColor stands apart from this state and can be called alone.
 */
#include "framework/controls/TnoxMiniHtml.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace {

using TAttributes = QHash<QString, QString>;

// Collects name=value pairs, with names in lower case so that lookups ignore the source's
// spelling: COLOR=clRed SIZE="12" gives color → clRed and size → 12. A word without "=" is
// skipped, and a repeated name keeps its last value.
TAttributes ParseAttributes(const QString& text)
{
  static const QRegularExpression pattern(
      QStringLiteral(R"lit(([A-Za-z_-]+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"']+)))lit"));
  TAttributes attributes;
  for (const QRegularExpressionMatch& match : pattern.globalMatch(text)) {
    QString value = match.captured(2);
    // One group per quoting style: double, single, none. A group that took no part starts at -1,
    // which tells it from a quoted but empty value.
    if (match.capturedStart(3) >= 0)
      value = match.captured(3);
    else if (match.capturedStart(4) >= 0)
      value = match.captured(4);
    attributes.insert(match.captured(1).toLower(), value);
  }
  return attributes;
}

// Escapes the double quote, which would otherwise end the attribute early. "&" stays as it is, so
// entities already in the value survive.
QString Quoted(const QString& value)
{
  QString escaped = value;
  escaped.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
  return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Builds the opening span from whichever attributes are usable: color=clRed size=12 gives
// style="color:#ff0000;font-size:12pt". With none usable the span still opens with an empty style,
// because the closing tag will emit its </span> regardless.
QString FontSpan(const TAttributes& attributes)
{
  QStringList style;
  if (attributes.contains(QStringLiteral("face")))
    style << QStringLiteral("font-family:'%1'").arg(attributes.value(QStringLiteral("face")));
  const QString color = TnoxMiniHtml::CssColor(attributes.value(QStringLiteral("color")));
  if (!color.isEmpty())
    style << QStringLiteral("color:") + color;
  const QString background = TnoxMiniHtml::CssColor(attributes.value(QStringLiteral("bgcolor")));
  if (!background.isEmpty())
    style << QStringLiteral("background-color:") + background;
  // A missing or non-numeric size leaves ok false, and zero or less is refused too, so the
  // surrounding font size stays in force.
  bool ok = false;
  const int size = attributes.value(QStringLiteral("size")).toInt(&ok);
  if (ok && size > 0)
    style << QStringLiteral("font-size:%1pt").arg(size);
  return QStringLiteral("<span style=") + Quoted(style.join(QLatin1Char(';'))) + QLatin1Char('>');
}

// Average width of a character and of a non-breaking space in the labels' font, for <IND>.
constexpr int averageCharWidth = 6;
constexpr int spaceWidth = 3;

// State of a single conversion. Run does not reset the members, so each source text needs its own
// object.
class TConverter
{
public:
  QString Run(const QString& source);

private:
  void Text(const QString& text);
  void Tag(bool closing, const QString& name, const TAttributes& attributes);
  void Indent(const TAttributes& attributes);
  void NewLine() { fLineChars = 0; }

  QString fResult;
  // Source characters since the last line start, an estimate that Indent turns into pixels.
  int fLineChars = 0;
  // Opening tags "font" and "hi" whose span is not closed yet. Either closing tag removes the
  // newest entry, whatever its name.
  QStringList fOpenFonts;
};

QString TConverter::Run(const QString& source)
{
  // Group 2 is the slash of a closing tag, 3 the name, 4 the attributes. A letter must follow "<"
  // or "</" directly, so "x < 5" is no tag and reaches Text.
  static const QRegularExpression tag(QStringLiteral(R"((<(/?)([A-Za-z][A-Za-z0-9]*)(\s[^>]*)?/?>))"));
  qsizetype position = 0;
  for (const QRegularExpressionMatch& match : tag.globalMatch(source)) {
    Text(source.mid(position, match.capturedStart() - position));
    Tag(!match.captured(2).isEmpty(), match.captured(3).toLower(), ParseAttributes(match.captured(4)));
    position = match.capturedEnd();
  }
  // The remainder after the last tag, or the whole source when it holds no tag.
  Text(source.mid(position));
  return fResult;
}

void TConverter::Text(const QString& text)
{
  if (text.isEmpty())
    return;
  // A "<" that starts no tag (a placeholder "<#Feld>" or a plain comparison) is shown as text.
  QString shown = text;
  shown.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  fResult += shown;
  // Counts the source text, not the escaped one: "1 < 2" counts 5, although the result holds 8
  // characters for it.
  fLineChars += static_cast<int>(text.size());
}

// Fills the gap up to pixel x with non-breaking spaces, since ordinary ones would collapse. For
// x=120 after 5 characters, 30 pixels count as used, so (120 - 30) / 3 = 30 spaces follow and the
// line then counts as 20 characters long.
void TConverter::Indent(const TAttributes& attributes)
{
  const int x = attributes.value(QStringLiteral("x")).toInt();
  const int used = fLineChars * averageCharWidth;
  // At least one space, so that the texts stay apart even when the line has already passed x. This
  // also covers a missing x, which reads as 0.
  const int spaces = std::max(1, (x - used) / spaceWidth);
  fResult += QStringLiteral("&nbsp;").repeated(spaces);
  fLineChars = x / averageCharWidth;
}

// Writes the rich-text form of one tag and updates the line estimate. A name that matches no
// branch adds nothing, while the text around it is still output by Run.
void TConverter::Tag(bool closing, const QString& name, const TAttributes& attributes)
{
  static const QStringList passOn = {QStringLiteral("b"),  QStringLiteral("i"),   QStringLiteral("u"),
                                     QStringLiteral("s"),  QStringLiteral("sub"), QStringLiteral("sup"),
                                     QStringLiteral("ul"), QStringLiteral("ol"),  QStringLiteral("li")};
  const QString slash = closing ? QStringLiteral("/") : QString();
  // These tags are rebuilt from slash and name, so their attributes are dropped.
  if (passOn.contains(name)) {
    fResult += QLatin1Char('<') + slash + name + QLatin1Char('>');
    if (name == QLatin1String("li") || name == QLatin1String("ul"))
      NewLine();
  } else if (name == QLatin1String("br")) {
    // The slash is not looked at here or for "hr": a closing form gives a break as well.
    fResult += QStringLiteral("<br>");
    NewLine();
  } else if (name == QLatin1String("hr")) {
    fResult += QStringLiteral("<hr>");
    NewLine();
  } else if (name == QLatin1String("p")) {
    const QString align = attributes.value(QStringLiteral("align")).toLower();
    fResult += closing ? QStringLiteral("</p>")
                       : (align.isEmpty() ? QStringLiteral("<p>")
                                          : QStringLiteral("<p align=") + Quoted(align) + QLatin1Char('>'));
    NewLine();
  } else if (name == QLatin1String("font") || name == QLatin1String("hi")) {
    if (closing) {
      // A closing tag without an open span is dropped; otherwise a stray </span> would enter the
      // result.
      if (!fOpenFonts.isEmpty()) {
        fOpenFonts.removeLast();
        fResult += QStringLiteral("</span>");
      }
      return;
    }
    fOpenFonts << name;
    fResult += name == QLatin1String("hi") ? QStringLiteral("<span style=\"background-color:#ffff00\">")
                                           : FontSpan(attributes);
  } else if (name == QLatin1String("a")) {
    fResult += closing
                   ? QStringLiteral("</a>")
                   : QStringLiteral("<a href=") + Quoted(attributes.value(QStringLiteral("href"))) + QLatin1Char('>');
  } else if (name == QLatin1String("img") && !closing) {
    fResult += QStringLiteral("<img src=") + Quoted(attributes.value(QStringLiteral("src"))) + QLatin1Char('>');
  } else if (name == QLatin1String("ind") && !closing) {
    Indent(attributes);
  }
}

} // namespace

// Tries the forms in order: six-digit hex, a name from the table, then a plain word. " clRed "
// gives "#ff0000" and "#FF0000" gives the same; "#f00" fits none and gives an empty string, on
// which FontSpan omits the style.
QString TnoxMiniHtml::CssColor(const QString& color)
{
  static const QHash<QString, QString> names = {
      {QStringLiteral("clblack"), QStringLiteral("#000000")},  {QStringLiteral("clmaroon"), QStringLiteral("#800000")},
      {QStringLiteral("clgreen"), QStringLiteral("#008000")},  {QStringLiteral("clolive"), QStringLiteral("#808000")},
      {QStringLiteral("clnavy"), QStringLiteral("#000080")},   {QStringLiteral("clpurple"), QStringLiteral("#800080")},
      {QStringLiteral("clteal"), QStringLiteral("#008080")},   {QStringLiteral("clgray"), QStringLiteral("#808080")},
      {QStringLiteral("clsilver"), QStringLiteral("#c0c0c0")}, {QStringLiteral("clred"), QStringLiteral("#ff0000")},
      {QStringLiteral("cllime"), QStringLiteral("#00ff00")},   {QStringLiteral("clyellow"), QStringLiteral("#ffff00")},
      {QStringLiteral("clblue"), QStringLiteral("#0000ff")},   {QStringLiteral("clfuchsia"), QStringLiteral("#ff00ff")},
      {QStringLiteral("claqua"), QStringLiteral("#00ffff")},   {QStringLiteral("clwhite"), QStringLiteral("#ffffff")},
      {QStringLiteral("clgrey"), QStringLiteral("#808080")},
  };
  const QString trimmed = color.trimmed();
  if (trimmed.isEmpty())
    return QString();
  static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  if (hex.match(trimmed).hasMatch())
    return trimmed.toLower();
  const QString lower = trimmed.toLower();
  if (names.contains(lower))
    return names.value(lower);
  // Words of letters alone go on in lower case without a check against CSS names. Anything with
  // punctuation or digits is refused, so a value such as "red;x" cannot add a declaration to the
  // style.
  static const QRegularExpression plainName(QStringLiteral("^[a-z]+$"));
  return plainName.match(lower).hasMatch() ? lower : QString();
}

QString TnoxMiniHtml::ToRichText(const QString& miniHtml)
{
  TConverter converter;
  return converter.Run(miniHtml);
}
