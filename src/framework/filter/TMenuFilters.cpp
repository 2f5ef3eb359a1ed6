/*
 * Creates the ten slots at construction and later replaces them or reads into them in place,
 * fIndex being the slot in use or -1. Load relies on these slots, as it indexes them directly.
 */
#include "framework/filter/TMenuFilters.h"

#include <QtCore/QXmlStreamReader>

TMenuFilters::TMenuFilters(bool /*aKeepCRLF*/)
{
  // Slots always start without kept line breaks; the flag is passed on later when set.
  for (int i = 1; i <= SlotCount; ++i)
    fItems.push_back(
        std::make_unique<TMenuFilter>(QStringLiteral("Filter %1").arg(i), QString(), nullptr, nullptr, 0, 0, false));
}

void TMenuFilters::SetItem(int idx, std::unique_ptr<TMenuFilter> value)
{
  // Null is refused because WriteFilters calls Write on each entry unchecked.
  if (idx < 0 || idx >= Count() || !value)
    return;
  fItems[size_t(idx)] = std::move(value);
  fIndex = idx;
}

void TMenuFilters::Add(std::unique_ptr<TMenuFilter> value)
{
  fItems.push_back(std::move(value));
}

TMenuFilter* TMenuFilters::Current() const
{
  return Items(fIndex);
}

void TMenuFilters::SetCurrent(std::unique_ptr<TMenuFilter> value)
{
  if (!value) {
    fIndex = -1;
    return;
  }
  // With no slot in use the given filter is discarded.
  if (fIndex >= 0)
    SetItem(fIndex, std::move(value));
}

void TMenuFilters::Save(QXmlStreamWriter& writer) const
{
  WriteFilters(writer, QStringLiteral("menu"));
}

void TMenuFilters::Load(QXmlStreamReader& reader)
{
  int slot = 0;
  while (reader.readNextStartElement()) {
    // Foreign elements and an eleventh filter are skipped whole, which keeps the reader among the
    // children of the menu.
    if (reader.name().compare(QLatin1String("filter"), Qt::CaseInsensitive) != 0 || slot >= SlotCount) {
      reader.skipCurrentElement();
      continue;
    }
    TMenuFilter& item = *fItems[size_t(slot++)];
    // Must come before Read, which stores the SQL according to this flag.
    item.SetKeepCRLF(fKeepCRLF);
    item.Read(reader);
  }
}
