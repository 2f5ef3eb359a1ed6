/*
 * Takes the program from its stored settings and command line to an open, checked database
 * session. LoginLoop repeats TLogin::Login until it succeeds, is given up, or fails in a silent
 * run. An attempt collects its values in the parameter map of TVerleihData, resolves the server's
 * alias, connects, and lets AfterConnect check the database and fill the global session. The order
 * matters: resolving the alias sets the hosted flags that the password suffix, the reachability
 * probe and the window caption depend on. Once Connect has been reached, later attempts skip the
 * settings and keep what the user typed.
 */
#include "app/LoginUnit.h"

#include "app/PasswortAendernFormUnit.h"
#include "app/PasswortFormUnit.h"
#include "app/UpdateFormUnit.h"
#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxCustomerLibrary.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxExit.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/VerleihDataUnit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtGui/QGuiApplication>
#include <QtNetwork/QTcpSocket>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QApplication>

namespace {

// Used twice: right after the connect in OpenSession and again in AfterConnect.
const QString kWartung = QStringLiteral("Die Datenbank wird gerade gewartet. Bitte versuchen Sie es später erneut.");
// Number of the hosted server, shown in the caption of a hosted login.
const QString kDatacenterNummer = QStringLiteral("1");
// Ten seconds, the longest that HostedServerReachable waits for the connection.
constexpr int kProbeTimeoutMs = 10000;

// The settings names of the login values below the settings root.
const QStringList kSettingsNames = {QStringLiteral("server"), QStringLiteral("instance"), QStringLiteral("db"),
                                    QStringLiteral("user"), QStringLiteral("path")};

// A version cut before its last ".": "6.501.1" shows as "6.501".
QString ShortVersion(const QString& version)
{
  // A version without a dot is returned whole.
  const qsizetype dot = version.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? version : version.left(dot);
}

// VersionCheck fills %1 with the shortened version that the database asks for.
const QString kUpdateLowerText = QStringLiteral(
    "<size=9>In der Regel genügt es, wenn Sie beim Setup die Option <i>Neuste Version installieren</i> wählen.<br/>"
    "Falls beim Setup dennoch eine falsche Version installiert wird, starten Sie Setup erneut und geben "
    "<i>Andere Version installieren</i> ein. Geben Sie im nächsten Schritt als Version <b>%1</b> ein.</size>");

// Blocks until the user closes the form. An empty caption keeps the form's own title.
void ShowUpdateForm(const QString& caption, const QString& upper, const QString& lower, const QString& button)
{
  TUpdateForm form(QApplication::activeWindow());
  if (!caption.isEmpty())
    form.setWindowTitle(caption);
  form.SetInfo(upper, lower);
  form.SetButtonCaption(button);
  form.exec();
}

// The values the checks after the connect read from the database. Every statement on a new
// connection costs a round trip and its own planning, so one statement reads them all. When that
// statement fails (an installation that lacks a part of what it reads), every value is read by its
// own statement when its check asks for it, so that the failure shows at that check.
class TLoginFacts
{
public:
  // One shape for two different checks: Ok is the verdict, and the two texts only serve the
  // message shown when it is false.
  struct TCheck
  {
    bool Ok = false;
    QString First;  // the installed triggers, or the database's locale
    QString Second; // the triggers needed, or whether the collation is there
  };

  // Needs an open session, since the statement runs here. The data object is kept by reference for
  // the fallback of the admin questions and must outlive this one.
  explicit TLoginFacts(const TVerleihData& data) : fData(data)
  {
    try {
      // The one-row table "eins" with left joins on true yields at least one row even when DB is
      // empty or the user has no role. The joined roles multiply that row: a user with three roles
      // gets three rows that differ only in Rolle.
      QSqlQuery query = noxGlobals->Run(QStringLiteral(
          "SELECT d.Kundennummer, "
          "(SELECT (r.rolsuper OR pg_has_role(session_user, pd.datdba, 'MEMBER'))::int "
          "FROM pg_roles r, pg_database pd WHERE r.rolname = session_user AND pd.datname = current_database()) "
          "AS IstAdmin, "
          "COALESCE((SELECT pg_has_role(session_user, oid, 'MEMBER')::int FROM pg_roles WHERE rolname = 'zradmin'), 0) "
          "AS IstZRAdmin, "
          "d.Wartung, d.DBVersion, d.ZRVersion, "
          "i.TriggerAnzahl, i.TriggerErwartet, i.OK AS InstallOK, l.Locale::text AS Locale, l.CollationVorhanden, "
          "l.OK AS LocaleOK, dbo.getdbname()::text AS DBName, "
          "(SELECT COALESCE(MwStID, 0) FROM MwSt WHERE MwStKuerzel = 'FC' LIMIT 1) AS MwStVollID, "
          "(SELECT COALESCE(MwStID, 0) FROM MwSt WHERE MwStKuerzel = 'HC' LIMIT 1) AS MwStHalbID, "
          "(SELECT MwStID FROM MwSt WHERE MwStKuerzel = 'FC' LIMIT 1) AS MwStDefaultID, "
          "g.groupname::text AS Rolle "
          "FROM (SELECT 1) eins "
          "LEFT JOIN LATERAL (SELECT Kundennummer, Wartung, DBVersion::text AS DBVersion, ZRVersion::text AS ZRVersion "
          "FROM DB LIMIT 1) d ON true "
          "LEFT JOIN LATERAL (SELECT TriggerAnzahl, TriggerErwartet, OK FROM fnInstallCheck()) i ON true "
          "LEFT JOIN LATERAL (SELECT Locale, CollationVorhanden, OK FROM fnLocaleCheck()) l ON true "
          "LEFT JOIN LATERAL (SELECT groupname FROM dbo.fnUserRoles()) g ON true "
          "ORDER BY g.groupname"));
      while (query.next()) {
        // The first row supplies the single values, which repeat on the other rows; the roles are
        // gathered from all of them. Rolle is null when the user has none, and no entry is made
        // then.
        if (fRow.isEmpty())
          fRow = query.record();
        if (!query.isNull(QStringLiteral("Rolle")))
          fRoles.append(query.value(QStringLiteral("Rolle")).toString());
      }
    } catch (const ENoxDatabaseError&) {
      // Both are emptied together, so a result that broke off half-way is not mixed with single
      // statements. The empty record is what makes Read() false.
      fRow = QSqlRecord();
      fRoles.clear();
    }
  }

