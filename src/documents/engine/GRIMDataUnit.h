#pragma once
// The query-engine module: runs a stored definition for a caller (ExecRADO), finds the print-job
// template of a kind of document, keeps the local cache of templates under the user temp folder
// and holds the state one run shares with the output writers: the rows of the export statement and
// the variables. One run at a time: a second run while one is active is refused, so it never wipes
// the first run's rows.
//
// The output writers (report, workbook, XML, JSON), the data preview, the delivery and the
// print-job renderers are registered by the areas that provide them; a step whose writer is not
// registered fails with a log line saying it is not yet available.

#include "documents/engine/GRIMVars.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxCodes.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtSql/QSqlRecord>

#include <functional>

class TGRIMQuery;
class TProtokoll;
enum class noxDruckart;

// The folders of stored definitions whose output the run writes straight into the print job
// instead of a file: the print jobs and the dunning letters.
inline constexpr int kGRIMDruckauftragOrdner = noxCode(noxRADOOrdner::Druckauftraege);
// The folders of the report templates: the user's and the program's internal ones.
inline constexpr int kGRIMVorlagenOrdner = 801001;
inline constexpr int kGRIMInterneVorlagenOrdner = 801002;

// The extension of a cached report template: the report engine's own template format.
inline const QString kReportTemplateExtension = QStringLiteral(".xml");

// The rows of the running definition's statement, read whole inside its read-only transaction.
struct TGRIMExportRows
{
  QSqlRecord Fields;
  QList<QSqlRecord> Rows;
  bool Active = false;

  void Close()
  {
    Fields = QSqlRecord();
    Rows.clear();
    Active = false;
  }
  // Replaces the rows with those of a statement that only reads, run through the read-only guard:
  // one statement, refused when it would change data, unable to end the caller's transaction. Each
  // row is a copy of the column list with its values set, made as the row arrives, so the columns'
  // names and types are shared, not made anew per row. Closed again when the statement fails.
  void Open(const QString& statement);
};

// Steps that other areas register; each may raise ENoxError with its reason.
struct TGRIMSteps
{
  std::function<void(const QString& infile, const QString& outfile, const QString& title, const QString& subtitle)>
      ExecuteReport;
  std::function<void(const QString& xmlspec, const QString& outfile, const QString& templatefile)> ExportXLSX;
  std::function<void(const QString& xmlTemplate, const QString& outfile, const QString& rowsName,
                     const QString& rowName, bool generateXSD)>
      ExportXML;
  std::function<void(const QString& outfile, const QString& jsonTemplate)> ExportJson;
  // The data preview; true when closed with "Export", false when the user declined it (the run
  // then ends without output and without a message). Raises ENoxError when it cannot be shown.
  std::function<bool(qint64 elapsedMs)> ExecutePreview;
  // Print-job and dunning renderers: they write straight to `path`.
  std::function<void(int id, const QString& path, bool download)> ExecuteTB;
  std::function<void(int id, const QString& path, bool download)> ExecuteMahnung;
  // The dunning report host: renders template `templ` for `statement` into `outfile` for the
  // company and distributor given; false when it failed (the reason was shown). Set by the dunning
  // run; until then dunning letters cannot be rendered.
  std::function<bool(const QString& templ, const QString& outfile, const QString& statement, int firmaID,
                     int verleihID)>
      MahnungReport;
  // The dunning report host's designer: template `templ` in the band designer over the letter rows of
  // `statement`; true when saved (a failure was shown). Set with the dunning report host.
  std::function<bool(const QString& templ, const QString& statement)> DesignMahnung;
  // The eTransfer writer: writes the booking file of the engagements `where` selects (a complete
  // " WHERE ..." clause on the engagements) to `xmlFile`; true when it did (false when they give no
  // booking). The program sets the settlement area's writer at start; while it is empty, print runs
  // go out without booking file.
  std::function<bool(const QString& where, const QString& xmlFile)> CreateETransfer;
  // Delivery after a successful export: e-mail, FTP upload, REST transfer.
  std::function<bool(TGRIMQuery& query)> SendEMail;
  std::function<bool(TGRIMQuery& query)> UploadFTP;
  std::function<bool(TGRIMQuery& query)> TransferAPI;
  // The save dialog of a definition with UseFileDialog; the chosen file or empty when cancelled.
  std::function<QString(const QString& folder, const QString& proposal, const QString& filter, int filterIndex)>
      SaveDialog;
};

class TGRIMData
{
public:
  static TGRIMData& Instance();

  // Runs definition `aRADOQueryID` for a caller; `aFilepath` receives the chosen target path (also
  // when the run failed, untouched for a refused id). False with LastErrorMessage on failure.
  // With `aWithFilterDialog` (the report dialogs) the definition's filter dialog completes the
  // statement wherever the caller's parts cannot: always for a flexible filter, for a context
  // definition when the caller gives no condition; a cancelled dialog ends the run as not done.
  // Callers never see the data preview; a user's own run of a definition (`aWithPreview`, from the
  // definition browser and the favourites) shows it when the definition asks for it.
  bool ExecRADO(int aRADOQueryID, const QString& aTitle, const QString& aSubtitle, const QString& aSQLSelect,
                const QString& aSQLWhere, const QString& ASQLOrderBy, QString& aFilepath, const QString& aEMailTo,
                const QString& aEMailCC, const QString& aEMailSubject, bool aOpen, bool aDownloadTemplateFiles,
                const QString& aSQLKomplett, noxReportForm aReportForm, TProtokoll* aDBLog,
                bool aWithFilterDialog = false, bool aWithPreview = false);
  const QString& LastErrorMessage() const { return fLastErrorMessage; }
  // Whether the user has already seen why the last ExecRADO ended (see TGRIMQuery::ErrorShown).
  bool LastErrorShown() const { return fLastErrorShown; }

