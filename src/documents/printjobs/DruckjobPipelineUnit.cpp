/*
 * Carries print jobs from selection to printed state. CreateDruckjobTempTable collects the jobs of
 * a run in a session table, and TDruckjobPipeline::Jobs reads them joined with the current state
 * of TBDruck. CreateDocuments empties the document folder, locks the runs, writes one PDF per job
 * and, if asked, stores the new ones in TBDruck; PreviewFile then joins the files. MarkAsPrinted
 * sets the print date and releases the locks. The locks stay held between a successful
 * CreateDocuments and MarkAsPrinted or Freigeben, so that another workstation cannot take the same
 * run meanwhile.
 */
#include "documents/printjobs/DruckjobPipelineUnit.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/TempTableDataUnit.h"
#include "documents/reports/PDFDataUnit.h"
#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/DatabaseErrorUnit.h"
#include "shell/PDFViewerFormUnit.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/core/TBDruckUnit.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTextStream>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <libpq-fe.h>

#include <algorithm>
#include <set>
#include <utility>

namespace {

// First key of the run locks; the second is kind and dispatch kind together.
constexpr int kLockKlasseDrucklauf = 2801;
// A rendered PDF smaller than this is taken for a failed rendering.
constexpr qint64 kMindestGroessePdf = 2000;

// Up to kind 6 the recipient comes from qryTBDruck, above it from Betreiber. Columns and joins
// both branch on this, so they have to change together.
bool IstBuchungsdokument(int art)
{
  return art <= 6;
}

// The columns of tmp_tempDruckjob for a kind; `firma` is the active company that sends dunning
// letters.
QString DruckjobSpalten(int art, bool isSonderdruck, const std::function<int()>& firma)
{
  // The joined views share column names with TBDruck, so every column is qualified.
  const QString gemeinsam = QStringLiteral("TBDruck.TBDruckID, TBDruck.EinsatzID, TBDruck.Art, TBDruck.TBEmpfaenger, "
                                           "TBDruck.Kompression, ");
  const QString dokumente = QStringLiteral("TBDruck.Datum, TBDruck.DokumentDatum, TBDruck.Dokument, "
                                           "TBDruck.DokumentXML, TBDruck.DokumentPDF, ");
  // Valid only with the joins on Betreiber, qryAdresse and Kontakt that DruckjobJoins adds for
  // kinds above 6. The aliases give the columns the names the booking branch uses, so LeseJob
  // needs no distinction.
  const QString betreiberAdresse =
      QStringLiteral("Betreiber.BuHKontaktID AS KontaktID, Betreiber.Betreiber AS AdresseEmpfaenger, "
                     "qryAdresse.Strasse AS AdresseStrasse, qryAdresse.Ort AS AdresseOrt, "
                     "Kontakt.eMail AS EMail, Kontakt.EMailCC AS EMAilCC, Kontakt.EMailBCC, ");
  // A special print is decided before the kind, so it takes this branch even when its kind is
  // above 6.
  if (isSonderdruck || IstBuchungsdokument(art))
    return gemeinsam + QStringLiteral("qryTBDruck.TBAnzeige, qryTBDruck.TBJahr, qryTBDruck.TBNr, qryTBDruck.TBWoche, ")
           + dokumente
           + QStringLiteral("qryTBDruck.KontaktID, qryTBDruck.AdresseEmpfaenger, qryTBDruck.AdresseStrasse, "
                            "qryTBDruck.AdresseOrt, qryTBDruck.EMail, qryTBDruck.EMailCC AS EMAilCC, "
                            "qryTBDruck.EMailBCC, qryTBDruck.VerleihID, qryEMailSettings.EMailKontoID, "
                            "qryTBDruck.VerleihKurzname, qryTBDruck.VerleihlandID");
  if (art != int(noxDruckart::Mahnung))
    return gemeinsam + QStringLiteral("qryTBDruck.TBAnzeige, qryTBDruck.TBJahr, qryTBDruck.TBNr, qryTBDruck.TBWoche, ")
           + dokumente + betreiberAdresse
           + QStringLiteral("qryTBDruck.VerleihID, qryEMailSettings.EMailKontoID, qryTBDruck.VerleihKurzname, "
                            "qryTBDruck.VerleihlandID");
  // The constants stand in for columns a dunning letter does not have, under the same names. The
  // casts matter because the temporary table takes its column types from this SELECT. The argument
  // fills the last literal only, and firma() is called for dunning letters alone.
  return gemeinsam + QStringLiteral("''::citext AS TBAnzeige, 0 AS TBJahr, 0 AS TBNr, 0 AS TBWoche, ")
         + betreiberAdresse
         + QStringLiteral("TBDruck.VerleihID, %1 AS EMailKontoID, ''::citext AS VerleihKurzname, "
                          "0 AS VerleihlandID")
               .arg(firma());
}

// Takes the same three branches in the same order as DruckjobSpalten; a column without its join
// would make the statement fail. LEFT JOIN keeps a job whose operator, address or mail settings
// are missing, with those columns null.
QString DruckjobJoins(int art, bool isSonderdruck)
{
  const QString tbDruck = QStringLiteral(" LEFT JOIN qryTBDruck ON TBDruck.TBDruckID = qryTBDruck.TBDruckID");
  const QString einstellungen =
      QStringLiteral(" LEFT JOIN qryEMailSettings ON qryTBDruck.VerleihID = qryEMailSettings.VerleihID");
  const QString adresseKontakt = QStringLiteral(" LEFT JOIN qryAdresse ON Betreiber.AdresseID = qryAdresse.AdresseID"
                                                " LEFT JOIN Kontakt ON Betreiber.BuHKontaktID = Kontakt.KontaktID");
  if (isSonderdruck || IstBuchungsdokument(art))
    return tbDruck + einstellungen;
  if (art != int(noxDruckart::Mahnung))
    return tbDruck + QStringLiteral(" LEFT JOIN Betreiber ON qryTBDruck.BetreiberID = Betreiber.BetreiberID")
           + adresseKontakt + einstellungen;
  // a dunning letter carries the operator's key
  return QStringLiteral(" LEFT JOIN Betreiber ON TBDruck.EinsatzID = Betreiber.BetreiberID") + adresseKontakt;
}

// 14:05:09.730 becomes 14:05:09.000. SetPrintDate stores dates in this form and
// GedruckterLaufWhere searches with it, so both must cut the same way.
QDateTime AufSekunde(const QDateTime& zeit)
{
  QDateTime sekunde = zeit;
  sekunde.setTime(QTime(zeit.time().hour(), zeit.time().minute(), zeit.time().second()));
  return sekunde;
}

// Needs the column aliases that Jobs gives its SELECT. A null column arrives as 0, false or an
// empty string, so a missing address is no error here.
TDruckjob LeseJob(const QSqlQuery& row)
{
  auto i = [&](const char* name) { return row.value(QLatin1String(name)).toInt(); };
  auto s = [&](const char* name) { return row.value(QLatin1String(name)).toString(); };
  TDruckjob job;
  job.TBDruckID = i("TBDruckID");
  job.EinsatzID = i("EinsatzID");
  job.Art = i("Art");
  job.TBEmpfaenger = i("TBEmpfaenger");
  // Dispatch kind, compression and dates are taken from the joined TBDruck row, not from the copy
  // in the temporary table.
  job.TBVersandart = i("DruckVersandart");
  job.Kompression = i("DruckKompression");
  job.Datum = row.value(QStringLiteral("DruckDatum")).toDateTime();
  job.DokumentDatum = row.value(QStringLiteral("DruckDokumentDatum")).toDateTime();
  job.HatDokumentPDF = row.value(QStringLiteral("HatDokumentPDF")).toBool();
  job.VerleihID = i("VerleihID");
  job.VerleihlandID = i("VerleihlandID");
  job.VerleihKurzname = s("VerleihKurzname");
  job.KontaktID = i("KontaktID");
  job.EMailKontoID = i("EMailKontoID");
  job.AdresseEmpfaenger = s("AdresseEmpfaenger");
  job.AdresseStrasse = s("AdresseStrasse");
  job.AdresseOrt = s("AdresseOrt");
  job.EMail = s("EMail");
  job.EMailCC = s("EMAilCC");
  job.EMailBCC = s("EMailBCC");
  job.TBAnzeige = s("TBAnzeige");
  job.TBJahr = i("TBJahr");
  job.TBNr = i("TBNr");
  job.TBWoche = i("TBWoche");
  return job;
}

} // namespace

