#pragma once
// The one routine through which the program sends mail by itself, with the server, sender and
// signature of a company record (view qryEMailSettings), and the set-up of the SMTP client from
// such settings, which the company editor's test mail uses too.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class TSmtpClient;

// Addresses or file paths separated by ";": each trimmed, empty entries skipped.
QStringList SplitMailList(const QString& text);

// Configures the client: host, user and password trimmed; without TLS port 25 whatever `port`
// says; with TLS implicit TLS on 465, STARTTLS (required) on 587 for port 0 and on any other port
// as given. Mail agent "Mirandol", the client's own login method, 30 s time-out. The server's
// certificate is checked against the system's trust store, or against the CA file named in the
// setting Mail/CAFile.
void SetupSMTPClient(TSmtpClient& client, const QString& host, const QString& user, const QString& password, int port,
                     bool useTLS);

// Sends one mail with the settings of the company record (the record with the lowest key when the
// record has none): recipients, copies, blind copies and attachments as ";" lists; an empty body
// sends the record's signature; `buchhaltung` chooses the accounting sender. In mail-test mode the
// mail goes to the test address only, its body headed by what would have been sent to whom.
// Up to three connection attempts, with a pause before the second and the third. True when the
// server took the mail; otherwise noxGlobals->LastMailError holds the reason, which is shown (in
// silent mode logged).
bool SendVerleihMail(int verleihID, const QString& recipients, const QString& cc, const QString& bcc,
                     const QString& subject, const QString& body, const QString& attachments, bool buchhaltung);

// The password of the mail account of company record `verleihID` (EMailKontoID of its settings),
// as this workstation keeps it; empty when it keeps none. An administrator's program takes a
// password the record still holds in the database (from before the workstations kept them) once
// into the workstation's keeping; an ordinary user cannot read it there.
QString VerleihMailKennwort(int verleihID);
// Keeps the mail account's password of company record `verleihID` on this workstation.
void VerleihMailKennwortSetzen(int verleihID, const QString& kennwort);

// The test address of mail-test mode: the setting Einstellungen/MailTestAdresse, or
// "mailtest@localhost" when that is empty.
QString MailTestAddress();

// The pause between two connection attempts (2000 ms); tests put in one that only counts.
std::function<void(int milliseconds)>& MailRetryPause();
