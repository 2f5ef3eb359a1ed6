// The query engine's renderers of print jobs and dunning letters, and the reading back of a
// print job's stored PDF.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/reports/TBFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/DatabaseErrorUnit.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtSql/QSqlQuery>

namespace {

// Turns stored report templates and stored print jobs into files on disk. ExecuteTB and
// ExecuteMahnung both fetch a template's SQL and its cached file through Vorlage, recombine that
// SQL with the caller's text, and hand file, statement and output path to a report host or a
// registered step; they raise ENoxError when this fails. DownloadTBDruckDokument renders nothing:
// it writes out a PDF already held in the database and tells the caller of a failure by its result
// and an error text.
struct TGespeicherteVorlage
{
  QString SQL;
  QString Datei;
};

// The stored statement of a template and its cache file, written first when asked to.
TGespeicherteVorlage Vorlage(TGRIMData& module, int id, bool download)
{
  QSqlQuery row = noxGlobals->Run(QStringLiteral("SELECT SQLNoContext FROM RADOQuery WHERE RADOQueryID = ?"), {id});
  if (!row.next())
    throw ENoxError(QStringLiteral("Die Vorlage %1 ist nicht vorhanden.").arg(id));
  // Must come before the existence check below, which looks at the cache this call fills. Without
  // the download, a template already in the cache is used as it is.
  if (download)
    module.DownloadRADOQueryFiles(id);
  const QString datei =
      QDir(TGRIMData::CacheFolder(QStringLiteral("Fast"))).filePath(QString::number(id) + kReportTemplateExtension);
  if (!QFileInfo::exists(datei))
    throw ENoxError(QStringLiteral("Die Vorlage ") + QDir::toNativeSeparators(datei)
                    + QStringLiteral(" ist nicht im lokalen Zwischenspeicher."));
  return {row.value(0).toString(), datei};
}

// The file name with its extension replaced by ".pdf" (or given it).
QString MitPdfEndung(const QString& fileName)
{
  const QFileInfo info(fileName);
  if (info.suffix().isEmpty())
    return fileName + QStringLiteral(".pdf");
  // The suffix is cut without its dot, so only "pdf" is appended: "a.b.docx" loses four
  // characters, leaving "a.b.", and becomes "a.b.pdf".
  return fileName.left(fileName.size() - info.suffix().size()) + QStringLiteral("pdf");
}

} // namespace

// Lays the caller's SQL over the stored one. A blank ASQL leaves the stored statement; otherwise
// the caller's SELECT part replaces the stored one. A caller's WHERE is combined with the stored
// WHERE instead of replacing it: stored x=1 and caller y=2 restrict together. The ORDER BY is the
// stored one in either case.
QString TGRIMData::TBStatement(const QString& aStoredSQL, const QString& ASQL)
{
  QString stored, storedWhere, storedOrder, storedGroup;
  SplitSQL(aStoredSQL, stored, storedWhere, storedOrder, storedGroup);
  QString caller, callerWhere, callerOrder, callerGroup;
  SplitSQL(ASQL, caller, callerWhere, callerOrder, callerGroup);
  QString statement = ASQL.trimmed().isEmpty() ? stored : caller;
  if (!callerWhere.trimmed().isEmpty())
    statement += QLatin1Char(' ') + CombineWhere(storedWhere, callerWhere);
  else
    statement += QLatin1Char(' ') + storedWhere;
  return statement + QLatin1Char(' ') + storedOrder;
}

// Unlike in TBStatement, ASQLWhere takes the place of the stored WHERE. The parts are joined with
// no blank or keyword added, so ASQLWhere has to bring its own.
QString TGRIMData::MahnungStatement(const QString& aStoredSQL, const QString& ASQLWhere)
{
  QString stored, storedWhere, storedOrder, storedGroup;
  SplitSQL(aStoredSQL, stored, storedWhere, storedOrder, storedGroup);
  return stored + ASQLWhere + storedOrder;
}

