#pragma once
// The one session object of the process: the database connection through which every query runs,
// the login values, the user's flags and roles, remembered entries and the process-wide transactions.

#include "framework/db/noxStatementCache.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class QObject;
struct pg_conn;
class QSqlDatabase;
class QSqlQuery;
class TnoxVirtualTable;
class TnoxVirtualTableContainer;

// Where and as whom to connect. A host that starts with "/" is the folder of a Unix socket.
struct TnoxConnectionParams
{
  QString Host;
  int Port = 5432;
  QString Database;
  QString User;
  QString Password;
  QString ComputerName;
};

// Opens a connection with the parameters and closes it again. Raises ENoxDatabaseError with the
// server's SQLSTATE when the server refuses it, and with "08001" when no server answered.
void CheckConnection(const TnoxConnectionParams& params);

class TnoxGlobals
{
public:
  TnoxGlobals();
  ~TnoxGlobals();
  TnoxGlobals(const TnoxGlobals&) = delete;
  TnoxGlobals& operator=(const TnoxGlobals&) = delete;

  // ---- keyed stores ------------------------------------------------------------------------
  void SetString(const QString& name, const QString& value);
  QString GetString(const QString& name) const;
  void SetPointer(const QString& name, QObject* object);
  QObject* GetPointer(const QString& name) const;
  QString Text() const;

  // ---- connection --------------------------------------------------------------------------
  // Opens the session's connection and prepares the server session (date style, client name).
  //
  // A connection that breaks (the server restarted, the session was ended on the server) fails the
  // statement that finds it broken with ConnectionLostText(). The next step opens it again, as the
  // same user with the same session settings, and runs; the step is not run again by itself. A
  // transaction that was open on the lost connection is gone with it: until its scopes have ended,
  // every step in it fails with the same text, its Commit too, and nothing is run outside it.
  void Connect(const TnoxConnectionParams& params);
  void Disconnect();
  // True while the session has a connection, also one that broke and that the next step opens again.
  bool Connected() const;
  // True when the connection broke since the session last used it.
  bool ConnectionLost() const;
  // Whether a statement that failed with `sqlState` failed because the connection broke: the server
  // ended the session (class 57P, also before libpq has seen the connection close) or the connection
  // failed (class 08). Remembered for the next step.
  bool FailedByLostConnection(const QString& sqlState) const;
  // Called before each statement: raises ENoxError without a connection and opens a lost one again
  // (raising ENoxDatabaseError when the server does not let it in, or with ConnectionLostText()
  // while the transaction lost with it has not ended).
  void EnsureConnection() const;
  // The error of a statement that found the connection broken: the German text, the server's own
  // text kept beside it.
  ENoxDatabaseError ConnectionLostError(const QString& serverText, const QString& sql) const;
  // The German text of a lost connection; `inTransaction` when a transaction was open on it.
  static QString ConnectionLostText(bool inTransaction);
  const QSqlDatabase& Connection() const;
  QString ConnectionName() const { return fConnectionName; }
  // A further connection kept with the session by whoever sets it; invalid until then.
  QSqlDatabase MetaConnection() const;
  void SetMetaConnection(const QSqlDatabase& connection);
  // The shared command query; it follows the connection.
  QSqlQuery& ExecQuery();
  // Runs a statement on this session's connection and returns the query positioned before its
  // first row (forward only). Values are bound to "?" markers. Raises ENoxDatabaseError. The one
  // way to read rows; the wait cursor shows while it runs.
  QSqlQuery Run(const QString& sql, const QVariantList& params = {}) const;
  // Runs a statement without parameters whose result is read at once, on a query the session keeps
  // for this: creating and dropping a query costs more than the rest of a one-value read on the
  // client. The result stays readable until the next call. Raises as Run does.
  QSqlQuery& RunForValue(const QString& sql) const;