// ---- the job table ---------------------------------------------------------------------------

void CreateDruckjobTempTable(TnoxGlobals& globals, noxDruckart art, const QString& sqlWhere, bool isLimited,
                             bool isSonderdruck, const QVariantList& params)
{
  const int kind = int(art);
  // Used twice below, once to shape the table and once to fill it, which is why the INSERT finds
  // its columns in the same order.
  const QString select = QStringLiteral("SELECT ")
                         + DruckjobSpalten(kind, isSonderdruck, [&globals] { return ActiveFirmaID(globals); })
                         + QStringLiteral(" FROM TBDruck") + DruckjobJoins(kind, isSonderdruck);
  const QString name = TempTableName(kDruckjobTempTable);
  // The pg_temp prefix limits the drop to this session's temporary table; a permanent table of the
  // same name stays untouched.
  globals.Run(QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + name);
  // the server prepares no CREATE TABLE AS with parameters: the table is made empty, and the rows
  // come with the bound condition
  globals.Run(QStringLiteral("CREATE TEMP TABLE ") + name + QStringLiteral(" AS ") + select
              + QStringLiteral(" WHERE false"));
  // LIMIT 0 returns no rows but still describes the columns, so the INSERT can name them without a
  // second list to maintain.
  QSqlQuery columns = globals.Run(QStringLiteral("SELECT * FROM ") + name + QStringLiteral(" LIMIT 0"));
  QStringList namen;
  for (int i = 0; i < columns.record().count(); ++i)
    namen << columns.record().fieldName(i);
  // The parentheses keep an OR within the condition. sqlWhere must not be empty, since "()" is no
  // valid SQL, and params must follow the order of its question marks.
  globals.Run(QStringLiteral("INSERT INTO ") + name + QStringLiteral(" (") + namen.join(QStringLiteral(", "))
                  + QStringLiteral(") ") + select + QStringLiteral(" WHERE 1=1 AND (") + sqlWhere + QLatin1Char(')')
                  + (isLimited ? QStringLiteral(" LIMIT 25") : QString()),
              params);
}

