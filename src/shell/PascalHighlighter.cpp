/*
 * Formats one line at a time in three passes: key words, numbers, then texts and comments. A later
 * setFormat replaces an earlier one, so a key word or number inside a quoted text or comment takes
 * the colour of its surroundings. Whether a brace comment is still open at the line's end goes to
 * the next line as the block state.
 */
#include "shell/PascalHighlighter.h"

#include <QtCore/QRegularExpression>

namespace {

enum TBlockState { stNone = 0, stComment = 1 };

const QRegularExpression& KeywordPattern()
{
  // Compiled once and shared. The word boundaries keep "for" from being coloured inside "format".
  static const QRegularExpression pattern(
      QStringLiteral("\\b(and|array|begin|case|const|div|do|downto|else|end|except|finally|for|function|if|in|mod|"
                     "not|of|or|procedure|program|repeat|then|to|try|until|uses|var|while|with|xor|true|false|nil|"
                     "exit|break|continue)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

} // namespace

TPascalHighlighter::TPascalHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
  fKeyword.setFontWeight(QFont::Bold);
  fKeyword.setForeground(QColor(0, 0, 128));
  fComment.setForeground(QColor(0, 128, 0));
  fComment.setFontItalic(true);
  fString.setForeground(QColor(0, 0, 255));
  fNumber.setForeground(QColor(128, 0, 128));
}

void TPascalHighlighter::highlightBlock(const QString& text)
{
  // "3.14" is one match; the 1 in "x1" is none, as no word boundary lies before it.
  static const QRegularExpression numbers(QStringLiteral("\\b\\d+(\\.\\d+)?\\b"));
  for (auto it = KeywordPattern().globalMatch(text); it.hasNext();) {
    const auto match = it.next();
    setFormat(int(match.capturedStart()), int(match.capturedLength()), fKeyword);
  }
  for (auto it = numbers.globalMatch(text); it.hasNext();) {
    const auto match = it.next();
    setFormat(int(match.capturedStart()), int(match.capturedLength()), fNumber);
  }
  // texts and comments, left to right, so that a "//" inside quotes is text
  int i = 0;
  // Set anew for each line; when the state differs from before, Qt formats the following line
  // again.
  setCurrentBlockState(stNone);
  if (previousBlockState() == stComment) {
    const int end = int(text.indexOf(QLatin1Char('}')));
    // In "abc } x" the brace is at 4, so 5 characters are coloured and the scan goes on at 5.
    const int length = end < 0 ? int(text.size()) : end + 1;
    setFormat(0, length, fComment);
    if (end < 0) {
      setCurrentBlockState(stComment);
      return;
    }
    i = length;
  }
  while (i < text.size()) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\'')) {
      int end = int(text.indexOf(QLatin1Char('\''), i + 1));
      // An unclosed quote colours up to the line's end and does not carry over. A doubled quote
      // needs no case of its own: 'it''s' is read as two adjoining texts.
      end = end < 0 ? int(text.size()) - 1 : end;
      setFormat(i, end - i + 1, fString);
      i = end + 1;
    } else if (c == QLatin1Char('/') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('/')) {
      setFormat(i, int(text.size()) - i, fComment);
      return;
    } else if (c == QLatin1Char('{')) {
      const int end = int(text.indexOf(QLatin1Char('}'), i + 1));
      if (end < 0) {
        setFormat(i, int(text.size()) - i, fComment);
        setCurrentBlockState(stComment);
        return;
      }
      setFormat(i, end - i + 1, fComment);
      i = end + 1;
    } else {
      ++i;
    }
  }
}