  // A missing customer number arrives as null and becomes 0 in the combined reading.
  int Kundennummer() const
  {
    return Read() ? Wert("Kundennummer").toInt() : ExecSQL(QStringLiteral("SELECT Kundennummer FROM DB"));
  }
  // Without the combined row, this question and the next go to the data object's own methods.
  bool IsAdmin() const { return Read() ? Wert("IstAdmin").toInt() != 0 : fData.IsAdmin(); }
  bool IsZRAdmin() const { return Read() ? Wert("IstZRAdmin").toInt() != 0 : fData.IsZRAdmin(); }
  int Wartung() const { return Read() ? Wert("Wartung").toInt() : ExecSQL(QStringLiteral("SELECT Wartung FROM DB")); }

  // DBVersion and ZRVersion of the database's row; empty without a row.
  QPair<QString, QString> Versions() const
  {
    // With no row in DB the joined columns are null and turn into empty strings, the same result
    // that the single statement gives below. VersionCheck treats an empty ZRVersion as a case of
    // its own.
    if (Read())
      return {Wert("DBVersion").toString(), Wert("ZRVersion").toString()};
    QSqlQuery row = noxGlobals->Run(QStringLiteral("SELECT DBVersion::text, ZRVersion::text FROM DB"));
    return row.next() ? QPair<QString, QString>{row.value(0).toString(), row.value(1).toString()}
                      : QPair<QString, QString>{};
  }

  // Only an OK of exactly 1 passes; null counts as failed.
  TCheck InstallCheck() const
  {
    if (Read())
      return {Wert("InstallOK").toInt() == 1, Wert("TriggerAnzahl").toString(), Wert("TriggerErwartet").toString()};
    return Check(QStringLiteral("SELECT TriggerAnzahl, TriggerErwartet, OK FROM fnInstallCheck()"));
  }

  TCheck LocaleCheck() const
  {
    if (Read())
      return {Wert("LocaleOK").toInt() == 1, Wert("Locale").toString(), Wert("CollationVorhanden").toString()};
    return Check(QStringLiteral("SELECT Locale::text, CollationVorhanden, OK FROM fnLocaleCheck()"));
  }

  QString DBName() const
  {
    return Read() ? Wert("DBName").toString() : ExecSQLString(QStringLiteral("SELECT dbo.getdbname()"));
  }

  // The combined statement delivers the roles sorted by name, the single one in the server's
  // order, so callers must not depend on the order.
  QStringList Roles() const
  {
    if (Read())
      return fRoles;
    QStringList roles;
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT groupname::text FROM dbo.fnUserRoles()"));
    while (query.next())
      roles.append(query.value(0).toString());
    return roles;
  }

  // The VAT kinds "FC" and "HC" (0 when missing), and "FC" as the main customer's default.
  int MwStVollID() const
  {
    // A subselect without a matching row is null, for which toInt gives the promised 0.
    return Read() ? Wert("MwStVollID").toInt()
                  : ExecSQL(QStringLiteral("SELECT COALESCE(MwStID, 0) FROM MwSt WHERE MwStKuerzel = 'FC'"));
  }
  int MwStHalbID() const
  {
    return Read() ? Wert("MwStHalbID").toInt()
                  : ExecSQL(QStringLiteral("SELECT COALESCE(MwStID, 0) FROM MwSt WHERE MwStKuerzel = 'HC'"));
  }
  int MwStDefaultID() const
  {
    return Read() ? Wert("MwStDefaultID").toInt()
                  : ExecSQL(QStringLiteral("SELECT MwStID FROM MwSt WHERE MwStKuerzel = 'FC'"));
  }

private:
  // The combined statement yields at least one row when it succeeds, so an empty record can only
  // mean that it failed.
  bool Read() const { return !fRow.isEmpty(); }
  // A value of the one statement's row, by its column name (the field names are matched without
  // regard to case, as the server folds them to lower case).
  QVariant Wert(const char* spalte) const { return fRow.value(QString::fromLatin1(spalte)); }

  // Expects the columns in the order first text, second text, OK. Without a row the verdict is
  // false and both texts are empty.
  static TCheck Check(const QString& sql)
  {
    QSqlQuery check = noxGlobals->Run(sql);
    const bool found = check.next();
    return {found && check.value(2).toInt() == 1, check.value(0).toString(), check.value(1).toString()};
  }

  const TVerleihData& fData;
  QSqlRecord fRow;
  QStringList fRoles;
};

} // namespace

// Chooses the text by the five-character state, so the server's message language plays no part.
// For "28P01" the password text is followed by " (28P01)"; an unknown state shows the code with
// the server's own words.
QString LoginRefusalText(const QString& sqlState, const QString& serverText, const QString& database)
{
  QString text;
  if (sqlState == QLatin1String("28P01"))
    text = QStringLiteral("Die Anmeldung wurde abgelehnt: Das Kennwort ist falsch oder abgelaufen.");
  else if (sqlState == QLatin1String("28000"))
    text = QStringLiteral("Die Anmeldung wurde abgelehnt: Den Benutzer gibt es auf dem Server nicht, oder er darf "
                          "sich an dieser Datenbank nicht anmelden.");
  else if (sqlState == QLatin1String("3D000"))
    text = QStringLiteral("Die Datenbank „%1“ gibt es auf dem Server nicht. Bitte prüfen Sie den Namen der "
                          "Datenbank in der Anmeldung.")
               .arg(database);
  if (text.isEmpty())
    return QStringLiteral("Fehler: ") + sqlState + QLatin1Char(' ') + serverText;
  return text + QStringLiteral(" (") + sqlState + QLatin1Char(')');
}