// Appends its values in the order of its question marks. When conditions are combined, their texts
// must be joined in the order of these calls.
QString UngedruckterLaufWhere(int art, int versandart, QVariantList& params)
{
  // a special print's temporary job is no part of a run, also when a crash left it behind
  params << art << versandart;
  return QStringLiteral("TBDruck.Datum IS NULL AND TBDruck.Temp = 0 AND TBDruck.Art = ? AND TBDruck.TBVersandart = ?");
}

// Covers one full second, the end excluded: for 10:15:30.700 it finds dates from 10:15:30.000 up
// to but not including 10:15:31.000. A stored fraction of a second therefore does not hide a job.
QString GedruckterLaufWhere(int art, int versandart, const QDateTime& datum, QVariantList& params)
{
  const QDateTime sekunde = AufSekunde(datum);
  params << sekunde << sekunde.addSecs(1) << art << versandart;
  return QStringLiteral("TBDruck.Datum >= ? AND TBDruck.Datum < ? AND TBDruck.Art = ? AND TBDruck.TBVersandart = ?");
}

QString EinzelnerJobWhere(int tbDruckID, QVariantList& params)
{
  params << tbDruckID;
  return QStringLiteral("TBDruck.TBDruckID = ?");
}

// The position is the kind, so the empty entry at 5 must stay. Kind 5 gives "Art 5" and kind 12
// gives "Art 12".
QString DruckartText(int art)
{
  static const QStringList namen = {
      QStringLiteral("Termin (Gross)"), QStringLiteral("Termin"),      QStringLiteral("Abr.korr."),
      QStringLiteral("Terminänderung"), QStringLiteral("Storno"),      QString(),
      QStringLiteral("Festpreis"),      QStringLiteral("Verzugszins"), QStringLiteral("Rechnung"),
      QStringLiteral("Schätzrechnung"), QStringLiteral("Mahnung"),     QStringLiteral("Stornorechnung")};
  return art >= 0 && art < namen.size() && !namen[art].isEmpty() ? namen[art] : QStringLiteral("Art %1").arg(art);
}

