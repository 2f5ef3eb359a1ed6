/*
 * Reloads stale in-memory copies of database tables on demand and logs what each sync did.
 * GlobalSync takes the change rows from ReadChanges, lets SyncChanges pass them one by one to
 * SyncOne, which picks the load mode, and then loads the asking copy itself if it still holds
 * nothing. The parsed rows carry raw pointers to the registered copies and are reused while the
 * server's answer stays the same, so Register and Unregister must discard the remembered answer.
 * The routine log lines are collected as parts and turned into text when another entry is logged
 * or the log is read.
 */
#include "framework/cache/noxVirtualTableContainer.h"

#include "framework/cache/noxSqliteStatement.h"
#include "framework/cache/noxVirtualCollation.h"
#include "framework/cache/noxVirtualTable.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxPgResult.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QRegularExpression>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <algorithm>
#include <atomic>
#include <charconv>

namespace {

// Qt keeps connections under process-wide names, so every container needs a name of its own; the
// first gets mirandol-virtual-1.
std::atomic<int> gMemoryCounter{0};

// The rows of procRefreshLoeschzeit in their order, as one text made on the server: libpq would spend more on taking
// apart one row per table than the rest of a sync costs.
const QByteArray kChangeQuery = QByteArrayLiteral("SELECT fnRefreshLoeschzeitText()");

// Register and Find must build the key alike: "Verleih" and "VERLEIH" meet in one entry.
QString Key(const QString& tableName)
{
  return tableName.toCaseFolded();
}

// A missing deletion time reads as the earliest time.
bool Earlier(const QDateTime& a, const QDateTime& b)
{
  // Without a time in b nothing was deleted, so the answer is false even when both are missing. A
  // missing a with a valid b gives true, equal times give false.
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
  // SQLite holds collations per connection, so this has to follow the successful open and precede
  // any SQL that names them.
  VirtualQueryRegisterCollations(db);
  SetLogVerbosity(3);
}

TnoxVirtualTableContainer::~TnoxVirtualTableContainer()
{
  // SQLite refuses to close a connection with statements still prepared
  fKeyStatements.clear();
  // The temporary handle dies at the end of this statement; removeDatabase expects that no handle
  // to the connection is still in use.
  QSqlDatabase::database(fMemoryName, false).close();
  QSqlDatabase::removeDatabase(fMemoryName);
}

void TnoxVirtualTableContainer::Register(TnoxVirtualTable* copy)
{
  const QString key = Key(copy->TableName());
  if (!fTables.contains(key))
    fTables.insert(key, copy);
  // Rows parsed earlier may hold a null pointer for this table; dropping the answer makes the next
  // change query look the copy up again.
  fLastAnswer.reset();
}

void TnoxVirtualTableContainer::Unregister(TnoxVirtualTable* copy)
{
  // Searches by pointer, not by name: the table name may have been changed since registration, and
  // a copy that was turned away as a duplicate must not remove the one that holds the name.
  for (auto it = fTables.begin(); it != fTables.end();) {
    if (it.value() == copy)
      it = fTables.erase(it);
    else
      ++it;
  }
  // The rows in fLastRows may still point to this copy; without the reset the next sync with an
  // equal answer would use that pointer after the copy is gone.
  fLastAnswer.reset();
}

TnoxVirtualTable* TnoxVirtualTableContainer::Find(const QString& tableName) const
{
  return fTables.value(Key(tableName), nullptr);
}

QStringList TnoxVirtualTableContainer::TableNames() const
{
  // The order is that of the case-folded keys, while the names are given as the copies spell them
  // now.
  QStringList names;
  for (const TnoxVirtualTable* copy : fTables)
    names.append(copy->TableName());
  return names;
}

QSqlDatabase TnoxVirtualTableContainer::Memory() const
{
  // The argument false hands out the connection as it is, without trying to open it.
  return QSqlDatabase::database(fMemoryName, false);
}

QSqlQuery TnoxVirtualTableContainer::RunVirtual(const QString& sql) const
{
  QSqlQuery query(Memory());
  // Has to be set before exec. The caller can then walk the rows once with next() but not go back.
  query.setForwardOnly(true);
  if (!query.exec(sql))
    throw ENoxError(QStringLiteral("Fehler in der Abfrage über die Virtual Tables: ") + query.lastError().text()
                    + QStringLiteral("\n") + sql);
  return query;
}

std::optional<std::vector<qint64>> TnoxVirtualTableContainer::KeysByID(const QString& table, const QStringList& columns,
                                                                       qint64 id)
{
  // The finished text is also the cache key. Table "VirtualVerleih" with columns A and B gives
  // "SELECT A, B FROM VirtualVerleih WHERE ID = ?", and the same columns in another order make a
  // second statement.
  const QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table
                      + QStringLiteral(" WHERE ID = ?");
  // The lookup creates an empty entry for new SQL. If preparing it raises, the entry stays empty
  // and the next call tries again.
  std::unique_ptr<TnoxSqliteStatement>& statement = fKeyStatements[sql];
  if (!statement)
    statement = std::make_unique<TnoxSqliteStatement>(SqliteHandle(Memory()), sql);
  statement->BindInt64(1, id);
  return statement->FirstRowInt64();
}

qint64 TnoxVirtualTableContainer::ElapsedMs(std::chrono::steady_clock::time_point since)
{
  // The steady clock keeps durations right when the system time is changed; fractions are cut off,
  // so 1.9 ms counts as 1.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

void TnoxVirtualTableContainer::LogSyncLine(int verbosity, TSyncLine line, qint64 ms, const QString& tabelle,
                                            const QString& anfrage)
{
  if (FLogVerbosity < verbosity)
    return;
  // The time is taken now, so the entry shows when the step happened and not when its text was
  // made.
  fSyncLines.push_back({LocalMSecsSinceEpoch(), line, ms, tabelle, anfrage});
}

void TnoxVirtualTableContainer::WriteSyncLinesNow()
{
  // Swapping empties fSyncLines before the first append, so no line can be written twice.
  std::vector<TSyncLineEntry> lines;
  lines.swap(fSyncLines);
  char16_t time[kLogTimeLength];
  for (const TSyncLineEntry& entry : lines) {
    // Has to come before the entry's own append, because it may first add the day header to
    // FLogList.
    StampLog(time, entry.Time);
    const QStringView stamp(time, kLogTimeLength);
    switch (entry.Line) {
    case TSyncLine::Leer: FLogList.append(stamp.toString()); break;
    case TSyncLine::Anfrage:
      FLogList.append(stamp % QStringLiteral("Sync Tabelle ") % entry.Tabelle % QStringLiteral(", angefordert von: ")
                      % entry.Anfrage);
      break;
    case TSyncLine::DauerAbfrage:
      FLogList.append(stamp % QStringLiteral("  Dauer ChangeProc: ") % QString::number(entry.Ms)
                      % QStringLiteral("ms"));
      break;
    case TSyncLine::Trennlinie:
      FLogList.append(stamp % QStringLiteral("  --------------------------------------------"));
      break;
    case TSyncLine::Dauer:
      FLogList.append(stamp % QStringLiteral("  Dauer ChangeProc und alle TableLoads: ") % QString::number(entry.Ms)
                      % QStringLiteral("ms"));
      break;
    }
  }
}

void TnoxVirtualTableContainer::StampLog(char16_t* time, qint64 now)
{
  constexpr qint64 msPerDay = 24 * 60 * 60 * 1000;
  constexpr qint64 julianDayOf1970 = 2440588;
  // Rounds down for times before 1970 too, where plain division would round towards zero: -1 ms
  // gives day -1, which leaves 86399999 ms within that day.
  const qint64 day = now >= 0 ? now / msPerDay : (now + 1) / msPerDay - 1;
  const QDate today = QDate::fromJulianDay(julianDayOf1970 + day);
  // FCurrentLogDay starts as a null date, so the first entry gets a header as well.
  if (FCurrentLogDay != today) {
    FLogList.append(QString());
    FLogList.append(QStringLiteral("*** ") + today.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" ***"));
    FLogList.append(QStringLiteral("*******************"));
    FLogList.append(QString());
    FCurrentLogDay = today;
  }
  // Written digit by digit: a formatting routine would cost a sync more than all else it does on
  // the client.
  const qint64 ms = now - day * msPerDay;
  // Fills the digits from right to left with leading zeros and moves the pointer past them: put(7,
  // 2) writes "07". For 45296789 ms the calls below produce "12:34:56.789: ", exactly the 14
  // characters of kLogTimeLength.
  const auto put = [&time](qint64 value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10)
      time[i] = char16_t(u'0' + value % 10);
    time += digits;
  };
  put(ms / 3600000, 2);
  *time++ = u':';
  put(ms / 60000 % 60, 2);
  *time++ = u':';
  put(ms / 1000 % 60, 2);
  *time++ = u'.';
  put(ms % 1000, 3);
  *time++ = u':';
  *time = u' ';
}