// Splits "host\instance,port" at the first comma and then at the first backslash before it:
// "dbhost\main,5433" gives the host "dbhost" and the port 5433. The instance is dropped. A port
// that is missing, not a number or not above 0 leaves the default of TServerAddress.
TServerAddress ServerAddress(const QString& server)
{
  TServerAddress address;
  const qsizetype comma = server.indexOf(QLatin1Char(','));
  const QString beforeComma = comma < 0 ? server : server.left(comma);
  const qsizetype backslash = beforeComma.indexOf(QLatin1Char('\\'));
  address.Host = (backslash < 0 ? beforeComma : beforeComma.left(backslash)).trimmed();
  if (comma >= 0) {
    bool ok = false;
    const int port = server.mid(comma + 1).trimmed().toInt(&ok);
    if (ok && port > 0)
      address.Port = port;
  }
  return address;
}

// Both arguments are kept by reference and must outlive this object.
TLogin::TLogin(TVerleihData& data, const TnoxCommandLine& commandLine) : fData(data), fCommandLine(commandLine) {}

// Returns the entry itself, so assigning to the result changes the map. A name not yet there is
// created as an empty string.
QString& TLogin::Param(const char* name)
{
  return fData.fZRParams[QString::fromLatin1(name)];
}

// Makes one attempt and returns LoginErfolg, LoginAbbruch or LoginWiederholen; LoginLoop decides
// what follows. The steps pass their values on through the parameter map and the fields of fData,
// so they depend on this order.
int TLogin::Login()
{
  TnoxGlobals& session = *noxGlobals;
  // a fresh attempt
  session.Disconnect();
  // A password left from the last attempt would make AskCredentials skip its dialog and try the
  // refused one again.
  Param("password").clear();
  // The flag is set in Connect, so an attempt that ended in the dialog still counts as the first
  // and reads the settings anew.
  if (!fData.FLoginIsSecondTry && !ReadSettingsAndCommandLine())
    return LoginAbbruch;
  ChooseAuthentication();
  TrimServerPath();
  if (const int dialog = AskCredentials(); dialog != LoginErfolg)
    return dialog;
  TakeUserAndServer();
  // Must follow TakeUserAndServer, which brings the server name into the lower-case form that the
  // aliases are compared with.
  if (const QString refusal = ResolveServerAlias(); !refusal.isEmpty()) {
    ShowMessageOrLog(refusal);
    return LoginAbbruch;
  }
  if (!session.ZRDatacenter() && !session.ZRDemo() && !fData.FServerPath.isEmpty())
    WarnOfOtherProgramFile();
  // Must come after the alias is resolved, since only then is it known whether the server is a
  // hosted one.
  AddHostedPasswordSuffix();
  return Connect();
}

// The first call reads the settings and the command line. False when the command line asks for
// what this program does not support.
bool TLogin::ReadSettingsAndCommandLine()
{
  // The sources are read from weakest to strongest: settings first, then the "user@database"
  // argument, then the switches, each overwriting what came before. The dialog may change the
  // result later.
  TnoxGlobals& session = *noxGlobals;
  Param("userdb") = fCommandLine.FirstArgument();
  Param("server").clear();
  Param("instance").clear();
  Param("path").clear();
  Param("winauth") = QStringLiteral("0");
  {
    const QSettings settings = ProgramSettings();
    // An empty or missing setting leaves the parameter as it was.
    const auto take = [&](const QString& key, const char* param) {
      const QString value = settings.value(key).toString();
      if (!value.isEmpty())
        Param(param) = value;
    };
    take(QStringLiteral("server"), "server");
    take(QStringLiteral("instance"), "instance");
    take(QStringLiteral("portname"), "port");
    take(QStringLiteral("db"), "db");
    take(QStringLiteral("user"), "user");
    take(QStringLiteral("path"), "path");
    session.LastInfo = settings.value(QStringLiteral("lastinfoversion")).toString();
  }
  // "user1@filmdb" sets the user and the database. With "filmdb" alone, indexOf gives -1, mid
  // starts at 0 and the whole argument becomes the database, while the user from the settings
  // stays.
  const QString userdb = Param("userdb");
  if (!userdb.isEmpty()) {
    // "user@database"; without "@" the whole argument names the database.
    const qsizetype at = userdb.indexOf(QLatin1Char('@'));
    if (at >= 0) {
      Param("user") = userdb.left(at);
      fData.fUserName = Param("user");
    }
    Param("db") = userdb.mid(at + 1, 255);
    fData.AliasName = Param("db");
  }
  // For "dbhost\main,5433" the port becomes "5433" and the instance "main", while the server
  // parameter keeps the whole text. A part that is missing empties its parameter, so a stored
  // value does not mix with the new server.
  if (fCommandLine.HasSwitch(QStringLiteral("s"))) {
    const QString server = fCommandLine.SwitchValue(QStringLiteral("s"));
    Param("server") = server;
    const qsizetype comma = server.indexOf(QLatin1Char(','));
    const QString beforeComma = comma < 0 ? server : server.left(comma);
    const qsizetype backslash = beforeComma.indexOf(QLatin1Char('\\'));
    Param("port") = comma < 0 ? QString() : server.mid(comma + 1);
    Param("instance") = backslash < 0 ? QString() : beforeComma.mid(backslash + 1);
  }
  // A password given here lets AskCredentials pass without a dialog.
  if (fCommandLine.HasSwitch(QStringLiteral("pwd")))
    Param("password") = fCommandLine.SwitchValue(QStringLiteral("pwd"));
  if (fCommandLine.HasSwitch(QStringLiteral("m")))
    session.SetMailtest(true);
  if (fCommandLine.HasSwitch(QStringLiteral("p"))) {
    ShowMessageOrLog(QStringLiteral("Parameter /p wird derzeit nicht unterstützt. Bitte wenden Sie sich an ")
                     + SupportMailAddress());
    // Ends the attempt; Login turns this into LoginAbbruch.
    return false;
  }
  return true;
}

