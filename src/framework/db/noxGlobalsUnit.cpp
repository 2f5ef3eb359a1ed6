#include "framework/db/noxGlobalsUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxPgResult.h"
#include "framework/db/noxSqlMonitor.h"
#include "framework/db/noxWaitCursor.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/log/Logging.h"

#include <QtCore/QSettings>
#include <QtCore/QSysInfo>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <vector>

TnoxGlobals* noxGlobals = nullptr;

namespace {

const QString kEqualsMarker = QStringLiteral("<---!!!GLEICH---!!!>");

QString MarkedName(const QString& name)
{
  QString marked = name;
  return marked.replace(QLatin1Char('='), kEqualsMarker, Qt::CaseInsensitive);
}

// Index of the "name=value" line of a name in a store, names compared without case.
qsizetype IndexOfName(const QStringList& lines, const QString& name)
{
  const QString prefix = name + QLatin1Char('=');
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (lines.at(i).startsWith(prefix, Qt::CaseInsensitive))
      return i;
  return -1;
}

struct TKnownCustomer
{
  int Nummer;
  const char* Name;
  const char* Kurzname;
  bool Datacenter;
};

// Customers that run the program; the hosted ones live on the maker's servers.
constexpr TKnownCustomer kKnownCustomers[] = {
    {1, "Nordlicht Filmverleih GmbH", "Nordlicht", false}, {4, "Kinowelt Süd Verleih GmbH", "Kinowelt Süd", false},
    {7, "Rheinfilm Distribution AG", "Rheinfilm", false},  {11, "Alpenfilm Verleih GmbH", "Alpenfilm", false},
    {9, "Elbufer Filmverleih GmbH", "Elbufer", true},      {15, "Hansekino Verleih GmbH", "Hansekino", true},
    {16, "Lichtspiel Verleih KG", "Lichtspiel", true},     {17, "Mainfilm Verleih GmbH", "Mainfilm", true},
    {19, "Spreefilm Verleih GmbH", "Spreefilm", true},     {21, "Ostsee Filmverleih GmbH", "Ostsee", true},
    {22, "Donaufilm Verleih GmbH", "Donaufilm", true},     {23, "Weserfilm Verleih GmbH", "Weserfilm", true},
    {24, "Neckarfilm Verleih GmbH", "Neckarfilm", true},   {25, "Isarfilm Verleih GmbH", "Isarfilm", true},
    {26, "Moselfilm Verleih GmbH", "Moselfilm", true},     {28, "Harzfilm Verleih GmbH", "Harzfilm", true},
    {30, "Eifelfilm Verleih GmbH", "Eifelfilm", true},     {31, "Taunusfilm Verleih GmbH", "Taunusfilm", true},
    {34, "Rhönfilm Verleih GmbH", "Rhönfilm", true},
};

// Instance name of the maker's test server.
const QString kTestInstanceName = QStringLiteral("mirandoltest");

std::atomic<int> gConnectionCounter{0};
std::atomic<quint64> gSessionCounter{0};

PGconn* PgHandle(const QSqlDatabase& db)
{
  if (!db.isValid() || !db.driver())
    return nullptr;
  const QVariant handle = db.driver()->handle();
  // The driver registers the handle under the name of the struct behind libpq's typedef.
  if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
    return nullptr;
  return *static_cast<PGconn* const*>(handle.constData());
}

// The server's notices (RAISE NOTICE, "... does not exist, skipping") go to the SQL log; libpq's
// default would print them on the terminal.
void ForwardNotice(void* /*unused*/, const PGresult* notice)
{
  const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
  const char* text = PQresultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY);
  TnoxSqlMonitor::ServerNotice(QString::fromUtf8(severity ? severity : "NOTICE"),
                               text ? QString::fromUtf8(text)
                                    : QString::fromUtf8(PQresultErrorMessage(notice)).trimmed());
}

void RouteNotices(PGconn* connection)
{
  if (connection)
    PQsetNoticeReceiver(connection, &ForwardNotice, nullptr);
}

