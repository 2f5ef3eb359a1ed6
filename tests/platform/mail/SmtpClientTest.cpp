#include "platform/mail/SmtpClient.h"

#include "support/TestSmtpServer.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>

namespace {

using TMode = TTestSmtpServer::TMode;

struct TLogLine
{
  TSmtpLogKind Kind;
  QString Text;
};

// A client aimed at the test server, with its log kept.
class TSmtpClientTest : public ::testing::Test
{
protected:
  // Sets no login, so tests that need one add it afterwards; a test that wants another CAFile must
  // also change it after this call. The log callback holds a pointer to the fixture, which is why
  // a client must not outlive it; the clients here are locals of the test body.
  void Aim(TSmtpClient& client, const TTestSmtpServer& server, TSmtpSecurity security)
  {
    client.Host = QStringLiteral("127.0.0.1");
    client.Port = server.Port();
    client.Security = security;
    client.TimeoutSeconds = 10;
    // The server's certificate is self-signed, so it has to be its own CA file for the check to
    // pass. Without TLS there is nothing to check.
    if (security != TSmtpSecurity::None)
      client.CAFile = server.CertFile();
    client.OnLog = [this](TSmtpLogKind kind, const QString& text) { fLog.push_back({kind, text}); };
  }
  // Keeps the order in which the lines were logged.
  QStringList LogOf(TSmtpLogKind kind) const
  {
    QStringList lines;
    for (const TLogLine& line : fLog)
      if (line.Kind == kind)
        lines.append(line.Text);
    return lines;
  }
  // Returns the full path. The QFile closes as it goes out of scope, so the bytes are on disk
  // before the client reads them as an attachment; the file goes away with the fixture's folder.
  QString WriteFile(const QString& name, const QByteArray& data)
  {
    QFile file(fFiles.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return file.fileName();
  }

  std::vector<TLogLine> fLog;
  QTemporaryDir fFiles;
};

// A missing field or a value that is no array gives an empty list, so the comparison in the test
// fails instead of the helper.
QStringList Strings(const QJsonValue& array)
{
  QStringList list;
  for (const QJsonValue& value : array.toArray())
    list.append(value.toString());
  return list;
}

// A file that cannot be opened reads as empty, which the tests notice because the contents they
// expect are not empty.
QByteArray ReadAll(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Everything a mail reader checks, over STARTTLS with a login: umlauts in subject, display name,
// body and file names decode right; attachments arrive byte for byte; Bcc reaches its box without
// appearing in the headers; a refused recipient is logged and the others still get the mail.
TEST_F(TSmtpClientTest, StartTlsMailWithAttachmentsArrivesAsSent)
{
  // Mode, user, password and the one recipient that the server refuses.
  TTestSmtpServer server(
      {TMode::StartTLS, QStringLiteral("verleih"), QStringLiteral("Gehe1m!"), QStringLiteral("weg@example.org")});
  TSmtpClient client;
  Aim(client, server, TSmtpSecurity::StartTLS);
  client.UserName = QStringLiteral("verleih");
  client.Password = QStringLiteral("Gehe1m!");

  // 7 and 256 share no factor, so 256 bytes in a row take every value once: 0, 7, 14 up to 252,
  // then 3, 10 and so on. NUL, CR and LF are thus all in the attachment.
  QByteArray binary;
  for (int i = 0; i < 3000; ++i)
    binary.append(char(i * 7 % 256));
  const QString pdf = WriteFile(QStringLiteral("Abrechnung März Köln.pdf"), binary);
  // Mixed line ends, CR LF and a bare LF, so that any conversion of a text attachment would show.
  const QString text = WriteFile(QStringLiteral("liste.txt"), "eins\r\nzwei\n");

  TSmtpMessage message;
  message.FromAddress = QStringLiteral("dispo@verleih.example");
  message.FromName = QStringLiteral("Müller & Söhne Verleih");
  message.To = {QStringLiteral("kino@example.org"), QStringLiteral("weg@example.org")};
  message.Cc = {QStringLiteral("chef@example.org")};
  message.Bcc = {QStringLiteral("archiv@example.org")};
  // Non-ASCII text in a header travels in encoded words of limited length. This one needs several,
  // and the reader must join them again without a gap or a broken character.
  message.Subject = QStringLiteral("Spielwoche für Düsseldorf – Überweisung äöüß ÄÖÜ mit einem recht langen Betreff, "
                                   "der über mehrere kodierte Wörter geht");
  // Each piece meets a rule of the transfer: a blank at a line's end has to be encoded in
  // quoted-printable, a dot at a line's start has to be doubled for SMTP, 120 x in a row need a
  // soft line break, and "=" is itself the escape sign.
  const QString body = QStringLiteral("Grüße aus Köln,\nZeile mit Leerzeichen am Ende \n.Punkt am Zeilenanfang\n")
                       + QString(120, QLatin1Char('x')) + QStringLiteral("=ende ä");
  message.Body = body;
  message.Attachments = {pdf, text};
  client.Connect();
  EXPECT_TRUE(client.Connected());
  client.Send(message);
  client.Disconnect();

  const QList<QJsonObject> mails = server.Messages(1);
  ASSERT_EQ(mails.size(), 1);
  const QJsonObject mail = mails.first();
  EXPECT_TRUE(mail[QStringLiteral("authenticated")].toBool());
  EXPECT_EQ(mail[QStringLiteral("mail_from")].toString(), QStringLiteral("dispo@verleih.example"));
  // The envelope lists To, Cc and Bcc in this order without the refused address, while the To
  // header below still names both of its recipients.
  EXPECT_EQ(Strings(mail[QStringLiteral("rcpt_tos")]),
            QStringList({"kino@example.org", "chef@example.org", "archiv@example.org"}));
  const QJsonObject headers = mail[QStringLiteral("headers")].toObject();
  EXPECT_EQ(headers[QStringLiteral("subject")].toString(), message.Subject);
  EXPECT_EQ(headers[QStringLiteral("from")].toString(),
            QStringLiteral("Müller & Söhne Verleih <dispo@verleih.example>"));
  EXPECT_EQ(headers[QStringLiteral("to")].toString(), QStringLiteral("kino@example.org, weg@example.org"));
  EXPECT_EQ(headers[QStringLiteral("cc")].toString(), QStringLiteral("chef@example.org"));
  EXPECT_EQ(headers[QStringLiteral("x-mailer")].toString(), QStringLiteral("Mirandol"));
  EXPECT_FALSE(headers.contains(QStringLiteral("bcc")));
  // The raw bytes are searched too, so the hidden address may not turn up under another header or
  // in the body either.
  EXPECT_FALSE(server.RawMessage(1).contains("archiv@"));
  EXPECT_TRUE(headers.contains(QStringLiteral("date")));
  EXPECT_TRUE(headers[QStringLiteral("message-id")].toString().endsWith(QStringLiteral("@verleih.example>")));
  EXPECT_EQ(mail[QStringLiteral("content_type")].toString(), QStringLiteral("multipart/mixed"));
  EXPECT_EQ(mail[QStringLiteral("body_charset")].toString(), QStringLiteral("utf-8"));
  EXPECT_EQ(mail[QStringLiteral("body_encoding")].toString(), QStringLiteral("quoted-printable"));
  // the reader shows line ends as LF, and the body ends with the text as given
  EXPECT_EQ(mail[QStringLiteral("body")].toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), body);
  // SMTP allows 998 characters in a line besides its CR LF. The split at LF leaves the CR on the
  // line, hence 999.
  for (const QByteArray& line : server.RawMessage(1).split('\n'))
    EXPECT_LE(line.size(), 999);

  const QJsonArray attachments = mail[QStringLiteral("attachments")].toArray();
  ASSERT_EQ(attachments.size(), 2);
  EXPECT_EQ(attachments[0].toObject()[QStringLiteral("filename")].toString(),
            QStringLiteral("Abrechnung März Köln.pdf"));
  EXPECT_EQ(attachments[0].toObject()[QStringLiteral("encoding")].toString(), QStringLiteral("base64"));
  EXPECT_EQ(ReadAll(attachments[0].toObject()[QStringLiteral("path")].toString()), binary);
  EXPECT_EQ(attachments[1].toObject()[QStringLiteral("filename")].toString(), QStringLiteral("liste.txt"));
  EXPECT_EQ(ReadAll(attachments[1].toObject()[QStringLiteral("path")].toString()), QByteArray("eins\r\nzwei\n"));

  EXPECT_EQ(LogOf(TSmtpLogKind::RecipientError),
            QStringList({QStringLiteral("Recipient error on address \"weg@example.org\", reason: 550 5.1.1 "
                                        "<weg@example.org>: Recipient address rejected: User unknown")}));
  const QStringList commands = LogOf(TSmtpLogKind::Command);
  EXPECT_TRUE(commands.contains(QStringLiteral("STARTTLS")));
  EXPECT_TRUE(commands.contains(QStringLiteral("NOOP")));
  // the connection of the log-in carries the mail: one greeting only
  int greetings = 0;
  // The server also answers STARTTLS with a 220, so replies that mention TLS are left out and only
  // greetings are counted. A second connection opened by Send would make it two.
  for (const QString& reply : LogOf(TSmtpLogKind::Reply))
    greetings += reply.startsWith(QLatin1String("220 ")) && !reply.contains(QLatin1String("TLS"), Qt::CaseInsensitive);
  EXPECT_EQ(greetings, 1);
}

// Clear-text transport and implicit TLS each deliver; a mail without attachments is plain text.
TEST_F(TSmtpClientTest, PlainAndImplicitTlsDeliverPlainTextMail)
{
  struct TCase
  {
    TMode Mode;
    // The client's side of the transport; it has to fit the server's Mode for a mail to pass.
    TSmtpSecurity Security;
  };
  for (const TCase& c :
       {TCase{TMode::Plain, TSmtpSecurity::None}, TCase{TMode::ImplicitTLS, TSmtpSecurity::ImplicitTLS}}) {
    SCOPED_TRACE(int(c.Mode));
    TTestSmtpServer server({c.Mode, {}, {}, {}});
    TSmtpClient client;
    Aim(client, server, c.Security);
    TSmtpMessage message;
    message.FromAddress = QStringLiteral("buh@verleih.example");
    message.To = {QStringLiteral("kino@example.org")};
    message.Subject = QStringLiteral("Plain");
    message.Body = QStringLiteral("Schöne Grüße");
    // No Connect before it: Send opens the connection itself when there is none.
    client.Send(message);
    const QList<QJsonObject> mails = server.Messages(1);
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0][QStringLiteral("content_type")].toString(), QStringLiteral("text/plain"));
    // In a mail of one part the line end before the closing dot counts as body, so it is trimmed.
    // In the multipart mail above it belongs to the boundary, and the body compares without that.
    EXPECT_EQ(mails[0][QStringLiteral("body")].toString().trimmed(), QStringLiteral("Schöne Grüße"));
    EXPECT_EQ(mails[0][QStringLiteral("tls")].toBool(), c.Mode != TMode::Plain);
    // Without a FromName the header holds the bare address, with no angle brackets.
    EXPECT_EQ(mails[0][QStringLiteral("headers")].toObject()[QStringLiteral("from")].toString(),
              QStringLiteral("buh@verleih.example"));
  }
}

