/*
 * Sends a distributor's mail over SMTP with the settings and the password stored for it.
 * SendVerleihMail runs in three stages: it prepares client and message, connects with up to three
 * attempts, then sends once. Errors it catches in a stage go through Failure, which keeps the text
 * in noxGlobals->LastMailError, and the result is false. In test mode the mail goes to the test
 * address alone. Passwords come from the workstation's store, which VerleihMailKennwort fills from
 * the database when an administrator needs one that is not there yet.
 */
#include "shell/VerleihMailUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxArbeitsplatzKennwort.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/mail/SmtpClient.h"
#include "shell/ShellFunctionsUnit.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QThread>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

// Both queries in ReadSettings append their WHERE or ORDER BY directly, so the blank at the end
// must stay.
const char* const kSettingsColumns =
    "SELECT VKurzname, AutoBCC, SMTPEMailAdress, SMTPDisplayName, SMTPEMailAddressBuH, "
    "SMTPDisplayNameBuH, SMTPServer, SMTPUserName, EMailSignature, UseSSL, SSLPort, "
    "EMailKontoID FROM qryEMailSettings ";

// The settings of the record, or of the record with the lowest key when it has none.
QSqlRecord ReadSettings(int verleihID)
{
  QSqlQuery query =
      noxGlobals->Run(QString::fromLatin1(kSettingsColumns) + QStringLiteral("WHERE VerleihID = ?"), {verleihID});
  if (query.next())
    return query.record();
  query = noxGlobals->Run(QString::fromLatin1(kSettingsColumns) + QStringLiteral("ORDER BY VerleihID LIMIT 1"));
  if (query.next())
    return query.record();
  throw ENoxError(QStringLiteral("Es gibt keinen Verleih mit E-Mail-Einstellungen."));
}

// Reading and storing a password both build their key here, so they address the same entry.
TArbeitsplatzKennwortSchluessel MailKonto(int verleihID)
{
  return {QStringLiteral("Verleih"), verleihID};
}

QString Failure(const QString& text)
{
  noxGlobals->LastMailError = text;
  ShowErrorOrLog(text);
  return text;
}

} // namespace

// Blank entries are dropped, so "a; ;b;" gives a and b, and an empty text gives an empty list.
// Attachment paths are split the same way as addresses.
QStringList SplitMailList(const QString& text)
{
  QStringList result;
  for (const QString& entry : text.split(QLatin1Char(';'))) {
    const QString trimmed = entry.trimmed();
    if (!trimmed.isEmpty())
      result.append(trimmed);
  }
  return result;
}

// Port and security are chosen together. Without TLS the given port is ignored and 25 is used; 465
// means TLS from the first byte; any other port starts plain and switches by STARTTLS, with 0
// standing for an unset port and giving 587.
void SetupSMTPClient(TSmtpClient& client, const QString& host, const QString& user, const QString& password, int port,
                     bool useTLS)
{
  client.Host = host.trimmed();
  client.UserName = user.trimmed();
  client.Password = password.trimmed();
  if (!useTLS) {
    client.Security = TSmtpSecurity::None;
    client.Port = 25;
  } else if (port == 465) {
    client.Security = TSmtpSecurity::ImplicitTLS;
    client.Port = 465;
  } else {
    client.Security = TSmtpSecurity::StartTLS;
    client.Port = port == 0 ? 587 : port;
  }
  client.MailAgent = QStringLiteral("Mirandol");
  client.TimeoutSeconds = 30;
  client.CAFile = ProgramSettings().value(QStringLiteral("Mail/CAFile")).toString().trimmed();
}

// An empty result means that no password is available. The workstation's entry wins over the
// database, so a value changed only in the database is not picked up once an entry exists.
QString VerleihMailKennwort(int verleihID)
{
  if (const std::optional<QString> kennwort = ArbeitsplatzKennwort(MailKonto(verleihID)))
    return *kennwort;
  if (!noxGlobals->UserIsAdmin())
    return {};
  // The condition leaves out NULL as well as empty passwords, so no empty entry is stored on the
  // workstation.
  QSqlQuery gespeichert = noxGlobals->Run(
      QStringLiteral("SELECT POPPassword FROM Verleih WHERE VerleihID = ? AND POPPassword <> ''"), {verleihID});
  if (!gespeichert.next())
    return {};
  const QString kennwort = UnscrambleText(gespeichert.value(0).toString(), noxScrambleKeyStored);
  VerleihMailKennwortSetzen(verleihID, kennwort);
  return kennwort;
}

void VerleihMailKennwortSetzen(int verleihID, const QString& kennwort)
{
  ArbeitsplatzKennwortSetzen(MailKonto(verleihID), kennwort);
}

QString MailTestAddress()
{
  const QString address = ProgramSettings().value(QStringLiteral("Einstellungen/MailTestAdresse")).toString().trimmed();
  return address.isEmpty() ? QStringLiteral("mailtest@localhost") : address;
}

// Returned by reference so that a caller can put another pause in place; an empty function means
// no waiting between attempts.
std::function<void(int)>& MailRetryPause()
{
  static std::function<void(int)> pause = [](int milliseconds) { QThread::msleep(ulong(milliseconds)); };
  return pause;
}

