#pragma once
// The code editor of the script windows: Pascal highlighting, line numbers in a Courier New gutter,
// tab size 2, a right margin after 80 columns; "end" is added when a line "begin" is closed with
// Enter and no "end" follows.

#include <QtWidgets/QPlainTextEdit>

class TPascalHighlighter;

class TScriptCodeEditor : public QPlainTextEdit
{
  Q_OBJECT

public:
  explicit TScriptCodeEditor(QWidget* parent = nullptr);

  // Moves the cursor to a position counted from 0 (line) and 1 (column).
  void GotoPosition(int line, int column);
  int LineNumberAreaWidth() const;
  void PaintLineNumbers(class QPaintEvent* event);

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void UpdateLineNumberArea(const QRect& rect, int dy);

  QWidget* fLineNumberArea;
  TPascalHighlighter* fHighlighter;
};
