/*
 * Turns a phone number into an outgoing call, either through a configured command line or through
 * a tel: address opened on the desktop. Telephony() picks the object in use: the one put in by
 * SetTelephony, or else a built-in desktop instance. MakeCall then reads the setting, and the two
 * static helpers build the command line or the address without side effects. A failed hand-over
 * leaves as ENoxError.
 */
#include "shell/TelephonyUnit.h"

#include "framework/util/Pipeexe.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

namespace {

// A dial command only hands the call over; one that is still running after this long hangs.
constexpr int kDialCommandTimeoutMs = 10000;

std::unique_ptr<TTelephony>& Installed()
{
  static std::unique_ptr<TTelephony> telephony;
  return telephony;
}

// An empty argument is quoted too, as it would otherwise vanish from the joined line. A word a"b
// becomes "a"""b".
QString QuotedArgument(QString argument)
{
  static const QRegularExpression needsQuotes(QStringLiteral("[\\s\"]"));
  if (!argument.isEmpty() && !argument.contains(needsQuotes))
    return argument;
  // Inside quotes QProcess::splitCommand reads three quotes as one literal quote.
  argument.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
  return QLatin1Char('"') + argument + QLatin1Char('"');
}

} // namespace

QString TDesktopTelephony::DialCommandLine(const QString& command, const QString& number)
{
  // The command is split before the number goes in, so blanks in the number cannot create extra
  // words: dial %1 with the number 12 34 gives dial "12 34".
  QStringList words;
  for (QString word : QProcess::splitCommand(command))
    words.append(QuotedArgument(word.replace(QStringLiteral("%1"), number)));
  return words.join(QLatin1Char(' '));
}

QString TDesktopTelephony::TelUrl(const QString& number)
{
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  return QStringLiteral("tel:") + QString(number).remove(blanks);
}

void TDesktopTelephony::MakeCall(const QString& number, const QString& /*calledParty*/)
{
  const QString command = ProgramSettings().value(QStringLiteral("TAPI/Waehlbefehl")).toString().trimmed();
  if (command.isEmpty()) {
    if (!QDesktopServices::openUrl(QUrl(TelUrl(number))))
      throw ENoxError(QStringLiteral("Für Telefonnummern (tel:) ist auf diesem Rechner kein Programm eingerichtet. "
                                     "Tragen Sie in den Einstellungen unter TAPI/Waehlbefehl einen Wählbefehl ein."));
    return;
  }
  TPipeExe run;
  run.SetTimeout(kDialCommandTimeoutMs);
  run.Run(DialCommandLine(command, number));
  if (run.IsTimeout())
    throw ENoxError(QStringLiteral("Der Wählbefehl \"%1\" hat nach %2 Sekunden nicht geendet und wurde abgebrochen.")
                        .arg(command)
                        .arg(kDialCommandTimeoutMs / 1000));
  if (run.Exitcode() != 0)
    throw ENoxError(QStringLiteral("Der Wählbefehl \"%1\" ist mit dem Code %2 beendet.\n%3")
                        .arg(command)
                        .arg(run.Exitcode())
                        .arg(run.Output().trimmed()));
}

TTelephony& Telephony()
{
  static TDesktopTelephony desktop;
  TTelephony* installed = Installed().get();
  return installed ? *installed : desktop;
}

// A previously installed object is destroyed here, so a reference that Telephony() gave to it must
// not be used afterwards.
void SetTelephony(std::unique_ptr<TTelephony> telephony)
{
  Installed() = std::move(telephony);
}
