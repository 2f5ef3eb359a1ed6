#pragma once
// What the print dialogs and the shell's routines need from the query engine and the documents
// subsystem: running a stored definition to an output file, building the dispatch-list session
// table, appending one PDF to another and showing or opening the result. The documents subsystem
// installs these at start; while ExecRADO is missing the callers say that printing or sending is
// not yet available and write nothing.

#include "framework/util/noxTypes.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <functional>

class QWidget;
class TProtokoll;
class TnoxGlobals;

// The run mode of a definition: ordinary print dialogs, dispatch lists that are mailed, and the
// preview of a dispatch list (nothing is sent).
enum class noxReportForm { None, Any, Versandliste, VersandlisteVorschau };

// One run of a stored definition; empty texts keep the definition's own values.
struct TRADOAuftrag
{
  int RADOQueryID = 0;
  QString Title;
  QString Subtitle;
  // Merged into the definition's statement: a SELECT or ORDER BY replaces the stored one, a WHERE
  // is added to the stored condition.
  QString SQLSelect;
  QString SQLWhere;
  QString SQLOrderBy;
  // The proposed output path, or empty for the definition's own.
  QString Filepath;
  // Added to the definition's recipients; a subject replaces its subject.
  QString EMailTo;
  QString EMailCC;
  QString EMailSubject;
  // Deliver after the export: send, upload, copy and open.
  bool Open = false;
  // Refresh the definition's cached templates before the export.
  bool DownloadTemplateFiles = false;
  // A complete statement in place of the definition's; the SQL parts are then ignored.
  QString SQLKomplett;
  noxReportForm ReportForm = noxReportForm::None;
  // The caller's job-log entry that receives the run's messages, or none; not owned.
  TProtokoll* DBLog = nullptr;
  // Runs as the report dialogs do: the definition's filter dialog completes the statement where
  // the caller's parts cannot (its flexible filter; its context's dialog when no condition is
  // given). A cancelled dialog ends the run as not done.
  bool FilterDialog = false;
};

// Raised by ExecRADO when the run ended without its outputs and the user has already seen why: the
// engine showed the error, or the user cancelled a dialog or answered "Nein" (Message() says what
// happened). Callers show nothing more.
class EReportRunEnded : public ENoxError
{
public:
  using ENoxError::ENoxError;
};

struct TnoxReportServices
{
  // Runs the definition; returns the path of the output it wrote. Raises EReportRunEnded when the
  // user has seen why the run ended, otherwise ENoxError with the reason.
  std::function<QString(const TRADOAuftrag& auftrag)> ExecRADO;
  // The reason the last ExecRADO failed; empty after success.
  std::function<QString()> LastError;
  // Writes the internal report templates to the local cache (once after login).
  std::function<void()> DownloadInternalReportTemplates;
  // Runs definition `id` by hand: its filter dialog, then the export with the outputs copied to
  // their target; false when cancelled or failed (the reason was shown).
  std::function<bool(int id)> ExportDefinition;
  // Builds the session table tmp_Versandliste (mode 0 dispatch list, otherwise return list) for
  // the WHERE clause; the number of rows. Database errors are raised.
  std::function<int(int mode, const QString& where)> CreateVersandlisteTempTable;
  // Whether a run with recipients can mail its output; until the mail step is registered, dialogs
  // that would mail say so and run nothing.
  std::function<bool()> EMailVersandVerfuegbar;
  // The statement of definition `id` without its context (for the report dialogs' custom hook).
  std::function<QString(int id)> DefinitionSQL;
  // Appends `source` to `target`; false when that failed.
  std::function<bool(const QString& target, const QString& source)> AppendPDF;
  std::function<void(const QString& path)> ShowPDF;
  // Opens a spreadsheet or XML output with the desktop's program for it.
  std::function<void(const QString& path)> OpenFile;
  // Writes the stored PDF of print job `tbDruckID` to `targetFile`; false with the reason when the
  // job has no stored document (not printed, old format, empty).
  std::function<bool(int tbDruckID, const QString& targetFile, QString& reason)> DownloadTBDruckDokument;
  // The module windows' print dialog "Drucken" over the templates of system folder `radoFolderID`,
  // given the WHERE clause of the window's list and that of its current record (empty for none).
  std::function<void(int radoFolderID, const QString& listWhere, const QString& currentWhere, QWidget* parent)>
      ModulDrucken;
  // The dunning run's steps on the run's session: the session table tmp_mahnung for a WHERE clause
  // over qryMahnung (made of numbers only), payments considered up to `zahlungenBis`, with
  // `nurGuthaben` only operators with a credit; the letters of template `radoQueryID` for `where`
  // into `outfile` (raises ENoxError with the reason); the templates of a folder into the local
  // cache.
  std::function<void(TnoxGlobals& session, const QString& where, const QDate& zahlungenBis, bool nurGuthaben)>
      CreateMahnungTempTable;
  std::function<void(TnoxGlobals& session, int radoQueryID, const QString& outfile, const QString& where, int firmaID,
                     int verleihID, bool downloadTemplate)>
      ExecuteMahnung;
  std::function<void(int radoFolderID)> DownloadRADOFolder;
};

// The services in use; members are empty until the documents subsystem sets them.
TnoxReportServices& noxReportServices();
// Empties them again (tests use it to undo their replacements).
void ResetReportServices();
// Opens the module print dialog (the framework's report dialog while the documents subsystem has
// not set its own); while printing is not installed the user is told so.
void ModulDrucken(int radoFolderID, const QString& listWhere, const QString& currentWhere, QWidget* parent);
// Prints a list: runs definition `radoQueryID` over `where` into a PDF in the temporary folder
// and opens it, under the print dialog's title and subtitle. False, after telling the user, while
// printing is not installed; a failed run raises.
bool ListeDrucken(int radoQueryID, const QString& title, const QString& subtitle, const QString& where);