QString DruckDebugDatei()
{
  return QDir(GetUserDataFolder()).filePath(QStringLiteral("ZRDruckDebug.txt"));
}

// Opens and closes the file for each line, so what was written survives a later crash. No
// separator is put after the time; callers start their text with a space.
void AddDruckDebugZeile(const QString& text)
{
  QDir().mkpath(GetUserDataFolder());
  QFile datei(DruckDebugDatei());
  if (!datei.open(QIODevice::Append | QIODevice::Text))
    return; // the debug list never stops a run
  QTextStream out(&datei);
  out << QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) << text << '\n';
}

// ---- the run lock ----------------------------------------------------------------------------

TDrucklaufSperre::TDrucklaufSperre(TnoxGlobals& globals, int art, int versandart)
    : fVerbindung(globals.OpenOwnConnection())
{
  const QByteArray klasse = QByteArray::number(kLockKlasseDrucklauf);
  // Packs both values into one key: kind 8 with dispatch kind 1 gives 33. This is unique only
  // while the dispatch kind stays within 0 to 3, since 8 with 4 would give 36, the key of 9 with
  // 0.
  const QByteArray lauf = QByteArray::number(art * 4 + versandart);
  const char* werte[] = {klasse.constData(), lauf.constData()};
  // The try variant returns at once instead of waiting for the other workstation. The lock belongs
  // to the database session, hence the connection of its own: it outlasts the transactions of the
  // main connection.
  PGresult* lock = PQexecParams(fVerbindung.get(), "SELECT pg_catalog.pg_try_advisory_lock($1::integer, $2::integer)",
                                2, nullptr, werte, nullptr, nullptr, 0);
  // Two outcomes are kept apart: a query that failed raises an error, while a lock held elsewhere
  // is a normal result that the caller reads from Erhalten().
  const bool gelesen = PQresultStatus(lock) == PGRES_TUPLES_OK && PQntuples(lock) == 1;
  fErhalten = gelesen && qstrcmp(PQgetvalue(lock, 0, 0), "t") == 0;
  // The message belongs to the result and has to be copied before PQclear frees it.
  const QString text = gelesen ? QString() : QString::fromUtf8(PQresultErrorMessage(lock)).trimmed();
  PQclear(lock);
  if (!gelesen)
    throw ENoxError(QStringLiteral("Die Sperre des Drucklaufs ließ sich nicht setzen: ") + text);
}

// Closing its connection releases the lock.
TDrucklaufSperre::~TDrucklaufSperre() = default;

QString TDrucklaufSperre::Fehler() const
{
  return fErhalten ? QString() : DrucklaufGesperrtText();
}

QString DrucklaufGesperrtText()
{
  return QStringLiteral("Dieser Drucklauf wird gerade an einem anderen Arbeitsplatz gedruckt oder versendet.\n"
                        "Bitte versuchen Sie es später erneut.");
}

// ---- the pipeline ----------------------------------------------------------------------------

TDruckjobPipeline::TDruckjobPipeline(TnoxGlobals& globals, std::function<void(int, int)> progress)
    : Render([](int vorlage, const QString& datei, const QString& sql, bool download) {
        // The default renderer; Render is a member that can be replaced, and CreateDocument calls
        // whatever is set.
        TGRIMData::Instance().ExecuteTB(vorlage, datei, sql, download);
      }),
      fGlobals(globals), fProgress(std::move(progress))
{}

