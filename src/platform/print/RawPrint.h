#pragma once
// Sends text unchanged to a printer as a raw spooler job (no driver rendering), page by page, for
// devices such as barcode and label printers that take their own command language.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

// The print spooler as the raw printer uses it. Each step returns false and sets the error text on
// failure. The default is CUPS; tests put a recording spooler in its place.
class TRawPrintSpooler
{
public:
  virtual ~TRawPrintSpooler() = default;
  virtual QString DefaultPrinter() = 0;
  virtual QStringList Printers() = 0;
  virtual bool OpenPrinter(const QString& deviceName, QString& error) = 0;
  virtual bool StartDocument(const QString& jobName, QString& error) = 0;
  virtual bool StartPage(QString& error) = 0;
  virtual bool EndPage(QString& error) = 0;
  virtual bool Write(const QByteArray& bytes, QString& error) = 0;
  virtual bool EndDocument(QString& error) = 0;
  virtual bool ClosePrinter(QString& error) = 0;
};

std::unique_ptr<TRawPrintSpooler> NewCupsSpooler();

class TRawPrint
{
public:
  explicit TRawPrint(std::unique_ptr<TRawPrintSpooler> spooler = NewCupsSpooler());
  ~TRawPrint();
  TRawPrint(const TRawPrint&) = delete;
  TRawPrint& operator=(const TRawPrint&) = delete;

  // The printer as the spooler knows it; at first the default printer.
  QString DeviceName;
  QString JobName = QStringLiteral("RawPrint");
  // Receives every spooler error.
  std::function<void(TRawPrint* sender, QString& errorText)> OnError;

  // The printers the spooler offers.
  QStringList PrinterNames() const;
  // Opens the printer, starts the document and its first page.
  bool OpenDevice();
  bool NewPage();
  // Writes the text as one byte per character (ISO-8859-1; other characters become "?").
  bool WriteString(const QString& text);
  bool CloseDevice();

private:
  void ReportError(QString errorText);

  std::unique_ptr<TRawPrintSpooler> fSpooler;
  bool IsOpenDevice = false;
  bool IsOpenPage = false;
};
