#pragma once
// Definition archives written by the definition editor: a cabinet file (MSZIP) with the settings
// file Config.txt (Windows-1252, CR LF, key=value), one text member per text of the definition, and
// the report template and the template workbook when there are such. The archive carries neither
// the folder nor the recipients, the FTP settings or the REST log-in: a definition taken to another
// database keeps its own. Reading an archive is TGRIMQuery::LoadFromFile.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

// What an archive carries of a definition, as the editor shows it.
struct TRADOArchivDaten
{
  QString Name;
  QString RADOGuid;
  QString RADOCreationGuid;
  int ContextID = 0;
  QString SQLGroupBy;
  QString SQLOrderBy;
  bool UsePreview = false;
  bool UseFileDialog = false;
  QString TargetDir;
  bool WarnOverwrite = false;
  bool UseXML = false;
  bool UseXMLTemplate = false;
  QString XMLNamespace;
  bool GenerateXSD = false;
  QString XMLRootname;
  QString XMLRowName;
  bool UseJson = false;
  QString JsonRootname;
  bool UseJsonTemplate = false;
  QString Exe;
  bool ExeInteractive = false;
  bool UseXLSX = false;
  bool UseReport = false;
  bool UseFilter = false;
  bool UseXLSXTemplate = false;
  QString EMailSubject;
  bool UseVars = false;
  bool UseSQLBatch = false;
  QString DelphiFunctionCreateData;
  bool UseAPI = false;
  QString APIEndpoint;
  QString APIRequestResourceIdentifier;

  QString Beschreibung;
  QString SQL;
  QString SQLSelect;
  QString SQLWhere;
  QString EMailBody;
  QString XMLTemplate;
  QString JsonTemplate;
  QString SQLBatch;
  QString XLSX;
  QString Filter;
  QString Vars;
};

// The lines of Config.txt in their order; a key whose value is empty has no line, check boxes are
// "-1" and "0", and the request method is always "0".
QStringList RADOConfigZeilen(const TRADOArchivDaten& daten);
// Config.txt as stored: the lines in Windows-1252, each ended by CR LF.
QByteArray RADOConfigBytes(const TRADOArchivDaten& daten);

// Writes the archive `cabFile` (its extension made ".cab"); the member files are written to
// `tempFolder` and stay there. `reportFile` and `templateFile` are added when they name an existing
// file (empty: not wanted). Returns the archive's path; raises ENoxError or ECABFileError.
QString RADOArchivSchreiben(const TRADOArchivDaten& daten, const QString& cabFile, const QString& tempFolder,
                            const QString& reportFile, const QString& templateFile);

// Whether the archive GUID `guid` is already used by another definition of the example tree, when
// the edited definition `definitionID` lies in that tree itself; elsewhere a GUID may repeat.
bool RADOGuidImBeispielbaumVergeben(int definitionID, const QString& guid);

// The question before a template workbook goes into an archive, and its caption.
QString RADOTemplateFrage();
inline const QString kRADOTemplateFrageTitel = QStringLiteral("XLSX (Excel) Template speichern");