// The operating-system login: with -w and in every silent run.
void TLogin::ChooseAuthentication()
{
  const TnoxGlobals& session = *noxGlobals;
  // A silent run has nobody to answer a password dialog, so it uses the operating-system login
  // even without the switch.
  const bool osLoginWanted = fCommandLine.HasSwitch(QStringLiteral("w")) || session.SilentMode;
  Param("winauth") = osLoginWanted ? QStringLiteral("1") : QStringLiteral("0");
}

// The server path without a trailing separator.
void TLogin::TrimServerPath()
{
  // A single "/" stays, because it is the root folder and not a trailing separator: "/srv/app//"
  // becomes "/srv/app". Backslashes are removed down to an empty path.
  QString& path = Param("path");
  while (path.endsWith(QLatin1Char('\\')) || (path.size() > 1 && path.endsWith(QLatin1Char('/'))))
    path.chop(1);
}

// The login dialog when a password is needed and none was given: LoginErfolg when the attempt goes
// on, else how it ends.
int TLogin::AskCredentials()
{
  // The operating-system login passes without a dialog on the first try only. On a retry the
  // password is empty again, so the user is asked whichever way the first try went.
  if ((Param("winauth") != QStringLiteral("0") && !fData.FLoginIsSecondTry) || !Param("password").isEmpty())
    return LoginErfolg;
  TPasswortForm form(QApplication::activeWindow());
  form.SetBenutzer(Param("user"));
  form.SetServer(Param("server"));
  form.SetDatenbank(Param("db"));
  form.SetPfad(Param("path"));
  form.SetAliasName(fData.AliasName);
  if (QWidget* window = QApplication::activeWindow())
    window->raise();
  if (form.exec() != QDialog::Accepted)
    return LoginAbbruch;
  // Written back before the password is checked. After a refused login the next dialog therefore
  // opens with the values typed last.
  Param("user") = form.Benutzer();
  Param("password") = form.Passwort();
  Param("server") = form.Server();
  Param("db") = form.Datenbank();
  Param("path") = form.Pfad();
  // Nothing has been sent to the server yet; the result makes LoginLoop start another attempt.
  if (Param("password").isEmpty()) {
    noxFormServices().ShowMessage(QStringLiteral("Bitte Passwort eingeben!"));
    return LoginWiederholen;
  }
  return LoginErfolg;
}

// Who logs in and where.
void TLogin::TakeUserAndServer()
{
  fData.fUserName = Param("user");
  // The superuser is recognised in any spelling of case. The flag later exempts this login from
  // the hosted password suffix and from the length check.
  fData.FUsePostgres = Param("user").compare(QStringLiteral("postgres"), Qt::CaseInsensitive) == 0;
  fData.FServerPath = Param("path");
  // A socket folder is a path and keeps its spelling; a server name loses blanks and case.
  const QString server = Param("server");
  // " DB Server1 " becomes "dbserver1". ResolveServerAlias relies on this form, because it
  // compares with lower-case names without blanks.
  fData.FServer =
      server.startsWith(QLatin1Char('/')) ? server.trimmed() : server.simplified().remove(QLatin1Char(' ')).toLower();
}

// Warns when the program file on the server is another version than the local one.
void TLogin::WarnOfOtherProgramFile()
{
  // The comparison goes by the files' modification times, not by a version number. A missing file
  // on the server gives no message, and the login goes on in either case.
  const QFileInfo local(QCoreApplication::applicationFilePath());
  const QFileInfo onServer(QDir(fData.FServerPath).filePath(QStringLiteral("bin/") + local.fileName()));
  if (onServer.exists() && onServer.lastModified() != local.lastModified())
    ShowMessageOrLog(QStringLiteral("Die Programmdatei auf dem Server (") + onServer.filePath()
                     + QStringLiteral(") ist eine andere Version als die lokale Datei (") + local.filePath()
                     + QStringLiteral(")\r\n\r\n")
                     + QStringLiteral("Sie sollten sicher stellen, dass Sie immer die neueste Version auf Ihrer "
                                      "lokalen Arbeitsstation verwenden.\r\n")
                     + QStringLiteral("Wir empfehlen die lokale Version mit der Version auf dem Server zu "
                                      "überschreiben.\r\n\r\n")
                     + QStringLiteral("Fragen Sie im Zweifelsfall Ihren Systemadministrator."));
}

// The hosted servers' password suffix (not for the superuser).
void TLogin::AddHostedPasswordSuffix()
{
  // The typed password is kept beside the extended one: OpenSession measures its length, and
  // SetSessionLoginValues stores it in the session.
  const TnoxGlobals& session = *noxGlobals;
  if ((session.ZRDatacenter() || session.ZRDemo()) && !fData.FUsePostgres) {
    Param("rawpassword") = Param("password");
    Param("password") = Param("password") + kHostedPasswordSuffix;
  }
}