QList<TDruckjob> TDruckjobPipeline::Jobs(const QString& orderBy) const
{
  // The sort text goes into the statement as it is, so only bare column names with an optional ASC
  // or DESC pass. "AdresseOrt, TBNr DESC" is accepted, "lower(AdresseOrt)" and "j.TBNr" are
  // refused.
  static const QRegularExpression spalten(
      QStringLiteral(
          "^\\s*[A-Za-z_][A-Za-z0-9_]*(\\s+(ASC|DESC))?(\\s*,\\s*[A-Za-z_][A-Za-z0-9_]*(\\s+(ASC|DESC))?)*\\s*$"),
      QRegularExpression::CaseInsensitiveOption);
  if (!orderBy.isEmpty() && !spalten.match(orderBy).hasMatch())
    throw ENoxError(QStringLiteral("Ungültige Sortierung der Druckaufträge: ") + orderBy);
  // the document columns come from TBDruck for every kind; the documents themselves stay there
  QString sql = QStringLiteral("SELECT j.*, TBDruck.Datum AS DruckDatum, TBDruck.DokumentDatum AS DruckDokumentDatum, "
                               "TBDruck.Kompression AS DruckKompression, TBDruck.TBVersandart AS DruckVersandart, "
                               "TBDruck.DokumentPDF IS NOT NULL AS HatDokumentPDF "
                               "FROM ")
                + TempTableName(kDruckjobTempTable)
                + QStringLiteral(" j INNER JOIN TBDruck ON j.TBDruckID = TBDruck.TBDruckID");
  // The key at the end gives jobs with equal sort values a fixed order. Without orderBy the order
  // is left to the server.
  if (!orderBy.isEmpty())
    sql += QStringLiteral(" ORDER BY ") + orderBy + QStringLiteral(", j.TBDruckID");
  // State is read at the time of this call: a job printed since the table was filled shows its
  // date, and one deleted from TBDruck drops out through the INNER JOIN.
  QSqlQuery rows = fGlobals.Run(sql);
  QList<TDruckjob> jobs;
  while (rows.next())
    jobs << LeseJob(rows);
  return jobs;
}

void TDruckjobPipeline::Fortschritt(int position, int maximum) const
{
  if (fProgress)
    fProgress(position, maximum);
}

bool TDruckjobPipeline::LeereDokumentOrdner(QString& fehler)
{
  QDir ordner(DokumentOrdner());
  // Creates the folder itself when it is missing, so a first run finds an empty list and succeeds.
  ordner.mkpath(QStringLiteral("."));
  // Hidden and system files have to be asked for, as entryList leaves them out by default.
  // Subfolders are not touched.
  const QStringList dateien = ordner.entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& datei : dateien) {
    // On Windows this fails for a file still open in a viewer. The run stops at the first such
    // file, so no old PDF is left among the new ones.
    if (!ordner.remove(datei)) {
      fehler = QStringLiteral("Fehler beim Löschen der Dateien im temporären Verzeichnis: ")
               + QDir::toNativeSeparators(QDir(GetUserTempFolder()).filePath(QStringLiteral("TBDruck")))
               + QStringLiteral("\n\nBitte starten Sie Mirandol neu. Falls der Fehler erneut auftritt, beenden Sie "
                                "Mirandol und löschen Sie die Dateien in diesem Verzeichnis geg.falls von Hand.\n"
                                "Fragen Sie im Zweifelsfall Ihren Systemadministrator.");
      return false;
    }
  }
  return true;
}

bool TDruckjobPipeline::SperreLaeufe(const QList<TDruckjob>& jobs, QString& fehler)
{
  // each lock has a connection of its own, where a second lock of the same run would be refused by
  // the first: a pipeline that runs again takes its locks afresh
  Freigeben();
  // One lock per pair of kind and dispatch kind: jobs 8/1, 8/1 and 9/0 need two. Jobs already
  // printed need none, since their documents are only read.
  std::set<std::pair<int, int>> laeufe;
  for (const TDruckjob& job : jobs)
    if (!job.Gedruckt())
      laeufe.insert({job.Art, job.TBVersandart});
  for (const auto& [art, versandart] : laeufe) {
    auto sperre = std::make_unique<TDrucklaufSperre>(fGlobals, art, versandart);
    if (!sperre->Erhalten()) {
      fehler = sperre->Fehler();
      // All locks or none: those taken before the refused one are given back, so that a refused
      // start does not block other workstations.
      Freigeben();
      return false;
    }
    fSperren.push_back(std::move(sperre));
  }
  return true;
}

