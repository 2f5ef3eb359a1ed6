#include "shell/VerleihDataUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QDir>
#include <QtCore/QLockFile>

TVerleihData* VerleihData = nullptr;

TVerleihData::TVerleihData(QObject* parent)
    : QObject(parent), Version(kVersion), DBVersion(kDBVersion), ZRVersion(kVersion)
{
  setObjectName(QStringLiteral("VerleihData"));
  if (noxGlobals)
    noxGlobals->SetProgrammversion(Version);
  // Marks that a Mirandol process runs for this user; a second one is not kept away by it.
  FMutex = std::make_unique<QLockFile>(
      QDir(QDir::tempPath()).filePath(QStringLiteral("Mirandol-%1.lock").arg(GetWindowsUserName())));
  FMutex->setStaleLockTime(0);
  FMutex->tryLock(0);
}

TVerleihData::~TVerleihData() = default;

bool TVerleihData::IsVersionAtLeast(const QString& a, const QString& b)
{
  const auto value = [](const QString& version) {
    const QStringList parts = version.split(QLatin1Char('.'));
    const auto part = [&parts](int i) { return i < parts.size() ? parts[i].trimmed().toLongLong() : 0LL; };
    return part(0) * 10000000LL + part(1) * 10000LL + part(2);
  };
  return value(a) >= value(b);
}

bool TVerleihData::IsAdmin() const
{
  return ExecSQL(QStringLiteral("SELECT (r.rolsuper OR pg_has_role(session_user, d.datdba, 'MEMBER'))::int "
                                "FROM pg_roles r, pg_database d "
                                "WHERE r.rolname = session_user AND d.datname = current_database()"))
         != 0;
}

bool TVerleihData::IsZRAdmin() const
{
  return ExecSQL(QStringLiteral("SELECT COALESCE((SELECT pg_has_role(session_user, oid, 'MEMBER')::int "
                                "FROM pg_roles WHERE rolname = 'zradmin'), 0)"))
         != 0;
}

void TVerleihData::SetDBName(const QString& name)
{
  if (name != FDBName)
    FDBName = name;
}
