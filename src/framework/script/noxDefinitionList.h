#pragma once
// The script vocabulary of a window as the script editor lists it: one entry per name with its
// kind or type and a description.

#include <QtCore/QString>

#include <vector>

struct TnoxDefinition
{
  QString _type;
  QString name;
  QString description;
};

class TnoxDefinitionList
{
public:
  void AddDefinition(const QString& type, const QString& name, const QString& description)
  {
    fItems.push_back({type, name, description});
  }
  const std::vector<TnoxDefinition>& Items() const { return fItems; }
  int Count() const { return static_cast<int>(fItems.size()); }
  void Clear() { fItems.clear(); }

private:
  std::vector<TnoxDefinition> fItems;
};
