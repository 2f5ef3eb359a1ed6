#pragma once
// Script classes through which window scripts reach the window's objects: one class for controls
// and actions (Enabled, Visible, Text, Caption, Hint, ItemKey, Value, SetFocus), two derived ones
// that add the list operations of the combo box and the search list, and one for the free query
// (SQL, Open, Close, ExecSQL, Eof, Next, FieldByName(Name).Value).

#include <QtCore/QString>

#include <memory>

class QObject;
class QSqlQuery;
class TScriptClass;

// Controls and actions: the instance is the QObject.
std::shared_ptr<const TScriptClass> noxControlScriptClass();
// The combo box: Reset, FillList, FillListKeepKey, ClearList, ProcessItem, SelectItem(Index).
std::shared_ptr<const TScriptClass> noxComboBoxScriptClass();
// The search list: FillList, RefreshList, Reset, SelectItem(Index), CopyItemsFrom(SearchList).
std::shared_ptr<const TScriptClass> noxSearchListScriptClass();
// The class under which a window publishes one of its components.
std::shared_ptr<const TScriptClass> noxScriptClassFor(const QObject* object);
// The record an edit dialog has read (FieldByName(Name).Value): the instance is a QSqlRecord.
std::shared_ptr<const TScriptClass> noxRecordScriptClass();
// The free query: the instance is a TnoxScriptQuery.
std::shared_ptr<const TScriptClass> noxQueryScriptClass();

// A query that a script fills with a statement and runs on the session connection.
class TnoxScriptQuery
{
public:
  TnoxScriptQuery();
  ~TnoxScriptQuery();
  TnoxScriptQuery(const TnoxScriptQuery&) = delete;
  TnoxScriptQuery& operator=(const TnoxScriptQuery&) = delete;

  QString SQL;
  void Open();
  void ExecSQL();
  void Close();
  bool Active() const;
  bool Eof() const;
  void Next();
  // Raises ENoxError for a field the result does not have.
  class QVariant FieldValue(const QString& name) const;

private:
  std::unique_ptr<QSqlQuery> fQuery;
  bool fEof = true;
};
