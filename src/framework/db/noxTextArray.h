#pragma once
// Many texts as one array value for "?::text[]" (unnest), written straight into one buffer: for
// thousands of long texts in one statement, where separate strings would cost an allocation each.

#include <QtCore/QString>
#include <QtCore/QStringView>

class TnoxTextArray
{
public:
  // room for about this many characters of texts, so that adding never moves the buffer
  void Reserve(qsizetype characters);
  // one element, quoted: commas, braces, quotes, backslashes and line breaks travel as data
  void Add(QStringView text);
  // "{...}"; "{}" without elements. The buffer goes with it: the array is empty again.
  QString TakeText();

private:
  QString fText = QStringLiteral("{");
};