// Why a connection failed, as the server said it. libpq has no call for the SQLSTATE of a failed
// connection, but with verbose errors it writes the state into the message ("FATAL:  28P01: ...");
// the severity word before it is in the server's language, the state is not. When no server
// answered at all (refused, no socket, timed out) the state is "08001".
struct TConnectFailure
{
  QString SqlState;
  QString Text;
};

constexpr int kConnectTimeoutMs = 15000;

std::optional<TConnectFailure> TryConnect(const TnoxConnectionParams& params)
{
  const QByteArray host = params.Host.toUtf8();
  const QByteArray port = QByteArray::number(params.Port);
  const QByteArray database = params.Database.toUtf8();
  const QByteArray user = params.User.toUtf8();
  const QByteArray password = params.Password.toUtf8();
  std::vector<const char*> keys;
  std::vector<const char*> values;
  const auto add = [&](const char* key, const QByteArray& value) {
    if (!value.isEmpty()) {
      keys.push_back(key);
      values.push_back(value.constData());
    }
  };
  add("host", host);
  add("port", port);
  add("dbname", database);
  add("user", user);
  add("password", password);
  keys.push_back("application_name");
  values.push_back("Mirandol");
  keys.push_back(nullptr);
  values.push_back(nullptr);

  std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectStartParams(keys.data(), values.data(), 0), &PQfinish);
  if (!conn)
    return TConnectFailure{QStringLiteral("08001"), QStringLiteral("libpq konnte keine Verbindung anlegen.")};
  PQsetErrorVerbosity(conn.get(), PQERRORS_VERBOSE);
  // The non-blocking connect does not heed connect_timeout: the loop keeps its own deadline.
  QDeadlineTimer deadline(kConnectTimeoutMs);
  PostgresPollingStatusType status = PGRES_POLLING_WRITING;
  while (PQstatus(conn.get()) != CONNECTION_BAD && status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
    pollfd descriptor{PQsocket(conn.get()), static_cast<short>(status == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
    const int ready = poll(&descriptor, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
    if (ready == 0)
      return TConnectFailure{QStringLiteral("08001"),
                             QStringLiteral("Zeitüberschreitung beim Verbindungsaufbau zu %1").arg(params.Host)};
    if (ready < 0 && errno != EINTR)
      break;
    status = PQconnectPoll(conn.get());
  }
  if (PQstatus(conn.get()) == CONNECTION_OK)
    return std::nullopt;
  const QString message = QString::fromUtf8(PQerrorMessage(conn.get())).trimmed();
  static const QRegularExpression kStateMarker(QStringLiteral(":  ([0-9A-Z]{5}): ([^\\n]*)"));
  const QRegularExpressionMatch match = kStateMarker.match(message);
  if (match.hasMatch())
    return TConnectFailure{match.captured(1), match.captured(2).trimmed()};
  // The server asked for a password that was not given: a refusal like a wrong one.
  if (PQconnectionNeedsPassword(conn.get()))
    return TConnectFailure{QStringLiteral("28P01"), message};
  return TConnectFailure{QStringLiteral("08001"), message};
}

} // namespace

TnoxGlobals::TnoxGlobals()
    : FFirmaVerleihListSQL(QStringLiteral(
        " SELECT VerleihID ID, VName AS Bezeichnung ,   CASE    WHEN IsActiveFirma = 1 THEN '000000000'  "
        "WHEN IsFirma = 1  AND IsActiveFirma = 0 THEN '000000001'   ELSE VName   END Sort FROM Verleih  "
        "ORDER BY Sort"))
{
  fSerial = ++gSessionCounter;
  fDatabase = std::make_unique<QSqlDatabase>();
  fExecQuery = std::make_unique<QSqlQuery>();
  fValueQuery = std::make_unique<QSqlQuery>();
  // The per-user folders are named after the database of the session in use.
  SetSessionDatabaseNameRoutine([]() -> QString {
    if (!noxGlobals)
      return {};
    if (noxGlobals->Connected())
      return noxGlobals->Connection().databaseName();
    return noxGlobals->Datenbankname();
  });
}

TnoxGlobals::~TnoxGlobals()
{
  Disconnect();
  if (noxGlobals == this)
    noxGlobals = nullptr;
}

void AppendStartupLog(const QString& line)
{
  if (noxGlobals)
    noxGlobals->ZRLog().append(line);
}

// ---- keyed stores ------------------------------------------------------------------------

void TnoxGlobals::SetString(const QString& name, const QString& value)
{
  const QString key = MarkedName(name);
  const qsizetype index = IndexOfName(fStrings, key);
  if (value.isEmpty()) {
    if (index >= 0)
      fStrings.removeAt(index);
    return;
  }
  const QString line = key + QLatin1Char('=') + value;
  if (index < 0)
    fStrings.append(line);
  else if (fStrings.at(index) != line)
    fStrings[index] = line;
}

QString TnoxGlobals::GetString(const QString& name) const
{
  const QString key = MarkedName(name);
  const qsizetype index = IndexOfName(fStrings, key);
  return index < 0 ? QString() : fStrings.at(index).mid(key.size() + 1);
}

void TnoxGlobals::SetPointer(const QString& name, QObject* object)
{
  for (auto& entry : fPointers) {
    if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
      entry.second = object;
      return;
    }
  }
  fPointers.append({name, object});
}