// Turns an alias in FServer into the configured address and sets the matching flags. Returns an
// empty text on success, else the message that ends the attempt. A name that is no alias stays and
// is connected to as typed, apart from the replacement of former addresses.
QString TLogin::ResolveServerAlias()
{
  TnoxGlobals& session = *noxGlobals;
  // A retry may name another server, so nothing of the last attempt's alias may remain.
  session.SetZRDatacenter(false);
  session.SetZRDemo(false);
  fData.fZRDeveloper = false;
  fData.fServerIP.clear();
  fData.fServerPort = 0;

  const QSettings settings = ProgramSettings();
  // The setting gets the same form as the typed server name, without blanks and in lower case, so
  // the two can be compared. A missing setting gives an empty text.
  const auto configured = [&settings](const QString& name) {
    return settings.value(QStringLiteral("Server/") + name).toString().remove(QLatin1Char(' ')).toLower();
  };
  QString refusal;
  // Takes the address of the alias's setting ("host,port") for the connection and the probe.
  const auto useAddress = [&](const QString& name) {
    const QString value = configured(name);
    // The callers set their hosted or developer flag only on true, so without an address no flag
    // is set and Login stops with this text.
    if (value.isEmpty()) {
      refusal = QStringLiteral("Für den Server \"") + fData.FServer
                + QStringLiteral("\" ist keine Adresse eingestellt.\r\nBitte tragen Sie in den Einstellungen unter "
                                 "\"Server/")
                + name + QStringLiteral("\" die Adresse und den Port ein (Adresse,Port).");
      return false;
    }
    // A setting "host1,5433" fills the probe's address and port and also becomes the new FServer.
    // ConnectionParams takes FServer apart again, so the form with a comma must be kept.
    const TServerAddress address = ServerAddress(value);
    fData.fServerIP = address.Host;
    fData.fServerPort = address.Port;
    fData.FServer = address.Host + QLatin1Char(',') + QString::number(address.Port);
    return true;
  };

  const QString text = fData.FServer;
  const QString vpn = configured(QStringLiteral("DatacenterVPN"));
  // The port stays 0 here, so the ping of the information window falls back to the connection's
  // own port.
  if (text == QStringLiteral("(local)")) {
    fData.FServer = QStringLiteral("127.0.0.1");
    fData.fServerIP = fData.FServer;
  } else if (text == QStringLiteral("zrdatacenter") || text == QStringLiteral("datacenter")) {
    if (useAddress(QStringLiteral("Datacenter")))
      session.SetZRDatacenter(true);
  } else if (text == QStringLiteral("zrdatacenter_vpn")) {
    if (useAddress(QStringLiteral("DatacenterVPN")))
      session.SetZRDatacenter(true);
  } else if (text == QStringLiteral("zrdeveloper_vpn") || text == QStringLiteral("zrdeveloper")) {
    if (useAddress(QStringLiteral("Developer")))
      fData.fZRDeveloper = true;
  } else if (!vpn.isEmpty() && text == vpn) {
    // The user typed the VPN address itself. FServer already holds it and stays; only the probe's
    // values and the hosted flag are added.
    const TServerAddress address = ServerAddress(text);
    fData.fServerIP = address.Host;
    fData.fServerPort = address.Port;
    session.SetZRDatacenter(true);
  } else if (text == QStringLiteral("zrdemo")) {
    // The demo shares the hosted server's address and sets both flags. Code that tells the two
    // apart must ask for the demo first, as MainWindowCaption does.
    if (useAddress(QStringLiteral("Datacenter"))) {
      session.SetZRDemo(true);
      session.SetZRDatacenter(true);
    }
  } else {
    // Former addresses of the hosted server still typed by some users lead to its current one.
    const QString current = ServerAddress(configured(QStringLiteral("Datacenter"))).Host;
    if (!current.isEmpty())
      for (const QString& name : {QStringLiteral("DatacenterAlt1"), QStringLiteral("DatacenterAlt2")})
        if (const QString former = configured(name); !former.isEmpty())
          fData.FServer.replace(former, current);
  }
  return refusal;
}

// Carries an attempt from the collected values to a checked session. The login kind is determined
// before the retry flag is set, because it depends on that flag.
int TLogin::Connect()
{
  TnoxGlobals& session = *noxGlobals;
  // the operating-system user only on the first call
  const bool osLogin = Param("winauth") == QStringLiteral("1") && !fData.FLoginIsSecondTry;
  const TnoxConnectionParams params = ConnectionParams(osLogin);
  // Saved before connecting, so the values of a refused attempt are there at the next start as
  // well.
  RememberSettings();
  // every later call is a retry
  fData.FLoginIsSecondTry = true;
  // Only hosted logins are probed, since the probe needs the address and port that the alias has
  // set.
  if (session.ZRDatacenter() && !HostedServerReachable())
    return LoginAbbruch;
  if (const int opened = OpenSession(params, osLogin); opened != LoginErfolg)
    return opened;

  // The value set beforehand holds if the step breaks off. The session is then closed, because the
  // checks after the connect did not finish.
  int ergebnis = LoginAbbruch;
  if (!RunStep([&] { ergebnis = AfterConnect(); })) {
    session.Disconnect();
    return LoginAbbruch;
  }
  return ergebnis;
}

// How the server authenticates and the connection's values.
TnoxConnectionParams TLogin::ConnectionParams(bool osLogin)
{
  // For an operating-system login the role is the part before "@" in the first argument, so
  // "user1@filmdb" logs in as "user1"; without an "@" it is the name of the system's user. That
  // name replaces the one taken from the dialog or settings.
  QString role = Param("user");
  if (osLogin) {
    const QString userdb = Param("userdb");
    role = userdb.contains(QLatin1Char('@')) ? userdb.left(userdb.indexOf(QLatin1Char('@'))) : GetWindowsUserName();
    fData.fUserName = role;
  }
  fData.ComputerName = GetWindowsComputerName();

  const TServerAddress address = ServerAddress(fData.FServer);
  TnoxConnectionParams params;
  params.Host = address.Host;
  params.Port = address.Port;
  params.Database = Param("db");
  params.User = role;
  // An operating-system login sends no password, even if one was given on the command line.
  params.Password = osLogin ? QString() : Param("password");
  params.ComputerName = fData.ComputerName;
  return params;
}

