#pragma once
// The report host of the print-job documents (booking confirmations, invoices, cancellation
// invoices, interest notices ...): it builds the session tables of the selected jobs, offers them
// to the template as six named datasets and renders the template to a PDF through the report
// engine. One host serves one rendering or one design session.
//
//   TTBForm host;
//   if (!host.ExecuteReport(templ, out, QStringLiteral("SELECT * FROM qryTBDruck WHERE TBDruckID = 12")))
//     return; // the reason was shown, no PDF was written
//
// Datasets as the templates name them: "Query" (the jobs, tmp_TBDruck), "VerleihQuery" (the
// distributor and company of the current job), "FirmaQuery" (the company record), and the
// current job's "MwStSummenQuery", "VerrechnungQuery" and "RechnungspositionQuery".

#include "platform/report/ReportDataset.h"

#include <QtCore/QString>

class TReport;

class TTBForm
{
public:
  // Renders template `InFilename` for the jobs of `aSql` (a statement over qryTBDruck; its WHERE
  // selects, its ORDER BY orders) into `OutFilename` with the extension ".pdf". False when
  // anything failed: the reason was shown (logged in silent mode) and no PDF was left behind.
  bool ExecuteReport(const QString& InFilename, const QString& OutFilename, const QString& aSql);
  // Builds the design sample (the ten latest engagements with a booking state above 1) and opens
  // the band designer over the six datasets; true when it saved `InFilename`. `aSQL` is not used.
  bool DesignReport(const QString& InFilename, const QString& aSQL);
  // The detail refresh for row `row` of TBQuery: distributor and company data, VAT totals,
  // offsetting entries and invoice lines of that job.
  void TBQueryAfterScroll(int row);

  // The warning about fonts that may be missing on the recipients' computers is shown once per
  // program run; this starts a new run (tests).
  static void ResetFontWarning();

  TReportTable TBQuery;
  TReportTable procVerleihDaten;
  TReportTable FirmaQuery;
  TReportTable MwStSummenQuery;
  TReportTable VerrechnungQuery;
  TReportTable RechnungspositionQuery;

private:
  void OpenTBQuery(const QString& orderBy);
  void AddDatasets(TReport& report);
  void CheckFonts(const TReport& report) const;

  int fFirmaID = -1; // the company FirmaQuery holds
};
