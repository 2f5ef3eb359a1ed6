#pragma once
// An FTP server on 127.0.0.1 for tests that upload: pyftpdlib on a port of its own choosing, with
// one user who may write into a temporary folder. The test reads what arrived from Folder().
//
// In the mode ExplicitTLS the server is FTPS (ftps_server.py beside this file): it shows a
// self-signed certificate for 127.0.0.1, made with openssl in the server's temporary folder
// (CertFile()), and requires TLS before the login and for every file.
//
//   TTestFtpServer server("lager", "geheim");
//   ... upload to 127.0.0.1:server.Port() ...
//   QFile(QDir(server.Folder()).filePath("liste.pdf"))

#include "support/TestPaths.h"
#include "support/TestServerProcess.h"
#include "support/WaitLimit.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <stdexcept>

enum class TTestFtpMode { Plain, ExplicitTLS };

class TTestFtpServer
{
public:
  TTestFtpServer(const QString& user, const QString& password, TTestFtpMode mode = TTestFtpMode::Plain)
  {
    if (!fFolder.isValid() || !QDir(fFolder.path()).mkpath(QStringLiteral("root")))
      throw std::runtime_error("no temporary folder");
    if (mode == TTestFtpMode::ExplicitTLS) {
      StartTls(user, password);
      return;
    }
    // the server's log goes to a file, where it names the port it took: a pipe nobody reads
    // would stop it once full
    fProcess.setStandardOutputFile(QProcess::nullDevice());
    fProcess.setStandardErrorFile(LogFile());
    fProcess.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"),
                    QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QStringLiteral("0"), QStringLiteral("-u"), user,
                    QStringLiteral("-P"), password, QStringLiteral("-d"), Folder(), QStringLiteral("-w")});
    if (!fProcess.waitForStarted(kWaitLimitMs))
      throw std::runtime_error("the FTP server did not start");
    static const QRegularExpression started(QStringLiteral("starting FTP server on 127\\.0\\.0\\.1:(\\d+)"));
    QDeadlineTimer deadline(kWaitLimitMs);
    while (fPort == 0 && !deadline.hasExpired() && fProcess.state() != QProcess::NotRunning) {
      QFile log(LogFile());
      if (log.open(QIODevice::ReadOnly)) {
        const QRegularExpressionMatch match = started.match(QString::fromUtf8(log.readAll()));
        if (match.hasMatch())
          fPort = quint16(match.captured(1).toUInt());
      }
      if (fPort == 0)
        QThread::msleep(50);
    }
    if (fPort == 0)
      throw std::runtime_error("the FTP server did not say its port");
  }

  ~TTestFtpServer()
  {
    fProcess.terminate();
    if (!fProcess.waitForFinished(10000)) {
      fProcess.kill();
      fProcess.waitForFinished(5000);
    }
  }
  TTestFtpServer(const TTestFtpServer&) = delete;
  TTestFtpServer& operator=(const TTestFtpServer&) = delete;

  quint16 Port() const { return fPort; }
  // The user's home folder on the server.
  QString Folder() const { return fFolder.filePath(QStringLiteral("root")); }
  // The self-signed certificate the server shows (ExplicitTLS only).
  QString CertFile() const { return fFolder.filePath(QStringLiteral("cert.pem")); }

private:
  QString LogFile() const { return fFolder.filePath(QStringLiteral("server.log")); }
  QString KeyFile() const { return fFolder.filePath(QStringLiteral("key.pem")); }

  void StartTls(const QString& user, const QString& password)
  {
    MakeTestCertificate(KeyFile(), CertFile());
    // the server names its port on its first line and then writes nothing more to standard output
    fProcess.setStandardErrorFile(LogFile());
    fProcess.start(QStringLiteral("/usr/bin/python3"), {TestSupportDir() + QStringLiteral("/ftps_server.py"), Folder(),
                                                        user, password, CertFile(), KeyFile()});
    fPort = AnnouncedPort(fProcess, "the FTPS server");
  }

  QTemporaryDir fFolder;
  QProcess fProcess;
  quint16 fPort = 0;
};
