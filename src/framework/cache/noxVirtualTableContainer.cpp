#include "framework/cache/noxVirtualTableContainer.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxPgResult.h"
#include "framework/util/noxTypes.h"
#include "framework/cache/noxVirtualCollation.h"
#include "framework/cache/noxVirtualTable.h"

#include <QtCore/QRegularExpression>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QProgressBar>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<int> gMemoryCounter{0};

const QString kChangeQuery =
    QStringLiteral("SELECT Tabelle, LetzteLoeschzeit, LetzteChangeUID FROM procRefreshLoeschzeit()");

QString Key(const QString& tableName)
{
  return tableName.toCaseFolded();
}

// A missing deletion time reads as the earliest time.
bool Earlier(const QDateTime& a, const QDateTime& b)
{
  if (!b.isValid())
    return false;
  return !a.isValid() || a < b;
}

} // namespace

TnoxVirtualTableContainer::TnoxVirtualTableContainer(QObject* parent)
    : QObject(parent), fMemoryName(QStringLiteral("mirandol-virtual-%1").arg(++gMemoryCounter))
{
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fMemoryName);
  db.setDatabaseName(QStringLiteral(":memory:"));
  if (!db.open())
    throw ENoxError(QStringLiteral("Die Virtual Tables lassen sich nicht anlegen: ") + db.lastError().text());
  VirtualQueryRegisterCollations(db);
  SetLogVerbosity(3);
}

TnoxVirtualTableContainer::~TnoxVirtualTableContainer()
{
  QSqlDatabase::database(fMemoryName, false).close();
  QSqlDatabase::removeDatabase(fMemoryName);
}

void TnoxVirtualTableContainer::Register(TnoxVirtualTable* copy)
{
  const QString key = Key(copy->TableName());
  if (!fTables.contains(key))
    fTables.insert(key, copy);
}

void TnoxVirtualTableContainer::Unregister(TnoxVirtualTable* copy)
{
  for (auto it = fTables.begin(); it != fTables.end();) {
    if (it.value() == copy)
      it = fTables.erase(it);
    else
      ++it;
  }
}

TnoxVirtualTable* TnoxVirtualTableContainer::Find(const QString& tableName) const
{
  return fTables.value(Key(tableName), nullptr);
}

QStringList TnoxVirtualTableContainer::TableNames() const
{
  QStringList names;
  for (const TnoxVirtualTable* copy : fTables)
    names.append(copy->TableName());
  return names;
}

QSqlDatabase TnoxVirtualTableContainer::Memory() const
{
  return QSqlDatabase::database(fMemoryName, false);
}

QSqlQuery TnoxVirtualTableContainer::RunVirtual(const QString& sql) const
{
  QSqlQuery query(Memory());
  query.setForwardOnly(true);
  if (!query.exec(sql))
    throw ENoxError(QStringLiteral("Fehler in der Abfrage über die Virtual Tables: ") + query.lastError().text()
                    + QStringLiteral("\n") + sql);
  return query;
}

qint64 TnoxVirtualTableContainer::ElapsedMs(std::chrono::steady_clock::time_point since)
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

void TnoxVirtualTableContainer::Log(int verbosity, const QString& entry)
{
  if (FLogVerbosity < verbosity)
    return;
  const QDateTime now = LocalNow();
  if (FCurrentLogDay != now.date()) {
    FLogList.append(QString());
    FLogList.append(QStringLiteral("*** ") + now.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" ***"));
    FLogList.append(QStringLiteral("*******************"));
    FLogList.append(QString());
    FCurrentLogDay = now.date();
  }
  const QTime time = now.time();
  FLogList.append(QString::asprintf("%02d:%02d:%02d.%03d: ", time.hour(), time.minute(), time.second(), time.msec())
                  + entry);
}

// The local time for the log, for its text and day headers only. Asking the C library for the local time looks at the time-zone file
// on every call, which would cost a sync more than its round trip; the offset to UTC is therefore
// taken once a minute.
QDateTime TnoxVirtualTableContainer::LocalNow()
{
  const auto now = std::chrono::steady_clock::now();
  const QDateTime utc = QDateTime::currentDateTimeUtc();
  if (!fOffsetTakenAt || now - *fOffsetTakenAt > std::chrono::minutes(1)) {
    fUtcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
    fOffsetTakenAt = now;
  }
  // The local wall-clock fields, kept as UTC so that formatting them asks no time zone either.
  return utc.addSecs(fUtcOffsetSeconds);
}

void TnoxVirtualTableContainer::SetLogVerbosity(int level)
{
  FLogVerbosity = level;
  Log(0, QStringLiteral("Logverbosity auf ") + QString::number(level) + QStringLiteral(" gesetzt"));
}

