#pragma once
// The variables of a query-engine definition: named values computed once per run over the rows of
// the export query (first, smallest, largest or last value of a column) and written as text into
// target names, mail texts and XML templates.
//
// Declaration: <vars><var name=".." field=".." function="min|max|last|.." type=".."/>...</vars>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <vector>

class QSqlQuery;
class QSqlRecord;

// One declared variable.
struct TXMLVar
{
  QString name;       // trimmed, lower case
  QString field;      // trimmed, lower case
  QString _function;  // lower case
  QVariant value;     // empty text before the computation; a null variant for NULL
  QString typestring; // lower case
};

class TGRIMVarList
{
public:
  // Reads the declaration and computes every value over the rows; `query` is left before its first
  // row, so the writers read it from the start. A declaration that is not well-formed XML and a
  // field the query does not have raise ENoxError. NULL stays NULL: a "min" over NULL, 5, 3 is 3.
  void InitVars(const QString& aTemplate, QSqlQuery& query);
  // The same over rows already read; `columns` names the columns and their types.
  void InitVars(const QString& aTemplate, const QSqlRecord& columns, const QList<QSqlRecord>& rows);

  // The formatted value of the variable (name compared without regard to case); empty when it is
  // not declared or NULL.
  QString GetVarValue(const QString& namestring) const;

  void Clear() { fVars.clear(); }
  const std::vector<TXMLVar>& Vars() const { return fVars; }

  // Reads the declaration only (values empty); the variables lacking an attribute are skipped.
  static std::vector<TXMLVar> ParseVars(const QString& aTemplate);
  // A value formatted as its type asks.
  static QString FormatVarValue(const QVariant& value, const QString& typestring);

private:
  std::vector<TXMLVar> fVars;
};
