/*
 * Gives out filters by position, nullptr for an index outside the list, and writes them in stored
 * order between one start and end tag.
 */
#include "framework/filter/TFilterList.h"

#include <QtCore/QXmlStreamWriter>

TMenuFilter* TFilterList::Items(int idx) const
{
  return idx >= 0 && idx < Count() ? fItems[size_t(idx)].get() : nullptr;
}

void TFilterList::WriteFilters(QXmlStreamWriter& writer, const QString& element) const
{
  writer.writeStartElement(element);
  for (const auto& item : fItems)
    item->Write(writer);
  writer.writeEndElement();
}
