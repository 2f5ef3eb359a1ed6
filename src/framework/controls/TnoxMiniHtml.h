#pragma once
// Turns the "mini-HTML" of the program's stored texts and label captions into Qt rich text:
// <B> <I> <U> <S> <SUB> <SUP> <BR> <HR> <P align=...> <UL>/<LI> <A href=...> <IMG src=...> pass on,
// <FONT face color bgcolor size> becomes a styled span (size in points, colours as "#RRGGBB" or
// the names "clRed", "clBlue" ...), <IND x="n"> moves the text to about n pixels from the start of
// the line, <HI> highlights. Unknown tags are dropped, texts and entities are kept.

#include <QtCore/QString>

class TnoxMiniHtml
{
public:
  static QString ToRichText(const QString& miniHtml);
  // A colour of the mini-HTML ("clRed", "#FF0000", "red") as a CSS colour, empty when unknown.
  static QString CssColor(const QString& color);
};
