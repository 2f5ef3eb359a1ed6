// Mail through the company records' settings: the transport rule, the settings row and its
// fallback, signature, automatic blind copies, mail-test mode, the three attempts and the messages,
// against a local mail server.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/mail/SmtpClient.h"
#include "shell/VerleihMailUnit.h"
#include "support/TestCompanyMail.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

namespace {

// A value that isn't an array yields an empty list, so a key missing from the server's JSON shows
// up as a failed comparison and not as a crash.
QStringList Strings(const QJsonValue& array)
{
  QStringList list;
  for (const QJsonValue& value : array.toArray())
    list.append(value.toString());
  return list;
}

// A header that is absent and one that is empty both come back as an empty string, so a check for
// emptiness covers the two cases alike.
QString Header(const QJsonObject& mail, const char* name)
{
  return mail[QStringLiteral("headers")].toObject()[QString::fromLatin1(name)].toString();
}

// The separator is the semicolon. Entries are trimmed before the empty ones are dropped, so a
// piece holding only blanks vanishes too, and the order of the addresses is kept.
TEST(SplitMailList, BlanksAndEmptyEntries)
{
  EXPECT_EQ(SplitMailList(QStringLiteral(" kino@example.org ;; ;  chef@example.org ;")),
            QStringList({"kino@example.org", "chef@example.org"}));
  EXPECT_TRUE(SplitMailList(QStringLiteral(" ; ")).isEmpty());
  EXPECT_TRUE(SplitMailList(QString()).isEmpty());
}

TEST(SetupSMTPClient, TransportTable)
{
  // UseTLS and Port are the inputs; Security and ExpectedPort are what the client must hold
  // afterwards.
  struct TCase
  {
    bool UseTLS;
    int Port;
    TSmtpSecurity Security;
    int ExpectedPort;
  };
  // Without TLS, 465 and 0 both become 25, while 2525 stays as given. With TLS, 465 selects
  // encryption from the first byte, and the other ports use STARTTLS, where 0 becomes 587 and 2525
  // is kept.
  const TCase cases[] = {
      {false, 465, TSmtpSecurity::None, 25},       {false, 0, TSmtpSecurity::None, 25},
      {false, 2525, TSmtpSecurity::None, 25},      {true, 465, TSmtpSecurity::ImplicitTLS, 465},
      {true, 0, TSmtpSecurity::StartTLS, 587},     {true, 587, TSmtpSecurity::StartTLS, 587},
      {true, 2525, TSmtpSecurity::StartTLS, 2525},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.UseTLS) + " " + std::to_string(c.Port));
    TSmtpClient client;
    // The blanks around host, user and password are deliberate input: all three must arrive
    // trimmed, the password included.
    SetupSMTPClient(client, QStringLiteral(" mail.example.org "), QStringLiteral(" user "), QStringLiteral(" pw "),
                    c.Port, c.UseTLS);
    EXPECT_EQ(client.Security, c.Security);
    EXPECT_EQ(client.Port, c.ExpectedPort);
    EXPECT_EQ(client.Host, QStringLiteral("mail.example.org"));
    EXPECT_EQ(client.UserName, QStringLiteral("user"));
    EXPECT_EQ(client.Password, QStringLiteral("pw"));
    EXPECT_EQ(client.MailAgent, QStringLiteral("Mirandol"));
    EXPECT_EQ(client.TimeoutSeconds, 30);
  }
}

// The demo's main company (record 1) sends through the local server over STARTTLS; records 2 to 4
// take its mail settings by inheritance.
class TVerleihMailTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Session().SilentMode = true;
    // The address passed here is the one the server refuses as a recipient, which the tests use to
    // provoke partly and wholly refused mails. The server has to exist before the company record
    // can be pointed at it.
    fServer = std::make_unique<TTestSmtpServer>(CompanyMailServerOptions(QStringLiteral("weg@example.org")));
    PointCompaniesAtMailServer(*fServer, QStringLiteral(", AutoBCC = 'auto@mirandol.example'"),
                               QStringLiteral("WHERE VerleihID = 1"));
    // The hook replaces the real wait between attempts, so the tests run without delay and can
    // check how often and how long the sender would have paused.
    MailRetryPause() = [this](int milliseconds) { fPauses.append(milliseconds); };
  }
  void TearDown() override
  {
    // The recorder from SetUp captures this fixture. Replacing it here keeps a later send from
    // calling into a destroyed object.
    MailRetryPause() = [](int) {};
    QSettings settings = ProgramSettings();
    // Program settings are stored outside the fixture and would carry over into later tests.
    // Removing a group name also removes every key below it.
    settings.remove(QStringLiteral("Mail"));
    settings.remove(QStringLiteral("Einstellungen/MailTestAdresse"));
    fServer.reset();
    TDatabaseTest::TearDown();
  }
  // The file is closed when the local QFile goes out of scope, so its content is completely
  // written before a mail attaches it. The check is an EXPECT because ASSERT can't be used in a
  // function that returns a value.
  QString WriteFile(const QString& name, const QByteArray& data)
  {
    QFile file(fFiles.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return file.fileName();
  }

  std::unique_ptr<TTestSmtpServer> fServer;
  // Requested pauses in milliseconds, in order; an empty list means that no attempt was repeated.
  QList<int> fPauses;
  QTemporaryDir fFiles;
};

