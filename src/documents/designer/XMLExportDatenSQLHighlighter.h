#pragma once
// Colours SQL in the definition editor's statement editor: key words bold in blue, quoted texts,
// numbers and "--" comments.

#include <QtGui/QSyntaxHighlighter>
#include <QtGui/QTextCharFormat>

class QPlainTextEdit;

class TXMLExportDatenSQLHighlighter : public QSyntaxHighlighter
{
  Q_OBJECT

public:
  explicit TXMLExportDatenSQLHighlighter(QTextDocument* document);
  // Gives the code editor SQL colours in place of the script colours it brings.
  static void Install(QPlainTextEdit& editor);

protected:
  void highlightBlock(const QString& text) override;

private:
  QTextCharFormat fKeyword;
  QTextCharFormat fString;
  QTextCharFormat fNumber;
  QTextCharFormat fComment;
};
