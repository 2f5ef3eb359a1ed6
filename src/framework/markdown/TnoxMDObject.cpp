/*
 * Converts Markdown by passing one string through ordered replacement steps, each working on the
 * result of the last. MiniHTMLText marks the paragraphs, hides escaped characters behind
 * placeholders in triple braces, replaces images and headings, applies the inline rules and
 * finally turns the placeholders back into characters. Image tags point to files in the object's
 * temporary folder, and fImages remembers their names between conversions. Moving a step changes
 * what the later ones see.
 */
#include "framework/markdown/TnoxMDObject.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>

namespace {

// With the multi-line option ^ and $ match at every line, which the heading, bullet and paragraph
// rules rely on to work line by line.
const QRegularExpression::PatternOptions kOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption;

// One step of a table. In kEscapes and kInline the pattern is a regular expression run by
// ApplyAll; in kLiterals it is plain text, so braces need no escaping there.
struct TReplacement
{
  const char* Pattern;
  const char* Replacement;
};

// Backslash escapes become placeholders first, so no later step reads the escaped character.
constexpr TReplacement kEscapes[] = {
    {R"(\\\*)", "{{{LITERALASTERISK}}}"},  {R"(\\\_)", "{{{LITERALUNDERSCORE}}}"}, {R"(\\\.)", "{{{LITERALDOT}}}"},
    {R"(\\\#)", "{{{LITERALHASH}}}"},      {R"(\\\<)", "{{{LITERALLT}}}"},         {R"(\\\>)", "{{{LITERALGT}}}"},
    {R"(\\\[)", "{{{LITERALBRACKETON}}}"}, {R"(\\\])", "{{{LITERALBRACKETOFF}}}"}, {R"(\\\()", "{{{LITERALPAREON}}}"},
    {R"(\\\))", "{{{LITERALPAREOFF}}}"},   {R"(\\\{)", "{{{LITERALCORLYON}}}"},    {R"(\\\})", "{{{LITERALCURLYOFF}}}"},
    {R"(\\\\)", "{{{LITERALBACKSLASH}}}"},
};

// The order matters. Bullets go first, so that their star is gone before the emphasis rules look
// for stars. Longer runs go before shorter ones: with the single-star rule first, **x** would
// become *<i>x</i>*. Line breaks are removed last, because the rules with ^ and $ need them.
constexpr TReplacement kInline[] = {
    {R"(^\s*\*\s+(.*)$)", "<li>\\1</li>"},
    {R"((<li>.*?<\/li>\s*(<li>.*?<\/li>\s*)*))", "{{{BLOCKON}}}<ul indent=\"20\">\\1</ul>{{{BLOCKOFF}}}"},
    {R"(\*{3}([^*]+)\*{3})", "<b><i>\\1</i></b>"},
    {R"(\*{2}([^*]+)\*{2})", "<b>\\1</b>"},
    {R"(\*{1}([^*]+)\*{1})", "<i>\\1</i>"},
    {R"(_{3}([^_]+)_{3})", "<b><i>\\1</i></b>"},
    {R"(_{2}([^_]+)_{2})", "<b>\\1</b>"},
    {R"(_{1}([^_]+)_{1})", "<i>\\1</i>"},
    {R"(\[([^\]]+)\]\(([^)]+)\))", "<a href=\"\\2\">\\1</a>"},
    {"^[ \\t]{0,3}```(.*?)\\n\\n", "<p indent=\"20\"><font face=\"Consolas\">\\1</font></p>"},
    {R"(\{\{\{BLOCKON\}\}\})", "<p indent=\"0\">"},
    {R"(\{\{\{BLOCKOFF\}\}\})", "</p><br>"},
    {R"(^(.*)$)", "<p indent=\"0\">\\1</p>"},
    {R"(<p></p>)", "<p indent=\"0\"> </p>"},
    {R"(\n)", ""},
};

// Placeholders back to their characters; the backslash first, as the image paths carry it.
constexpr TReplacement kLiterals[] = {
    {"{{{LITERALBACKSLASH}}}", "\\"}, {"{{{LITERALDOT}}}", "."},      {"{{{LITERALHASH}}}", "#"},
    {"{{{LITERALLT}}}", "<"},         {"{{{LITERALGT}}}", ">"},       {"{{{LITERALBRACKETON}}}", "["},
    {"{{{LITERALBRACKETOFF}}}", "]"}, {"{{{LITERALPAREON}}}", "("},   {"{{{LITERALPAREOFF}}}", ")"},
    {"{{{LITERALCORLYON}}}", "{"},    {"{{{LITERALCURLYOFF}}}", "}"}, {"{{{LITERALUNDERSCORE}}}", "_"},
    {"{{{LITERALASTERISK}}}", "*"},
};

QString ApplyAll(QString text, const TReplacement* begin, const TReplacement* end)
{
  for (const TReplacement* step = begin; step != end; ++step)
    text = TnoxMDObject::RegexReplace(text, QString::fromUtf8(step->Pattern), QString::fromUtf8(step->Replacement));
  return text;
}

// The argument fills %1 alone, while \1 stays in the text for the regular expression to replace
// with the heading: size 11 gives <font size="11">\1</font><br><br>.
QString HeadingReplacement(int size)
{
  return QStringLiteral("<font size=\"%1\">\\1</font><br><br>").arg(size);
}

QString BaseFolder()
{
  const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
      .filePath(QStringLiteral("Brasko/Components/noxMDText/") + program);
}

} // namespace