void TDruckjobPipeline::Freigeben()
{
  fSperren.clear();
}

bool TDruckjobPipeline::SchreibeGespeichertesPdf(const TDruckjob& job, QString& fehler)
{
  const QString datei = PdfFile(job.TBDruckID);
  // A printed job goes through the download. Among the unprinted ones, ErstelleUndSpeichere sends
  // only dunning letters here.
  if (job.Gedruckt())
    return TGRIMData::Instance().DownloadTBDruckDokument(job.TBDruckID, datei, fehler);
  // a dunning letter: the PDF the dunning run stored
  QSqlQuery row = fGlobals.Run(QStringLiteral("SELECT DokumentPDF FROM TBDruck WHERE TBDruckID = ?"), {job.TBDruckID});
  // A deleted job, a null document and an empty one are all reported alike, before a file is
  // written.
  if (!row.next() || row.value(0).isNull() || row.value(0).toByteArray().isEmpty()) {
    fehler = QStringLiteral("Dokument ungültig (Größe 0): ") + QDir::toNativeSeparators(datei);
    return false;
  }
  SaveBlobToFile(row.value(0).toByteArray(), datei, false);
  return true;
}

bool TDruckjobPipeline::CreateDocuments(const QList<TDruckjob>& jobs, bool downloadTemplate, QString& fehler,
                                        bool speichern)
{
  fehler.clear();
  // The order matters: when the folder cannot be emptied, no lock is taken. SperreLaeufe gives
  // back its own locks when it fails, so nothing has to be released here.
  if (!LeereDokumentOrdner(fehler) || !SperreLaeufe(jobs, fehler))
    return false;
  const bool ok = ErstelleUndSpeichere(jobs, downloadTemplate, fehler, speichern);
  // Only a failure releases the locks. After success the caller has to end the run with
  // MarkAsPrinted or Freigeben.
  if (!ok)
    Freigeben();
  return ok;
}

bool TDruckjobPipeline::ErstelleUndSpeichere(const QList<TDruckjob>& jobs, bool downloadTemplate, QString& fehler,
                                             bool speichern)
{
  Fortschritt(0, int(jobs.size()));
  // Holds just the jobs rendered in this run. Printed jobs and dunning letters already have their
  // stored PDF and must not be written back.
  QList<TDruckjob> gerendert;
  try {
    for (qsizetype i = 0; i < jobs.size(); ++i) {
      const TDruckjob& job = jobs[i];
      if (job.Gedruckt() || job.Art == int(noxDruckart::Mahnung)) {
        if (!SchreibeGespeichertesPdf(job, fehler))
          return false;
      } else {
        if (!CreateDocument(job, downloadTemplate, fehler))
          return false;
        gerendert << job;
      }
      Fortschritt(int(i + 1), int(jobs.size()));
    }
  } catch (const std::exception& error) {
    // Errors from the database or the file helpers become text here, so CreateDocuments still gets
    // to release the locks.
    fehler = DatabaseErrorText(error);
    return false;
  }
  // every PDF is on disk: now they go into the jobs, all or none
  return gerendert.isEmpty() || !speichern || SpeichereDokumente(gerendert, fehler);
}