// Remembered for the next start.
void TLogin::RememberSettings()
{
  // The names saved do not include the password, so it does not reach the settings file. The port
  // is part of the server text.
  QSettings settings = ProgramSettings();
  // Only what changed: every write rewrites the settings file, and most starts change nothing.
  for (const QString& name : kSettingsNames) {
    const QString value = Param(name.toLatin1().constData());
    // A missing key and an empty value both read as an empty string; the test with contains makes
    // sure that an empty value is written once.
    if (!settings.contains(name) || settings.value(name).toString() != value)
      settings.setValue(name, value);
  }
}

// The hosted server must be reachable before its login is tried.
bool TLogin::HostedServerReachable()
{
  // Opens a plain TCP connection and closes it again, without any database login. A blocked port
  // thus gets a message that names address and port.
  QTcpSocket probe;
  probe.connectToHost(fData.fServerIP, static_cast<quint16>(fData.fServerPort));
  if (!probe.waitForConnected(kProbeTimeoutMs)) {
    ShowMessageOrLog(QStringLiteral("Der ZRDatacenter Server ist nicht erreichbar.\r\nBitte überprüfen Sie Ihre "
                                    "Firewall Einstellungen für IP ")
                     + fData.fServerIP + QStringLiteral(" und den Port ") + QString::number(fData.fServerPort));
    return false;
  }
  probe.disconnectFromHost();
  return true;
}

// Connects: LoginErfolg when the session is open, else how the attempt ends. A database in
// maintenance ends the program; a hosted password must be long enough. A refusal is judged by the
// server's state, never by the language of its message.
int TLogin::OpenSession(const TnoxConnectionParams& params, bool osLogin)
{
  // Failures fall into four groups: a failed statement, an unanswered connection, a refused login
  // and any other exception. What can be put right in the dialog leads to a repeat; a server that
  // does not answer ends the login.
  TnoxGlobals& session = *noxGlobals;
  try {
    session.Connect(params);
    // Any value other than 0 means maintenance. The session is closed before the message, so it
    // does not stay connected while the box is open.
    if (ExecSQL(QStringLiteral("SELECT Wartung FROM DB")) != 0) {
      session.Disconnect();
      ShowMessageOrLog(kWartung);
      noxExit(0);
      return LoginAbbruch;
    }
    // The typed password is measured, since the suffix would lengthen it: seven characters are
    // refused here, eight pass. After the change dialog the attempt ends, and LoginLoop does not
    // start another.
    if (session.ZRDatacenter() && !fData.FUsePostgres && Param("rawpassword").size() < 8) {
      noxFormServices().ShowMessage(QStringLiteral("Das Passwort muss mindestens 8 Zeichen lang sein und wenigstens "
                                                   "eine Zahl enthalten\r\nSie können das Passwort jetzt ändern."));
      PasswortAendern(fData);
      return LoginAbbruch;
    }
  } catch (const ENoxDatabaseError& error) {
    // A connection error has no statement; class 08 means that no server answered.
    if (!error.Sql().isEmpty()) {
      noxFormServices().ShowDatabaseError(QString(), error);
      return LoginWiederholen;
    }
    if (error.SqlState().startsWith(QStringLiteral("08"))) {
      ShowMessageOrLog(QStringLiteral("Der PostgreSQL Server ist nicht erreichbar.\r\nBitte überprüfen Sie die "
                                      "Firewall Einstellungen oder den Eintrag \"Server\" in der "
                                      "Anmeldung/Erweitert.\r\n(Fehler: ")
                       + error.SqlState() + QLatin1Char(')'));
      return LoginAbbruch;
    }
    // A typed login can be corrected in the next dialog, so it is repeated; a refused
    // operating-system login ends the attempt.
    ShowMessageOrLog(LoginRefusalText(error.SqlState(), error.ServerText(), params.Database));
    return osLogin ? LoginAbbruch : LoginWiederholen;
  } catch (const std::exception& error) {
    noxFormServices().ShowDatabaseError(QString(), error);
    return LoginWiederholen;
  }
  return LoginErfolg;
}