  // ---- transactions (process-wide on the one connection) -----------------------------------
  // Returns true when a transaction is already open; the nested call then sets a savepoint, so that
  // Rollback(true) undoes only the nested work and Commit(true) keeps it inside the outer one.
  bool StartTransaction();
  void Commit(bool aIsInExternalTransaction);
  void Rollback(bool aIsInExternalTransaction);
  bool InTransaction() const;
  // libpq's handle of the connection, for the routines that read results straight from libpq;
  // nullptr while there is no open connection.
  pg_conn* PgConnection() const;
  // True when a statement of the open transaction failed and nothing since rolled back past it.
  bool TransactionFailed() const;
  // The names under which the connection keeps the statements it is sent over and over.
  TnoxStatementCache& Statements() const { return fStatements; }
  // A further connection of libpq's own to the same database as the same user, carrying every
  // setting this session has made that a user may make (date style, search path, application
  // name ...) and the client name `mirandol.client`; this session's temporary tables, locks and
  // transaction it does not share. Closed when the pointer goes. Raises ENoxError when there is
  // no connection or the new one fails.
  struct TPgConnectionClose
  {
    void operator()(pg_conn* connection) const;
  };
  using TOwnConnection = std::unique_ptr<pg_conn, TPgConnectionClose>;
  TOwnConnection OpenOwnConnection() const;
  // Gives such a connection every setting this session has made, as OpenOwnConnection does: again
  // after the connection was reset, or when this session's settings changed since. Raises ENoxError
  // when the connection refuses one.
  void CopySettingsTo(pg_conn* own) const;
  // A number that no other session of this process had: memory kept for one session (see
  // TnoxSessionMemory) knows by it when a new session began.
  quint64 Serial() const { return fSerial; }

  // ---- login values ------------------------------------------------------------------------
  QString Servername() const { return GetString(QStringLiteral("Servername")); }
  void SetServername(const QString& v) { SetString(QStringLiteral("Servername"), v); }
  QString ServerIP() const { return GetString(QStringLiteral("ServerIP")); }
  void SetServerIP(const QString& v) { SetString(QStringLiteral("ServerIP"), v); }
  QString Instanzname() const { return GetString(QStringLiteral("Instanzname")); }
  void SetInstanzname(const QString& v) { SetString(QStringLiteral("Instanzname"), v); }
  QString Datenbankname() const { return GetString(QStringLiteral("Datenbankname")); }
  QString Database() const { return Datenbankname(); }
  void SetDatenbankname(const QString& v) { SetString(QStringLiteral("Datenbankname"), v); }
  QString Passwort() const { return GetString(QStringLiteral("Passwort")); }
  void SetPasswort(const QString& v) { SetString(QStringLiteral("Passwort"), v); }
  QString Computername() const { return GetString(QStringLiteral("Computername")); }
  void SetComputername(const QString& v) { SetString(QStringLiteral("Computername"), v); }
  QString Programmversion() const { return GetString(QStringLiteral("Programmversion")); }
  QString Version() const { return Programmversion(); }
  void SetProgrammversion(const QString& version);
  QString VersionWithMinor() const { return GetString(QStringLiteral("ProgrammversionWithMinor")); }
  QString Datenbankversion() const { return GetString(QStringLiteral("Datenbankversion")); }
  void SetDatenbankversion(const QString& v) { SetString(QStringLiteral("Datenbankversion"), v); }
  QString Serverversion() const { return GetString(QStringLiteral("Serverversion")); }
  void SetServerversion(const QString& v) { SetString(QStringLiteral("Serverversion"), v); }
  QString Serverpfad() const { return GetString(QStringLiteral("Serverpfad")); }
  void SetServerpfad(const QString& v) { SetString(QStringLiteral("Serverpfad"), v); }
  QString Serverdateipfad() const { return GetString(QStringLiteral("Serverdateipfad")); }
  void SetServerdateipfad(const QString& v) { SetString(QStringLiteral("Serverdateipfad"), v); }
  QString Serverreportspfad() const { return GetString(QStringLiteral("Serverreportspfad")); }
  void SetServerreportspfad(const QString& v) { SetString(QStringLiteral("Serverreportspfad"), v); }
  // Property spelled with three n, store key with two: scripts read the property by this name.
  QString noxKundennname() const { return GetString(QStringLiteral("noxKundenname")); }
  void SetNoxKundenname(const QString& v) { SetString(QStringLiteral("noxKundenname"), v); }

