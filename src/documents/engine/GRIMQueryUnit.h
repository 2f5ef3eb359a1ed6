#pragma once
// One stored query-engine definition in memory: the statement (parts over a context's view, or a
// free statement), its script, filter, variables and the outputs one run produces. Loaded from the
// RADOQuery row or from a definition archive (a cabinet file with Config.txt and one member per
// text). The script sees the statement parts as the variables sqlselect, sqlwhere, sqlorderby and
// sqlgroupby and the statement at creation as the constant sql.
//
//   TGRIMQuery query;
//   query.LoadFromDB(id);          // query.SQL is the statement a run executes
//   query.LoadFromFile(cab, temp); // an imported definition, ID untouched

#include "framework/forms/noxReportServices.h"
#include "framework/script/noxScripterClass.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class TProtokoll;

// The FTP and the REST password of a definition, as the workstation that runs it keeps them (the
// database holds none for users). An administrator's program takes a password the definition
// still holds in the database (from before the workstations kept them) once into its keeping.
struct TDefinitionKennwoerter
{
  QString FTP;
  QString API;
};
TDefinitionKennwoerter DefinitionKennwoerter(int radoQueryID);
// Keeps both passwords of definition `radoQueryID` on this workstation; raises ENoxError when the
// settings cannot be written.
void DefinitionKennwoerterSetzen(int radoQueryID, const TDefinitionKennwoerter& kennwoerter);

// Context ids that carry a free statement instead of parts over a view.
inline bool IsFreeStatementContext(int contextID)
{
  return contextID == 0 || contextID == 100;
}

class TGRIMQuery : public TnoxScripterClass
{
public:
  TGRIMQuery();
  ~TGRIMQuery() override;

  // Loads definition `aId`, its passwords from this workstation (DefinitionKennwoerter); a missing
  // row leaves an empty definition. Database errors propagate.
  void LoadFromDB(int aId);
  // Reads a definition archive; `aTempFolder` receives the extraction folder for the time of the
  // call. Members that are not read (a report template in another format, a name leaving the
  // folder) are named in Log; the other members are still read. Raises ECABFileError for an
  // unreadable archive and ENoxError when the extraction folder cannot be removed afterwards.
  void LoadFromFile(const QString& aFilename, const QString& aTempFolder);

  // Runs the complete statement and produces the outputs the definition asks for (see
  // GRIMExportRun.cpp). True only when every step succeeded; each step is logged. With
  // `aWithErrorDialog` errors are shown, otherwise raised as ENoxError.
  bool DoExport(bool aWithErrorDialog, bool aWithExplicitFilecopy);
  // Adds a message of the run to Log and, when set, to DBLog with the level (200: error).
  void AddLog(const QString& message, int level = 0);
  // "{field}" replaced by the first row's value (NULL leaves it), "{variable}" by its value and
  // "{APIOK}" by the REST transfer's status. For a file name every value is first cleaned of path
  // separators and "..", so data never chooses the folder.
  QString ExpandNamePlaceholders(const QString& text, bool forFileName = false) const;
  // The target path of the outputs from Path, TargetDir/TargetFilename and the file dialog; sets
  // fTempPath and UseCopyFile. Empty when the user cancelled the dialog. Raises ENoxError when the
  // values of the data leave no file name, or would put the target outside its folder.
  QString ChooseTargetPath();
  // The filter step: the definition's filter dialog (its context's, or the flexible filter of a
  // free statement) completes SQL and its parts. False when the user cancelled or the definition
  // may not run yet (ErrorMessage says why, ErrorShown is set); true also without a dialog.
  bool DoFilter();

  int ContextID() const { return fContextID; }
  // Also reads ContextName and, for ids above 0, Table.
  void SetContextID(int id);
  const QString& ContextName() const { return fContextName; }

