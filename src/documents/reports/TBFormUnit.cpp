/*
 * Turns selected print jobs into a PDF or opens their template in the designer. Both ways first
 * have TTempTableData build the session tables, then OpenTBQuery reads the jobs and loads the
 * details of the first one. After that the engine's OnMasterRow callback drives
 * TBQueryAfterScroll, which refills the detail tables for the job the report has moved to.
 * fFirmaID remembers whose record FirmaQuery holds, so it is read again only when the company
 * changes. Report and designer get pointers to the member tables, so the host must outlive both.
 */
#include "documents/reports/TBFormUnit.h"

#include "documents/engine/TempTableDataUnit.h"
#include "documents/reports/ReportFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/Report.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

bool gFontWarningShown = false;

QString FontWarning(const QString& font)
{
  const QString support =
      ProgramSettings()
          .value(QStringLiteral("Reports/Supportadresse"), QStringLiteral("support@mirandol.example"))
          .toString();
  return QStringLiteral("Sie verwenden in dieser Druckvorlage die Schriftart \"") + font
         + QStringLiteral("\", die möglichwerweise nicht auf allen Zielrechnern vorhanden ist.\n"
                          "Wir empfehlen, ausschließlich websichere Schriftarten in PDF Dateien zu verwenden, \n"
                          "um eine korrekte Darstellung des PDF bei allen Empfängern zu gewährleisten.\n\n"
                          "Bei Fragen wenden Sie sich an ")
         + support;
}

} // namespace

void TTBForm::ResetFontWarning()
{
  gFontWarningShown = false;
}

// Reads the session table, which must have been built before. A non-blank orderBy is appended as
// it is and so has to bring its own ORDER BY keywords; a blank one gives year, number, week and
// job id.
void TTBForm::OpenTBQuery(const QString& orderBy)
{
  FillReportTable(
      TBQuery,
      QStringLiteral("SELECT * FROM pg_temp.tmp_TBDruck ")
          + (orderBy.trimmed().isEmpty() ? QStringLiteral("ORDER BY TBJahr, TBNr, TBWoche, TBDruckID") : orderBy));
  // Forgets the loaded company, so the first row of a new run reads FirmaQuery afresh even if the
  // id is the same as before.
  fFirmaID = -1;
  // Without jobs there is no current row, and the detail tables are left untouched.
  if (TBQuery.RowCount() > 0)
    TBQueryAfterScroll(0);
}

void TTBForm::TBQueryAfterScroll(int row)
{
  // A job without a company of its own falls back to the active one, and that id is also what the
  // comparison with fFirmaID sees.
  const QVariant firma = TBQuery.Value(row, QStringLiteral("FirmaID"));
  // the active company read from the table itself, as the session's company cache holds it
  const int firmaID = firma.isNull()
                          ? ExecSQLInt(QStringLiteral("SELECT VerleihID FROM Verleih WHERE IsActiveFirma = 1"))
                          : firma.toInt();
  const int tbDruckID = TBQuery.Value(row, QStringLiteral("TBDruckID")).toInt();
  FillReportTable(procVerleihDaten, QStringLiteral("SELECT * FROM procVerleihdaten(?, ?)"),
                  {TBQuery.Value(row, QStringLiteral("VerleihID")).toInt(), firmaID});
  FillReportTable(
      MwStSummenQuery,
      QStringLiteral(
          "SELECT Netto, MwSt, MwStSatz FROM pg_temp.tmp_TBMwStSummen WHERE TBDruckID = ? ORDER BY MwStSatz"),
      {tbDruckID});
  FillReportTable(
      VerrechnungQuery,
      QStringLiteral(
          "SELECT VerrechnungID, Verrechnungart, MwStID, NettoBetrag, MwStSatz, MwSt, MwStSatzAnzeige, "
          "BruttoBetrag FROM pg_temp.tmp_TBVerrechnung WHERE TBDruckID = ? ORDER BY Verrechnungart, VerrechnungID"),
      {tbDruckID});
  FillReportTable(
      RechnungspositionQuery,
      QStringLiteral("SELECT UNIONID, VerrechnungID, EinsatzID, Rechnungsposition, RechnungspositionEnglish, MwStID, "
                     "NettoBetrag, MwStSatz, MwSt, BruttoBetrag FROM pg_temp.tmp_TBRechnungsposition "
                     "WHERE TBDruckID = ? ORDER BY UNIONID"),
      {tbDruckID});
  // jobs of several companies in one run each get their own company's record
  if (firmaID == fFirmaID)
    return;
  // The town comes from the Ort table when VOrtID is above 0, otherwise from the free text VOrt.
  // The left joins keep the company's row when no town is linked; its country columns are null
  // then.
  FillReportTable(
      FirmaQuery,
      QStringLiteral(
          "SELECT v.VerleihID AS FirmaID, v.VName AS Firma, v.VNameZusatz AS FirmaZusatz, "
          "v.VKurzname AS FirmaKurzname, v.VStrasse AS Strasse, v.VPlz AS PLZ, "
          "CASE WHEN v.VOrtID > 0 THEN o.Ort ELSE v.VOrt END AS Ort, l.VerleihlandID, l.Verleihland, "
          "v.VTel AS Tel, v.VFax AS Fax, v.VBank AS Bank, v.VKonto AS Konto, v.VBLZ AS BLZ, v.VIBAN AS IBAN, "
          "v.VBIC AS BIC, v.FFANr AS VLC, v.StNr, v.UStNr, v.VerzugszinsSatz, v.Logo "
          "FROM Verleih v LEFT JOIN Ort o ON o.OrtID = v.VOrtID LEFT JOIN Bezirk b ON b.BezirkID = o.BezirkID "
          "LEFT JOIN Verleihland l ON l.VerleihlandID = b.VerleihlandID WHERE v.VerleihID = ?"),
      {firmaID});
  // Set only after the fill: if that raises an error, the old id stays and the next row tries
  // again.
  fFirmaID = firmaID;
}

