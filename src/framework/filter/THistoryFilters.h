#pragma once
// The back-and-forward history of the filters applied to a list window: at most 30 entries,
// oldest first, with a current entry and the mark that the window shows no filter right now.

#include "framework/filter/TMenuFilter.h"

#include <memory>
#include <vector>

class QXmlStreamReader;
class QXmlStreamWriter;

class THistoryFilters
{
public:
  static constexpr int MaxCount = 30;

  explicit THistoryFilters(bool aKeepCRLF = false);

  int Count() const { return int(fItems.size()); }
  TMenuFilter* Items(int idx) const;
  // Appends the filter as the new current entry: an entry equal to the current one is dropped,
  // entries after the current one are cut off, and the oldest goes when there are too many.
  void Add(std::unique_ptr<TMenuFilter> value);
  bool CanNext() const;
  bool CanPrevious() const;
  bool Next();
  bool Previous();
  // The current entry; none when there is none (an index past the end is lowered to the last).
  TMenuFilter* Current();
  int CurrentIndex() const { return FIndex; }
  // Marks the history unfiltered (the window shows no filter).
  void SetCurrentNone() { fUnfiltered = true; }
  bool Unfiltered() const { return fUnfiltered; }
  void SetUnfiltered(bool value) { fUnfiltered = value; }
  bool KeepCRLF() const { return fKeepCRLF; }
  void SetKeepCRLF(bool value) { fKeepCRLF = value; }

  void Save(QXmlStreamWriter& writer) const;
  // Reads the <history> element the reader stands on.
  void Load(QXmlStreamReader& reader);

private:
  std::vector<std::unique_ptr<TMenuFilter>> fItems;
  int FIndex = -1;
  bool fUnfiltered = true;
  bool fKeepCRLF = false;
};
