#pragma once
// Where the rows of a pick list come from and how they stand: (integer key, text) pairs read by an
// SQL statement through a session's connection, or from a master-data copy when a virtual table is
// set. The combo box and the search list both own one, so both read the same columns, put the
// no-selection entry first and rows with key 0 ("none" records) right below it, and agree on
// which row stands for no choice.

#include <QtCore/QString>

#include <vector>

class QSqlQuery;
class QWidget;
class TnoxGlobals;
class TnoxVirtualTable;

class TnoxListSource
{
public:
  struct TEntry
  {
    QString Text;
    int Key;
  };

  // ---- definition ----------------------------------------------------------------------------
  const QString& SQL() const { return fSQL; }
  void SetSQL(const QString& sql) { fSQL = sql; }
  // A master-data copy the statement runs against instead of the database.
  TnoxVirtualTable* VirtualTable() const { return fVirtualTable; }
  void SetVirtualTable(TnoxVirtualTable* table) { fVirtualTable = table; }
  // The session whose connection runs the statement; none means the process session.
  TnoxGlobals* Connection() const { return fConnection; }
  void SetConnection(TnoxGlobals* session) { fConnection = session; }
  const QString& IDName() const { return fIDName; }
  void SetIDName(const QString& name) { fIDName = name; }
  const QString& DescriptionName() const { return fDescriptionName; }
  void SetDescriptionName(const QString& name) { fDescriptionName = name; }

  // ---- no-selection entry and "none" rows ----------------------------------------------------
  bool ShowNoSelection() const { return fShowNoSelection; }
  void SetShowNoSelection(bool value) { fShowNoSelection = value; }
  const QString& NoSelectionText() const { return fNoSelectionText; }
  void SetNoSelectionText(const QString& text) { fNoSelectionText = text; }
  int NoSelectionID() const { return fNoSelectionID; }
  void SetNoSelectionID(int id) { fNoSelectionID = id; }
  // Without it, rows with key 0 are left out and so is the no-selection entry.
  bool ShowID0() const { return fShowID0; }
  void SetShowID0(bool value) { fShowID0 = value; }
  bool HasNoSelectionEntry() const { return fShowNoSelection && fShowID0; }

  // ---- reading -------------------------------------------------------------------------------
  bool HasStatement() const { return !fSQL.isEmpty() || fVirtualTable; }
  // True when the session that would run the statement is there and connected.
  bool Connected() const;
  // The rows in the order read. `control` names the list in errors and to the master-data copy;
  // an error of the statement or missing columns raise ENoxError.
  std::vector<TEntry> Read(const QWidget& control) const;
  // The list as shown: the no-selection entry, the rows with key 0 (each read one put on top, so
  // the last read stands first), then the others in their order.
  std::vector<TEntry> Arrange(std::vector<TEntry> rows) const;

  // ---- rows and keys -------------------------------------------------------------------------
  // No row, or the no-selection entry: the list has no key chosen.
  bool IsNoChoice(int row) const { return row < 0 || (row == 0 && HasNoSelectionEntry()); }
  // Rows that can be chosen, out of all `rows` shown.
  int ChoiceCount(int rows) const { return rows > 0 && HasNoSelectionEntry() ? rows - 1 : rows; }
  // Checks the choice at `row`: with none a mandatory list is invalid and says why; an optional
  // one clears the reason. A real choice leaves `errorText` to the caller.
  bool ValidateChoice(int row, bool mandatory, QString& errorText) const;
  // The reason a list without a valid choice gives.
  static const QString& InvalidChoiceText();

private:
  std::vector<TEntry> ReadRows(QSqlQuery& query, const QString& listName) const;

  QString fSQL;
  TnoxVirtualTable* fVirtualTable = nullptr;
  TnoxGlobals* fConnection = nullptr;
  QString fIDName = QStringLiteral("ID");
  QString fDescriptionName = QStringLiteral("Bezeichnung");
  bool fShowNoSelection = false;
  QString fNoSelectionText = QStringLiteral("<keine Auswahl>");
  int fNoSelectionID = 0;
  bool fShowID0 = true;
};