void TTBForm::AddDatasets(TReport& report)
{
  report.AddDataset(QStringLiteral("Query"), &TBQuery);
  report.AddDataset(QStringLiteral("VerleihQuery"), &procVerleihDaten);
  report.AddDataset(QStringLiteral("FirmaQuery"), &FirmaQuery);
  report.AddDataset(QStringLiteral("MwStSummenQuery"), &MwStSummenQuery);
  report.AddDataset(QStringLiteral("VerrechnungQuery"), &VerrechnungQuery);
  report.AddDataset(QStringLiteral("RechnungspositionQuery"), &RechnungspositionQuery);
  // Row changes of the detail datasets also carry a name; anything but "Query" is ignored, since
  // the details depend on the job alone.
  report.OnMasterRow = [this](const QString& dataset, int row) {
    if (dataset.compare(QLatin1String("Query"), Qt::CaseInsensitive) == 0)
      TBQueryAfterScroll(row);
  };
}

// Stops at the first text object with an unknown font, so the message names that one font even if
// the template uses several.
void TTBForm::CheckFonts(const TReport& report) const
{
  if (gFontWarningShown)
    return;
  for (const TReportBand& band : report.Template().Bands)
    for (const TReportObject& object : band.Objects) {
      if (object.Kind != TReportObjectKind::Text || IsKnownFontName(object.Font.Family))
        continue;
      // Set before the message is shown, so the warning already counts as given while the message
      // is open.
      gFontWarningShown = true;
      noxFormServices().ShowMessage(FontWarning(object.Font.Family));
      return;
    }
}

bool TTBForm::ExecuteReport(const QString& InFilename, const QString& OutFilename, const QString& aSql)
{
  return RunStep([&] {
    QString statement, where, orderBy, groupBy;
    // Only the WHERE and ORDER BY parts are used; the select list and the grouping are dropped.
    // "SELECT * FROM qryTBDruck WHERE TBDruckID = 12" therefore selects job 12 and leaves orderBy
    // blank, which brings in the default order.
    SplitSQL(aSql, statement, where, orderBy, groupBy);
    TTempTableData::Instance().CreateTBDruckTempTable(where);
    OpenTBQuery(orderBy);
    TReport report = TReport::FromFile(InFilename);
    AddDatasets(report);
    report.SetScale(TReportForm::PdfFactor());
    // Datasets and scale have to be in place before this step. The font check follows it, so a
    // template that cannot be prepared gives its error and no font warning.
    report.Prepare();
    CheckFonts(report);
    report.ExportPdf(TReportForm::PdfFileName(OutFilename),
                     TReportPdfInfo{QStringLiteral("PDF"), QStringLiteral("Mirandol"), QStringLiteral("Mirandol")});
  });
}

bool TTBForm::DesignReport(const QString& InFilename, const QString& aSQL)
{
  Q_UNUSED(aSQL);
  // The limit counts engagements, not print jobs, so the sample can hold more or fewer than ten
  // rows. As in ExecuteReport, a failure in either step ends the run before the template is
  // touched.
  const bool geoeffnet = RunStep([this] {
    // dunning letters hold an operator's key in EinsatzID and are no sample of an engagement
    TTempTableData::Instance().CreateTBDruckTempTable(QStringLiteral(
        "WHERE EinsatzID IN (SELECT EinsatzID FROM qryEinsatz WHERE TBStatusNeu > 1 ORDER BY TerminVon DESC LIMIT 10) "
        "AND NOT fnIstMahnungsart(Art)"));
    OpenTBQuery(QString());
  });
  if (!geoeffnet)
    return false;
  // the designer works over the six datasets as a rendering does, restricted for users who are
  // not administrators (TReportForm::DesignerRestricted), and saves the template back
  TReportDesignerData data;
  const std::pair<QString, TReportTable*> sets[] = {
      {QStringLiteral("Query"), &TBQuery},
      {QStringLiteral("VerleihQuery"), &procVerleihDaten},
      {QStringLiteral("FirmaQuery"), &FirmaQuery},
      {QStringLiteral("MwStSummenQuery"), &MwStSummenQuery},
      {QStringLiteral("VerrechnungQuery"), &VerrechnungQuery},
      {QStringLiteral("RechnungspositionQuery"), &RechnungspositionQuery}};
  // The field lists are taken here, so the tables must already have been filled by OpenTBQuery.
  for (const auto& [name, table] : sets)
    data.Datasets.append(TReportDesignerDataset{name, table->Fields(), table});
  data.OnMasterRow = [this](const QString& dataset, int row) {
    if (dataset.compare(QLatin1String("Query"), Qt::CaseInsensitive) == 0)
      TBQueryAfterScroll(row);
  };
  // The start folder is derived from the template's own: "/daten/rechnung.tpl" gives
  // "/daten/Vorlagen/Internal".
  return TReportForm().DesignReport(InFilename,
                                    QFileInfo(InFilename).dir().filePath(QStringLiteral("Vorlagen/Internal")), data);
}
