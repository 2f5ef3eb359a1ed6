#pragma once
// Filters of a list window kept in order and written as one XML element with a <filter> per entry;
// the menu's slots and the history build on it.

#include "framework/filter/TMenuFilter.h"

#include <memory>
#include <vector>

class QXmlStreamWriter;

class TFilterList
{
public:
  int Count() const { return int(fItems.size()); }
  // The filter at idx; none outside the list.
  TMenuFilter* Items(int idx) const;
  bool KeepCRLF() const { return fKeepCRLF; }
  void SetKeepCRLF(bool value) { fKeepCRLF = value; }

protected:
  TFilterList() = default;

  // Writes <element> with the filters in order.
  void WriteFilters(QXmlStreamWriter& writer, const QString& element) const;

  std::vector<std::unique_ptr<TMenuFilter>> fItems;
  bool fKeepCRLF = false;
};
