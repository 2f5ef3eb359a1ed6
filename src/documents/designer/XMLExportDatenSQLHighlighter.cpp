/*
 * Colours one line of SQL at a time in three passes: key words, then numbers, then quoted texts
 * and "--" comments. Later passes overwrite the formats of earlier ones, so their order decides
 * what wins. No state is carried from one line to the next; each line is coloured from its own
 * text.
 */
#include "documents/designer/XMLExportDatenSQLHighlighter.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtWidgets/QPlainTextEdit>

namespace {

// Built once on first use and held in lower case; highlightBlock lowers each word before the
// lookup, so "Select" and "SELECT" both match.
const QSet<QString>& Keywords()
{
  static const QSet<QString> words = [] {
    QSet<QString> set;
    for (const char* word :
         {"select", "from",     "where", "and",    "or",       "not",    "in",    "is",     "null",  "as",
          "on",     "join",     "left",  "right",  "inner",    "outer",  "full",  "cross",  "group", "by",
          "order",  "having",   "union", "all",    "distinct", "case",   "when",  "then",   "else",  "end",
          "exists", "between",  "like",  "ilike",  "asc",      "desc",   "limit", "offset", "with",  "insert",
          "update", "delete",   "into",  "values", "set",      "create", "table", "temp",   "view",  "drop",
          "cast",   "coalesce", "count", "sum",    "min",      "max",    "avg",   "true",   "false"})
      set.insert(QString::fromLatin1(word));
    return set;
  }();
  return words;
}

} // namespace

TXMLExportDatenSQLHighlighter::TXMLExportDatenSQLHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
  fKeyword.setForeground(Qt::darkBlue);
  fKeyword.setFontWeight(QFont::Bold);
  fString.setForeground(Qt::darkRed);
  fNumber.setForeground(Qt::darkMagenta);
  fComment.setForeground(Qt::darkGreen);
  fComment.setFontItalic(true);
}

void TXMLExportDatenSQLHighlighter::Install(QPlainTextEdit& editor)
{
  // Two highlighters on one document would overwrite each other's formats, so those already there
  // are detached first.
  for (QSyntaxHighlighter* other : editor.document()->findChildren<QSyntaxHighlighter*>())
    other->setDocument(nullptr);
  // The document becomes the parent and deletes the highlighter with itself.
  new TXMLExportDatenSQLHighlighter(editor.document());
}

void TXMLExportDatenSQLHighlighter::highlightBlock(const QString& text)
{
  static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
  static const QRegularExpression number(QStringLiteral("\\b\\d+(\\.\\d+)?\\b"));
  for (auto it = word.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    if (Keywords().contains(match.captured().toLower()))
      setFormat(int(match.capturedStart()), int(match.capturedLength()), fKeyword);
  }
  for (auto it = number.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    setFormat(int(match.capturedStart()), int(match.capturedLength()), fNumber);
  }
  // quoted texts and comments last, so that words inside them lose their colour
  for (int i = 0; i < text.size(); ++i) {
    // A doubled quote needs no special case: 'it''s' is read as two adjacent strings, which get
    // the same colour.
    if (text.at(i) == QLatin1Char('\'')) {
      int end = i + 1;
      while (end < text.size() && text.at(end) != QLatin1Char('\''))
        ++end;
      setFormat(i, end - i + 1, fString);
      // Jumping to the closing quote keeps a "--" inside the text from starting a comment.
      i = end;
    } else if (text.mid(i, 2) == QLatin1String("--")) {
      setFormat(i, int(text.size()) - i, fComment);
      break;
    }
  }
}
