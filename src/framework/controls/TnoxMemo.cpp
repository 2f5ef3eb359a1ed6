#include "framework/controls/TnoxMemo.h"

#include <QtCore/QMimeData>
#include <QtGui/QTextCursor>

#include <algorithm>

namespace {

// Characters as the server counts them: a pair of UTF-16 surrogates is one.
qsizetype Characters(QStringView text)
{
  return text.size() - std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); });
}

// The first `count` characters of `text`, never ending inside a surrogate pair.
QString FirstCharacters(const QString& text, qsizetype count)
{
  qsizetype end = 0;
  for (qsizetype taken = 0; taken < count && end < text.size(); ++taken)
    end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate() ? 2 : 1;
  return text.left(end);
}

} // namespace

void TnoxMemo::insertFromMimeData(const QMimeData* source)
{
  if (fMaxLength == 0 || !source || !source->hasText()) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  // a paste replaces the selection, whose paragraph breaks count one character each as in the text
  const qsizetype kept = Characters(toPlainText()) - Characters(textCursor().selectedText());
  const QString part = FirstCharacters(source->text(), std::max<qsizetype>(0, fMaxLength - kept));
  if (part.isEmpty())
    return;
  insertPlainText(part);
  ensureCursorVisible();
}