TnoxMDObject::TnoxMDObject()
{
  const QString base = BaseFolder();
  // QTemporaryDir creates just its own folder, so the parents must exist first. It replaces the
  // six X with random characters and deletes the folder when this object goes.
  QDir().mkpath(base);
  fTempDir = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("XXXXXX")));
  CreateNotFoundImage();
}

// Defined here because the header merely declares QTemporaryDir, and the unique_ptr needs the
// complete type to delete it.
TnoxMDObject::~TnoxMDObject() = default;

QString TnoxMDObject::TempFolder() const
{
  // An empty result means that the folder could not be created; HandleImage and
  // CreateNotFoundImage test for it before writing.
  return fTempDir->isValid() ? fTempDir->path() + QLatin1Char('/') : QString();
}

QString TnoxMDObject::NotFoundImageName()
{
  return QStringLiteral("noxMDText_ImageNotFound.bmp");
}

QString TnoxMDObject::RegexReplace(const QString& subject, const QString& pattern, const QString& replacement)
{
  QString result = subject;
  return result.replace(QRegularExpression(pattern, kOptions), replacement);
}

QString TnoxMDObject::MiniHTMLText()
{
  // The line break after the opening marker puts the first line of the text at a line start, where
  // the heading and bullet rules can match it.
  QString text = QStringLiteral("{{{BLOCKON}}}\n") + MDText + QStringLiteral("{{{BLOCKOFF}}}");
  // Must precede the paragraph step, which looks for two adjacent LF and would miss CRLF pairs.
  text = RegexReplace(text, QStringLiteral("\\r\\n"), QStringLiteral("\n"));
  text = RegexReplace(text, QStringLiteral("\\n\\n"), QStringLiteral("{{{BLOCKOFF}}}<br>{{{BLOCKON}}}\n"));
  text = ApplyAll(text, std::begin(kEscapes), std::end(kEscapes));
  text = HandleImageTags(text);
  const int depthSizes[] = {2, 4, 6, 8};
  // Four hashes get the smallest addition and one hash the largest: with FontSize 9, #### gives 11
  // and # gives 17. Since whitespace must follow the hashes, the rule for two does not match a
  // line with three.
  for (int depth = 4; depth >= 1; --depth)
    text = RegexReplace(text, QStringLiteral("^\\s*#{%1}\\s+(.*)$").arg(depth),
                        HeadingReplacement(FontSize + depthSizes[4 - depth]));
  text = ApplyAll(text, std::begin(kInline), std::end(kInline));
  // Runs after the last pattern, so a restored star or bracket can no longer be read as mark-up.
  for (const TReplacement& literal : kLiterals)
    text.replace(QString::fromUtf8(literal.Pattern), QString::fromUtf8(literal.Replacement));
  return text;
}