QObject* TnoxGlobals::GetPointer(const QString& name) const
{
  for (const auto& entry : fPointers)
    if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
      return entry.second;
  return nullptr;
}

QString TnoxGlobals::Text() const
{
  return fStrings.join(QLatin1Char('\n'));
}

// ---- connection --------------------------------------------------------------------------

void CheckConnection(const TnoxConnectionParams& params)
{
  if (const std::optional<TConnectFailure> failure = TryConnect(params))
    throw ENoxDatabaseError(QStringLiteral("Die Verbindung zur Datenbank %1 konnte nicht hergestellt werden: %2")
                                .arg(params.Database, failure->Text),
                            failure->SqlState, failure->Text, QString());
}

void TnoxGlobals::Connect(const TnoxConnectionParams& params)
{
  Disconnect();
  const QString name = QStringLiteral("mirandol-%1").arg(++gConnectionCounter);
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(params.Host);
    db.setPort(params.Port);
    db.setDatabaseName(params.Database);
    db.setUserName(params.User);
    db.setPassword(params.Password);
    db.setConnectOptions(QStringLiteral("application_name=Mirandol;connect_timeout=%1").arg(kConnectTimeoutMs / 1000));
    QElapsedTimer attempt;
    attempt.start();
    if (!db.open()) {
      const QSqlError error = db.lastError();
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(name);
      // A server that did not answer in time is not waited for a second time. libpq counts the
      // timeout in whole seconds of the clock, so it may give up up to a second early.
      if (attempt.hasExpired(kConnectTimeoutMs - 1000)) {
        const QString text = QStringLiteral("Zeitüberschreitung beim Verbindungsaufbau zu %1").arg(params.Host);
        throw ENoxDatabaseError(QStringLiteral("Die Verbindung zur Datenbank %1 konnte nicht hergestellt werden: %2")
                                    .arg(params.Database, text),
                                QStringLiteral("08001"), text, QString());
      }
      // The server's state decides how the login judges a failure, and the driver does not pass it
      // on: a second attempt asks the server again with verbose errors. Only a failed login pays for it.
      CheckConnection(params);
      // The server let the second attempt in: the first one's own error stands.
      throw ENoxDatabaseError(QStringLiteral("Die Verbindung zur Datenbank %1 konnte nicht hergestellt werden: %2")
                                  .arg(params.Database, error.databaseText().trimmed()),
                              error.nativeErrorCode().isEmpty() ? QStringLiteral("08001") : error.nativeErrorCode(),
                              error.databaseText(), QString());
    }
  }
  fConnectionName = name;
  *fDatabase = QSqlDatabase::database(name, false);
  fSavepoints.clear();
  fTransactionOpen = false;
  fBroken = false;
  PrepareServerSession(params.ComputerName);

  SetServername(params.Host);
  SetDatenbankname(params.Database);
  SetPasswort(params.Password);
  SetComputername(params.ComputerName);
  qCInfo(noxDbLog).noquote() << QStringLiteral("Verbunden mit der Datenbank") << params.Database
                             << QStringLiteral("auf") << params.Host << QStringLiteral("als") << params.User;
}

