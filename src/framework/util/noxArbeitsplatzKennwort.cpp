/*
 * Keeps one scrambled password per database, record kind and record key in the program settings
 * and reads it back. Reading and writing build the settings path through the same helper, so both
 * depend on the session's database name at the time of the call.
 */
#include "framework/util/noxArbeitsplatzKennwort.h"

#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>

namespace {

QString Schluessel(const TArbeitsplatzKennwortSchluessel& schluessel)
{
  return QStringLiteral("Kennwoerter/%1/%2/%3")
      .arg(SessionDatabaseName(), schluessel.Art, QString::number(schluessel.ID));
}

} // namespace

std::optional<QString> ArbeitsplatzKennwort(const TArbeitsplatzKennwortSchluessel& schluessel)
{
  const QSettings settings = ProgramSettings();
  const QVariant wert = settings.value(Schluessel(schluessel));
  if (!wert.isValid())
    return std::nullopt;
  return UnscrambleText(wert.toString(), noxScrambleKeyStored);
}

void ArbeitsplatzKennwortSetzen(const TArbeitsplatzKennwortSchluessel& schluessel, const QString& kennwort)
{
  QSettings settings = ProgramSettings();
  settings.setValue(Schluessel(schluessel), ScrambleText(kennwort, noxScrambleKeyStored));
  // Writes the file now, so that status() covers this write and setPermissions has a file to act
  // on.
  settings.sync();
  // a rewrite of the file keeps these rights
  if (settings.status() != QSettings::NoError
      || !QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    throw ENoxError(QStringLiteral("Das Kennwort konnte auf diesem Arbeitsplatz nicht gespeichert werden (%1).")
                        .arg(settings.fileName()));
}
