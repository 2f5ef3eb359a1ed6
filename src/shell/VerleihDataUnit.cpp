/*
 * Implements the data module that windows and scripts use for role tests, version comparison,
 * report templates, row copies and combo boxes. Database work runs on the session behind
 * noxGlobals, so that session must exist before a method with a query is called; only the
 * constructor copes without it. Template download is the longest path: it selects rows from table
 * Files, maps their stored names to local paths and writes the files read-only. The combo box
 * helpers share one convention, that ID 0 means no selection.
 */
#include "shell/VerleihDataUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxSqlMonitor.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/FilmmieteUnit.h"
#include "shell/core/SpielwocheUnit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QSet>
#include <QtCore/QUuid>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QComboBox>

#include <algorithm>

TVerleihData* VerleihData = nullptr;

TVerleihData::TVerleihData(QObject* parent)
    : QObject(parent), Version(kVersion), DBVersion(kDBVersion), ZRVersion(kVersion)
{
  setObjectName(QStringLiteral("VerleihData"));
  // Without a session the version is simply not passed on, so the module can also be created
  // before or without noxGlobals.
  if (noxGlobals)
    noxGlobals->SetProgrammversion(Version);
  // Marks that a Mirandol process runs for this user; a second one is not kept away by it.
  FMutex = std::make_unique<QLockFile>(
      QDir(QDir::tempPath()).filePath(QStringLiteral("Mirandol-%1.lock").arg(GetWindowsUserName())));
  // With 0 a lock does not count as stale because of its age, so a program that stays open for
  // hours keeps its mark.
  FMutex->setStaleLockTime(0);
  // A timeout of 0 makes this return at once. The result is not needed, as a second process
  // carries on without the lock.
  FMutex->tryLock(0);
}

// Defined here because the header only declares QLockFile, and the unique_ptr needs the complete
// type to delete it.
TVerleihData::~TVerleihData() = default;

bool TVerleihData::IsVersionAtLeast(const QString& a, const QString& b)
{
  // Packs the first three parts into one number: 6.501.10 gives 65010010 and 6.501.9 gives
  // 65010009. The order holds while the second part stays below 1000 and the third below 10000;
  // further parts are ignored.
  const auto value = [](const QString& version) {
    const QStringList parts = version.split(QLatin1Char('.'));
    const auto part = [&parts](int i) { return i < parts.size() ? parts[i].trimmed().toLongLong() : 0LL; };
    return part(0) * 10000000LL + part(1) * 10000LL + part(2);
  };
  return value(a) >= value(b);
}

bool TVerleihData::IsAdmin() const
{
  // session_user is the role that logged in, so a SET ROLE during the session does not change the
  // answer.
  return ExecSQL(QStringLiteral("SELECT (r.rolsuper OR pg_has_role(session_user, d.datdba, 'MEMBER'))::int "
                                "FROM pg_roles r, pg_database d "
                                "WHERE r.rolname = session_user AND d.datname = current_database()"))
         != 0;
}

bool TVerleihData::IsZRAdmin() const
{
  // The inner SELECT finds no row when the role does not exist and yields NULL, which COALESCE
  // turns into 0. Asking pg_has_role for the role by name would raise an error instead.
  return ExecSQL(QStringLiteral("SELECT COALESCE((SELECT pg_has_role(session_user, oid, 'MEMBER')::int "
                                "FROM pg_roles WHERE rolname = 'zradmin'), 0)"))
         != 0;
}

void TVerleihData::SetDBName(const QString& name)
{
  if (name != FDBName)
    FDBName = name;
}

// ---- properties ----------------------------------------------------------------------------

QDateTime TVerleihData::AktuelleSpielwoche() const
{
  return AktuellerSpielwochenbeginn(1);
}

QString TVerleihData::LocalPath() const
{
  // cleanPath resolves the ".." in the text of the path: /opt/app/bin gives /opt/app.
  return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("..")));
}

QString TVerleihData::ReportPath() const
{
  return QDir(GetUserDataFolder()).filePath(QStringLiteral("Reports"));
}

