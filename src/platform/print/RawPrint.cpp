/*
 * Prints raw bytes as a CUPS job with a single document. TRawPrint tracks whether device and page
 * are open and drives a spooler in a fixed order: open printer, start document, start page, write,
 * end page, end document, close printer. TCupsSpooler turns these steps into CUPS requests. A
 * failed step hands back its text, which TRawPrint passes to the log and to OnError.
 */
#include "platform/print/RawPrint.h"

#include "platform/log/Logging.h"

#include <cups/cups.h>

namespace {

// One raw job on the local CUPS scheduler. CUPS has no pages in a raw job: the page breaks are
// part of the data the device receives, so the page steps only keep the count.
class TCupsSpooler : public TRawPrintSpooler
{
public:
  TCupsSpooler() = default;
  ~TCupsSpooler() override
  {
    if (fJobId > 0)
      cupsCancelJob2(CUPS_HTTP_DEFAULT, fPrinter.constData(), fJobId, 0);
  }
  TCupsSpooler(const TCupsSpooler&) = delete;
  TCupsSpooler& operator=(const TCupsSpooler&) = delete;

  QString DefaultPrinter() override
  {
    // CUPS gives null when there is no default printer; the name is then empty.
    const char* name = cupsGetDefault2(CUPS_HTTP_DEFAULT);
    return name ? QString::fromUtf8(name) : QString();
  }

  QStringList Printers() override
  {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList names;
    for (int i = 0; i < count; ++i)
      names << QString::fromUtf8(dests[i].name);
    // The list belongs to the caller; the names were copied out of it before.
    cupsFreeDests(count, dests);
    return names;
  }

  bool OpenPrinter(const QString& deviceName, QString& error) override
  {
    // The list is fetched anew on each opening, and the name must match exactly, including case.
    if (!Printers().contains(deviceName)) {
      error = QStringLiteral("Der Drucker \"%1\" ist nicht bekannt.").arg(deviceName);
      return false;
    }
    fPrinter = deviceName.toUtf8();
    return true;
  }

  bool StartDocument(const QString& jobName, QString& error) override
  {
    const QByteArray title = jobName.toUtf8();
    fJobId = cupsCreateJob(CUPS_HTTP_DEFAULT, fPrinter.constData(), title.constData(), 0, nullptr);
    // CONTINUE means that the scheduler now waits for the data; the final 1 marks this document as
    // the job's last.
    if (fJobId <= 0
        || cupsStartDocument(CUPS_HTTP_DEFAULT, fPrinter.constData(), fJobId, title.constData(), CUPS_FORMAT_RAW, 1)
               != HTTP_STATUS_CONTINUE)
      return Failed(error);
    return true;
  }

  bool StartPage(QString&) override { return true; }
  bool EndPage(QString&) override { return true; }

  bool Write(const QByteArray& bytes, QString& error) override
  {
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE)
      return Failed(error);
    return true;
  }

  bool EndDocument(QString& error) override
  {
    const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, fPrinter.constData()) == IPP_STATUS_OK;
    // Reset even when finishing failed, so the destructor does not cancel a job that has been
    // ended.
    fJobId = 0;
    return finished || Failed(error);
  }

  bool ClosePrinter(QString&) override
  {
    fPrinter.clear();
    return true;
  }

private:
  static bool Failed(QString& error)
  {
    // CUPS keeps only its latest error, so this must run before another CUPS call.
    error = QString::fromUtf8(cupsLastErrorString()).left(1000);
    return false;
  }

  QByteArray fPrinter;
  // Above 0 from the creation of a job until EndDocument.
  int fJobId = 0;
};

} // namespace

std::unique_ptr<TRawPrintSpooler> NewCupsSpooler()
{
  return std::make_unique<TCupsSpooler>();
}

TRawPrint::TRawPrint(std::unique_ptr<TRawPrintSpooler> spooler) : fSpooler(std::move(spooler))
{
  // The spooler must not be null: it is used here and later without a check.
  DeviceName = fSpooler->DefaultPrinter();
}

TRawPrint::~TRawPrint()
{
  // Ends the job properly, so that what was written is printed; OnError may still be called from
  // here.
  if (IsOpenDevice)
    CloseDevice();
}

QStringList TRawPrint::PrinterNames() const
{
  return fSpooler->Printers();
}

void TRawPrint::ReportError(QString errorText)
{
  // Logged first, because the handler receives a changeable text; its changes stay in this copy.
  qCWarning(noxPrintLog).noquote() << QStringLiteral("Drucker") << DeviceName << QStringLiteral("-") << errorText;
  if (OnError)
    OnError(this, errorText);
}

bool TRawPrint::OpenDevice()
{
  QString error;
  if (!fSpooler->OpenPrinter(DeviceName, error)) {
    ReportError(error);
    return false;
  }
  if (!fSpooler->StartDocument(JobName, error)) {
    ReportError(error);
    // The start error is already reported, so an error from closing is dropped.
    fSpooler->ClosePrinter(error);
    return false;
  }
  // Set before NewPage, which does nothing while the device is closed.
  IsOpenDevice = true;
  return NewPage();
}

bool TRawPrint::NewPage()
{
  // Without an open device this counts as success, whereas WriteString returns false.
  if (!IsOpenDevice)
    return true;
  QString error;
  if (IsOpenPage && !fSpooler->EndPage(error))
    ReportError(error);
  IsOpenPage = false;
  if (!fSpooler->StartPage(error)) {
    ReportError(error);
    return false;
  }
  IsOpenPage = true;
  return true;
}

bool TRawPrint::WriteString(const QString& text)
{
  if (!IsOpenDevice)
    return false;
  QString error;
  if (!fSpooler->Write(text.toLatin1(), error)) {
    ReportError(error);
    return false;
  }
  return true;
}

bool TRawPrint::CloseDevice()
{
  if (!IsOpenDevice)
    return true;
  QString error;
  bool result = true;
  // A failed page end is reported but does not alter the result, and the remaining steps still
  // run.
  if (IsOpenPage && !fSpooler->EndPage(error))
    ReportError(error);
  IsOpenPage = false;
  if (!fSpooler->EndDocument(error)) {
    ReportError(error);
    result = false;
  }
  if (!fSpooler->ClosePrinter(error)) {
    ReportError(error);
    result = false;
  }
  IsOpenDevice = false;
  return result;
}
