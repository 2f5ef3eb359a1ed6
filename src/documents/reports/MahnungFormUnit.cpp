/*
 * Renders dunning letters to PDF and opens their template in the designer, both over the same
 * three tables. OpenDatasets fills the tables, the letter's own rows coming from a statement the
 * caller supplies. ExecuteReport then registers them with a report and exports it, while
 * DesignReport passes them to the designer. InstallMahnungForm hooks both into the steps of
 * TGRIMData and must have run before those steps are used. Each step call works on its own
 * TMahnungForm, so neither tables nor error text carry over.
 */
#include "documents/reports/MahnungFormUnit.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/reports/ReportFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxTypes.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDesignerModel.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

// Reaches the template under two variable names, in the export and in the designer alike.
const QString kTitel = QStringLiteral("Mahnung/Kontoauszug");

// The active company, read from the company table itself (the session's company copy may not be
// loaded where the host runs).
int AktiveFirma()
{
  return ExecSQLInt(QStringLiteral("SELECT VerleihID FROM Verleih WHERE IsActiveFirma = 1"));
}

} // namespace

void TMahnungForm::OpenDatasets(const QString& sql, int firmaID, int verleihID)
{
  FillReportTable(MahnungQuery, sql);
  // The function takes the distributor first and the company second, the reverse of this method's
  // parameters.
  FillReportTable(procVerleihDaten, QStringLiteral("SELECT * FROM procVerleihdaten(?, ?)"), {verleihID, firmaID});
  // The aliases are the field names a template sees. The LEFT JOINs keep the company's row even
  // when it has no place or the place no district; those fields are then null.
  FillReportTable(
      FirmaQuery,
      QStringLiteral(
          "SELECT v.VerleihID AS FirmaID, v.VName AS Firma, v.VNameZusatz AS FirmaZusatz, "
          "v.VKurzname AS FirmaKurzname, v.VStrasse AS Strasse, v.VPlz AS PLZ, o.Ort, l.VerleihlandID, "
          "l.Verleihland, v.VTel AS Tel, v.VFax AS Fax, v.VBank AS Bank, v.VKonto AS Konto, v.VBLZ AS BLZ, "
          "v.VIBAN AS IBAN, v.VBIC AS BIC, v.FFANr AS VLC, v.StNr, v.UStNr, v.VerzugszinsSatz, v.Logo "
          "FROM Verleih v LEFT JOIN Ort o ON o.OrtID = v.VOrtID LEFT JOIN Bezirk b ON b.BezirkID = o.BezirkID "
          "LEFT JOIN Verleihland l ON l.VerleihlandID = b.VerleihlandID WHERE v.VerleihID = ?"),
      {firmaID});
}

void TMahnungForm::AddDatasets(TReport& report)
{
  // These names and the two variables must match the ones DesignReport offers, or a template built
  // there would not find its data here. The tables are passed by address and have to outlive the
  // report.
  report.AddDataset(QStringLiteral("Query"), &MahnungQuery);
  report.AddDataset(QStringLiteral("VerleihQuery"), &procVerleihDaten);
  report.AddDataset(QStringLiteral("FirmaQuery"), &FirmaQuery);
  report.SetVariable(QStringLiteral("ReportTitel"), kTitel);
  report.SetVariable(QStringLiteral("ReportBeschreibung"), kTitel);
}

bool TMahnungForm::ExecuteReport(const QString& InFilename, const QString& OutFilename, const QString& sql, int FirmaID,
                                 int VerleihID)
{
  // Keeps an earlier call's error from showing after a successful one.
  fLastError.clear();
  const QString pdf = TReportForm::PdfFileName(OutFilename);
  bool exportiert = false;
  try {
    // A 0 stands for a default: 0 and 0 use the active company for both, company 3 with
    // distributor 0 uses 3 for both, and 3 with 7 stays as given.
    const int firma = FirmaID == 0 ? AktiveFirma() : FirmaID;
    OpenDatasets(sql, firma, VerleihID == 0 ? firma : VerleihID);
    // No rows counts as success but writes no PDF, so true does not prove that the file exists.
    if (MahnungQuery.RowCount() == 0)
      return true;
    TReport report = TReport::FromFile(InFilename);
    AddDatasets(report);
    report.SetScale(TReportForm::PdfFactor());
    report.Prepare();
    // Set before the export rather than after it, since a failing ExportPdf may already have begun
    // the file. An earlier failure, such as an unreadable template, leaves the flag false.
    exportiert = true;
    report.ExportPdf(pdf,
                     TReportPdfInfo{QStringLiteral("PDF"), QStringLiteral("Mirandol"), QStringLiteral("Mirandol")});
    return true;
  } catch (const std::exception& e) {
    // Failures derived from std::exception end here as text in fLastError, to be picked up through
    // LastError().
    fLastError = ReportErrorText(e);
    // a half-written letter must never be stored or mailed; a file of that name from before the
    // export began is not this call's
    if (exportiert)
      QFile::remove(pdf);
    return false;
  }
}

bool TMahnungForm::DesignReport(const QString& InFilename, const QString& sql)
{
  const bool geoeffnet = RunStep([&] {
    // No distributor is passed in, so the active company stands on both sides of the sample data.
    const int firma = AktiveFirma();
    OpenDatasets(sql, firma, firma);
  });
  if (!geoeffnet)
    return false;
  // the band designer works over the three datasets a letter is rendered from and saves the
  // template back
  TReportDesignerData data;
  const std::pair<QString, TReportTable*> sets[] = {{QStringLiteral("Query"), &MahnungQuery},
                                                    {QStringLiteral("VerleihQuery"), &procVerleihDaten},
                                                    {QStringLiteral("FirmaQuery"), &FirmaQuery}};
  // Runs after OpenDatasets, so the field lists are those of the filled tables.
  for (const auto& [name, table] : sets)
    data.Datasets.append(TReportDesignerDataset{name, table->Fields(), table});
  data.Variables.insert(QStringLiteral("ReportTitel"), kTitel);
  data.Variables.insert(QStringLiteral("ReportBeschreibung"), kTitel);
  data.Restricted = DesignerRestricted();
  TReportForm form;
  // The folder is derived from the template's own: for Berichte/Mahnung it is
  // Berichte/Vorlagen/Internal.
  if (!form.DesignReport(InFilename, QFileInfo(InFilename).dir().filePath(QStringLiteral("Vorlagen/Internal")), data)) {
    fLastError = form.LastError(); // the report form has shown it
    return false;
  }
  return true;
}

bool TMahnungForm::DesignerRestricted()
{
  // Without noxGlobals the user's rights cannot be asked, so the designer opens restricted.
  return noxGlobals == nullptr || !noxGlobals->UserIsZRAdmin();
}

void InstallMahnungForm()
{
  TGRIMData::Instance().Steps.MahnungReport = [](const QString& templ, const QString& outfile, const QString& statement,
                                                 int firmaID, int verleihID) {
    TMahnungForm host;
    // The step reports failure by exception, which carries the text kept in the host before the
    // host is destroyed.
    if (!host.ExecuteReport(templ, outfile, statement, firmaID, verleihID))
      throw ENoxError(host.LastError());
    return true;
  };
  // Here a failure comes back as false instead of an exception.
  TGRIMData::Instance().Steps.DesignMahnung = [](const QString& templ, const QString& statement) {
    return TMahnungForm().DesignReport(templ, statement);
  };
}