// The local wall-clock time for the log, for its text and day headers only. Asking the C library
// for the local time looks at the time-zone file on every call, which would cost a sync more than
// its round trip; the offset to UTC is therefore taken once a minute.
qint64 TnoxVirtualTableContainer::LocalMSecsSinceEpoch()
{
  const auto now = std::chrono::steady_clock::now();
  // The age is measured on the steady clock, so setting the system clock back cannot keep an old
  // offset alive. After a switch to summer time the stamps may be an hour off for up to a minute.
  if (!fOffsetTakenAt || now - *fOffsetTakenAt > std::chrono::minutes(1)) {
    fUtcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
    fOffsetTakenAt = now;
  }
  const auto utc =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  return utc.count() + qint64(fUtcOffsetSeconds) * 1000;
}

void TnoxVirtualTableContainer::SetLogVerbosity(int level)
{
  FLogVerbosity = level;
  // The new level is already in force here; the entry has level 0, so it appears at every level
  // from 0 up.
  Log(0, QStringLiteral("Logverbosity auf ") + QString::number(level) + QStringLiteral(" gesetzt"));
}

bool TnoxVirtualTableContainer::GlobalSync(TnoxVirtualTable* caller, const QString& callerText,
                                           const TnoxProgress& progress, bool forceReload)
{
  const auto start = std::chrono::steady_clock::now();
  LogSyncLine(0, TSyncLine::Leer);
  LogSyncLine(0, TSyncLine::Anfrage, 0, caller ? caller->objectName() : QString(), callerText);
  bool lastFull = false;
  bool ran = false;
  try {
    // Forcing skips the wait but not the decision in SyncOne, so an unchanged copy still loads
    // nothing. With a period of 10 s, a reader 9 s after the last query gets the copies as they
    // are.
    if (forceReload || !FLastSyncTime || start > *FLastSyncTime + FSyncPeriod) {
      // Set before the query runs, so after a failed query unforced readers wait out the period
      // instead of asking the database each time.
      FLastSyncTime = start;
      ran = true;
      lastFull = SyncChanges(ReadChanges(caller), progress);
    } else {
      Log(1, QStringLiteral("Nächste Syncperiode noch nicht aktiv."));
    }
    // Covers a copy that no change row has loaded, such as one without a table name, and also runs
    // within the sync period.
    if (caller && !caller->Loaded()) {
      ran = true;
      LoadCaller(caller);
    }
  } catch (const ENoxError& e) {
    Log(0, QStringLiteral("Fehler: ") + e.Message());
    return lastFull;
  }
  if (ran) {
    LogSyncLine(0, TSyncLine::Trennlinie);
    LogSyncLine(0, TSyncLine::Dauer, ElapsedMs(start));
  }
  return lastFull;
}

