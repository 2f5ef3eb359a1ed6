// Raw printing: the job a recording spooler receives, the error path of an unknown printer, and
// the CUPS spooler's answer for a printer that does not exist.

#include "platform/print/RawPrint.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <cups/cups.h>

namespace {

// Records every spooler step; knows one printer.
class TRecordingSpooler : public TRawPrintSpooler
{
public:
  explicit TRecordingSpooler(QStringList& log) : fLog(log) {}
  QString DefaultPrinter() override { return QStringLiteral("Etiketten"); }
  QStringList Printers() override { return {QStringLiteral("Etiketten")}; }
  bool OpenPrinter(const QString& deviceName, QString& error) override
  {
    fLog << QStringLiteral("open ") + deviceName;
    if (Printers().contains(deviceName))
      return true;
    error = QStringLiteral("Der Drucker \"%1\" ist nicht bekannt.").arg(deviceName);
    return false;
  }
  bool StartDocument(const QString& jobName, QString&) override { return Log(QStringLiteral("document ") + jobName); }
  bool StartPage(QString&) override { return Log(QStringLiteral("page")); }
  bool EndPage(QString&) override { return Log(QStringLiteral("end page")); }
  bool Write(const QByteArray& bytes, QString& error) override
  {
    if (FailWrites) {
      error = QStringLiteral("Schreibfehler");
      return false;
    }
    return Log(QStringLiteral("write ") + QString::fromLatin1(bytes.toHex()));
  }
  bool EndDocument(QString&) override { return Log(QStringLiteral("end document")); }
  bool ClosePrinter(QString&) override { return Log(QStringLiteral("close")); }