  const QString& TargetPath() const { return fTargetPath; }
  // Splits the path into TargetDir (with trailing separator, empty when there is none) and
  // TargetFilename.
  void SetTargetPath(const QString& path);
  const QString& TargetDir() const { return fTargetDir; }
  const QString& TargetFilename() const { return fTargetFilename; }

  int ID = 0;
  QString Title;
  QString Subtitle;
  QString Beschreibung;
  QString GuidString;
  QString CreationGuidString;
  int FolderID = 0;
  bool UseFilter = false;
  QString FilterXML;
  bool UseVars = false;
  QString Vars;
  bool UseReport = false;
  bool Design = false;
  QString Path;
  bool UseXLSX = false;
  bool UseXlSXTemplate = false;
  bool XlSXTemplateNeedsActivation = false;
  QString XlSX;
  bool UsePDF = false;
  bool UseXML = false;
  bool UseXMLTemplate = false;
  bool XMLOpen = false;
  QString XMLNamespace;
  QString XMLTemplate;
  bool GenerateXSD = false;
  QString Rows;
  QString Row;
  bool UseJson = false;
  QString JsonRootname;
  bool UseJsonTemplate = false;
  QString JsonTemplate;
  bool CanOpen = false;
  bool UseSQLBatch = false;
  QString SQLBatch;
  QString Table;
  QString EMailTo;
  QString EMailCC;
  QString EMailBCC;
  QString EMailSubject;
  QString EMailBody;
  QString SQL;
  QString SQLNoContext;
  QString SQLSelect;
  QString SQLWhere;
  QString SQLGroupBy;
  QString SQLOrderBy;
  bool UsePreview = false;
  bool UseFileDialog = false;
  bool WarnOverwrite = false;
  QString DelphiFunctionCreateData;
  bool DownloadTemplateFiles = true;
  QString ExeName;
  bool ExeInteractive = false;
  QString FTPHost;
  int FTPPort = 0;
  QString FTPUsername;
  QString FTPPassword;
  QString FTPDir;
  bool UseFTP = false;
  // FTPS (explicit TLS) instead of plain FTP.
  bool UseFTPS = false;
  bool UseAPI = false;
  QString APIEndpoint;
  QString APIRequestResourceIdentifier;
  QString APIUsername;
  QString APIPassword;
  QString APITokenResourceIdentifier;
  int APIRequestMethod = 0;
  noxReportForm ReportForm = noxReportForm::None;
  bool UseCopyFile = false;
  QByteArray ReportMemoryStream;
  QByteArray XLSXTemplatememoryStream;
  QString ErrorMessage;
  // The user has already seen why the run ended: the run showed its error, or the user stopped it
  // (a cancelled dialog, "Nein" to a question). Callers then show nothing more.
  bool ErrorShown = false;
  QStringList Log;
  TProtokoll* DBLog = nullptr;

  // The run's output in its fresh temporary folder, and the REST transfer's status text.
  QString fTempPath;
  QString fAPIOK;

private:
  bool Fail(bool aWithErrorDialog, const QString& message, bool logged);
  bool RunScript();
  void OpenExportRows();
  bool ProduceOutputs();
  // One output of the run: `name` says in the log that its writer is not yet available,
  // `fehler` introduces the writer's error there.
  bool OutputStep(bool wanted, const QString& extension, const QString& name, const QString& fehler,
                  const std::function<void(const QString& file)>& write);
  void Reset();
  void AssembleStatement();
  void ReadConfig(const QString& text);
  void ReadMember(const QString& lowerName, const QString& file);

  int fContextID = 0;
  QString fContextName;
  QString fTargetPath;
  QString fTargetDir;
  QString fTargetFilename;
};

// The text of an archive member: a byte-order mark gives the encoding, otherwise Windows-1252.
QString DecodeArchiveText(const QByteArray& bytes);
// Whether the bytes are a report template of this program's report engine (an XML document whose
// root element is "Report").
bool IsReportTemplate(const QByteArray& bytes);
// A Config.txt value read as Boolean: a non-zero number or "true" in any case.
bool ConfigBool(const QString& value);