QDateTime TVerleihData::ServerNow() const
{
  return GetServerDateTime(true);
}

QDate TVerleihData::ServerDate() const
{
  return GetServerDate();
}

QString TVerleihData::VerleihListSQL() const
{
  return noxGlobals->VerleihListSQL();
}

// ---- role and version tests --------------------------------------------------------------

bool TVerleihData::IsProlongiert(int TBNr, int TBWoche, int TBJahr) const
{
  return ExecSQL(QStringLiteral("SELECT count(EinsatzID) FROM Einsatz "
                                "WHERE TBNr = ? AND TBWoche = ? AND TBJahr = ? AND Stornodatum IS NULL"),
                 {TBNr, TBWoche + 1, TBJahr})
         > 0;
}

// ---- job log and report templates ---------------------------------------------------------

void TVerleihData::PurgeUserLog() const
{
  // The cut-off comes from the database server's clock, so a wrong clock on the workstation cannot
  // delete newer rows.
  ExecSQLCommand(QStringLiteral("DELETE FROM Protokoll WHERE Zeitstempel < localtimestamp - interval '14 days'"));
}

QString TVerleihData::DownloadRaveReportTemplates4Quibrant(const QString& AFileName, bool Benutzer, bool) const
{
  // The stored names are Windows paths below "Reports\" or "Reports\Benutzer\". With ESCAPE '' the
  // backslash is an ordinary character of the folder patterns; a given name is compared whole, so
  // that "%", "_" or a quote in it stand for themselves.
  const QString prefix = Benutzer ? QStringLiteral("Reports\\Benutzer\\") : QStringLiteral("Reports\\");
  QString sql;
  QVariantList params;
  if (!AFileName.isEmpty()) {
    // The cast to citext makes the comparison ignore case, so several rows whose names differ only
    // in case can come back.
    sql = QStringLiteral("SELECT Filename, DATA FROM Files WHERE Filename = ?::citext ORDER BY FileID DESC");
    params << QVariant(prefix + AFileName);
  } else if (Benutzer) {
    sql = QStringLiteral("SELECT Filename, DATA FROM Files WHERE Filename LIKE 'Reports\\Benutzer\\%' ESCAPE '' "
                         "ORDER BY FileID DESC");
  } else {
    // The first pattern also matches names below the Benutzer folder, so these have to be excluded
    // again.
    sql = QStringLiteral("SELECT Filename, DATA FROM Files WHERE Filename LIKE 'Reports\\%' ESCAPE '' "
                         "AND NOT Filename LIKE 'Reports\\Benutzer\\%' ESCAPE '' ORDER BY FileID DESC");
  }

  const QDir folder(Benutzer ? QDir(ReportPath()).filePath(QStringLiteral("Benutzer")) : ReportPath());
  // Declared outside the step so that the path found inside it is still there for the return.
  QString result;
  RunStep([&] {
    QSqlQuery query = noxGlobals->Run(sql, params);
    // Rows come newest first; an older row of a target already written is skipped. The database
    // compares names without regard to case, and so does this.
    QSet<QString> written;
    while (query.next()) {
      // Cuts off the folder prefix: Reports\Benutzer\Kino\Plan with Benutzer set leaves Kino\Plan,
      // which becomes Kino/Plan below the target folder.
      const QString relative = query.value(0).toString().mid(prefix.size());
      const QStringList parts = relative.split(QLatin1Char('\\'));
      // A stored name must not lead out of the report folder.
      if (relative.isEmpty() || std::any_of(parts.begin(), parts.end(), [](const QString& part) {
            return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")
                   || part.contains(QLatin1Char('/'));
          }))
        throw ENoxError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.")
                            .arg(QDir::toNativeSeparators(folder.filePath(relative))));
      // On a file system that respects case, Liste and liste would be two files; the lower-case
      // key lets only the newer row through.
      const QString key = relative.toLower();
      if (written.contains(key))
        continue;
      written.insert(key);

      const QString target = folder.filePath(parts.join(QLatin1Char('/')));
      const QString targetFolder = QFileInfo(target).absolutePath();
      if (!QDir().mkpath(targetFolder))
        throw ENoxError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.")
                            .arg(QDir::toNativeSeparators(targetFolder)));
      // An earlier download left the file read-only, so write permission is restored before the
      // file is removed and written anew.
      if (QFileInfo::exists(target)) {
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
        QFile::remove(target);
      }
      SaveBlobToFile(query.value(1).toByteArray(), target, false);
      QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup
                                        | QFileDevice::ReadOther);
      // With a given name the first row written is the newest one, and its path is the answer.
      // Without a name the result stays empty although files were written.
      if (!AFileName.isEmpty() && result.isEmpty())
        result = target;
    }
  });
  return result;
}

