#pragma once
// A CUPS scheduler of the test's own on a Unix socket, with one raw queue "Etikett" (the default
// printer) whose backend appends every job it receives to a file, and a queue "Abgewiesen" that
// refuses every job. The process's CUPS calls go to it while it runs. Start() is false, with the
// reason, where cupsd (package cups-daemon) is not installed; tests then skip.
//
//   TPrivateCups cups;
//   if (!cups.Start()) GTEST_SKIP() << cups.Fehler().toStdString();
//   ... print ...
//   QByteArray bytes = cups.Printed(expectedSize);
//   cups.Standarddrucker(TPrivateCups::Abweisend);   // the process's default is now the refusing queue

#include "support/WaitLimit.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <cups/cups.h>

class TPrivateCups
{
public:
  static constexpr const char* Drucker = "Etikett";
  static constexpr const char* Abweisend = "Abgewiesen";

  TPrivateCups() = default;
  ~TPrivateCups() { Stop(); }
  TPrivateCups(const TPrivateCups&) = delete;
  TPrivateCups& operator=(const TPrivateCups&) = delete;

  bool Start()
  {
    const QString cupsd =
        QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (cupsd.isEmpty())
      return Fail(QStringLiteral("cupsd is not installed"));
    if (!fDir.isValid())
      return Fail(QStringLiteral("no temporary folder"));
    const QDir dir(fDir.path());
    for (const char* sub : {"spool", "tmp", "cache", "state", "log", "bin/backend"})
      dir.mkpath(QString::fromLatin1(sub));
    // The scheduler's helpers run as an unprivileged user: the folders must be open for it.
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QFileDevice::Permissions open =
        owner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    for (const QString& folder :
         {fDir.path(), dir.filePath(QStringLiteral("bin")), dir.filePath(QStringLiteral("bin/backend"))})
      QFile::setPermissions(folder, open);
    // The scheduler's own helpers.
    for (const char* helper : {"daemon", "notifier"})
      QFile::link(QStringLiteral("/usr/lib/cups/") + QString::fromLatin1(helper),
                  dir.filePath(QStringLiteral("bin/") + QString::fromLatin1(helper)));
    // A backend of the test's own writes what the queue sends into a file (owner-only
    // permissions make the scheduler run it as its own user).
    Write(QStringLiteral("bin/backend/testout"),
          "#!/bin/sh\n[ $# -eq 0 ] && exit 0\nif [ -n \"$6\" ]; then cat \"$6\"; else cat; fi >> " + Path("out.prn")
              + "\n");
    QFile::setPermissions(dir.filePath(QStringLiteral("bin/backend/testout")), owner);
    Write(QStringLiteral("cupsd.conf"),
          "Listen " + Path("cups.sock")
              + "\nLogLevel info\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n"
                "</Policy>\n");
    Write(QStringLiteral("cups-files.conf"),
          "ServerRoot " + Path("") + "\nRequestRoot " + Path("spool") + "\nTempDir " + Path("tmp") + "\nCacheDir "
              + Path("cache") + "\nStateDir " + Path("state") + "\nErrorLog " + Path("log/error_log") + "\nAccessLog "
              + Path("log/access_log") + "\nPageLog " + Path("log/page_log") + "\nServerBin " + Path("bin") + "\n");
    Write(QStringLiteral("printers.conf"), QByteArray("<DefaultPrinter ") + Drucker
                                               + ">\nDeviceURI testout:/etikett\nState Idle\nAccepting Yes\n"
                                                 "Shared No\n</DefaultPrinter>\n<Printer "
                                               + Abweisend
                                               + ">\nDeviceURI testout:/abgewiesen\nState Stopped\nAccepting No\n"
                                                 "Shared No\n</Printer>\n");
    fServer.setProcessChannelMode(QProcess::MergedChannels);
    fServer.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), dir.filePath(QStringLiteral("cupsd.conf")),
                          QStringLiteral("-s"), dir.filePath(QStringLiteral("cups-files.conf"))});
    if (!fServer.waitForStarted(kWaitLimitMs))
      return Fail(QStringLiteral("cupsd did not start"));
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(dir.filePath(QStringLiteral("cups.sock"))) && timer.elapsed() < kWaitLimitMs)
      QThread::msleep(50);
    if (!QFileInfo::exists(dir.filePath(QStringLiteral("cups.sock"))))
      return Fail(QStringLiteral("no socket: ") + QString::fromLocal8Bit(fServer.readAll()));
    fSocket = Path("cups.sock");
    cupsSetServer(fSocket.constData());
    return true;
  }

  // The printer the process's CUPS calls take as default (LPDEST) until Stop(); empty: the
  // scheduler's default again.
  void Standarddrucker(const QByteArray& drucker)
  {
    if (drucker.isEmpty())
      qunsetenv("LPDEST");
    else
      qputenv("LPDEST", drucker);
    fDruckerGesetzt = !drucker.isEmpty();
  }

  void Stop()
  {
    if (fDruckerGesetzt)
      Standarddrucker(QByteArray());
    if (!fSocket.isEmpty())
      cupsSetServer(nullptr);
    fSocket.clear();
    if (fServer.state() != QProcess::NotRunning) {
      fServer.terminate();
      if (!fServer.waitForFinished(5000))
        fServer.kill();
    }
  }

  const QString& Fehler() const { return fFehler; }

  // The scheduler's error log, for failure messages.
  QByteArray Log() const
  {
    QFile file(QString::fromLocal8Bit(Path("log/error_log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no log)");
  }

  // The printed bytes, once the backend has written at least `expectedSize` of them (at most kWaitLimitMs).
  QByteArray Printed(qsizetype expectedSize) const
  {
    QElapsedTimer timer;
    timer.start();
    QByteArray bytes;
    while (timer.elapsed() < kWaitLimitMs) {
      QFile file(QString::fromLocal8Bit(Path("out.prn")));
      if (file.open(QIODevice::ReadOnly) && (bytes = file.readAll()).size() >= expectedSize)
        break;
      QThread::msleep(50);
    }
    return bytes;
  }

  // The file the backend writes.
  QString PrintedFile() const { return QString::fromLocal8Bit(Path("out.prn")); }

private:
  bool Fail(const QString& reason)
  {
    fFehler = reason;
    return false;
  }

  QByteArray Path(const char* relative) const
  {
    return QFile::encodeName(QDir(fDir.path()).filePath(QString::fromLatin1(relative)));
  }

  void Write(const QString& name, const QByteArray& text) const
  {
    QFile file(QDir(fDir.path()).filePath(name));
    if (file.open(QIODevice::WriteOnly))
      file.write(text);
  }

  QTemporaryDir fDir;
  QProcess fServer;
  QByteArray fSocket;
  QString fFehler;
  bool fDruckerGesetzt = false;
};