// The path is matched lazily: two images on one line stay two images instead of one spanning both.
QString TnoxMDObject::HandleImageTags(const QString& subject)
{
  // The address must end in .bmp, .jpg or .png right before the closing parenthesis. The
  // description is optional and is not carried into the tag.
  static const QRegularExpression image(
      QStringLiteral(R"(!(?<description>\[([^\]]+)\])?\((?<url>https*\:\/\/(?<path>.+?(?<ext>\.(?:bmp|jpg|png))))\))"),
      kOptions);
  QString result;
  qsizetype last = 0;
  auto it = image.globalMatch(subject);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    const QString key = match.captured(QStringLiteral("path")).toLower();
    QString fileName = fImages.value(key);
    if (fileName.isEmpty())
      fileName = HandleImage(match.captured(QStringLiteral("url")), key, match.captured(QStringLiteral("ext")));
    QString tag = QStringLiteral("<img src=\"file://") + TempFolder() + fileName + QStringLiteral("\">");
    // The folder name may hold characters that later steps read as mark-up (a user name with an
    // underscore would turn half the path into italics): they pass as placeholders, like backslashes.
    tag.replace(QLatin1Char('\\'), QStringLiteral("{{{LITERALBACKSLASH}}}"));
    // The placeholders consist of letters and braces, so none of these replacements touches what
    // an earlier one inserted.
    tag.replace(QLatin1Char('_'), QStringLiteral("{{{LITERALUNDERSCORE}}}"));
    tag.replace(QLatin1Char('*'), QStringLiteral("{{{LITERALASTERISK}}}"));
    tag.replace(QLatin1Char('['), QStringLiteral("{{{LITERALBRACKETON}}}"));
    tag.replace(QLatin1Char(']'), QStringLiteral("{{{LITERALBRACKETOFF}}}"));
    tag.replace(QLatin1Char('('), QStringLiteral("{{{LITERALPAREON}}}"));
    tag.replace(QLatin1Char(')'), QStringLiteral("{{{LITERALPAREOFF}}}"));
    // Copies the text between the previous match and this one, then the tag. Without a match the
    // return below yields the whole subject.
    result += subject.mid(last, match.capturedStart() - last) + tag;
    last = match.capturedEnd();
  }
  return result + subject.mid(last);
}

QString TnoxMDObject::HandleImage(const QString& /*url*/, const QString& key, const QString& extension)
{
  QString fileName = QUuid::createUuid().toString(QUuid::Id128) + extension;
  QFile file(TempFolder() + fileName);
  // The folder is tested before the file is opened; with an empty folder the bare name would
  // otherwise be created in the working directory.
  if (TempFolder().isEmpty() || !file.open(QIODevice::WriteOnly))
    fileName = NotFoundImageName();
  // A failure is remembered too, so the same key keeps the substitute picture for the life of this
  // object.
  fImages.insert(key, fileName);
  return fileName;
}

void TnoxMDObject::CreateNotFoundImage()
{
  if (TempFolder().isEmpty() || QFile::exists(TempFolder() + NotFoundImageName()))
    return;
  QImage picture(320, 40, QImage::Format_ARGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  QFont font(QStringLiteral("Segoe UI"));
  font.setPointSize(20);
  painter.setFont(font);
  painter.setPen(Qt::black);
  // The adjusted rectangle starts at 2,2 and measures 314 by 34, leaving a margin inside the
  // picture.
  painter.drawText(QRect(0, 0, 318, 38).adjusted(2, 2, -2, -2), Qt::TextWordWrap,
                   QStringLiteral("<Bild nicht gefunden>"));
  // Painting has to end before the picture is saved.
  painter.end();
  picture.save(TempFolder() + NotFoundImageName(), "BMP");
}
