#pragma once
// The ten saved filters of a list window (slots 1 to 10, index 0 to 9) and the slot in use.

#include "framework/filter/TFilterList.h"

class QXmlStreamReader;
class QXmlStreamWriter;

class TMenuFilters : public TFilterList
{
public:
  static constexpr int SlotCount = 10;

  explicit TMenuFilters(bool aKeepCRLF = false);

  // Replaces the slot's filter and makes the slot the one in use.
  void SetItem(int idx, std::unique_ptr<TMenuFilter> value);
  void Add(std::unique_ptr<TMenuFilter> value);
  TMenuFilter* Current() const;
  // None leaves no slot in use; a filter replaces the filter of the slot in use.
  void SetCurrent(std::unique_ptr<TMenuFilter> value);
  int CurrentIndex() const { return fIndex; }
  void SetCurrentIndex(int index) { fIndex = index; }

  // Writes <menu> with one <filter> per slot.
  void Save(QXmlStreamWriter& writer) const;
  // Reads the <menu> element the reader stands on: its first ten filters into the slots in order
  // (the slots keep their menu items).
  void Load(QXmlStreamReader& reader);

private:
  int fIndex = -1;
};