bool SendVerleihMail(int verleihID, const QString& recipients, const QString& cc, const QString& bcc,
                     const QString& subject, const QString& body, const QString& attachments, bool buchhaltung)
{
  noxGlobals->LastMailError.clear();
  // Records the addresses as the caller gave them, before test mode replaces them, so that the
  // test mail can show whom it would have reached.
  QStringList log{QStringLiteral("To: ") + recipients, QStringLiteral("CC: ") + cc, QStringLiteral("BCC: ") + bcc};
  const bool mailTest = noxGlobals->MailTest();
  QString to = recipients;
  QString copies = cc;
  QString blindCopies = bcc;
  if (mailTest) {
    to = MailTestAddress();
    copies.clear();
    blindCopies.clear();
  }

  TSmtpClient client;
  TSmtpMessage message;
  // Declared before the try block because the messages for connection and sending errors further
  // down still use them.
  QString kurzname, server, user, senderAddress, senderName;
  try {
    const QSqlRecord settings = ReadSettings(verleihID);
    kurzname = FeldText(settings, "VKurzname");
    const QString autoBCC = FeldText(settings, "AutoBCC");
    log.append(QStringLiteral("AutoBCC: ") + autoBCC);
    senderAddress = FeldText(settings, buchhaltung ? "SMTPEMailAddressBuH" : "SMTPEMailAdress");
    senderName = FeldText(settings, buchhaltung ? "SMTPDisplayNameBuH" : "SMTPDisplayName");
    log.append(QStringLiteral("From: ") + senderAddress);
    log.append(QStringLiteral("Displayname: ") + senderName);
    // The signature stands in for a blank body; a body with text is sent without it.
    QString text = body;
    if (text.trimmed().isEmpty())
      text = FeldText(settings, "EMailSignature");
    server = FeldText(settings, "SMTPServer");
    user = UnscrambleText(FeldText(settings, "SMTPUserName"), noxScrambleKeyStored);
    // The password belongs to the account named in the settings row, not to verleihID, as
    // ReadSettings may have fallen back to another record's row.
    const QString password = VerleihMailKennwort(FeldZahl(settings, "EMailKontoID"));
    SetupSMTPClient(client, server, user, password, settings.value(QStringLiteral("SSLPort")).toInt(),
                    settings.value(QStringLiteral("UseSSL")).toInt() != 0);

    message.FromAddress = senderAddress;
    message.FromName = senderName;
    message.Subject = subject;
    message.Body = mailTest ? log.join(QLatin1Char('\n')) + QStringLiteral("\n\n\n") + text : text;
    message.To = SplitMailList(to);
    message.Cc = SplitMailList(copies);
    // The separator is added only between two lists: x with AutoBCC y gives x;y, and an empty list
    // gives y alone. Test mode skips this, so no real address receives the mail.
    if (!mailTest && !autoBCC.trimmed().isEmpty())
      blindCopies = blindCopies.isEmpty() ? autoBCC : blindCopies + QLatin1Char(';') + autoBCC;
    message.Bcc = SplitMailList(blindCopies);
    message.Attachments = SplitMailList(attachments);
    // Checked before connecting, so an unreadable attachment ends the job without contacting the
    // server.
    for (const QString& path : message.Attachments) {
      const QFileInfo file(path);
      if (!file.isFile() || !file.isReadable())
        throw ENoxError(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(path));
    }
  } catch (const ENoxError& error) {
    Failure(QStringLiteral("Fehler beim Vorbereiten des Mailversands. ") + error.Message());
    return false;
  } catch (const std::exception& error) {
    Failure(QStringLiteral("Fehler beim Vorbereiten des Mailversands. ") + QString::fromLocal8Bit(error.what()));
    return false;
  }

  QString lastError;
  // The loop ends with the first success. The pause comes before the second and third attempts
  // only, so three failures wait 4 seconds in all with the standard pause.
  for (int attempt = 1; attempt <= 3 && !client.Connected(); ++attempt) {
    if (attempt > 1 && MailRetryPause())
      MailRetryPause()(2000);
    try {
      client.Connect();
    } catch (const ESmtpError& error) {
      lastError = error.Message();
      // Clears what the failed attempt may have left open before the next one starts.
      client.Disconnect();
    }
  }
  if (!client.Connected()) {
    Failure(QStringLiteral("Fehler bei der SMTP - Verbindung für Verleih :\n") + kurzname + QLatin1Char('\n') + server
            + QLatin1Char('\n') + user + QStringLiteral("\n\n") + lastError);
    return false;
  }
  // Sending is not repeated like connecting: if the server had accepted the mail before the error,
  // a second attempt could deliver it twice.
  try {
    client.Send(message);
  } catch (const ESmtpError& error) {
    client.Disconnect();
    Failure(QStringLiteral("Fehler beim Versand der E-Mail für Verleih :\n") + kurzname + QLatin1Char('\n') + server
            + QLatin1Char('\n') + user + QLatin1Char('\n') + senderName + QLatin1Char('\n') + senderAddress
            + QStringLiteral("\n\n\n") + error.Message());
    return false;
  }
  client.Disconnect();
  return true;
}