const std::vector<TnoxVirtualTableContainer::TChangeRow>&
TnoxVirtualTableContainer::ReadChanges(TnoxVirtualTable* caller)
{
  const auto start = std::chrono::steady_clock::now();
  // The first caller's connection is kept for later syncs, including those started without a
  // caller.
  if (!fConnection && caller)
    fConnection = caller->Connection();
  if (!fConnection)
    throw ENoxError(QStringLiteral("Keine Connection für die Abfrage der geänderten Tabellen."));
  const TnoxPgResult result(*fConnection, kChangeQuery);
  // The view points into the result's memory and is valid only as long as result lives, hence the
  // copy made for fLastAnswer. No row or a null value reads as an empty answer, which yields no
  // change rows.
  const QByteArrayView answer = result.Rows() > 0 && !result.IsNull(0, 0)
                                    ? QByteArrayView(result.Value(0, 0), result.Length(0, 0))
                                    : QByteArrayView();
  if (!fLastAnswer || *fLastAnswer != answer) {
    fLastAnswer.reset();
    ParseChanges(answer);
    // Reached only after successful parsing, so a malformed answer is parsed and reported again by
    // the next change query.
    fLastAnswer = answer.toByteArray();
  }
  LogSyncLine(3, TSyncLine::DauerAbfrage, ElapsedMs(start));
  return fLastRows;
}

// One line per table: "<change number> <bytes of the name> <name> <deletion time or nothing>".
void TnoxVirtualTableContainer::ParseChanges(QByteArrayView answer)
{
  const auto malformed = [] {
    return ENoxError(QStringLiteral("Die Abfrage der geänderten Tabellen lieferte eine unerwartete Antwort."));
  };
  // Reads digits that must be followed by a space and steps past it; overflow, a sign or the end
  // of the text is malformed. In "4711 7 Verleih " it yields 4711, then 7, and leaves the pointer
  // on the name.
  const auto number = [&](const char*& at, const char* end) {
    quint64 value = 0;
    const auto [next, error] = std::from_chars(at, end, value);
    if (error != std::errc() || next == end || *next != ' ')
      throw malformed();
    at = next + 1;
    return value;
  };
  std::vector<TChangeRow> rows;
  const char* at = answer.data();
  const char* const end = at + answer.size();
  while (at < end) {
    TChangeRow row;
    row.LetzteChangeUID = number(at, end);
    const quint64 length = number(at, end);
    // The length counts UTF-8 bytes, so names may contain spaces. It must leave room for the space
    // after the name: 7 bytes left for a length of 7 is already malformed, and testing this first
    // keeps at[length] inside the answer.
    if (length >= quint64(end - at) || at[length] != ' ')
      throw malformed();
    row.Tabelle = QString::fromUtf8(at, qsizetype(length));
    at += length + 1;
    const char* lineEnd = std::find(at, end, '\n');
    if (lineEnd > at) {
      QByteArray iso(at, lineEnd - at);
      // Puts the T of ISO 8601 between date and time. Text that cannot be read gives an invalid
      // time, which Earlier treats as no deletion.
      if (iso.size() > 10 && iso.at(10) == ' ')
        iso[10] = 'T';
      row.LetzteLoeschzeit = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    }
    at = lineEnd == end ? end : lineEnd + 1;
    // An empty name must not be looked up, since copies without a table name are registered under
    // the empty key.
    row.Copy = row.Tabelle.isEmpty() ? nullptr : Find(row.Tabelle);
    rows.push_back(std::move(row));
  }
  // Replaced only when the whole answer was well formed.
  fLastRows = std::move(rows);
}

