/*
 * Writes a selection as its tag and four unnamed texts and reads the texts back, so both methods
 * must keep the same order.
 */
#include "framework/filter/TFilterAuswahl.h"

#include "framework/util/TFilterStream.h"

void TFilterAuswahl::SaveToStream(TFilterStream& stream) const
{
  stream.WriteInt(StreamTag);
  stream.WriteText(Text);
  stream.WriteText(Feldname);
  stream.WriteText(OperatorToken);
  stream.WriteText(Value);
}

void TFilterAuswahl::LoadFromStream(TFilterStream& stream)
{
  Text = stream.ReadText();
  Feldname = stream.ReadText();
  OperatorToken = stream.ReadText();
  Value = stream.ReadText();
}
