#include "documents/outputs/SheetModel.h"

QString SheetColumnLetters(int column)
{
  // Bijective base 26: there is no zero digit, so Z is followed by AA.
  QString letters;
  for (int n = column; n > 0; n = (n - 1) / 26)
    letters.prepend(QChar(u'A' + (n - 1) % 26));
  return letters;
}
