#pragma once
// How the value labels write numbers, amounts, rates and dates: by value kind and an optional
// format mask in the masks the windows use ("#,##0.00", "0", "#,##0", "dd.mm.yyyy hh:nn").

#include "framework/controls/noxControlTypes.h"
#include "framework/util/noxBetrag.h"

#include <QtCore/QString>

class QDateTime;

class TnoxValueText
{
public:
  // A number after a mask of "0" (digit), "#" (optional digit), "," (thousands) and "." (decimal
  // point), written with German separators; an empty mask gives the shortest exact text.
  static QString FormatNumber(const QString& mask, double value);
  // The same for an exact value (a numeric column's text): rounded as the amounts are stored.
  static QString FormatNumber(const QString& mask, const TnoxDezimal& value);
  // The text of a floating-point value by kind: currency "#,##0.00", percent ×100 and discount
  // (1−x)×100 each with " %", float by mask; other kinds give an empty text.
  static QString FloatText(noxDataType type, const QString& mask, double value);
  static QString FloatText(noxDataType type, const QString& mask, const TnoxDezimal& value);
  static QString IntText(const QString& mask, int value);
  // With a mask the date and time in it; otherwise "dd.mm.yyyy" for dates and
  // "dd.mm.yyyy hh:nn:ss" for the other kinds.
  static QString DateText(noxDataType type, const QString& mask, const QDateTime& value);
  // A date mask turned into Qt's notation ("n" minutes, "m" month, "am/pm").
  static QString QtDateMask(const QString& mask);
};