void TnoxGlobals::PrepareServerSession(const QString& computerName) const
{
  RouteNotices(PgHandle(*fDatabase));
  *fExecQuery = QSqlQuery(Connection());
  // Not forward only: the driver then reads the whole result at once, so that the connection is
  // idle again when the value has been read, although the query lives on.
  *fValueQuery = QSqlQuery(Connection());

  // German date literals are read day first; ISO comes back. The computer name identifies the
  // workstation in the server's views of sessions and in the history columns.
  // The installation keeps its functions in schema dbo; a database copied from another does not
  // inherit the database's own search path, so the session names it itself.
  // The program's lists are a few thousand rows over many small joins: starting parallel workers
  // for them costs more than they save (a week's dispatch list ran 40 % slower with one), so only
  // statements ten times the server's default cost get workers.
  // Their rows are read by key from tables the server holds in memory: at the default cost of a
  // random page (4, meant for disks) the planner hashed all 100,000 series of a database to join a
  // week's 600 engagements, where looking them up took a tenth of the time.
  // Its statements are short, or run once over many rows with wide expressions: compiling them to
  // machine code took longer than it saved (two of the eight seconds of a year's bookkeeping table
  // over a million journal lines went to the compiler), so the session runs them uncompiled.
  // Straight through libpq: one round trip, where the driver prepares, runs and deallocates.
  const TnoxPgResult prepared(*this,
                              QStringLiteral("SELECT set_config('datestyle', 'ISO, DMY', false), "
                                             "set_config('search_path', 'public, dbo', false), "
                                             "set_config('standard_conforming_strings', 'on', false), "
                                             "set_config('parallel_setup_cost', '10000', false), "
                                             "set_config('random_page_cost', '1.1', false), "
                                             "set_config('jit', 'off', false), "
                                             "set_config('mirandol.client', ?, false)"),
                              {computerName});
}

void TnoxGlobals::Disconnect()
{
  if (fConnectionName.isEmpty())
    return;
  *fExecQuery = QSqlQuery();
  *fValueQuery = QSqlQuery();
  fDatabase->close();
  *fDatabase = QSqlDatabase();
  QSqlDatabase::removeDatabase(fConnectionName);
  fConnectionName.clear();
  fSavepoints.clear();
  fTransactionOpen = false;
  qCInfo(noxDbLog).noquote() << QStringLiteral("Verbindung zur Datenbank getrennt");
}

bool TnoxGlobals::Connected() const
{
  return !fConnectionName.isEmpty();
}

bool TnoxGlobals::ConnectionLost() const
{
  if (fConnectionName.isEmpty())
    return false;
  if (fBroken)
    return true;
  // The driver closes the connection on a fatal error; libpq marks one it found broken.
  const PGconn* conn = fDatabase->isOpen() ? PgConnection() : nullptr;
  return !conn || PQstatus(conn) == CONNECTION_BAD;
}

bool TnoxGlobals::FailedByLostConnection(const QString& sqlState) const
{
  if (sqlState.startsWith(QLatin1String("57P")) || sqlState.startsWith(QLatin1String("08")))
    fBroken = true;
  return ConnectionLost();
}

QString TnoxGlobals::ConnectionLostText(bool inTransaction)
{
  const QString lost = QStringLiteral(
      "Die Verbindung zur Datenbank wurde unterbrochen, etwa durch einen Neustart des Datenbankservers.");
  const QString again = QStringLiteral("Mirandol verbindet sich beim nächsten Schritt neu; bitte wiederholen Sie den "
                                       "Vorgang.");
  if (!inTransaction)
    return lost + QLatin1Char(' ') + again;
  return lost + QStringLiteral(" Der offene Vorgang ist damit abgebrochen; es wurde nichts davon gespeichert. ")
         + again;
}

