#pragma once
// The report form of the query engine: a stored definition's template rendered over the rows of the
// export run (dataset "Query", variables ReportTitel and ReportBeschreibung) into a PDF through the
// band report engine, drawn at the workstation's PDF factor. Never shown; one per call.
//
// Failures reach the caller: ExecuteReport and DesignReport show the message (in silent mode the
// start-up log takes it) and return false, and the PDF is not left behind half-written.

#include "platform/report/ReportDataset.h"
#include "platform/report/ReportDesignerModel.h"

#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <exception>

struct TGRIMExportRows;

// The rows of a statement into a report host's dataset. Amounts arrive as doubles from the driver;
// they are handed on as their exact decimal text, which the engine formats without binary rounding.
// A statement without values is taken as stored text and read through the read-only guard
// ReadOnlyRows (one statement, nothing written).
void FillReportTable(TReportTable& table, const QString& sql, const QVariantList& params = {});

// The rows of `statement` (a definition's designer statement) as the export run's shared rows, read
// in a read-only transaction as a run reads them, so a statement that would write is refused; raises
// the database error, and the rows are closed then.
void OpenReportDesignerRows(const QString& statement);

// The text of an error raised while a report host prepares or renders: the engine's message, a
// program error's message, otherwise what().
QString ReportErrorText(const std::exception& error);

// The export run's rows as the report's dataset, read in place.
class TGRIMExportDataset : public TReportDataset
{
public:
  explicit TGRIMExportDataset(const TGRIMExportRows& rows) : fRows(rows) {}
  int RowCount() const override;
  bool HasField(const QString& field) const override;
  QVariant Value(int row, const QString& field) const override;

private:
  const TGRIMExportRows& fRows;
};

class TReportForm
{
public:
  // Renders `InFilename` over the export rows into `OutFilename` with the extension ".pdf".
  bool ExecuteReport(const QString& InFilename, const QString& OutFilename, const QString& title,
                     const QString& subtitle);
  // The same for callers that report failures themselves: raises ENoxError with the reason.
  void RenderReport(const QString& InFilename, const QString& OutFilename, const QString& title,
                    const QString& subtitle);
  // Opens template `Filename` in the band designer (modal) over the export rows as dataset "Query"
  // and the variables ReportTitel and ReportBeschreibung; the designer saves into `Filename`.
  // `templatedir` is where an administrator's "Laden..." starts. True when the file was saved;
  // false when it was not, or could not be read (the reason was shown).
  bool DesignReport(const QString& Filename, const QString& templatedir);
  // The same over the rows of `statement` (the designer statement of a definition), read into the
  // export rows first; a statement that fails is shown and the designer opens without rows.
  bool DesignReport(const QString& Filename, const QString& templatedir, const QString& statement);
  // The same over datasets a host prepared (print-job and dunning report hosts).
  bool DesignReport(const QString& Filename, const QString& templatedir, const TReportDesignerData& data);
  // Whether the designer holds back loading, saving and the report options: for every user who is
  // not an administrator (not only for logins other than "sa"), unless the host that opens it gives
  // its own rule in TReportDesignerData::Restricted.
  static bool DesignerRestricted();

  // `OutFilename` with the extension ".pdf".
  static QString PdfFileName(const QString& OutFilename);
  // The drawing scale: setting Reports/PDF_factor read as a German number; 1 when missing or
  // unreadable.
  static double PdfFactor();

  const QString& LastError() const { return fLastError; }

private:
  bool Failed(const QString& message);
  QString fLastError;
};

// Registers the report form as the export run's report writer.
void InstallReportForm();