// The server's certificate is checked: a self-signed one is refused without the CA file, with a
// German message naming the server, and nothing is sent; and a server that offers no STARTTLS gets
// neither the login nor the mail.
TEST_F(TSmtpClientTest, RefusesUnverifiedCertificateAndMissingStartTls)
{
  TSmtpMessage message;
  message.FromAddress = QStringLiteral("dispo@verleih.example");
  message.To = {QStringLiteral("kino@example.org")};
  message.Body = QStringLiteral("x");
  {
    TTestSmtpServer server({TMode::StartTLS, {}, {}, {}});
    TSmtpClient client;
    Aim(client, server, TSmtpSecurity::StartTLS);
    // Has to follow Aim, which has just set the server's certificate.
    client.CAFile.clear();
    try {
      client.Connect();
      FAIL() << "connected to an unverified server";
    } catch (const ESmtpError& error) {
      EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Das Zertifikat des Mailservers 127.0.0.1 konnte nicht")))
          << error.Message().toStdString();
      EXPECT_TRUE(error.Message().contains(QStringLiteral("Mail/CAFile")));
    }
    EXPECT_FALSE(client.Connected());
    // Send on the unconnected client tries again and must meet the same refusal, not go out
    // unchecked.
    EXPECT_THROW(client.Send(message), ESmtpError);
    EXPECT_EQ(server.MessageCount(), 0);
  }
  {
    // Server and client agree on the login, so the missing STARTTLS is the one thing that can stop
    // the mail.
    TTestSmtpServer server({TMode::Plain, QStringLiteral("verleih"), QStringLiteral("Gehe1m!"), {}});
    TSmtpClient client;
    Aim(client, server, TSmtpSecurity::StartTLS);
    client.UserName = QStringLiteral("verleih");
    client.Password = QStringLiteral("Gehe1m!");
    try {
      client.Send(message);
      FAIL() << "sent without TLS";
    } catch (const ESmtpError& error) {
      EXPECT_TRUE(error.Message().contains(QStringLiteral("STARTTLS"))) << error.Message().toStdString();
    }
    // A login would start with an AUTH command, and the client logs the commands it sends.
    for (const QString& command : LogOf(TSmtpLogKind::Command))
      EXPECT_FALSE(command.startsWith(QLatin1String("AUTH"), Qt::CaseInsensitive)) << command.toStdString();
    EXPECT_EQ(server.MessageCount(), 0);
  }
}