ENoxDatabaseError TnoxGlobals::ConnectionLostError(const QString& serverText, const QString& sql) const
{
  qCWarning(noxDbLog).noquote() << QStringLiteral("Verbindung zur Datenbank unterbrochen:") << serverText.trimmed();
  // 08006: connection failure; the server's own state (57P01 for an ended session) is in its text
  return ENoxDatabaseError(ConnectionLostText(fTransactionOpen), QStringLiteral("08006"), serverText, sql);
}

void TnoxGlobals::EnsureConnection() const
{
  if (fConnectionName.isEmpty())
    throw ENoxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
  if (!ConnectionLost())
    return;
  // the rest of a lost transaction must not run outside it, on a new connection
  if (fTransactionOpen)
    throw ENoxDatabaseError(ConnectionLostText(true), QStringLiteral("08006"), QString(), QString());
  Reconnect();
}

void TnoxGlobals::Reconnect() const
{
  *fExecQuery = QSqlQuery();
  *fValueQuery = QSqlQuery();
  fDatabase->close();
  fBroken = false;
  if (!fDatabase->open()) {
    const QString text = fDatabase->lastError().databaseText().trimmed();
    fDatabase->close();
    throw ENoxDatabaseError(
        QStringLiteral(
            "Die Verbindung zur Datenbank ist unterbrochen und lässt sich im Moment nicht wiederherstellen: ")
            + text,
        QStringLiteral("08001"), text, QString());
  }
  PrepareServerSession(Computername());
  qCInfo(noxDbLog).noquote() << QStringLiteral("Verbindung zur Datenbank wiederhergestellt");
}

const QSqlDatabase& TnoxGlobals::Connection() const
{
  return *fDatabase;
}

QSqlDatabase TnoxGlobals::MetaConnection() const
{
  return fMetaConnectionName.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(fMetaConnectionName, false);
}

void TnoxGlobals::SetMetaConnection(const QSqlDatabase& connection)
{
  if (connection.connectionName() != fMetaConnectionName)
    fMetaConnectionName = connection.connectionName();
}

QSqlQuery& TnoxGlobals::ExecQuery()
{
  return *fExecQuery;
}

QSqlQuery TnoxGlobals::Run(const QString& sql, const QVariantList& params) const
{
  EnsureConnection();
  TnoxWaitCursor cursor;
  QSqlQuery query(Connection());
  query.setForwardOnly(true);
  Exec(query, sql, params);
  return query;
}

QSqlQuery& TnoxGlobals::RunForValue(const QString& sql) const
{
  EnsureConnection();
  TnoxWaitCursor cursor;
  Exec(*fValueQuery, sql, {});
  return *fValueQuery;
}

void TnoxGlobals::Exec(QSqlQuery& query, const QString& sql, const QVariantList& params) const
{
  if (noxSqlTraceHook)
    noxSqlTraceHook(sql, params);
  bool ok = false;
  if (params.isEmpty()) {
    ok = query.exec(sql);
  } else {
    ok = query.prepare(sql);
    if (ok) {
      for (const QVariant& param : params)
        query.addBindValue(param);
      ok = query.exec();
    }
  }
  if (!ok) {
    const QSqlError error = query.lastError();
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
      text = error.text().trimmed();
    if (FailedByLostConnection(error.nativeErrorCode()))
      throw ConnectionLostError(text, sql);
    throw ENoxDatabaseError(text, error.nativeErrorCode(), error.databaseText(), sql);
  }
}

void TnoxGlobals::TPgConnectionClose::operator()(pg_conn* connection) const
{
  PQfinish(connection);
}

