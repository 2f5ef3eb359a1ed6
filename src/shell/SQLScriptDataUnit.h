#pragma once
// The SQL script module: runs scripts of several statements on the session's connection, for the
// batch statements of other routines and for the user administration's new logins.

#include <QtCore/QString>
#include <QtCore/QStringList>

class TSQLScriptData
{
public:
  // Runs the statements of `sql` one after the other in one transaction and stops at the first
  // that fails, raising its ENoxDatabaseError; nothing of the script stays then. Inside the
  // caller's transaction the script is a savepoint of it: a failure takes back the script's
  // statements and leaves the caller's work and transaction usable.
  void ExecSQLBatchDirect(const QString& sql);
  // True when the last script stopped at a failing statement.
  bool Error() const { return fError; }

  // Creates the login `aName` with the password `aPasswort` as a user of the program in database
  // `aDatabase`: member of zrrole, which holds the program's rights in the company data and reads
  // the archive and history schemas, and of pg_read_all_stats for the lists of sessions. All or
  // nothing in one transaction; a name that exists already creates nothing and raises the server's
  // message.
  void NeuenBenutzerAnlegen(const QString& aName, const QString& aPasswort, const QString& aDatabase);

  // The statements of a script, as SplitSQLStatements takes them apart.
  static QStringList SplitStatements(const QString& sql);

private:
  bool fError = false;
};

// The script module of the process; the program block creates it after the session.
extern TSQLScriptData* SQLScriptData;
