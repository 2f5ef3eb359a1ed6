#pragma once
// One in-memory copy of a master table (or of a view over it). The copy lives as a table of the same
// name as the component (for example `VirtualVerleih`) in the container's SQLite connection, so SQL
// over the copies runs as written. The container decides when a copy reloads nothing, only the rows
// whose change number is newer than the one remembered, or everything.

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

class QSqlQuery;
class TnoxPgResult;
class TnoxGlobals;
class TnoxVirtualTableContainer;
enum class TnoxSqliteKind;

enum noxReloadType { rtUndefined = 0, rtNone = 1, rtPartial = 2, rtFull = 3 };

// "rtUndefined", "rtNone", "rtPartial" or "rtFull", as the sync log names the modes.
QString ReloadTypeName(noxReloadType type);

class TnoxVirtualTable : public QObject
{
  Q_OBJECT

public:
  // Registers the copy in the container under the table name; an empty table name makes a copy that
  // is loaded once by its first reader and never refreshed.
  TnoxVirtualTable(const QString& name, TnoxVirtualTableContainer* container, const QString& idFieldName,
                   const QString& sql, const QString& tableName);
  ~TnoxVirtualTable() override;

  // Every reader calls this first; the caller text names the reader in the sync log. A reader that
  // has just changed a master record forces the reload.
  bool Sync(const QString& callerText, bool forceReload);
  // Loads by the chosen mode (rtNone and rtUndefined load nothing) and sets the mode back to
  // rtUndefined; true for a full load. Whatever the mode, it raises without connection or SELECT and
  // switches the filter off. On failure the copy keeps its rows, the mode is reset and the next
  // decision is a full load.
  bool Load();
  // Empties the copy and sets the mode rtUndefined; `Loaded` keeps its value.
  void Reset();
  bool FullReloadNecessary() const { return FReloadType == rtFull; }

  QString TableName() const { return FTableName; }
  void SetTableName(const QString& name) { FTableName = name; }
  QString SQL() const { return FSQL; }
  void SetSQL(const QString& text) { FSQL = text; }
  QString IDFieldName() const { return FIDFieldName; }
  bool Loaded() const { return FLoaded; }
  noxReloadType ReloadType() const { return FReloadType; }
  void SetReloadType(noxReloadType type) { FReloadType = type; }
  TnoxVirtualTableContainer* Container() const;
  // The session whose database connection the loads use.
  const TnoxGlobals* Connection() const { return fConnection; }
  void SetConnection(const TnoxGlobals* connection) { fConnection = connection; }

  // State of the last successful load: the table's change number and deletion time then.
  quint64 MerkChangeMax() const { return FMerkChangeMax; }
  const QDateTime& MerkDeleteTime() const { return FMerkDeleteTime; }
  void RememberLoad(quint64 changeMax, const QDateTime& deleteTime);
  bool LoadFailed() const { return fLoadFailed; }

  // A condition readers may set over the copy's rows; every sync that processes the copy switches it
  // off again, so a reader sets it anew after syncing.
  QString Filter() const { return fFilter; }
  void SetFilter(const QString& condition) { fFilter = condition; }
  bool Filtered() const { return fFiltered; }
  void SetFiltered(bool on) { fFiltered = on; }
  // The SELECT of the copy's rows in load order, restricted by the filter when it is on.
  QString SelectSQL() const;
  int RecordCount() const;
  QStringList FieldNames() const;
  // An estimate of the copy's memory: two bytes per character of text, 16 bytes per other value.
  qint64 Size() const;

private:
  struct TColumn
  {
    QString Name;
    TnoxSqliteKind Kind;
    bool operator==(const TColumn& other) const = default;
  };

  void LoadFull();
  void LoadPartial();
  void CheckLoadable() const;
  static std::vector<TColumn> ColumnsOf(const TnoxPgResult& result);
  QString QuotedName() const;
  static int IDColumnOf(const std::vector<TColumn>& columns);

  QString FSQL;
  QString FTableName;
  QString FIDFieldName;
  QPointer<TnoxVirtualTableContainer> FContainer; // cleared when the container goes first
  const TnoxGlobals* fConnection = nullptr;
  quint64 FMerkChangeMax = 0;
  QDateTime FMerkDeleteTime;
  noxReloadType FReloadType = rtUndefined;
  bool FLoaded = false;
  bool fLoadFailed = false;
  bool fHasTable = false;
  std::vector<TColumn> fColumns;
  QString fFilter;
  bool fFiltered = false;
};

// Splices a condition into a SELECT: appended to its WHERE condition with AND when it has one, else
// as a new WHERE before GROUP BY, ORDER BY or the end.
QString AddChangeCondition(const QString& sql, const QString& condition);

// Queries over one copy: sync it (not forced), run the SQL on the in-memory connection and return the
// first value of the first row (0, "" or 0.0 without a row). SQL errors reach the caller.
int ExecSQLVirtualTable(const QString& sql, TnoxVirtualTable* copy);
QString ExecSQLVirtualTableString(const QString& sql, TnoxVirtualTable* copy);
double ExecSQLVirtualTableFloat(const QString& sql, TnoxVirtualTable* copy);
// Syncs the copy and returns a prepared, not yet executed query over it; the caller executes it.
std::unique_ptr<QSqlQuery> CreateVirtualQuery(TnoxVirtualTable* copy, const QString& sql, const QString& callerText);