TEST_F(TVerleihMailTest, InheritingRecordSendsSignatureAndAttachmentsWithAutoBcc)
{
  // The umlaut in the name and the bytes beyond ASCII make this attachment depend on proper
  // encoding.
  const QString first = WriteFile(QStringLiteral("Rechnung Nürnberg.pdf"), QByteArray(100000, '\xA7'));
  const QString second = WriteFile(QStringLiteral("b.txt"), "zwei");
  // The last argument selects the accounting sender; the second mail passes false and gets the
  // general one. The text is only blanks, so the signature alone forms the body.
  ASSERT_TRUE(SendVerleihMail(3, QStringLiteral(" kino@example.org ; ;weg@example.org "),
                              QStringLiteral("chef@example.org"), QStringLiteral("archiv@example.org"),
                              QStringLiteral("Abrechnung für Köln"), QStringLiteral("  "),
                              first + QStringLiteral("; ") + second, true));
  EXPECT_TRUE(Session().LastMailError.isEmpty());
  ASSERT_TRUE(SendVerleihMail(999, QStringLiteral("kino@example.org"), {}, {}, QStringLiteral("Ohne Anhang"),
                              QStringLiteral("Eigener Text"), {}, false));

  const QList<QJsonObject> mails = fServer->Messages(2);
  ASSERT_EQ(mails.size(), 2);
  const QJsonObject& accounting = mails[0];
  EXPECT_EQ(accounting[QStringLiteral("mail_from")].toString(), QStringLiteral("buchhaltung@mirandol.example"));
  EXPECT_EQ(Header(accounting, "from"), QStringLiteral("Mirandol Buchhaltung <buchhaltung@mirandol.example>"));
  // The envelope lists To, CC, BCC and then the automatic blind copy. The refused address from the
  // To list is missing, yet the send still counts as successful.
  EXPECT_EQ(Strings(accounting[QStringLiteral("rcpt_tos")]),
            QStringList({"kino@example.org", "chef@example.org", "archiv@example.org", "auto@mirandol.example"}));
  EXPECT_EQ(Header(accounting, "subject"), QStringLiteral("Abrechnung für Köln"));
  // Mail lines end in CR LF, so they are reduced to LF before the comparison.
  EXPECT_EQ(
      accounting[QStringLiteral("body")].toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed(),
      QStringLiteral("Mit freundlichen Grüßen\nIhr Mirandol-Team"));
  EXPECT_EQ(accounting[QStringLiteral("content_type")].toString(), QStringLiteral("multipart/mixed"));
  const QJsonArray attachments = accounting[QStringLiteral("attachments")].toArray();
  ASSERT_EQ(attachments.size(), 2);
  EXPECT_EQ(attachments[0].toObject()[QStringLiteral("filename")].toString(), QStringLiteral("Rechnung Nürnberg.pdf"));
  EXPECT_EQ(attachments[1].toObject()[QStringLiteral("filename")].toString(), QStringLiteral("b.txt"));

  // the fallback row is record 1's: the general sender, and the given body without signature
  const QJsonObject& general = mails[1];
  EXPECT_EQ(Header(general, "from"), QStringLiteral("Mirandol Disposition <dispo@mirandol.example>"));
  EXPECT_EQ(general[QStringLiteral("content_type")].toString(), QStringLiteral("text/plain"));
  EXPECT_EQ(general[QStringLiteral("body")].toString().trimmed(), QStringLiteral("Eigener Text"));
  EXPECT_TRUE(fPauses.isEmpty());
}