bool TDruckjobPipeline::SpeichereDokumente(const QList<TDruckjob>& gerendert, QString& fehler)
{
  QList<int> ids;
  try {
    TTransactionScope transaktion(fGlobals);
    // Counts the rows really changed. A job that got a print date meanwhile matches no row and
    // adds nothing.
    int gespeichert = 0;
    for (const TDruckjob& job : gerendert) {
      QFile datei(PdfFile(job.TBDruckID));
      if (!datei.open(QIODevice::ReadOnly)) {
        fehler = QStringLiteral(" Exception beim BlobLoad: ") + datei.errorString();
        AddDruckDebugZeile(fehler);
        return false;
      }
      // a job another workstation printed meanwhile keeps its document of record
      QSqlQuery update =
          fGlobals.Run(QStringLiteral("UPDATE TBDruck SET DokumentDatum = localtimestamp, Dokument = '', "
                                      "DokumentPDF = ?, DokumentXML = NULL, Kompression = 0 "
                                      "WHERE TBDruckID = ? AND Datum IS NULL"),
                       {datei.readAll(), job.TBDruckID});
      gespeichert += update.numRowsAffected();
      ids << job.TBDruckID;
    }
    // With 10 documents rendered and 9 rows changed the method returns before Commit, and the
    // message tells of 1 of 10 jobs.
    if (gespeichert != gerendert.size()) {
      fehler = AbweichungText(int(gerendert.size()), gespeichert)
               + QStringLiteral("\nEs wurde kein Dokument gespeichert. Bitte drucken Sie den Drucklauf erneut.");
      return false;
    }
    // The row count proves that the rows were hit, not that they hold a document. This query looks
    // for a PDF that arrived as null.
    QSqlQuery leer = fGlobals.Run(QStringLiteral("SELECT count(TBDruckID) FROM TBDruck "
                                                 "WHERE DokumentPDF IS NULL AND TBDruckID = ANY(?::integer[])"),
                                  {KeyArray(ids)});
    if (leer.next() && leer.value(0).toInt() > 0) {
      fehler = QStringLiteral("Fehler beim Hochladen eines Dokuments in die Datenbank. Bitte versuchen Sie den "
                              "Vorgang erneut.");
      return false;
    }
    transaktion.Commit();
    return true;
  } catch (const std::exception& error) {
    fehler = DatabaseErrorText(error);
    return false;
  }
}

bool TDruckjobPipeline::CreateDocument(const TDruckjob& job, bool downloadTemplate, QString& fehler)
{
  fehler.clear();
  try {
    // The template depends on the kind and the country of the VerleihlandID; 0 means there is
    // none.
    const int vorlage = TGRIMData::Instance().GetRADOQueryIDAusDruckart(noxDruckart(job.Art), job.VerleihlandID);
    if (vorlage == 0) {
      fehler = QStringLiteral("Vorlage für ") + DruckartText(job.Art) + QStringLiteral(" nicht gefunden");
      return false;
    }
    const QString datei = PdfFile(job.TBDruckID);
    // Needed when a single document is created without CreateDocuments, which otherwise makes the
    // folder.
    QDir().mkpath(DokumentOrdner());
    QElapsedTimer dauer;
    dauer.start();
    // Render takes a finished statement without parameters. The key is an int, so it can be
    // appended without quoting.
    Render(vorlage, datei,
           QStringLiteral("SELECT * FROM qryTBDruck WHERE TBDruckID = ") + QString::number(job.TBDruckID),
           downloadTemplate);
    if (fGlobals.MailTest() && MailTestLog)
      MailTestLog(QStringLiteral("CreateDocument: ") + QString::number(dauer.elapsed()));
    // The size of a missing file is 0, so this also catches a renderer that wrote nothing. 1999
    // bytes fail, 2000 pass.
    if (QFileInfo(datei).size() < kMindestGroessePdf) {
      AddDruckDebugZeile(QStringLiteral(" <2000 nach ExecuteTB"));
      fehler = QStringLiteral("PDF Filesize < 2000 nach ExecuteTB");
      return false;
    }
    return true;
  } catch (const std::exception& error) {
    fehler = DatabaseErrorText(error);
    return false;
  }
}

