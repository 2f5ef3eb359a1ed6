#pragma once
// One selection of a filter criterion: the operator token chosen, the text the tree shows after it
// and the value that goes into the condition.

#include <QtCore/QString>

class TFilterStream;

class TFilterAuswahl
{
public:
  static constexpr qint32 StreamTag = 3;

  QString Text;
  QString Feldname;
  QString OperatorToken;
  QString Value;

  // The text of the selection's tree node: operator token, blank, text.
  QString NodeText() const { return OperatorToken + QLatin1Char(' ') + Text; }

  // Writes the tag and the record; LoadFromStream expects the tag to be read already.
  void SaveToStream(TFilterStream& stream) const;
  void LoadFromStream(TFilterStream& stream);
};