TEST_F(TVerleihMailTest, MailTestModeSendsOnlyToTheTestAddress)
{
  // Test mode needs both the session flag and the address in the program settings; TearDown
  // removes the latter.
  Session().SetMailtest(true);
  ProgramSettings().setValue(QStringLiteral("Einstellungen/MailTestAdresse"), QStringLiteral("test@mirandol.example"));
  ASSERT_TRUE(SendVerleihMail(1, QStringLiteral("kino@example.org;b@example.org"), QStringLiteral("chef@example.org"),
                              QStringLiteral("archiv@example.org"), QStringLiteral("Test"), QStringLiteral("Inhalt"),
                              {}, false));
  Session().SetMailtest(false);
  const QList<QJsonObject> mails = fServer->Messages(1);
  ASSERT_EQ(mails.size(), 1);
  // Five addresses were in play, two in To and one each in CC, BCC and the automatic copy, and
  // none of them may receive the mail.
  EXPECT_EQ(Strings(mails[0][QStringLiteral("rcpt_tos")]), QStringList({"test@mirandol.example"}));
  EXPECT_TRUE(Header(mails[0], "cc").isEmpty());
  const QString body =
      mails[0][QStringLiteral("body")].toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // The diverted mail opens with the recipients it would have had, the To list unsplit as passed
  // in, then the sender and a blank line before the real text.
  EXPECT_TRUE(body.startsWith(QStringLiteral("To: kino@example.org;b@example.org\nCC: chef@example.org\n"
                                             "BCC: archiv@example.org\nAutoBCC: auto@mirandol.example\n"
                                             "From: dispo@mirandol.example\nDisplayname: Mirandol Disposition\n\n")))
      << body.toStdString();
  EXPECT_TRUE(body.trimmed().endsWith(QStringLiteral("Inhalt")));
}

TEST_F(TVerleihMailTest, StoppedServerGetsThreeAttemptsThenTheConnectionError)
{
  fServer->Stop();
  EXPECT_FALSE(SendVerleihMail(1, QStringLiteral("kino@example.org"), {}, {}, QStringLiteral("x"), QStringLiteral("y"),
                               {}, false));
  // Three attempts have two gaps, so there are two pauses of 2000 ms and none after the last
  // failure.
  EXPECT_EQ(fPauses, QList<int>({2000, 2000}));
  const QString expected =
      QStringLiteral("Fehler bei der SMTP - Verbindung für Verleih :\nMirandol\n127.0.0.1\nmirandol\n\n");
  // Only the start is compared, because the text after it comes from the failed connection and
  // isn't fixed here.
  EXPECT_TRUE(Session().LastMailError.startsWith(expected)) << Session().LastMailError.toStdString();
  EXPECT_GT(Session().LastMailError.size(), expected.size()); // the last error's text follows
  // silent mode: logged, no box
  ASSERT_FALSE(Session().ZRLog().isEmpty());
  EXPECT_TRUE(Session().ZRLog().last().startsWith(QStringLiteral("Fehler bei der SMTP - Verbindung für Verleih :")));
}

TEST_F(TVerleihMailTest, PreparingAndSendingFailuresSayWhatFailed)
{
  // The attachment was never created, so the failure comes while the mail is being prepared.
  EXPECT_FALSE(SendVerleihMail(1, QStringLiteral("kino@example.org"), {}, {}, QStringLiteral("x"), QStringLiteral("y"),
                               fFiles.filePath(QStringLiteral("fehlt.pdf")), false));
  EXPECT_TRUE(Session().LastMailError.startsWith(QStringLiteral("Fehler beim Vorbereiten des Mailversands. ")))
      << Session().LastMailError.toStdString();
  // a refused recipient leaves the others: here the automatic blind copy
  EXPECT_TRUE(SendVerleihMail(1, QStringLiteral("weg@example.org"), {}, {}, QStringLiteral("x"), QStringLiteral("y"),
                              {}, false));
  // every recipient refused: the send fails after the connection was made
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET AutoBCC = NULL WHERE VerleihID = 1"));
  // With the automatic copy cleared, the refused address is the only recipient left and nobody
  // remains to deliver to.
  EXPECT_FALSE(SendVerleihMail(1, QStringLiteral("weg@example.org"), {}, {}, QStringLiteral("x"), QStringLiteral("y"),
                               {}, false));
  EXPECT_TRUE(Session().LastMailError.startsWith(
      QStringLiteral("Fehler beim Versand der E-Mail für Verleih :\nMirandol\n127.0.0.1\nmirandol\nMirandol "
                     "Disposition\ndispo@mirandol.example\n\n\n")))
      << Session().LastMailError.toStdString();
  // Of the three sends only the second delivered: the first failed in preparation and the third
  // had no accepted recipient.
  EXPECT_EQ(fServer->MessageCount(), 1);
  // Repeated attempts belong to connection failures; neither a missing attachment nor refused
  // recipients lead to a pause.
  EXPECT_TRUE(fPauses.isEmpty());
}

} // namespace
