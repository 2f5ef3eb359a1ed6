#pragma once
// The program's data module: the versions this program needs, what the login learnt about the
// server and the user, and the small routines the windows and scripts call on the session's one
// connection (role and version tests, report templates, row clone, combo boxes, server time).
// The program layer's login fills it; the session (`noxGlobals`) keeps owning the connection.

#include <QtCore/QDateTime>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <memory>

class QComboBox;
class QLockFile;
class TnoxBetrag;
class TnoxSatz;

// The hosted servers store every password but the superuser's with this suffix.
inline const QString kHostedPasswordSuffix = QStringLiteral("#4QW7TMH2P");

class TVerleihData : public QObject
{
  Q_OBJECT
  Q_PROPERTY(bool AltDruck MEMBER AltDruck)
  Q_PROPERTY(QDateTime AktuelleSpielwoche READ AktuelleSpielwoche)
  Q_PROPERTY(QString Server READ Server)
  Q_PROPERTY(QString ServerPath READ ServerPath)
  Q_PROPERTY(QString LocalPath READ LocalPath)
  Q_PROPERTY(QString ReportPath READ ReportPath)
  Q_PROPERTY(QString DBName READ DBName WRITE SetDBName)
  Q_PROPERTY(QDateTime ServerNow READ ServerNow)
  Q_PROPERTY(QDate ServerDate READ ServerDate)
  Q_PROPERTY(int VerleihID MEMBER FVerleihID)
  Q_PROPERTY(bool ZRDeveloper MEMBER fZRDeveloper)
  Q_PROPERTY(bool UsePostgres MEMBER FUsePostgres)
  Q_PROPERTY(QString VerleihListSQL READ VerleihListSQL)

public:
  // The program's version, and the database version it needs (compared as text with table DB).
  static inline const QString kVersion = QStringLiteral("6.501.1");
  static inline const QString kDBVersion = QStringLiteral("6.501.0");

  explicit TVerleihData(QObject* parent = nullptr);
  ~TVerleihData() override;

  // ---- what the login fills --------------------------------------------------------------------
  QString Version;   // kVersion; after a login " - " and the distributor's name are appended
  QString DBVersion; // kDBVersion
  QString ZRVersion; // kVersion as taken at creation, compared with column DB.ZRVersion
  QString FServer;   // resolved server text of the connection: blanks removed, lower case
  QString fServerIP;
  int fServerPort = 0;
  QString FServerPath; // server path from the login dialog, without a trailing separator
  QString FDBName;     // dbo.getdbname() as read at login
  QString fUserName;   // login name; the operating-system user's name with an OS login
  QString AliasName;   // database name from the first command-line argument
  QString ComputerName;
  QString VerleihName; // the distributor's name
  QImage LogoImage;    // null unless "Logo.bmp" exists
  bool FLoginIsSecondTry = false;
  QMap<QString, QString> fZRParams;  // the login's parameter list (userdb, user, db, server, ...)
  bool FUsePostgres = false;         // the superuser login "postgres" (any case)
  bool fZRDeveloper = false;         // the developer server alias was used
  std::unique_ptr<QLockFile> FMutex; // held while the process runs; nothing waits on it
  QStringList FTBNrList;
  int FVerleihID = -1;
  bool LoginError = false;
  bool AltDruck = false;

  // ---- properties --------------------------------------------------------------------------
  QDateTime AktuelleSpielwoche() const; // first day of the current play week of country 1
  QString Server() const { return FServer; }
  QString ServerPath() const { return FServerPath; }
  QString LocalPath() const;  // the folder above the program's folder
  QString ReportPath() const; // GetUserDataFolder()/Reports
  QString DBName() const { return FDBName; }
  void SetDBName(const QString& name);
  QDateTime ServerNow() const;
  QDate ServerDate() const;
  QString VerleihListSQL() const;

  // ---- role and version tests --------------------------------------------------------------
  // A superuser, or the owner of the current database or a member of its owner.
  bool IsAdmin() const;
  // A member of role zradmin; false when that role does not exist.
  bool IsZRAdmin() const;
  // "6.501.10" is newer than "6.501.9"; a missing or non-numeric part counts as 0.
  static bool IsVersionAtLeast(const QString& a, const QString& b);
  // The engagement has a not-cancelled engagement in the following week.
  bool IsProlongiert(int TBNr, int TBWoche, int TBJahr) const;

  // ---- job log and report templates ---------------------------------------------------------
  // Deletes job-log rows older than 14 days.
  void PurgeUserLog() const;
  // Writes the templates of table Files below ReportPath() (Benutzer: ReportPath()/Benutzer), the
  // newest row per target, read-only; a "\" in a stored name becomes a sub-folder. A given name is
  // compared whole, never as a pattern. Returns the local path of the named template, or "" when no
  // name was given or no row has it. Errors are shown through the failure route (RunStep); files
  // written stay.
  QString DownloadRaveReportTemplates4Quibrant(const QString& AFileName, bool Benutzer, bool Overwrite) const;

  // ---- SQL monitor -------------------------------------------------------------------------
  // Formats a traced statement into the monitor's sink (set by the main window).
  void MSSQLMonitorSQL(const QString& text, const QVariantList& params) const;

  // ---- rows, combo boxes, helpers ----------------------------------------------------------
  // Copies one row under the name "Kopie von <name>" in one statement (every column but the key and
  // the computed ones); returns the new key, 0 when there is no row with the key. Raises on failure,
  // and then nothing was inserted.
  int CloneDataRow(const QString& tablename, const QString& IDFieldname, const QString& NameFieldname, int ID) const;
  static void FillComboBox(QComboBox* Combo, const QString& SQL);
  static int ComboBoxSetID(QComboBox* Combobox, int SetId);
  static int ComboBoxGetID(const QComboBox* Combobox);
  // The film rent: the guarantee when it is larger than net x rate, else net x rate, in cents.
  static TnoxBetrag FilmmieteRechnen(const TnoxBetrag& Kasse, const TnoxBetrag& FFA, const TnoxBetrag& MwStEnthalten,
                                     const TnoxSatz& LMSatz, const TnoxBetrag& LMGarantie);
  int ExecSQLDLL(const QString& SQL) const;
  void ExecSQLDirectDLL(const QString& SQL) const;
  static QString CreateGUID(); // braced, as "{xxxxxxxx-...}"
  void WriteDebugInfo(const QString&) const {}
  void SetDebugMode(bool) const {}
};

// The data module of the process; the program block creates it after the session.
extern TVerleihData* VerleihData;