  // ---- customer ----------------------------------------------------------------------------
  int noxKundennummer() const { return FnoxKundennummer; }
  void SetNoxKundennummer(int number);
  QString Verleihname() const { return FVerleihname; }
  QString Verleihkurzname() const { return FVerleihKurzname; }
  bool ZRDemo() const { return FZRDemo; }
  void SetZRDemo(bool v) { FZRDemo = v; }
  bool ZRDatacenter() const { return FZRDatacenter; }
  void SetZRDatacenter(bool v) { FZRDatacenter = v; }
  bool ZRDatacenterKunde() const { return FZRDatacenterKunde; }
  noxRechnungsnummerModus RechnungsnummerModus() const;
  QString GetPermittedVerleihIDs() const;
  bool UserIsRestricted() const { return !GetPermittedVerleihIDs().isEmpty(); }
  bool IsTestDB() const;

  // ---- user --------------------------------------------------------------------------------
  QString Username() const;
  bool UserIsAdmin() const { return FUserIsAdmin; }
  void SetUserIsAdmin(bool v) { FUserIsAdmin = v; }
  bool UserIsZRAdmin() const { return FUserIsZRAdmin || FUserIsAdmin; }
  void SetUserIsZRAdmin(bool v) { FUserIsZRAdmin = v; }
  QStringList& Rolelist() { return fRoleList; }
  const QStringList& Rolelist() const { return fRoleList; }
  bool IsMemberOf(const QString& role) const;
  bool IsDatabase(const QString& name) const;
  bool MailTest() const { return FMailtest; }
  void SetMailtest(bool v) { FMailtest = v; }
  bool SilentMode = false;

  // ---- logs --------------------------------------------------------------------------------
  QStringList& ZRLog() { return fZRLogStrings; }
  QStringList& SQLLog() { return fSQLLogStrings; }

  // ---- company SQL -------------------------------------------------------------------------
  QString FirmaVerleihListSQL() const { return FFirmaVerleihListSQL; }
  QString VerleihListSQL() const;

  // ---- dates -------------------------------------------------------------------------------
  QDate Buchungsdatum() const { return FBuchungsdatum; }
  void SetBuchungsdatum(const QDate& d) { FBuchungsdatum = d; }
  QDate BuchungsdatumZahlung() const { return FBuchungsdatumZahlung; }
  void SetBuchungsdatumZahlung(const QDate& d) { FBuchungsdatumZahlung = d; }
  QDate Belegdatum() const { return FBelegdatum; }
  void SetBelegdatum(const QDate& d) { FBelegdatum = d; }
  QDate MinBuchungsdatum() const;
  QDate MinBuchungsdatumZahlung() const;
  bool AutoBuchungsdatum = false;

  // ---- interest (company record 1) ---------------------------------------------------------
  // Read afresh on every call; a missing company record 1 raises (a rate of 0 would silently
  // charge no interest). Rate and minimum are read exactly as stored, never through a double; a
  // column that is no number raises the server's cast error.
  TnoxSatz Verzugszinssatz() const;
  TnoxBetrag VerzugszinsAb() const;

  // ---- options -----------------------------------------------------------------------------
  bool AutoProlongation() const { return FAutoProlongation; }
  void SetAutoProlongation(bool value);
  bool AutoProlongationApproved = false;
  QString WindowsVersion() const;
  bool UseSynPDF() const { return true; }
  bool EinsatzZahlungenDeaktiviert() const { return false; }

  // ---- focus memory ------------------------------------------------------------------------
  void SetFocusControl(const QString& formName, const QString& controlName);
  QString GetFocusControl(const QString& formName) const;

  // ---- remembered entries (read and written directly) ---------------------------------------
  QString LastInfo;
  QString MainFormCaption;
  QString LastMailError;
  bool SQLMonitorWithSELECT = false;
  int MwStVollID = 0;
  int MwStHalbID = 0;
  int MwStDefaultID = 0;
  bool FormdatenSpeichern = true;
  bool EnterMenuChecked = false;
  bool InternePDFAnzeigeMenuChecked = false;
  bool ZRAPIServerStartMenuChecked = false;
  QString ZRAPIServerPath;
  int FirmaCount = 0;