bool TnoxVirtualTableContainer::GlobalSync(TnoxVirtualTable* caller, const QString& callerText,
                                           QProgressBar* progressBar, bool forceReload)
{
  const auto start = std::chrono::steady_clock::now();
  Log(0, QString());
  Log(0, QStringLiteral("Sync Tabelle ") + (caller ? caller->objectName() : QString())
             + QStringLiteral(", angefordert von: ") + callerText);
  bool lastFull = false;
  bool ran = false;
  try {
    if (forceReload || !FLastSyncTime || start > *FLastSyncTime + FSyncPeriod) {
      FLastSyncTime = start;
      ran = true;
      lastFull = SyncChanges(ReadChanges(caller), progressBar);
    } else {
      Log(1, QStringLiteral("Nächste Syncperiode noch nicht aktiv."));
    }
    if (caller && !caller->Loaded()) {
      ran = true;
      LoadCaller(caller);
    }
  } catch (const ENoxError& e) {
    Log(0, QStringLiteral("Fehler: ") + e.Message());
    return lastFull;
  }
  if (ran) {
    Log(0, QStringLiteral("  --------------------------------------------"));
    Log(0, QStringLiteral("  Dauer ChangeProc und alle TableLoads: ") + QString::number(ElapsedMs(start))
               + QStringLiteral("ms"));
  }
  return lastFull;
}

std::vector<TnoxVirtualTableContainer::TChangeRow> TnoxVirtualTableContainer::ReadChanges(TnoxVirtualTable* caller)
{
  const auto start = std::chrono::steady_clock::now();
  if (!fConnection && caller)
    fConnection = caller->Connection();
  if (!fConnection)
    throw ENoxError(QStringLiteral("Keine Connection für die Abfrage der geänderten Tabellen."));
  std::vector<TChangeRow> rows;
  const TnoxPgResult result(*fConnection, kChangeQuery);
  for (int row = 0; row < result.Rows(); ++row) {
    QDateTime deleted;
    if (!result.IsNull(row, 1)) {
      QByteArray iso(result.Value(row, 1));
      if (iso.size() > 10 && iso.at(10) == ' ')
        iso[10] = 'T';
      deleted = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    }
    rows.push_back({QString::fromUtf8(result.Value(row, 0)), deleted,
                    std::strtoull(result.Value(row, 2), nullptr, 10)});
  }
  Log(3, QStringLiteral("  Dauer ChangeProc: ") + QString::number(ElapsedMs(start)) + QStringLiteral("ms"));
  return rows;
}

bool TnoxVirtualTableContainer::SyncChanges(const std::vector<TChangeRow>& rows, QProgressBar* progressBar)
{
  if (progressBar) {
    progressBar->setMaximum(int(rows.size()) - 1);
    progressBar->setValue(0);
  }
  bool lastFull = false;
  for (const TChangeRow& row : rows) {
    try {
      lastFull = SyncOne(row);
    } catch (const ENoxError& e) {
      // One table that fails must not keep the others stale.
      lastFull = false;
      Log(0, QStringLiteral("Fehler: ") + e.Message());
    }
    if (progressBar)
      progressBar->setValue(progressBar->value() + 1);
  }
  return lastFull;
}

// Decides the mode of one copy and loads it. What was loaded is remembered only after the load
// succeeded; a failed load leaves the copy marked for a full reload by the next sync.
bool TnoxVirtualTableContainer::SyncOne(const TChangeRow& row)
{
  TnoxVirtualTable* copy = row.Tabelle.isEmpty() ? nullptr : Find(row.Tabelle);
  if (!copy)
    throw ENoxError(QStringLiteral("Keine Virtual Table für die Tabelle ") + row.Tabelle);
  if (copy->Loaded() && !copy->LoadFailed() && !Earlier(copy->MerkDeleteTime(), row.LetzteLoeschzeit))
    copy->SetReloadType(copy->MerkChangeMax() != row.LetzteChangeUID ? rtPartial : rtNone);
  else
    copy->SetReloadType(rtFull);
  const noxReloadType mode = copy->ReloadType();
  if (mode == rtNone) {
    copy->Load();
    return false;
  }
  const auto start = std::chrono::steady_clock::now();
  Log(3, QStringLiteral("    Beginn Table ") + copy->objectName() + QStringLiteral(", Lademodus ")
             + ReloadTypeName(mode));
  const bool full = copy->Load();
  copy->RememberLoad(row.LetzteChangeUID, row.LetzteLoeschzeit);
  Log(2, QStringLiteral("    Table ") + copy->objectName() + QStringLiteral(", Lademodus ") + ReloadTypeName(mode)
             + QStringLiteral(", Dauer: ") + QString::number(ElapsedMs(start)) + QStringLiteral("ms"));
  return full;
}

void TnoxVirtualTableContainer::LoadCaller(TnoxVirtualTable* caller)
{
  const auto start = std::chrono::steady_clock::now();
  caller->SetReloadType(rtFull);
  caller->Load();
  Log(2, QStringLiteral("    Table ") + caller->objectName() + QStringLiteral(", Lademodus ")
             + ReloadTypeName(rtFull) + QStringLiteral(", Dauer: ") + QString::number(ElapsedMs(start))
             + QStringLiteral("ms"));
  caller->SetReloadType(rtNone);
}

int TnoxVirtualTableContainer::ExecVirtualSQL(const QString& sql) const
{
  static const QRegularExpression from(QStringLiteral("FROM\\s+(?:Virtual)?(\\S+)"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch match = from.match(sql);
  TnoxVirtualTable* copy = match.hasMatch() ? Find(match.captured(1)) : nullptr;
  if (!copy)
    return -1;
  // A copy that was never loaded is empty.
  if (!copy->Loaded())
    return 0;
  QSqlQuery query = RunVirtual(sql);
  return query.next() ? query.value(0).toInt() : 0;
}