// A wrong password and a closed port fail with the reason, logged as an error.
TEST_F(TSmtpClientTest, FailedLoginAndClosedPortRaise)
{
  quint16 closedPort = 0;
  {
    TTestSmtpServer server({TMode::StartTLS, QStringLiteral("verleih"), QStringLiteral("Gehe1m!"), {}});
    // Noted while the server runs; the end of the block takes the server down and leaves the port
    // closed for the second client.
    closedPort = server.Port();
    TSmtpClient client;
    Aim(client, server, TSmtpSecurity::StartTLS);
    client.UserName = QStringLiteral("verleih");
    // The certificate is accepted through Aim, so the password is what fails, and it fails in
    // Connect: logging in is part of connecting.
    client.Password = QStringLiteral("falsch");
    EXPECT_THROW(client.Connect(), ESmtpError);
    EXPECT_FALSE(client.Connected());
  }
  // Set up by hand, since Aim needs a running server. Security and CAFile keep their defaults,
  // which play no part when the TCP connect is already refused.
  TSmtpClient client;
  client.Host = QStringLiteral("127.0.0.1");
  client.Port = closedPort;
  client.OnLog = [this](TSmtpLogKind kind, const QString& text) { fLog.push_back({kind, text}); };
  EXPECT_THROW(client.Connect(), ESmtpError);
  EXPECT_FALSE(LogOf(TSmtpLogKind::Error).isEmpty());
}
