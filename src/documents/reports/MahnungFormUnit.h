#pragma once
// The report host of dunning letters and operator account statements: renders a template of
// query-engine folder 800011 over the letter rows (the statement handed in, normally over
// tmp_mahnung) with the distributor's and the company's data, and opens such a template in the
// report designer. One host per call.
//
//   TMahnungForm host;
//   if (!host.ExecuteReport(templ, out, QStringLiteral("SELECT * FROM tmp_mahnung"), 0, 0))
//     ShowMessage(host.LastError());
//
// Datasets as the templates name them: "Query" (the letter rows), "VerleihQuery" (procVerleihdaten
// of the distributor and company), "FirmaQuery" (the company record); variables ReportTitel and
// ReportBeschreibung, both "Mahnung/Kontoauszug".

#include "platform/report/ReportDataset.h"

#include <QtCore/QString>

class TReport;

class TMahnungForm
{
public:
  // Renders `InFilename` over `sql` into `OutFilename` with the extension ".pdf". Company 0 is the
  // active company, distributor 0 the company. Without rows no file is written (an older file of
  // that name stays) and the call still succeeds. False when anything failed, with LastError; the
  // caller shows it, and no PDF was left behind.
  bool ExecuteReport(const QString& InFilename, const QString& OutFilename, const QString& sql, int FirmaID,
                     int VerleihID);
  // Prepares the three datasets over `sql` for the active company and opens the report form's
  // designer on `InFilename`, which it writes back; false with the message shown when it failed.
  bool DesignReport(const QString& InFilename, const QString& sql);
  // Whether the designer holds back loading, saving and the report options: for everybody who is
  // not a member of the product administrators' role zradmin.
  static bool DesignerRestricted();

  const QString& LastError() const { return fLastError; }

  TReportTable MahnungQuery;
  TReportTable procVerleihDaten;
  TReportTable FirmaQuery;

private:
  void OpenDatasets(const QString& sql, int firmaID, int verleihID);
  void AddDatasets(TReport& report);

  QString fLastError;
};

// Registers the host as the query engine's dunning renderer (TGRIMData::ExecuteMahnung): a failed
// render raises ENoxError with the host's reason.
void InstallMahnungForm();