namespace {

// Runs before the other steps because SetVatDefaults later asks the session for the customer
// number. A database error shows its state and the server's text, another program error its own
// message; both end the login.
bool TakeCustomer(const TLoginFacts& facts)
{
  try {
    noxGlobals->SetNoxKundennummer(facts.Kundennummer());
  } catch (const ENoxDatabaseError& error) {
    ShowMessageOrLog(QStringLiteral(" Fehler: ") + error.SqlState() + QLatin1Char(' ') + error.ServerText());
    return false;
  } catch (const ENoxError& error) {
    ShowMessageOrLog(error.Message());
    return false;
  }
  return true;
}

// Who the user is.
void TakeUser(TVerleihData& data, const TLoginFacts& facts)
{
  // The distributor's name taken here is needed later, for the version text and the session's
  // customer name.
  TnoxGlobals& session = *noxGlobals;
  data.VerleihName = session.Verleihname();
  session.SetUserIsAdmin(facts.IsAdmin());
  session.SetUserIsZRAdmin(facts.IsZRAdmin());
}

// A complete installation: every trigger there and enabled.
bool InstallationComplete(const TLoginFacts& facts, const QString& database)
{
  // The verdict comes from the database function; the two counts are passed on as text for the
  // message alone.
  const TLoginFacts::TCheck check = facts.InstallCheck();
  if (check.Ok)
    return true;
  ShowMessageOrLog(QStringLiteral("Die Datenbank \"") + database + QStringLiteral("\" ")
                   + QStringLiteral("ist auf dem Server nicht korrekt installiert.\r\n\r\n")
                   + QStringLiteral("Anzahl der vorhandenen Trigger: ") + check.First + QStringLiteral("\r\n")
                   + QStringLiteral("Anzahl der benötigten Trigger: ") + check.Second + QStringLiteral("\r\n\r\n")
                   + QStringLiteral("Das Programm kann nicht gestartet werden"));
  return false;
}

// German sorting and case rules.
bool GermanCollation(const TLoginFacts& facts)
{
  const TLoginFacts::TCheck check = facts.LocaleCheck();
  if (check.Ok)
    return true;
  // A missing collation is added to the locale that was found, so the message can read "de-DE,
  // ohne Sortierung noxCOLLATION".
  QString found = check.First;
  if (check.Second.toInt() != 1)
    found += QStringLiteral(", ohne Sortierung noxCOLLATION");
  ShowMessageOrLog(QStringLiteral("Die Spracheinstellung der Datenbank muss in PostgreSQL (ICU-Locale der "
                                  "Datenbank und Sortierung noxCOLLATION) auf \"Deutsch\" eingestellt "
                                  "sein.\r\nIm Moment eingestellt: \"")
                   + found + QLatin1Char('"'));
  return false;
}

void TakeRoles(const TLoginFacts& facts)
{
  TnoxGlobals& session = *noxGlobals;
  // Emptied first, so that roles of an earlier login do not remain. The names are stored in upper
  // case, and a lookup must use that form.
  session.Rolelist().clear();
  for (const QString& role : facts.Roles())
    session.Rolelist().append(role.toUpper());
}

void SetVatDefaults(const TLoginFacts& facts)
{
  // For customers other than the one tested below, the default and the full rate get fixed keys,
  // which replace the full rate's key just read. The half rate's key comes from the database for
  // everyone.
  TnoxGlobals& session = *noxGlobals;
  session.MwStVollID = facts.MwStVollID();
  session.MwStHalbID = facts.MwStHalbID();
  // the customer whose VAT defaults differ
  if (session.noxKundennummer() == kKundeHansekino) {
    session.MwStDefaultID = facts.MwStDefaultID();
  } else {
    session.MwStDefaultID = 1;
    session.MwStVollID = 5;
  }
}

} // namespace

// Checks the database and fills the session; any failed check returns LoginAbbruch. The order is
// deliberate: the customer number comes first, the checks follow, and the session's values are set
// only when all of them have passed. Caption, customer and user are already set by then.
int TLogin::AfterConnect()
{
  TnoxGlobals& session = *noxGlobals;
  session.MainFormCaption = MainWindowCaption();
  // The combined statement runs here, once, and the steps below read from its result.
  const TLoginFacts facts(fData);
  if (!TakeCustomer(facts))
    return LoginAbbruch;
  TakeUser(fData, facts);
  // maintenance may have begun since the connect
  if (facts.Wartung() != 0) {
    session.Disconnect();
    ShowMessageOrLog(kWartung);
    return LoginAbbruch;
  }
  // The first failing check shows its message and the remaining ones are not run, so the user sees
  // one cause at a time.
  if (!VersionCheck(facts.Versions()) || !InstallationComplete(facts, Param("db")) || !GermanCollation(facts))
    return LoginAbbruch;
  // the distributor's logo beside the program's working folder
  const QString logo = QDir::current().filePath(QStringLiteral("Logo.bmp"));
  // Without the file the logo is a null image, which also replaces one from an earlier login.
  fData.LogoImage = QFileInfo::exists(logo) ? QImage(logo) : QImage();
  // The bare version is put aside before the distributor's name is appended, because the session's
  // program version is to be stored without it.
  const QString plainVersion = fData.Version;
  fData.Version = fData.Version + QStringLiteral(" - ") + fData.VerleihName;
  fData.FDBName = facts.DBName();
  TakeRoles(facts);
  SetSessionLoginValues(plainVersion);
  SetVatDefaults(facts);
  // The customer's plugin comes last, when the session's values are in place. A failed load is
  // undone before the login is given up.
  if (!LoadCustomerPlugin()) {
    UnloadCustomerPlugin();
    return LoginAbbruch;
  }
  return LoginErfolg;
}

// Builds version, server, database and user into the main window's title. The demo must be tested
// before the hosted server, since a demo login carries both flags.
QString TLogin::MainWindowCaption()
{
  const TnoxGlobals& session = *noxGlobals;
  const QString v = session.VersionWithMinor();
  const QString database = Param("db");
  QString caption;
  if (session.ZRDemo())
    caption = QStringLiteral("Mirandol ") + v + QStringLiteral(" - Mirandol DEMO.") + session.Connection().userName();
  else if (session.ZRDatacenter())
    caption = QStringLiteral("Mirandol ") + v + QStringLiteral(" - zrdatacenter") + kDatacenterNummer + QLatin1Char('.')
              + database + QLatin1Char('.') + session.Username();
  else if (fData.fZRDeveloper)
    caption = QStringLiteral("Mirandol ") + v + QStringLiteral(" - ZRDEVELOPER - ") + database + QLatin1Char('.')
              + session.Username();
  else
    caption = QStringLiteral("Mirandol ") + v + QStringLiteral(" - ") + fData.FServer + QLatin1Char('.') + database
              + QLatin1Char('.') + session.Username();
  if (session.MailTest())
    caption += QStringLiteral(" - MAILTEST");
  return caption;
}

