/*
 * Builds a plain-text editor with a line-number gutter beside the text and a right-margin line
 * painted over it. The viewport's left margin and the gutter both take their width from
 * LineNumberAreaWidth, so text and numbers do not overlap. Scrolling and repainting reach the
 * gutter through updateRequest, and the gutter's paint event calls back into PaintLineNumbers,
 * where the editor's block geometry is at hand. Enter is handled by the base class first; the
 * closing "end;" is added afterwards.
 */
#include "shell/ScriptCodeEditor.h"

#include "shell/PascalHighlighter.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextBlock>

namespace {

constexpr int kRightMargin = 80;

class TLineNumberArea : public QWidget
{
public:
  explicit TLineNumberArea(TScriptCodeEditor* editor) : QWidget(editor), fEditor(editor) {}
  QSize sizeHint() const override { return QSize(fEditor->LineNumberAreaWidth(), 0); }

protected:
  void paintEvent(QPaintEvent* event) override { fEditor->PaintLineNumbers(event); }

private:
  TScriptCodeEditor* fEditor;
};

QFont CodeFont()
{
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(10);
  return font;
}

} // namespace

TScriptCodeEditor::TScriptCodeEditor(QWidget* parent)
    : QPlainTextEdit(parent), fLineNumberArea(new TLineNumberArea(this)),
      fHighlighter(new TPascalHighlighter(document()))
{
  // The font comes first, because the tab stop and the gutter width below are measured with it.
  setFont(CodeFont());
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabStopDistance(2 * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
  connect(this, &QPlainTextEdit::blockCountChanged, this,
          [this] { setViewportMargins(LineNumberAreaWidth(), 0, 0, 0); });
  connect(this, &QPlainTextEdit::updateRequest, this, &TScriptCodeEditor::UpdateLineNumberArea);
  setViewportMargins(LineNumberAreaWidth(), 0, 0, 0);
}

int TScriptCodeEditor::LineNumberAreaWidth() const
{
  int digits = 1;
  for (int count = qMax(1, blockCount()); count >= 10; count /= 10)
    ++digits;
  return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * qMax(3, digits);
}

void TScriptCodeEditor::GotoPosition(int line, int column)
{
  QTextCursor cursor(document()->findBlockByNumber(qMax(0, line)));
  // The column counts from 1, so column 5 moves four characters to the right; 0 and 1 both stay at
  // the line's start.
  cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, qMax(0, column - 1));
  setTextCursor(cursor);
  ensureCursorVisible();
}

void TScriptCodeEditor::UpdateLineNumberArea(const QRect& rect, int dy)
{
  // A scroll moves the painted numbers along and repaints only the strip that comes free; with dy
  // 0 just the changed rows are redrawn.
  if (dy != 0)
    fLineNumberArea->scroll(0, dy);
  else
    fLineNumberArea->update(0, rect.y(), fLineNumberArea->width(), rect.height());
}

void TScriptCodeEditor::resizeEvent(QResizeEvent* event)
{
  QPlainTextEdit::resizeEvent(event);
  const QRect area = contentsRect();
  fLineNumberArea->setGeometry(QRect(area.left(), area.top(), LineNumberAreaWidth(), area.height()));
}

void TScriptCodeEditor::paintEvent(QPaintEvent* event)
{
  QPlainTextEdit::paintEvent(event);
  QPainter painter(viewport());
  // The content offset lets the line travel with horizontal scrolling. Eighty widths of a space
  // match column 80 because the font has a fixed pitch.
  const int x = int(contentOffset().x()) + int(document()->documentMargin())
                + fontMetrics().horizontalAdvance(QString(kRightMargin, QLatin1Char(' ')));
  painter.setPen(QColor(192, 192, 192));
  painter.drawLine(x, 0, x, viewport()->height());
}

void TScriptCodeEditor::PaintLineNumbers(QPaintEvent* event)
{
  QPainter painter(fLineNumberArea);
  painter.fillRect(event->rect(), QColor(240, 240, 240));
  painter.setPen(QColor(128, 128, 128));
  QTextBlock block = firstVisibleBlock();
  // Translates the first block into viewport coordinates, which are also the gutter's vertical
  // ones; further blocks follow by adding up heights until the area to repaint is passed.
  int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  while (block.isValid() && top <= event->rect().bottom()) {
    const int height = qRound(blockBoundingRect(block).height());
    if (block.isVisible())
      painter.drawText(0, top, fLineNumberArea->width() - 4, height, Qt::AlignRight,
                       QString::number(block.blockNumber() + 1));
    block = block.next();
    top += height;
  }
}

void TScriptCodeEditor::keyPressEvent(QKeyEvent* event)
{
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Must be read before the base class handles the key: after Enter the cursor stands in the new
  // line.
  const QString line = textCursor().block().text();
  QPlainTextEdit::keyPressEvent(event);
  if (!enter || line.trimmed().compare(QLatin1String("begin"), Qt::CaseInsensitive) != 0)
    return;
  // close the block unless the next line already does
  const QTextBlock next = textCursor().block().next();
  // The trimmed line is just "begin", so the first "b" is the keyword's and everything before it
  // is the indentation.
  const QString indent = line.left(line.indexOf(QLatin1String("b"), 0, Qt::CaseInsensitive));
  if (next.isValid() && next.text().trimmed().startsWith(QLatin1String("end"), Qt::CaseInsensitive))
    return;
  QTextCursor cursor = textCursor();
  cursor.insertText(indent + QStringLiteral("  "));
  // Remembers the place inside the block, since the next insertion moves the cursor behind "end;".
  // With "begin" indented by four spaces, the cursor returns to column six of the new line and
  // "end;" stands below with four.
  const int position = cursor.position();
  cursor.insertText(QLatin1Char('\n') + indent + QStringLiteral("end;"));
  cursor.setPosition(position);
  setTextCursor(cursor);
}