bool TnoxVirtualTableContainer::SyncChanges(const std::vector<TChangeRow>& rows, const TnoxProgress& progress)
{
  const int total = int(rows.size());
  int done = 0;
  if (progress)
    progress(done, total);
  bool lastFull = false;
  for (const TChangeRow& row : rows) {
    try {
      // Each row overwrites the result: a full load followed by a row that loads nothing returns
      // false.
      lastFull = SyncOne(row);
    } catch (const ENoxError& e) {
      // One table that fails must not keep the others stale.
      lastFull = false;
      Log(0, QStringLiteral("Fehler: ") + e.Message());
    }
    if (progress)
      progress(++done, total);
  }
  return lastFull;
}

// Decides the mode of one copy and loads it. What was loaded is remembered only after the load
// succeeded; a failed load leaves the copy marked for a full reload by the next sync.
bool TnoxVirtualTableContainer::SyncOne(const TChangeRow& row)
{
  TnoxVirtualTable* copy = row.Copy;
  if (!copy)
    throw ENoxError(QStringLiteral("Keine Virtual Table für die Tabelle ") + row.Tabelle);
  // A later deletion time forces a full load, because fetching changed rows cannot reveal which
  // rows are gone. Otherwise the change numbers decide: remembered 100 and reported 100 gives
  // rtNone, reported 105 gives rtPartial.
  if (copy->Loaded() && !copy->LoadFailed() && !Earlier(copy->MerkDeleteTime(), row.LetzteLoeschzeit))
    copy->SetReloadType(copy->MerkChangeMax() != row.LetzteChangeUID ? rtPartial : rtNone);
  else
    copy->SetReloadType(rtFull);
  // Kept aside because Load sets the copy's mode back to rtUndefined, and the log entry after it
  // needs the name.
  const noxReloadType mode = copy->ReloadType();
  if (mode == rtNone) {
    // Loads no rows, but still switches off the filter a reader may have left on.
    copy->Load();
    return false;
  }
  const auto start = std::chrono::steady_clock::now();
  Log(3,
      QStringLiteral("    Beginn Table ") + copy->objectName() + QStringLiteral(", Lademodus ") + ReloadTypeName(mode));
  const bool full = copy->Load();
  // These values were read before the load, so a change made in between shows up as a new number
  // in the next answer and is fetched then.
  copy->RememberLoad(row.LetzteChangeUID, row.LetzteLoeschzeit);
  Log(2, QStringLiteral("    Table ") + copy->objectName() + QStringLiteral(", Lademodus ") + ReloadTypeName(mode)
             + QStringLiteral(", Dauer: ") + QString::number(ElapsedMs(start)) + QStringLiteral("ms"));
  return full;
}

void TnoxVirtualTableContainer::LoadCaller(TnoxVirtualTable* caller)
{
  const auto start = std::chrono::steady_clock::now();
  // There is no change row at hand, so nothing is remembered; the next row naming this copy is
  // compared with its former change number and deletion time.
  caller->SetReloadType(rtFull);
  caller->Load();
  Log(2, QStringLiteral("    Table ") + caller->objectName() + QStringLiteral(", Lademodus ") + ReloadTypeName(rtFull)
             + QStringLiteral(", Dauer: ") + QString::number(ElapsedMs(start)) + QStringLiteral("ms"));
  caller->SetReloadType(rtNone);
}

int TnoxVirtualTableContainer::ExecVirtualSQL(const QString& sql) const
{
  // The first FROM in the text counts, and its name must end at white space or the end of the SQL.
  // "FROM VirtualVerleih" captures "Verleih", the table name used for registration.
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
  // No row, a null and text that is no number all come back as 0.
  return query.next() ? query.value(0).toInt() : 0;
}
