#pragma once
// Script classes through which window scripts reach the window's data: the record an edit dialog
// has read and the free query (SQL, Open, Close, ExecSQL, Eof, Next, FieldByName(Name).Value). The
// classes of the controls and actions are in controls/noxControlScriptClasses.h.

#include <QtCore/QString>

#include <memory>

class QSqlQuery;
class TScriptClass;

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