void TGRIMData::ExecuteTB(int aRADOQueryID, const QString& aOutfilename, const QString& ASQL, bool aDownloadTemplate)
{
  const TGespeicherteVorlage vorlage = Vorlage(*this, aRADOQueryID, aDownloadTemplate);
  TTBForm host;
  if (!host.ExecuteReport(vorlage.Datei, aOutfilename, TBStatement(vorlage.SQL, ASQL)))
    throw ENoxError(QStringLiteral("Das Dokument ") + QDir::toNativeSeparators(aOutfilename)
                    + QStringLiteral(" konnte nicht erstellt werden."));
}

void TGRIMData::ExecuteMahnung(int RADOQueryID, const QString& outfile, const QString& ASQLWhere, int FirmaID,
                               int VerleihID, bool DownloadTemplate)
{
  // The report is a replaceable step that may be unset. Testing it first means no template is
  // queried or downloaded in vain.
  if (!Steps.MahnungReport)
    throw ENoxError(QStringLiteral("Der Druck von Mahnungen ist noch nicht verfügbar."));
  const TGespeicherteVorlage vorlage = Vorlage(*this, RADOQueryID, DownloadTemplate);
  if (!Steps.MahnungReport(vorlage.Datei, outfile, MahnungStatement(vorlage.SQL, ASQLWhere), FirmaID, VerleihID))
    throw ENoxError(QStringLiteral("Die Mahnung ") + QDir::toNativeSeparators(outfile)
                    + QStringLiteral(" konnte nicht erstellt werden."));
}

// On success the PDF lies under aFilename with its extension changed to ".pdf", so a caller
// passing "job.tmp" has to open "job.pdf".
bool TGRIMData::DownloadTBDruckDokument(int aTBDruckID, const QString& aFilename, QString& aErrortext)
{
  aErrortext.clear();
  // the current table's PDF wins, the archive's is the fallback; either document of either table
  // makes the job qualify
  QSqlQuery row = noxGlobals->Run(
      QStringLiteral(
          "SELECT t.TBDruckID, t.Kompression, t.Dokument, COALESCE(t.DokumentPDF, a.DokumentPDF) AS DokumentPDF "
          "FROM TBDruck t "
          "LEFT JOIN archiv.TBDruck a ON a.TBDruckID = t.TBDruckID "
          "WHERE (t.DokumentPDF IS NOT NULL OR a.DokumentPDF IS NOT NULL "
          "OR t.Dokument IS NOT NULL OR a.Dokument IS NOT NULL) "
          "AND t.TBDruckID = ?"),
      {aTBDruckID});
  if (!row.next()) {
    aErrortext = QStringLiteral(
        "Das Dokument wurde noch nicht gedruckt bzw. gespeichert und kann daher nicht angezeigt werden.");
    return false;
  }
  // Deletes by the name as passed in, ahead of the checks below, so that file is gone even when
  // they return false.
  QFile::remove(aFilename);
  // Null here means neither table holds a PDF; the row was then found only through a Dokument
  // column.
  const QVariant pdf = row.value(QStringLiteral("DokumentPDF"));
  const int kunde = noxGlobals != nullptr ? noxGlobals->noxKundennummer() : 0;
  // this customer's old report system stored documents that are no PDF
  if (pdf.isNull() && !row.value(QStringLiteral("Dokument")).isNull() && kunde == kKundeRheinfilm) {
    aErrortext = QStringLiteral("Dieses Dokument wurde mit dem alten Reportingsystem erstellt.\n"
                                "Es wurde nicht als PDF gespeichert und ist daher nicht dokumentenecht.\n"
                                "Sie können mittels Sonderdruck ein neues PDF erzeugen");
    return false;
  }
  const QString datei = MitPdfEndung(aFilename);
  if (pdf.isNull()) {
    aErrortext = QStringLiteral("Dokument ungültig (Größe 0): ") + datei;
    return false;
  }
  try {
    // the callers name files in the user temp folder, which a fresh profile does not have yet
    QDir().mkpath(QFileInfo(datei).absolutePath());
    SaveBlobToFile(pdf.toByteArray(), datei, false);
  } catch (const std::exception& error) {
    // Only creating the folder and writing the file are covered; an exception from the query above
    // reaches the caller.
    aErrortext = DatabaseErrorText(error);
    return false;
  }
  return true;
}