  // The print-job template of folder 800010 for a kind of document and a distribution country;
  // 0 when there is none.
  int GetRADOQueryIDAusDruckart(noxDruckart aArt, int aVerleihlandID);

  // The print-job renderer: template `aRADOQueryID` of folder 800010 (refreshed in the cache when
  // `aDownloadTemplate`) rendered by the print-job report host into `aOutfilename`, for the
  // statement TBStatement makes of `ASQL` and the template's own. Raises ENoxError with the reason.
  void ExecuteTB(int aRADOQueryID, const QString& aOutfilename, const QString& ASQL, bool aDownloadTemplate);
  // The dunning renderer: template `RADOQueryID` of folder 800011 rendered by the dunning report
  // host for `ASQLWhere` in place of its stored condition. Raises ENoxError with the reason, also
  // while no dunning report host is registered.
  void ExecuteMahnung(int RADOQueryID, const QString& outfile, const QString& ASQLWhere, int FirmaID, int VerleihID,
                      bool DownloadTemplate);
  // The statements the renderers run: the caller's statement part (else the stored one), the
  // stored condition joined with the caller's, the stored order; for dunning letters the stored
  // statement part, the caller's condition as it stands and the stored order. No GROUP BY is kept.
  static QString TBStatement(const QString& aStoredSQL, const QString& ASQL);
  static QString MahnungStatement(const QString& aStoredSQL, const QString& ASQLWhere);
  // Writes the stored PDF of print job `aTBDruckID` (of the current table, else of the archive)
  // to `aFilename` with the extension ".pdf". False with the German reason in `aErrortext` when
  // the job has no document, only one of the old report system, or an empty one.
  bool DownloadTBDruckDokument(int aTBDruckID, const QString& aFilename, QString& aErrortext);

  // The local template cache under the user temp folder (RADO/...).
  void DownloadRADOQueryFiles(int aRadoQueryID);
  void DownloadRADOFolder(int aRadoFolderID);
  void DownloadInternalReportTemplates();
  void DownloadInternalReportTemplatesDoIt(int aRadoFolderID);
  // The cache folder RADO/<sub> under the user temp folder, made when missing.
  static QString CacheFolder(const QString& sub);

  // Runs a script of several statements on the session connection (the text, or when it is empty
  // the stored script of `aRadoQueryID`); a failure is shown translated and gives false.
  bool ExecSQLBatch(const QString& sql, int aRadoQueryID = 0);

  // A file name for the local file system: the folder part kept, the characters a file name cannot
  // carry removed from the name; a name of "." or ".." becomes empty.
  static QString CleanFilename(const QString& Filename);
  // A value from the data that becomes part of a file name: without path separators and "..", so
  // it can neither choose nor leave the folder.
  static QString CleanNameValue(const QString& value);

  // The questions before the outputs are copied to their target: whether to create the target's
  // missing folder, and, when the definition warns before overwriting, whether to replace the
  // target (a file of its name with any extension counts). False when the user answered "Nein"
  // (or the folder could not be made): the run then ends as not done (ErrorMessage set,
  // ErrorShown), before anything is sent, copied or opened. True at once when nothing is copied.
  bool ConfirmTarget(TGRIMQuery& query);
  // Copies the run's outputs from its temporary folder to its target path (asking first, unless
  // `confirmed`, see ConfirmTarget): the PDF, XML, schema, workbook, JSON and REST protocol the
  // definition asks for, in this order, each replacing the target only by a complete copy. The first
  // failing copy stops the later ones. False when a copy failed or the user refused.
  bool DoFileCopy(TGRIMQuery& query, bool confirmed = false);
  // Opens the outputs the definition asks for (the XML only with XMLOpen): from the target when
  // they were copied there, else from the temporary folder, the REST protocol always from there.
  // For the dispatch lists everything opens from the temporary folder, the workbook as a copy of its
  // own, so that the next depot's run can write its file while this one is still open.
  void OpenResults(const TGRIMQuery& query);

  // The run state the writers read.
  TGRIMExportRows& RADOExportQuery() { return fExportRows; }
  TGRIMVarList& VarList() { return fVarList; }
  bool RunActive() const { return fRunActive; }

  TGRIMSteps Steps;

private:
  friend class TGRIMRunGuard;
  bool ExecuteAndOpen(TGRIMQuery& query);

  TGRIMExportRows fExportRows;
  TGRIMVarList fVarList;
  bool fRunActive = false;
  QString fLastErrorMessage;
  bool fLastErrorShown = false;
};

// The output of a run with `extension` (".pdf", ".api.log.json" ...) beside `path`: the path's
// extension replaced.
QString GRIMOutputFile(const QString& path, const QString& extension);

// Marks one run of the module: refuses a second while it lives, and clears the run state when it
// begins and ends.
class TGRIMRunGuard
{
public:
  TGRIMRunGuard(); // raises ENoxError while another run is active
  ~TGRIMRunGuard();
  TGRIMRunGuard(const TGRIMRunGuard&) = delete;
  TGRIMRunGuard& operator=(const TGRIMRunGuard&) = delete;
};

// Registers the query engine and the temp-table module in the program's seams; called once by the
// program after the shell's form services.
void InstallDocumentsServices();
