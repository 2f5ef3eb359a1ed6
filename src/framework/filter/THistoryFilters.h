#pragma once
// The back-and-forward history of the filters applied to a list window: at most 30 entries,
// oldest first, with a current entry and the mark that the window shows no filter right now.

#include "framework/filter/TFilterList.h"

class QXmlStreamReader;
class QXmlStreamWriter;

class THistoryFilters : public TFilterList
{
public:
  static constexpr int MaxCount = 30;

  explicit THistoryFilters(bool aKeepCRLF = false);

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

  void Save(QXmlStreamWriter& writer) const;
  // Reads the <history> element the reader stands on.
  void Load(QXmlStreamReader& reader);

private:
  int FIndex = -1;
  bool fUnfiltered = true;
};
