/*
 * Keeps a linear history in which FIndex is the current position, or -1, and fUnfiltered is a mark
 * beside it. Moving changes only these two; Add alone appends and trims, and Load feeds its
 * entries through it.
 */
#include "framework/filter/THistoryFilters.h"

#include <QtCore/QXmlStreamReader>

THistoryFilters::THistoryFilters(bool /*aKeepCRLF*/) {}

TMenuFilter* THistoryFilters::Current()
{
  // Load counts entries that Add dropped too, so its index can lie past the end. An empty list
  // ends at -1 and so at nullptr.
  if (FIndex >= Count())
    FIndex = Count() - 1;
  return Items(FIndex);
}

void THistoryFilters::Add(std::unique_ptr<TMenuFilter> value)
{
  if (!value)
    return;
  if (FIndex < 0)
    FIndex = Count() - 1;
  if (fItems.empty()) {
    fItems.push_back(std::move(value));
  } else {
    const TMenuFilter* current = Current();
    if (current && current->Compare(*value))
      return;
    if (FIndex < Count() - 1)
      fItems.erase(fItems.begin() + FIndex + 1, fItems.end());
    fItems.push_back(std::move(value));
    // The 31st entry pushes out the first; the index is set anew below.
    if (Count() > MaxCount && FIndex > 0)
      fItems.erase(fItems.begin());
  }
  FIndex = Count() - 1;
  fUnfiltered = false;
}

bool THistoryFilters::CanNext() const
{
  return FIndex >= 0 && FIndex < Count() - 1;
}

bool THistoryFilters::CanPrevious() const
{
  if (fItems.empty())
    return false;
  return FIndex < 0 || FIndex > 0 || fUnfiltered;
}

bool THistoryFilters::Next()
{
  if (!CanNext())
    return false;
  ++FIndex;
  return true;
}

bool THistoryFilters::Previous()
{
  if (!CanPrevious())
    return false;
  if (FIndex < 0) {
    FIndex = Count() - 1;
  } else if (fUnfiltered) {
    // Coming from the unfiltered state, the first step back only lifts the mark and so returns to
    // the current entry itself.
    fUnfiltered = false;
  } else {
    --FIndex;
  }
  return true;
}

void THistoryFilters::Save(QXmlStreamWriter& writer) const
{
  WriteFilters(writer, QStringLiteral("history"));
}

void THistoryFilters::Load(QXmlStreamReader& reader)
{
  fItems.clear();
  FIndex = -1;
  int count = 0;
  while (reader.readNextStartElement()) {
    if (reader.name().compare(QLatin1String("filter"), Qt::CaseInsensitive) != 0) {
      reader.skipCurrentElement();
      continue;
    }
    auto item = std::make_unique<TMenuFilter>();
    item->SetKeepCRLF(fKeepCRLF);
    item->Read(reader);
    Add(std::move(item));
    ++count;
  }
  // Add cleared the mark for the entries it took, so it is set after the loop.
  fUnfiltered = true;
  FIndex = count - 1;
}