// The session's login values.
void TLogin::SetSessionLoginValues(const QString& plainVersion)
{
  TnoxGlobals& session = *noxGlobals;
  // The cache module may not exist; when it does, it gets the session before the login ends.
  if (Cache)
    Cache->SetConnection(&session);
  session.SetServername(Param("server"));
  // The name above is the server text as entered or configured, while this value is the resolved
  // one and can hold "host,port".
  session.SetServerIP(fData.FServer);
  session.SetInstanzname(Param("instance"));
  session.SetDatenbankname(Param("db"));
  // On a hosted server this is the password as typed, without the suffix; elsewhere there is no
  // raw password and the normal one is used.
  session.SetPasswort(Param("rawpassword").isEmpty() ? Param("password") : Param("rawpassword"));
  session.SetComputername(fData.ComputerName);
  session.SetProgrammversion(plainVersion);
  // This is the version the program expects, the same value that VersionCheck compares with, and
  // not the one read from the database.
  session.SetDatenbankversion(fData.DBVersion);
  session.SetServerpfad(fData.FServerPath);
  const QString programFile = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  // An empty server path must give an empty result; QDir would otherwise take it as the current
  // folder and produce a relative path.
  session.SetServerdateipfad(
      fData.FServerPath.isEmpty() ? QString() : QDir(fData.FServerPath).filePath(QStringLiteral("bin/") + programFile));
  session.SetServerreportspfad(
      fData.FServerPath.isEmpty() ? QString() : QDir(fData.FServerPath).filePath(QStringLiteral("Reports")));
  session.SetNoxKundenname(fData.VerleihName);
}

// Decides whether program and database fit together. An equal ZRVersion passes at once, an unequal
// one only if DBVersion matches. A database without a ZRVersion is judged by DBVersion alone.
bool TLogin::VersionCheck(const QPair<QString, QString>& versions)
{
  TnoxGlobals& session = *noxGlobals;
  const auto& [dbVersion, zrVersion] = versions;

  if (zrVersion.isEmpty()) {
    if (dbVersion == fData.DBVersion)
      return true;
    ShowMessageOrLog(QStringLiteral("Die Version ihrer Datenbank lautet V") + dbVersion
                     + QStringLiteral(".\r\nBenötigt wird jedoch V") + fData.DBVersion
                     + QStringLiteral(".\r\nBitte wenden Sie sich an Ihren Systemadministrator.\r\n\r\n")
                     + QStringLiteral("Info für den Systemadminstrator:\r\n\r\n")
                     + QStringLiteral("Überprüfen Sie, ob im Mirandol - Forum eine neuere Version des Programms "
                                      "vorhanden ist, und ob diese Ihrer Datenbank-Versionsnummer entspricht."));
    return false;
  }
  if (zrVersion == fData.ZRVersion)
    return true;
  // Both versions differ, so the program cannot work with this database. A silent run gets a plain
  // message, because the update form would wait for a user.
  if (dbVersion != fData.DBVersion) {
    const QString program = ShortVersion(fData.ZRVersion);
    const QString needed = ShortVersion(zrVersion);
    if (session.SilentMode) {
      ShowMessageOrLog(QStringLiteral("Sie verwenden Mirandol Version ") + program
                       + QStringLiteral(". Die Datenbank benötigt aber die Version ") + needed);
    } else {
      ShowUpdateForm(
          QStringLiteral("Versionskonfilikt"),
          QStringLiteral("<size=12>Auf Ihrem Rechner ist Mirandol Version <b>") + program
              + QStringLiteral(" </b>installiert.<br>Um auf Ihre Datenbank zugreifen zu können, benötigen Sie aber die "
                               "Version <b>")
              + needed + QStringLiteral("</b>.</size><br><br>")
              + QStringLiteral("<size=9>Bitte installieren Sie die passende Mirandol Version auf Ihrem Arbeitsplatz. ")
              + QStringLiteral("Verwenden Sie hierzu unser Setup Programm. Falls Sie es noch nicht getan haben, können "
                               "Sie es hier herunterladen:"),
          kUpdateLowerText.arg(needed), QStringLiteral("Schließen"));
    }
    return false;
  }
  // The database structure fits and only the program version differs, so the login goes on. A
  // database that names 6.501.3 shows the hint to a program 6.501.1; in the opposite case nothing
  // is shown.
  if (TVerleihData::IsVersionAtLeast(zrVersion, fData.ZRVersion) && !session.SilentMode)
    ShowUpdateForm(
        QString(),
        QStringLiteral("Es gibt eine neuere Mirandol Version (") + zrVersion
            + QStringLiteral(") Sie verwenden die Version ") + fData.ZRVersion + QStringLiteral("<br><br>")
            + QStringLiteral("<b>Sie können trotzdem mit der vorhandenen Version weiterarbeiten.</b><br><br>")
            + QStringLiteral("Sie sollten jedoch sicher stellen, dass Sie immer die neueste Version auf "
                             "Ihrer lokalen Arbeitsstation verwenden.")
            + QStringLiteral("Fragen Sie im Zweifelsfall Ihren Systemadministrator."),
        kUpdateLowerText.arg(ShortVersion(zrVersion)), QStringLiteral("Weiter"));
  return true;
}

// Returns true with an open session and false when the program should not start. The same TLogin
// and data serve all attempts, which is how typed values and the retry flag carry over.
bool LoginLoop(TVerleihData& data, const TnoxCommandLine& commandLine)
{
  TLogin login(data, commandLine);
  for (;;) {
    const int result = login.Login();
    if (result == LoginErfolg)
      return true;
    // A silent run stops after its first failure, because nobody could correct the values and the
    // loop would not end.
    if (result == LoginAbbruch || noxGlobals->SilentMode)
      return false;
  }
}