QString TDruckjobPipeline::PreviewFile(const QList<TDruckjob>& jobs)
{
  if (jobs.isEmpty())
    return QString();
  Fortschritt(0, int(jobs.size()));
  const QString preview = QDir(DokumentOrdner()).filePath(QStringLiteral("Preview.pdf"));
  // Bare keys such as "4711", relative to the folder passed to MergePDFs; the files must already
  // have been written by CreateDocuments. The pages follow the order of the jobs.
  QStringList namen;
  namen.reserve(jobs.size());
  for (const TDruckjob& job : jobs)
    namen << QString::number(job.TBDruckID);
  // one join of all files: appending one by one would copy the growing preview for every job
  if (!RunStep([&] { TPDFData::Instance().MergePDFs(preview, DokumentOrdner(), namen.join(QLatin1Char(','))); }))
    return QString();
  // The join reports no steps of its own, so the progress goes from 0 straight to the end.
  Fortschritt(int(jobs.size()), int(jobs.size()));
  return preview;
}

bool TDruckjobPipeline::ShowPreview(const QList<TDruckjob>& jobs)
{
  const QString preview = PreviewFile(jobs);
  // An empty path means no jobs or a failed join. Every result of the viewer other than
  // Fehlgeschlagen counts as shown.
  return !preview.isEmpty() && ShowPDF(preview) != TPDFDruck::Fehlgeschlagen;
}

bool TDruckjobPipeline::MarkAsPrinted(const QList<TDruckjob>& jobs, int& marked, QString& fehler)
{
  marked = 0;
  fehler.clear();
  QList<int> ids;
  // Reprinted jobs keep their first date, and leaving them out keeps them from being counted as a
  // deviation.
  for (const TDruckjob& job : jobs)
    if (!job.Gedruckt())
      ids << job.TBDruckID;
  try {
    // One date from the server for all jobs of the run. GedruckterLaufWhere can later find them
    // together by it, whatever the clock of the workstation says.
    const bool ok = SetPrintDate(ids, GetServerDateTime(true), marked, fehler);
    // Comes after the date is set, whether that worked or not. Released earlier, another
    // workstation could still select the jobs as unprinted.
    Freigeben();
    return ok;
  } catch (const std::exception& error) {
    fehler = DatabaseErrorText(error);
    return false;
  }
}

bool TDruckjobPipeline::SetPrintDate(const QList<int>& ids, const QDateTime& datum, int& marked, QString& fehler)
{
  marked = 0;
  fehler.clear();
  // Nothing to mark is a success with marked 0, for example when every job was a reprint.
  if (ids.isEmpty())
    return true;
  try {
    TTransactionScope transaktion(fGlobals);
    QSqlQuery update = fGlobals.Run(QStringLiteral("UPDATE TBDruck SET Datum = ? "
                                                   "WHERE TBDruckID = ANY(?::integer[]) AND Datum IS NULL"),
                                    {AufSekunde(datum), KeyArray(ids)});
    // Kept apart until the commit has passed, so marked stays 0 when the commit fails.
    const int count = update.numRowsAffected();
    transaktion.Commit();
    marked = count;
  } catch (const std::exception& error) {
    fehler = DatabaseErrorText(error);
    return false;
  }
  // A shortfall is no failure: with 12 keys and 11 rows dated the result is true, marked is 11 and
  // fehler holds a text. Callers have to look at fehler even after true.
  fehler = AbweichungText(int(ids.size()), marked);
  return true;
}

QString TDruckjobPipeline::DokumentOrdner()
{
  return QDir(GetUserTempFolder()).filePath(QStringLiteral("TBDruck"));
}

// Rendering, upload and download all use this name, and PreviewFile builds on the same key, so a
// change here affects it too.
QString TDruckjobPipeline::PdfFile(int tbDruckID)
{
  return QDir(DokumentOrdner()).filePath(QString::number(tbDruckID) + QStringLiteral(".pdf"));
}

// Empty when both numbers agree, which callers take as no deviation. For 12 and 11 the text begins
// "1 von 12".
QString TDruckjobPipeline::AbweichungText(int expected, int actual)
{
  if (expected == actual)
    return QString();
  return QStringLiteral("%1 von %2 Druckaufträgen wurden inzwischen an einem anderen Arbeitsplatz gedruckt.")
      .arg(expected - actual)
      .arg(expected);
}