// ---- rows, combo boxes, helpers ----------------------------------------------------------

int TVerleihData::CloneDataRow(const QString& tablename, const QString& IDFieldname, const QString& NameFieldname,
                               int ID) const
{
  // One INSERT ... SELECT ... RETURNING: the copy is named while it is inserted and its key is this
  // statement's own. Inside a caller's transaction a failure undoes only the copy.
  TTransactionScope transaction(*noxGlobals);
  // The cast to regclass raises an error for an unknown table name before anything is copied.
  const int newID = ExecSQL(QStringLiteral("SELECT dbo.fnCloneRow(?::regclass, ?, ?, ?)"),
                            {tablename, IDFieldname, NameFieldname, ID});
  transaction.Commit();
  return newID;
}

// The query must deliver the columns Bezeichnung and ID. An empty SQL text leaves just the entry
// for no selection, which carries the ID 0 and is selected at the end in either case.
void TVerleihData::FillComboBox(QComboBox* Combo, const QString& SQL)
{
  Combo->clear();
  Combo->addItem(QStringLiteral("<keine Auswahl>"), 0);
  if (!SQL.isEmpty()) {
    QSqlQuery query = noxGlobals->Run(SQL);
    const int text = query.record().indexOf(QStringLiteral("Bezeichnung"));
    const int id = query.record().indexOf(QStringLiteral("ID"));
    while (query.next())
      Combo->addItem(query.value(text).toString(), query.value(id).toInt());
  }
  Combo->setCurrentIndex(0);
}

// Selects the first entry with the ID and returns an index, not an ID. When no entry matches, the
// selection stays as it was and its index is returned, so the caller cannot take the result as
// proof of a match.
int TVerleihData::ComboBoxSetID(QComboBox* Combobox, int SetId)
{
  for (int i = 0; i < Combobox->count(); ++i)
    if (Combobox->itemData(i).toInt() == SetId) {
      Combobox->setCurrentIndex(i);
      break;
    }
  return Combobox->currentIndex();
}

// An empty box has no current data, which converts to 0, the same value as no selection.
int TVerleihData::ComboBoxGetID(const QComboBox* Combobox)
{
  return Combobox->currentData().toInt();
}

int TVerleihData::ExecSQLDLL(const QString& SQL) const
{
  return ExecSQLInt(SQL);
}

void TVerleihData::ExecSQLDirectDLL(const QString& SQL) const
{
  ExecSQLStatement(SQL);
}

QString TVerleihData::CreateGUID()
{
  return QUuid::createUuid().toString(QUuid::WithBraces);
}

void TVerleihData::MSSQLMonitorSQL(const QString& text, const QVariantList& params) const
{
  TnoxSqlMonitor::Monitor(text, params);
}

// Passes the values straight to Filmmiete, so a change to the calculation belongs there and not in
// this module.
TnoxBetrag TVerleihData::FilmmieteRechnen(const TnoxBetrag& Kasse, const TnoxBetrag& FFA,
                                          const TnoxBetrag& MwStEnthalten, const TnoxSatz& LMSatz,
                                          const TnoxBetrag& LMGarantie)
{
  return Filmmiete(Kasse, FFA, MwStEnthalten, LMSatz, LMGarantie);
}
