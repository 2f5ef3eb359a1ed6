#pragma once
// Keeps the master-data copies fresh. Whenever a reader of a copy asks, it asks the database at most
// once every sync period which followed tables changed, and for each copy reloads nothing, the changed
// rows, or everything. All copies live in one in-memory SQLite connection that the container owns.
// It also keeps a log of every sync with selectable verbosity.

#include "framework/util/noxCoreServices.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QDateTime>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringBuilder>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSqlDatabase;
class QSqlQuery;
class TnoxGlobals;
class TnoxSqliteStatement;
class TnoxVirtualTable;

class TnoxVirtualTableContainer : public QObject
{
  Q_OBJECT

public:
  explicit TnoxVirtualTableContainer(QObject* parent = nullptr);
  ~TnoxVirtualTableContainer() override;

  // A copy registers under its table name (compared without case); of several copies under one name
  // only the first is kept, which also holds for the copies without a table name.
  void Register(TnoxVirtualTable* copy);
  void Unregister(TnoxVirtualTable* copy);
  TnoxVirtualTable* Find(const QString& tableName) const;
  int Count() const { return int(fTables.size()); }
  QStringList TableNames() const;

  // The sync. The change query runs when forced or when the sync period has passed since the last
  // one; the caller is loaded whenever it never was. Errors are logged, never raised: a copy that
  // fails keeps its rows and is reloaded in full by the next sync, and the other copies go on.
  // Returns true when the last copy loaded in the change loop was loaded in full. The progress, when
  // given, counts the change rows done.
  bool GlobalSync(TnoxVirtualTable* caller, const QString& callerText, const TnoxProgress& progress, bool forceReload);

  // Runs the SQL over the copy named after FROM (with or without "Virtual") and returns the first value
  // of the first row; -1 when no copy is registered under that name. No sync first.
  int ExecVirtualSQL(const QString& sql) const;

  // Adds an entry when the verbosity reaches its level. The entry may be a string expression
  // (a + b + c): it is put together only when it is logged.
  template <typename Text>
  void Log(int verbosity, const Text& entry)
  {
    if (FLogVerbosity < verbosity)
      return;
    WriteSyncLines();
    char16_t time[kLogTimeLength];
    StampLog(time, LocalMSecsSinceEpoch());
    FLogList.append(QStringView(time, kLogTimeLength) % entry);
  }
  int LogVerbosity() const { return FLogVerbosity; }
  void SetLogVerbosity(int level);
  QStringList& LogList()
  {
    WriteSyncLines();
    return FLogList;
  }

  std::chrono::milliseconds SyncPeriod() const { return FSyncPeriod; }
  void SetSyncPeriod(std::chrono::milliseconds period) { FSyncPeriod = period; }

  // The session whose connection runs the change query; the first caller's when none is set.
  const TnoxGlobals* Connection() const { return fConnection; }
  void SetConnection(const TnoxGlobals* connection) { fConnection = connection; }

  // The in-memory connection of all copies, with the collation noxCOLLATION.
  QSqlDatabase Memory() const;
  // Runs SQL over the copies; raises ENoxError with SQLite's text.
  QSqlQuery RunVirtual(const QString& sql) const;
  // The integer columns `columns` of the row of copy `table` whose indexed key column ID is `id`; none
  // when there is no such row. No sync first. The statement is prepared once per table and column list
  // and kept until the container closes: info panels ask this on every move through a list.
  std::optional<std::vector<qint64>> KeysByID(const QString& table, const QStringList& columns, qint64 id);

private:
  struct TChangeRow
  {
    TnoxVirtualTable* Copy = nullptr; // the copy registered under the table name, if any
    QString Tabelle;
    QDateTime LetzteLoeschzeit;
    quint64 LetzteChangeUID = 0;
  };

  // The lines every sync writes. A sync that finds nothing changed costs the client little else, so
  // they are kept as their parts with their time and put into words only when the log is read or
  // another entry follows.
  enum class TSyncLine { Leer, Anfrage, DauerAbfrage, Trennlinie, Dauer };
  struct TSyncLineEntry
  {
    qint64 Time; // local milliseconds since the epoch
    TSyncLine Line;
    qint64 Ms = 0;   // of a duration
    QString Tabelle; // of the request: the caller's name and what it asked for
    QString Anfrage;
  };
  void LogSyncLine(int verbosity, TSyncLine line, qint64 ms = 0, const QString& tabelle = QString(),
                   const QString& anfrage = QString());
  void WriteSyncLines()
  {
    if (!fSyncLines.empty())
      WriteSyncLinesNow();
  }
  void WriteSyncLinesNow();

  // Writes "hh:mm:ss.zzz: " for an entry of the time, after the day header when the day is new.
  static constexpr int kLogTimeLength = 14;
  void StampLog(char16_t* time, qint64 now);
  const std::vector<TChangeRow>& ReadChanges(TnoxVirtualTable* caller);
  void ParseChanges(QByteArrayView answer);
  bool SyncChanges(const std::vector<TChangeRow>& rows, const TnoxProgress& progress);
  bool SyncOne(const TChangeRow& row);
  void LoadCaller(TnoxVirtualTable* caller);
  static qint64 ElapsedMs(std::chrono::steady_clock::time_point since);
  qint64 LocalMSecsSinceEpoch();

  QMap<QString, TnoxVirtualTable*> fTables; // case-folded table name -> copy
  // The change query's answer of the last sync and the rows read from it. Most syncs get the same
  // answer as the one before and read nothing; registering or removing a copy makes the next sync
  // read the answer again.
  std::optional<QByteArray> fLastAnswer;
  std::vector<TChangeRow> fLastRows;
  QString fMemoryName;
  std::map<QString, std::unique_ptr<TnoxSqliteStatement>> fKeyStatements;
  const TnoxGlobals* fConnection = nullptr;
  std::optional<std::chrono::steady_clock::time_point> FLastSyncTime;
  std::chrono::milliseconds FSyncPeriod{10000};
  QStringList FLogList;
  std::vector<TSyncLineEntry> fSyncLines; // not yet written into FLogList, oldest first
  QDate FCurrentLogDay;
  int FLogVerbosity = 3;
  std::optional<std::chrono::steady_clock::time_point> fOffsetTakenAt;
  int fUtcOffsetSeconds = 0;
};
