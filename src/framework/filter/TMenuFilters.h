#pragma once
// The ten saved filters of a list window (slots 1 to 10, index 0 to 9) and the slot in use.

#include "framework/filter/TMenuFilter.h"

#include <memory>
#include <vector>

class QXmlStreamReader;
class QXmlStreamWriter;

class TMenuFilters
{
public:
  static constexpr int SlotCount = 10;

  explicit TMenuFilters(bool aKeepCRLF = false);

  int Count() const { return int(fItems.size()); }
  TMenuFilter* Items(int idx) const;
  // Replaces the slot's filter and makes the slot the one in use.
  void SetItem(int idx, std::unique_ptr<TMenuFilter> value);
  void Add(std::unique_ptr<TMenuFilter> value);
  TMenuFilter* Current() const;
  // None leaves no slot in use; a filter replaces the filter of the slot in use.
  void SetCurrent(std::unique_ptr<TMenuFilter> value);
  int CurrentIndex() const { return fIndex; }
  void SetCurrentIndex(int index) { fIndex = index; }
  bool KeepCRLF() const { return fKeepCRLF; }
  void SetKeepCRLF(bool value) { fKeepCRLF = value; }

  // Writes <menu> with one <filter> per slot.
  void Save(QXmlStreamWriter& writer) const;
  // Reads the <menu> element the reader stands on: its first ten filters into the slots in order
  // (the slots keep their menu items).
  void Load(QXmlStreamReader& reader);

private:
  std::vector<std::unique_ptr<TMenuFilter>> fItems;
  int fIndex = -1;
  bool fKeepCRLF = false;
};
