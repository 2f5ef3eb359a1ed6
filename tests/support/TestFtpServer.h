#pragma once
// An FTP server on 127.0.0.1 for tests that upload: pyftpdlib on a port of its own choosing, with
// one user who may write into a temporary folder. The test reads what arrived from Folder().
//
//   TTestFtpServer server("lager", "geheim");
//   ... upload to 127.0.0.1:server.Port() ...
//   QFile(QDir(server.Folder()).filePath("liste.pdf"))

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <stdexcept>

class TTestFtpServer
{
public:
  TTestFtpServer(const QString& user, const QString& password)
  {
    if (!fFolder.isValid() || !QDir(fFolder.path()).mkpath(QStringLiteral("root")))
      throw std::runtime_error("no temporary folder");
    // the server's log goes to a file, where it names the port it took: a pipe nobody reads
    // would stop it once full
    fProcess.setStandardOutputFile(QProcess::nullDevice());
    fProcess.setStandardErrorFile(LogFile());
    fProcess.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"),
                    QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QStringLiteral("0"), QStringLiteral("-u"), user,
                    QStringLiteral("-P"), password, QStringLiteral("-d"), Folder(), QStringLiteral("-w")});
    if (!fProcess.waitForStarted(10000))
      throw std::runtime_error("the FTP server did not start");
    static const QRegularExpression started(QStringLiteral("starting FTP server on 127\\.0\\.0\\.1:(\\d+)"));
    QDeadlineTimer deadline(20000);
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

private:
  QString LogFile() const { return fFolder.filePath(QStringLiteral("server.log")); }

  QTemporaryDir fFolder;
  QProcess fProcess;
  quint16 fPort = 0;
};