TnoxGlobals::TOwnConnection TnoxGlobals::OpenOwnConnection() const
{
  PGconn* session = PgConnection();
  if (!session)
    throw ENoxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
  const QByteArray host = PQhost(session);
  const QByteArray port = PQport(session);
  const QByteArray database = PQdb(session);
  const QByteArray user = PQuser(session);
  const QByteArray password = PQpass(session);
  const char* keys[] = {"host", "port", "dbname", "user", "password", "connect_timeout", nullptr};
  const char* values[] = {host.constData(),
                          port.constData(),
                          database.constData(),
                          user.constData(),
                          password.isEmpty() ? nullptr : password.constData(),
                          "10",
                          nullptr};
  TOwnConnection own(PQconnectdbParams(keys, values, 0));
  const auto failed = [](const QString& text) {
    return ENoxError(QStringLiteral("Die Verbindung zur Datenbank konnte nicht hergestellt werden: ") + text);
  };
  if (PQstatus(own.get()) != CONNECTION_OK)
    throw failed(QString::fromUtf8(PQerrorMessage(own.get())).trimmed());
  RouteNotices(own.get());
  CopySettingsTo(own.get());
  return own;
}

void TnoxGlobals::CopySettingsTo(pg_conn* own) const
{
  // every setting this session made that a user may make, and the program's own variable, which
  // the server lists nowhere
  QSqlQuery settings = Run(QStringLiteral(
      "SELECT COALESCE(json_object_agg(name, wert), '{}')::text FROM ("
      "SELECT name, current_setting(name) AS wert FROM pg_settings "
      "WHERE source IN ('client', 'session') AND context = 'user' "
      "UNION ALL SELECT 'mirandol.client', current_setting('mirandol.client', true)) s WHERE wert IS NOT NULL"));
  const QByteArray json = settings.next() ? settings.value(0).toString().toUtf8() : QByteArray("{}");
  const char* params[] = {json.constData()};
  static const char* const kApply = "SELECT set_config(key, value, false) FROM json_each_text($1::json)";
  PGresult* applied = PQexecParams(own, kApply, 1, nullptr, params, nullptr, nullptr, 0);
  const bool ok = PQresultStatus(applied) == PGRES_TUPLES_OK;
  const QString text = ok ? QString() : QString::fromUtf8(PQresultErrorMessage(applied)).trimmed();
  PQclear(applied);
  if (!ok)
    throw ENoxError(QStringLiteral("Die Verbindung zur Datenbank konnte nicht hergestellt werden: ") + text);
}

// ---- transactions ------------------------------------------------------------------------

pg_conn* TnoxGlobals::PgConnection() const
{
  return PgHandle(Connection());
}

