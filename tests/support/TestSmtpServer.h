#pragma once
// A mail server on 127.0.0.1 for tests that send mail: the script testsmtpserver beside this file
// (aiosmtpd), on a free port, in clear text, with STARTTLS or with implicit TLS. For TLS it makes a
// self-signed certificate for 127.0.0.1 with openssl. It can require a login and refuse one
// recipient; every message it takes is written to a folder, with a summary as Python's mail parser
// reads it (decoded headers, body, attachments), which the test reads back.
//
//   TTestSmtpServer server({TTestSmtpServer::TMode::StartTLS, "user", "geheim", "nobody@example.org"});
//   ... send to 127.0.0.1:server.Port(), trusting server.CertFile() ...
//   QList<QJsonObject> mails = server.Messages(1);

#include "support/TestPaths.h"
#include "support/TestServerProcess.h"
#include "support/WaitLimit.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <stdexcept>

class TTestSmtpServer
{
public:
  // A mail text's lines without their line ends and trailing blanks, which the transport may change.
  static QStringList TextLines(const QString& text)
  {
    QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed().split(u'\n');
    for (QString& line : lines)
      while (line.endsWith(u' '))
        line.chop(1);
    return lines;
  }
  enum class TMode { Plain, StartTLS, ImplicitTLS };
  struct TOptions
  {
    TMode Mode = TMode::Plain;
    QString User; // a login is required when set
    QString Password;
    QString Refuse; // this recipient is refused with 550
  };

  TTestSmtpServer() : TTestSmtpServer(TOptions{}) {}
  explicit TTestSmtpServer(const TOptions& options) : fOptions(options)
  {
    if (!fFolder.isValid())
      throw std::runtime_error("no temporary folder");
    QDir(fFolder.path()).mkpath(QStringLiteral("mails"));
    QStringList args{TestSupportDir() + QStringLiteral("/testsmtpserver"), QStringLiteral("--folder"), MailFolder()};
    if (options.Mode != TMode::Plain) {
      MakeCertificate();
      args << QStringLiteral("--mode")
           << (options.Mode == TMode::StartTLS ? QStringLiteral("starttls") : QStringLiteral("tls"))
           << QStringLiteral("--cert") << CertFile() << QStringLiteral("--key") << KeyFile();
    }
    if (!options.User.isEmpty())
      args << QStringLiteral("--user") << options.User << QStringLiteral("--password") << options.Password;
    if (!options.Refuse.isEmpty())
      args << QStringLiteral("--refuse") << options.Refuse;
    // the server's warnings go to a file: a pipe nobody reads would stop it once full
    fProcess.setStandardErrorFile(fFolder.filePath(QStringLiteral("server.log")));
    fProcess.start(QStringLiteral("/usr/bin/python3"), args);
    fPort = AnnouncedPort(fProcess, "the mail server");
  }

  ~TTestSmtpServer() { Stop(); }
  TTestSmtpServer(const TTestSmtpServer&) = delete;
  TTestSmtpServer& operator=(const TTestSmtpServer&) = delete;

  quint16 Port() const { return fPort; }
  // The self-signed certificate the server shows (TLS modes only).
  QString CertFile() const { return fFolder.filePath(QStringLiteral("cert.pem")); }
  QString MailFolder() const { return fFolder.filePath(QStringLiteral("mails")); }

  // The summaries of the first `count` messages, waiting up to kWaitLimitMs for them; fewer when
  // they do not come.
  QList<QJsonObject> Messages(int count)
  {
    QDeadlineTimer deadline(kWaitLimitMs);
    QList<QJsonObject> result;
    while (result.size() < count) {
      QFile file(QDir(MailFolder()).filePath(QStringLiteral("%1.json").arg(result.size() + 1)));
      if (file.open(QIODevice::ReadOnly)) {
        result.append(QJsonDocument::fromJson(file.readAll()).object());
        continue;
      }
      if (deadline.hasExpired())
        break;
      QThread::msleep(20);
    }
    return result;
  }
  // How many messages arrived so far.
  int MessageCount() const { return int(QDir(MailFolder()).entryList({QStringLiteral("*.json")}, QDir::Files).size()); }
  // Message n (from 1) as received.
  QByteArray RawMessage(int n) const
  {
    QFile file(QDir(MailFolder()).filePath(QStringLiteral("%1.eml").arg(n)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Ends the server; its port then refuses connections.
  void Stop()
  {
    if (fProcess.state() == QProcess::NotRunning)
      return;
    fProcess.closeWriteChannel();
    if (!fProcess.waitForFinished(10000)) {
      fProcess.kill();
      fProcess.waitForFinished(5000);
    }
  }

private:
  QString KeyFile() const { return fFolder.filePath(QStringLiteral("key.pem")); }

  void MakeCertificate() { MakeTestCertificate(KeyFile(), CertFile()); }

  TOptions fOptions;
  QTemporaryDir fFolder;
  QProcess fProcess;
  quint16 fPort = 0;
};
