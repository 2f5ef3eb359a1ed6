/*
 * Builds a PostgreSQL array literal in one buffer: Add appends quoted elements, TakeText adds the
 * closing brace.
 */
#include "framework/db/noxTextArray.h"

#include <utility>

void TnoxTextArray::Reserve(qsizetype characters)
{
  fText.reserve(characters + characters / 16 + 2);
}

void TnoxTextArray::Add(QStringView text)
{
  // Size 1 is the lone opening brace: the first element takes no comma.
  if (fText.size() > 1)
    fText.append(QLatin1Char(','));
  fText.append(QLatin1Char('"'));
  // the runs between quotes and backslashes go in whole
  qsizetype von = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
      fText.append(text.mid(von, i - von));
      fText.append(QLatin1Char('\\'));
      // The special character opens the next run, right behind its backslash.
      von = i;
    }
  }
  fText.append(text.mid(von));
  fText.append(QLatin1Char('"'));
}

QString TnoxTextArray::TakeText()
{
  fText.append(QLatin1Char('}'));
  return std::exchange(fText, QStringLiteral("{"));
}