bool TnoxGlobals::InTransaction() const
{
  PGconn* conn = PgConnection();
  if (!conn)
    return false;
  const PGTransactionStatusType status = PQtransactionStatus(conn);
  return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

bool TnoxGlobals::TransactionFailed() const
{
  PGconn* conn = PgConnection();
  return conn && PQtransactionStatus(conn) == PQTRANS_INERROR;
}

bool TnoxGlobals::StartTransaction()
{
  if (!InTransaction()) {
    Run(QStringLiteral("BEGIN"));
    fSavepoints.clear();
    fTransactionOpen = true;
    return false;
  }
  const QString savepoint = QStringLiteral("nox_sp_%1").arg(++fSavepointCounter);
  Run(QStringLiteral("SAVEPOINT ") + savepoint);
  fSavepoints.append(savepoint);
  return true;
}

void TnoxGlobals::Commit(bool aIsInExternalTransaction)
{
  if (fTransactionOpen && ConnectionLost()) {
    // the server ended the transaction with the connection: nothing of it was kept
    Rollback(aIsInExternalTransaction);
    throw ENoxDatabaseError(ConnectionLostText(true), QStringLiteral("08006"), QString(), QString());
  }
  if (aIsInExternalTransaction) {
    // The nested work stays part of the outer transaction; releasing fails when it went wrong.
    if (!fSavepoints.isEmpty())
      Run(QStringLiteral("RELEASE SAVEPOINT ") + fSavepoints.takeLast());
    return;
  }
  fSavepoints.clear();
  fTransactionOpen = false;
  if (!InTransaction())
    return;
  if (TransactionFailed()) {
    try {
      Run(QStringLiteral("ROLLBACK"));
    } catch (const ENoxError&) {
      // the connection is gone; nothing was saved either way
    }
    throw ENoxError(
        QStringLiteral("Die Transaktion wurde nach einem Fehler zurückgesetzt. Es wurde nichts gespeichert."));
  }
  try {
    Run(QStringLiteral("COMMIT"));
  } catch (const ENoxDatabaseError& e) {
    // The server may have stored the transaction before the connection broke: a plain "repeat it"
    // could book the same work twice.
    if (e.SqlState() != QLatin1String("08006"))
      throw;
    throw ENoxDatabaseError(
        QStringLiteral("Die Verbindung zur Datenbank brach beim Speichern ab. Ob die Änderungen gespeichert wurden, "
                       "ist nicht sicher: bitte prüfen Sie den Datensatz, bevor Sie den Vorgang wiederholen."),
        QStringLiteral("08006"), e.ServerText(), e.Sql());
  }
}

void TnoxGlobals::Rollback(bool aIsInExternalTransaction)
{
  // Rollback runs in failure paths: it never raises, so the original failure reaches the user.
  // On a lost connection the server has rolled back already; only the levels are closed.
  const bool lost = ConnectionLost();
  try {
    if (aIsInExternalTransaction) {
      if (!fSavepoints.isEmpty()) {
        const QString savepoint = fSavepoints.takeLast();
        if (lost)
          return;
        Run(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
        Run(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
      }
      return;
    }
    fSavepoints.clear();
    fTransactionOpen = false;
    if (!lost && InTransaction())
      Run(QStringLiteral("ROLLBACK"));
  } catch (const ENoxError& e) {
    fSQLLogStrings.append(QStringLiteral("-- Rollback: ") + e.Message());
  }
}

// ---- values ------------------------------------------------------------------------------

void TnoxGlobals::SetProgrammversion(const QString& version)
{
  if (version == Programmversion())
    return;
  SetString(QStringLiteral("Programmversion"), version);
  SetString(QStringLiteral("ProgrammversionWithMinor"),
            version.left(3) + QStringLiteral(" (v") + version + QLatin1Char(')'));
}

void TnoxGlobals::SetNoxKundennummer(int number)
{
  FnoxKundennummer = number;
  FZRDatacenterKunde = false;
  for (const auto& customer : kKnownCustomers) {
    if (customer.Nummer == number) {
      FVerleihname = QString::fromUtf8(customer.Name);
      FVerleihKurzname = QString::fromUtf8(customer.Kurzname);
      FZRDatacenterKunde = customer.Datacenter;
      return;
    }
  }
  FVerleihname = QStringLiteral("Mirandol Demo");
  FVerleihKurzname = QStringLiteral("Demo Verleih");
  FZRDemo = true;
}

noxRechnungsnummerModus TnoxGlobals::RechnungsnummerModus() const
{
  return FnoxKundennummer == kKundeHansekino ? noxRechnungsnummerModus::Verleih : noxRechnungsnummerModus::Jahr;
}

// Which logins see which distributors is the database's rule (fnErlaubteVerleihe), which also holds
// the rows it lets the login read and write: the program's lists ask the same rule, once per
// connection, so that they never offer what the database hides.
QString TnoxGlobals::GetPermittedVerleihIDs() const
{
  if (fConnectionName.isEmpty())
    return QString();
  if (fPermittedVerleihConnection != fConnectionName) {
    fPermittedVerleihIDs = ReadValue(QStringLiteral("SELECT array_to_string(fnErlaubteVerleihe(), ',')")).toString();
    fPermittedVerleihConnection = fConnectionName;
  }
  return fPermittedVerleihIDs;
}

bool TnoxGlobals::IsTestDB() const
{
  return Instanzname().toLower() == kTestInstanceName;
}

QString TnoxGlobals::Username() const
{
  const QString login = fConnectionName.isEmpty() ? QString() : Connection().userName();
  return login.isEmpty() ? GetWindowsUserName() : login;
}

bool TnoxGlobals::IsMemberOf(const QString& role) const
{
  return fRoleList.contains(role.toUpper());
}

bool TnoxGlobals::IsDatabase(const QString& name) const
{
  return Datenbankname().toLower() == name.toLower();
}

QString TnoxGlobals::VerleihListSQL() const
{
  QString sql =
      QStringLiteral(" SELECT VerleihID ID, VName AS Bezeichnung ,   CASE    WHEN IsActiveFirma = 1 THEN '000000000'  "
                     "WHEN IsFirma = 1  AND IsActiveFirma = 0 THEN '000000001'   ELSE VName   END Sort FROM Verleih  "
                     "WHERE IsVerleih = 1 ");
  if (UserIsRestricted())
    sql += QStringLiteral(" AND VerleihID IN (") + GetPermittedVerleihIDs() + QLatin1Char(')');
  return sql + QStringLiteral(" ORDER BY Sort");
}

// Field 0 of the first row; an invalid value when there is no row.
QVariant TnoxGlobals::ReadValue(const QString& sql) const
{
  QSqlQuery query = Run(sql);
  return query.next() ? query.value(0) : QVariant();
}

QDate TnoxGlobals::MinBuchungsdatum() const
{
  return ReadValue(QStringLiteral("SELECT MinBuchungsdatum FROM DB")).toDate();
}

QDate TnoxGlobals::MinBuchungsdatumZahlung() const
{
  return ReadValue(QStringLiteral("SELECT MinBuchungsdatumZahlung FROM DB")).toDate();
}

namespace {

const QString kFirmendatensatz = QStringLiteral(" FROM Verleih WHERE VerleihID = 1");

ENoxError FirmendatensatzFehlt(const QString& column)
{
  return ENoxError(
      QStringLiteral("Der Firmendatensatz mit der VerleihID 1 fehlt; %1 lässt sich nicht lesen.").arg(column));
}

} // namespace

QVariant TnoxGlobals::CompanyNumber(const QString& column) const
{
  // the numeric's own text is the stored value; a double would only come near it
  const QVariantList row =
      ExecSQLRow(*this, QStringLiteral("SELECT ") + column + QStringLiteral("::numeric::text") + kFirmendatensatz, {});
  if (row.isEmpty())
    throw FirmendatensatzFehlt(column);
  return row.value(0);
}

TnoxSatz TnoxGlobals::Verzugszinssatz() const
{
  return TnoxSatz::FromVariant(CompanyNumber(QStringLiteral("Verzugszinssatz")));
}

TnoxBetrag TnoxGlobals::VerzugszinsAb() const
{
  return TnoxBetrag::FromVariant(CompanyNumber(QStringLiteral("VerzugszinsAb")));
}

void TnoxGlobals::SetAutoProlongation(bool value)
{
  if (value == FAutoProlongation)
    return;
  FAutoProlongation = value;
  QSettings settings(QStringLiteral("Brasko"), QStringLiteral("Mirandol"));
  settings.setValue(QStringLiteral("Einstellungen/AutoProlongation"), value);
  settings.sync();
  if (settings.status() != QSettings::NoError)
    throw ENoxError(QStringLiteral("Die Einstellung AutoProlongation konnte nicht gespeichert werden."));
  if (value)
    AutoProlongationApproved = false;
}

QString TnoxGlobals::WindowsVersion() const
{
  return QSysInfo::prettyProductName() + QLatin1Char(' ') + QSysInfo::kernelVersion();
}

void TnoxGlobals::SetFocusControl(const QString& formName, const QString& controlName)
{
  if (!formName.isEmpty())
    fFocusDictionary.insert(formName, controlName);
}

QString TnoxGlobals::GetFocusControl(const QString& formName) const
{
  return fFocusDictionary.value(formName);
}
