// Raw printing: the job a recording spooler receives, the error path of an unknown printer, and
// the CUPS spooler's answer for a printer that does not exist.

#include "platform/print/RawPrint.h"
#include "support/PrivateCups.h"

#include <gtest/gtest.h>

namespace {

// Records every spooler step; knows one printer.
class TRecordingSpooler : public TRawPrintSpooler
{
public:
  // The list belongs to the test, not to the spooler, and must outlive it. Once the spooler has
  // been moved into TRawPrint, the list is how the test still sees the steps.
  explicit TRecordingSpooler(QStringList& log) : fLog(log) {}
  QString DefaultPrinter() override { return QStringLiteral("Etiketten"); }
  QStringList Printers() override { return {QStringLiteral("Etiketten")}; }
  // The attempt is logged before the name is checked, so a refused open still leaves an "open"
  // entry.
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
    // Checked before logging, so a failed write leaves no "write" entry in the list.
    if (FailWrites) {
      error = QStringLiteral("Schreibfehler");
      return false;
    }
    // Hex shows the exact bytes after encoding: "^XA" followed by E4 is logged as "write
    // 5e5841e4".
    return Log(QStringLiteral("write ") + QString::fromLatin1(bytes.toHex()));
  }
  bool EndDocument(QString&) override { return Log(QStringLiteral("end document")); }
  bool ClosePrinter(QString&) override { return Log(QStringLiteral("close")); }

  bool FailWrites = false;

private:
  // Returns true so that a step can record itself and report success in one expression.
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
  // Before OpenDevice a write is refused, while NewPage and CloseDevice succeed as no-ops. The
  // empty log proves that none of the three reached the spooler.
  EXPECT_FALSE(printer.WriteString(QStringLiteral("zu früh")));
  EXPECT_TRUE(printer.NewPage());
  EXPECT_TRUE(printer.CloseDevice());
  EXPECT_TRUE(log.isEmpty());

  ASSERT_TRUE(printer.OpenDevice());
  // U+00E4 fits in one Latin-1 byte and arrives as e4. The euro sign further down has no Latin-1
  // code and arrives as 3f, a question mark.
  EXPECT_TRUE(printer.WriteString(QStringLiteral("^XA\xE4")));
  EXPECT_TRUE(printer.NewPage());
  EXPECT_TRUE(printer.WriteString(QStringLiteral("€")));
  EXPECT_TRUE(printer.CloseDevice());
  // The order is part of the contract: opening starts the document and its first page, NewPage
  // ends one page and starts the next, and closing ends page, document and printer in that order.
  // Both pages stay inside one document.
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
  // The spooler's own message must reach OnError unchanged and just once. The write below must
  // fail too, because the device never opened.
  EXPECT_EQ(errors, QStringList({QStringLiteral("Der Drucker \"Gibtsnicht\" ist nicht bekannt.")}));
  EXPECT_FALSE(printer.WriteString(QStringLiteral("x")));
}

TEST(TRawPrint, FailedWriteIsReported)
{
  QStringList log;
  auto spooler = std::make_unique<TRecordingSpooler>(log);
  // Set before the move below, since the local pointer is empty afterwards.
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
    // Only a non-empty text is required here, not a particular wording.
    EXPECT_FALSE(text.isEmpty());
  };
  printer.DeviceName = QStringLiteral("Mirandol-Test-Drucker-gibt-es-nicht");
  EXPECT_FALSE(printer.PrinterNames().contains(printer.DeviceName));
  EXPECT_FALSE(printer.OpenDevice());
  EXPECT_EQ(reports, 1);
}

// The raw queue of a private CUPS scheduler receives the job unchanged. Skipped where cupsd
// (package cups-daemon) is not installed.
class TRawPrintCupsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A skip in SetUp keeps the test body from running, so the body can rely on a started
    // scheduler.
    if (!fCups.Start())
      GTEST_SKIP() << fCups.Fehler().toStdString() << ": the raw job is tested against the recording spooler only";
  }

  TPrivateCups fCups;
};

TEST_F(TRawPrintCupsTest, RawJobReachesTheQueueUnchanged)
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
  // The two pages follow each other directly: NewPage adds no bytes of its own to the data, and
  // the line ends stay CR LF. E4 is again a single byte.
  const QByteArray expected = "^XA^FDSeite 1\xE4^XZ\r\n^XA^FDSeite 2^XZ\r\n";
  EXPECT_EQ(fCups.Printed(expected.size()), expected) << fCups.Log().constData();

  // The same object is used again after CloseDevice. The error list was empty until now, so a size
  // of 1 counts this failed open alone.
  printer.DeviceName = QStringLiteral("Gibtsnicht");
  EXPECT_FALSE(printer.OpenDevice());
  EXPECT_EQ(errors.size(), 1);
}

} // namespace