  bool FailWrites = false;

private:
  bool Log(const QString& step)
  {
    fLog << step;
    return true;
  }
  QStringList& fLog;
};

TEST(TRawPrint, TwoPagesReachTheSpoolerAsOneRawJob)
{
  QStringList log;
  TRawPrint printer(std::make_unique<TRecordingSpooler>(log));
  EXPECT_EQ(printer.DeviceName, QStringLiteral("Etiketten"));
  EXPECT_EQ(printer.JobName, QStringLiteral("RawPrint"));
  printer.JobName = QStringLiteral("Barcode");
  EXPECT_FALSE(printer.WriteString(QStringLiteral("zu früh")));
  EXPECT_TRUE(printer.NewPage());
  EXPECT_TRUE(printer.CloseDevice());
  EXPECT_TRUE(log.isEmpty());

  ASSERT_TRUE(printer.OpenDevice());
  EXPECT_TRUE(printer.WriteString(QStringLiteral("^XA\xE4")));
  EXPECT_TRUE(printer.NewPage());
  EXPECT_TRUE(printer.WriteString(QStringLiteral("€")));
  EXPECT_TRUE(printer.CloseDevice());
  EXPECT_EQ(log, QStringList({QStringLiteral("open Etiketten"), QStringLiteral("document Barcode"),
                              QStringLiteral("page"), QStringLiteral("write 5e5841e4"), QStringLiteral("end page"),
                              QStringLiteral("page"), QStringLiteral("write 3f"), QStringLiteral("end page"),
                              QStringLiteral("end document"), QStringLiteral("close")}));
}

TEST(TRawPrint, UnknownPrinterReportsOnceAndFails)
{
  QStringList log;
  TRawPrint printer(std::make_unique<TRecordingSpooler>(log));
  QStringList errors;
  printer.OnError = [&errors](TRawPrint*, QString& text) { errors << text; };
  printer.DeviceName = QStringLiteral("Gibtsnicht");
  EXPECT_FALSE(printer.OpenDevice());
  EXPECT_EQ(errors, QStringList({QStringLiteral("Der Drucker \"Gibtsnicht\" ist nicht bekannt.")}));
  EXPECT_FALSE(printer.WriteString(QStringLiteral("x")));
}

TEST(TRawPrint, FailedWriteIsReported)
{
  QStringList log;
  auto spooler = std::make_unique<TRecordingSpooler>(log);
  spooler->FailWrites = true;
  TRawPrint printer(std::move(spooler));
  QStringList errors;
  printer.OnError = [&errors](TRawPrint*, QString& text) { errors << text; };
  ASSERT_TRUE(printer.OpenDevice());
  EXPECT_FALSE(printer.WriteString(QStringLiteral("x")));
  EXPECT_EQ(errors, QStringList({QStringLiteral("Schreibfehler")}));
}

TEST(TRawPrint, CupsRefusesAPrinterItDoesNotKnow)
{
  TRawPrint printer;
  int reports = 0;
  printer.OnError = [&reports](TRawPrint*, QString& text) {
    ++reports;
    EXPECT_FALSE(text.isEmpty());
  };
  printer.DeviceName = QStringLiteral("Mirandol-Test-Drucker-gibt-es-nicht");
  EXPECT_FALSE(printer.PrinterNames().contains(printer.DeviceName));
  EXPECT_FALSE(printer.OpenDevice());
  EXPECT_EQ(reports, 1);
}

// A CUPS scheduler of the test's own on a Unix socket, with one raw queue whose backend appends
// the jobs to a file. Skipped where cupsd (package cups-daemon) is not installed.
class TPrivateCups : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const QString cupsd =
        QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (cupsd.isEmpty())
      GTEST_SKIP() << "cupsd is not installed: the raw job is tested against the recording spooler only";
    ASSERT_TRUE(fDir.isValid());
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
    Write(QStringLiteral("printers.conf"),
          "<Printer Etikett>\nDeviceURI testout:/etikett\nState Idle\nAccepting Yes\nShared No\n</Printer>\n");
    fServer.setProcessChannelMode(QProcess::MergedChannels);
    fServer.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), dir.filePath(QStringLiteral("cupsd.conf")),
                          QStringLiteral("-s"), dir.filePath(QStringLiteral("cups-files.conf"))});
    ASSERT_TRUE(fServer.waitForStarted());
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(dir.filePath(QStringLiteral("cups.sock"))) && timer.elapsed() < 10000)
      QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("cups.sock")))) << fServer.readAll().constData();
    const QByteArray socket = Path("cups.sock");
    cupsSetServer(socket.constData());
  }

  void TearDown() override
  {
    cupsSetServer(nullptr);
    if (fServer.state() != QProcess::NotRunning) {
      fServer.terminate();
      if (!fServer.waitForFinished(5000))
        fServer.kill();
    }
  }

  QByteArray Path(const char* relative) const
  {
    return QFile::encodeName(QDir(fDir.path()).filePath(QString::fromLatin1(relative)));
  }

  void Write(const QString& name, const QByteArray& text) const
  {
    QFile file(QDir(fDir.path()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

  QByteArray Log() const
  {
    QFile file(QString::fromLocal8Bit(Path("log/error_log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no log)");
  }

  // The printed bytes, once the scheduler has written the job's file.
  QByteArray Printed(qsizetype expectedSize) const
  {
    QElapsedTimer timer;
    timer.start();
    QByteArray bytes;
    while (timer.elapsed() < 15000) {
      QFile file(QString::fromLocal8Bit(Path("out.prn")));
      if (file.open(QIODevice::ReadOnly) && (bytes = file.readAll()).size() >= expectedSize)
        break;
      QThread::msleep(50);
    }
    return bytes;
  }

  QTemporaryDir fDir;
  QProcess fServer;
};

TEST_F(TPrivateCups, RawJobReachesTheQueueUnchanged)
{
  TRawPrint printer;
  EXPECT_TRUE(printer.PrinterNames().contains(QStringLiteral("Etikett")));
  printer.DeviceName = QStringLiteral("Etikett");
  printer.JobName = QStringLiteral("Barcode");
  QStringList errors;
  printer.OnError = [&errors](TRawPrint*, QString& text) { errors << text; };
  ASSERT_TRUE(printer.OpenDevice()) << errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(printer.WriteString(QStringLiteral("^XA^FDSeite 1\xE4^XZ\r\n")));
  EXPECT_TRUE(printer.NewPage());
  EXPECT_TRUE(printer.WriteString(QStringLiteral("^XA^FDSeite 2^XZ\r\n")));
  EXPECT_TRUE(printer.CloseDevice()) << errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
  const QByteArray expected = "^XA^FDSeite 1\xE4^XZ\r\n^XA^FDSeite 2^XZ\r\n";
  EXPECT_EQ(Printed(expected.size()), expected) << Log().constData();

  printer.DeviceName = QStringLiteral("Gibtsnicht");
  EXPECT_FALSE(printer.OpenDevice());
  EXPECT_EQ(errors.size(), 1);
}

} // namespace