  // ---- master-data caches (owned by the cache data module) --------------------------------
  TnoxVirtualTable* VTAdresse = nullptr;
  TnoxVirtualTable* VTBezirk = nullptr;
  TnoxVirtualTable* VTBearbeiter = nullptr;
  TnoxVirtualTable* VTBetreiber = nullptr;
  TnoxVirtualTable* VTFassung = nullptr;
  TnoxVirtualTable* VTFassungTyp = nullptr;
  TnoxVirtualTable* VTFilm = nullptr;
  TnoxVirtualTable* VTFilmlager = nullptr;
  TnoxVirtualTable* VTFoerderkopie = nullptr;
  TnoxVirtualTable* VTHaus = nullptr;
  TnoxVirtualTable* VTKontakt = nullptr;
  TnoxVirtualTable* VTKonzern = nullptr;
  TnoxVirtualTable* VTOrt = nullptr;
  TnoxVirtualTable* VTTheater = nullptr;
  TnoxVirtualTable* VTVerleih = nullptr;
  TnoxVirtualTable* VTVerleihland = nullptr;
  TnoxVirtualTable* VTVerrechnungart = nullptr;
  TnoxVirtualTable* VTVorstellungsart = nullptr;
  TnoxVirtualTable* VTVPFBookingScheme = nullptr;
  TnoxVirtualTable* VTVPFFirma = nullptr;
  TnoxVirtualTableContainer* VirtualTableContainer = nullptr;

private:
  QVariant ReadValue(const QString& sql) const;
  QVariant CompanyNumber(const QString& column) const;
  void Exec(QSqlQuery& query, const QString& sql, const QVariantList& params) const;
  // The server session the program expects on a newly opened connection.
  void PrepareServerSession(const QString& computerName) const;
  void Reconnect() const;

  QStringList fStrings;                      // "name=value" lines
  QList<QPair<QString, QObject*>> fPointers; // name and the object it carries
  QString fConnectionName;
  QString fMetaConnectionName;
  std::unique_ptr<QSqlDatabase> fDatabase; // the open connection, kept to spare the registry lookup
  std::unique_ptr<QSqlQuery> fExecQuery;
  std::unique_ptr<QSqlQuery> fValueQuery; // of RunForValue; it follows the connection
  QStringList fSavepoints;                // open nested levels, innermost last; "" = none set
  bool fTransactionOpen = false;          // the outermost level is begun and not yet ended
  mutable bool fBroken = false;           // a statement failed because the server ended the session
  int fSavepointCounter = 0;
  mutable TnoxStatementCache fStatements;
  quint64 fSerial;

  bool FUserIsAdmin = false;
  bool FUserIsZRAdmin = false;
  bool FMailtest = false;
  QDate FBuchungsdatum;
  QDate FBuchungsdatumZahlung;
  QDate FBelegdatum;
  QString FFirmaVerleihListSQL;
  QString FVerleihname;
  QString FVerleihKurzname;
  int FnoxKundennummer = 0;
  bool FZRDatacenterKunde = false;
  bool FZRDemo = false;
  bool FZRDatacenter = false;
  mutable QString fPermittedVerleihIDs;        // the distributors the login may see; "": all
  mutable QString fPermittedVerleihConnection; // the connection they were read on
  QStringList fRoleList;
  QStringList fZRLogStrings;
  QStringList fSQLLogStrings;
  QHash<QString, QString> fFocusDictionary;
  bool FAutoProlongation = false;
};

// The session of the process; the main window creates it before anything else.
extern TnoxGlobals* noxGlobals;

// Appends the line to the start-up log of the process's session (its ZRLog), when there is one: the
// log of the program's run, which code without a session of its own writes as well.
void AppendStartupLog(const QString& line);

// Memory of an area that lasts as long as one session, kept by the area itself: For() gives it
// afresh (a default T) whenever it is asked for with another session than the one it was kept for.
template <typename T>
class TnoxSessionMemory
{
public:
  T& For(const TnoxGlobals& session)
  {
    if (fSerial != session.Serial()) {
      fValue = T();
      fSerial = session.Serial();
    }
    return fValue;
  }

private:
  T fValue{};
  quint64 fSerial = 0;
};
