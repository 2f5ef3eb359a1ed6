#pragma once
// Colours Pascal script text: key words bold, "//" line comments and "{ }" comments across lines,
// quoted texts and numbers.

#include <QtGui/QSyntaxHighlighter>
#include <QtGui/QTextCharFormat>

class TPascalHighlighter : public QSyntaxHighlighter
{
  Q_OBJECT

public:
  explicit TPascalHighlighter(QTextDocument* document);

protected:
  void highlightBlock(const QString& text) override;

private:
  QTextCharFormat fKeyword;
  QTextCharFormat fComment;
  QTextCharFormat fString;
  QTextCharFormat fNumber;
};
