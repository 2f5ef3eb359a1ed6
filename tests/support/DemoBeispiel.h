#pragma once
// The demo's sample files, which its installation writes for the demo's weeks (fnDemoBoxofficeBeispiel,
// fnDemoETransferBeispiel): read from a test's database and saved as a user would find them. Both
// are files in ISO-8859-1, as the data service and the cinemas send them.

#include "framework/db/noxGlobalsUnit.h"
#include <QtCore/QFile>
#include <QtSql/QSqlQuery>

inline QString DemoBeispiel(const TnoxGlobals& session, const QString& funktion)
{
  QSqlQuery query = session.Run(QStringLiteral("SELECT %1()").arg(funktion));
  return query.next() ? query.value(0).toString() : QString();
}

// Saves the sample as `path`; false when it could not be written.
inline bool DemoBeispielDatei(const TnoxGlobals& session, const QString& funktion, const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(DemoBeispiel(session, funktion).toLatin1()) > 0 && file.flush();
}
