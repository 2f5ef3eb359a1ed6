/*
 * Fills a query definition from one of two sources and builds the statement a run executes.
 * LoadFromDB copies the row's columns into the members, fetches the passwords from this
 * workstation and then lets AssembleStatement join the parts. LoadFromFile empties the object
 * first, checks the names in the cabinet, extracts the members it knows one by one and hands each
 * to ReadMember, which passes the settings text on to ReadConfig; it builds no statement.
 * Passwords are filed under a fixed kind name plus the definition's id, so the two passwords of
 * one definition stay apart.
 */
#include "documents/engine/GRIMQueryUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/TFilterStream.h"
#include "framework/util/noxArbeitsplatzKennwort.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/archive/cabfiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <QtCore/QUuid>
#include <QtCore/QXmlStreamReader>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

const QString kNullGuid = QStringLiteral("{00000000-0000-0000-0000-000000000000}");

// Blank text and the null GUID both count as no id; ReadConfig then supplies one itself.
bool IsUnsetGuid(const QString& guid)
{
  return guid.trimmed().isEmpty() || guid.trimmed().compare(kNullGuid, Qt::CaseInsensitive) == 0;
}

QString NewGuid()
{
  return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// A member name of a flat archive: no folder part, no way out of the extraction folder.
bool IsFlatMemberName(const QString& name)
{
  // The colon is refused as well because a drive prefix such as "C:x" leaves the folder without
  // containing any separator.
  return !name.isEmpty() && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/'))
         && name != QLatin1String("..") && name != QLatin1String(".") && !name.contains(QLatin1Char(':'));
}

// Text members as the designer's string lists give them: every line ended by CR LF.
QString AsLines(const QString& text)
{
  if (text.isEmpty())
    return {};
  // The pair CR LF comes first in the pattern so that it counts as one line break, not two.
  QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  // Text that ends with a line break yields an empty last piece, which would become an extra blank
  // line: "a\nb\n" splits into "a", "b" and "", and comes back as "a\r\nb\r\n".
  if (lines.last().isEmpty())
    lines.removeLast();
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QByteArray ReadBytes(const QString& file)
{
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly))
    throw ENoxError(QStringLiteral("Die Datei ") + QDir::toNativeSeparators(file)
                    + QStringLiteral(" konnte nicht gelesen werden."));
  return in.readAll();
}

// A NULL column reads as 0 and therefore as false.
bool Flag(const QSqlRecord& record, const char* name)
{
  return record.value(QLatin1String(name)).toInt() != 0;
}

// These names are part of the key the passwords are kept under. With a changed name, passwords
// already kept on a workstation would no longer be found.
const char* const kFtpKennwort = "RADOQuery/FTP";
const char* const kApiKennwort = "RADOQuery/API";

// The password of `art` kept on this workstation; for an administrator, when none is kept, the one
// the definition still holds in column `spalte`, which is then kept.
QString DefinitionKennwort(int radoQueryID, const char* art, const char* spalte)
{
  const TArbeitsplatzKennwortSchluessel schluessel{QString::fromLatin1(art), radoQueryID};
  // A kept value ends the search even when it is empty, so a password that was deliberately
  // blanked is not replaced by the one in the database.
  if (const std::optional<QString> kennwort = ArbeitsplatzKennwort(schluessel))
    return *kennwort;
  if (!noxGlobals->UserIsAdmin())
    return {};
  // A column name cannot be bound as a parameter, so it is put into the text; `spalte` must
  // therefore stay one of the literals passed by DefinitionKennwoerter. The condition skips NULL
  // as well as empty columns.
  QSqlQuery gespeichert = noxGlobals->Run(
      QStringLiteral("SELECT %1 FROM RADOQuery WHERE RADOQueryID = ? AND %1 <> ''").arg(QLatin1String(spalte)),
      {radoQueryID});
  if (!gespeichert.next())
    return {};
  // The column holds the scrambled form. The plain text goes into the workstation's keeping, so
  // the next call already returns at the first check.
  const QString kennwort = UnscrambleText(gespeichert.value(0).toString(), noxScrambleKeyStored);
  ArbeitsplatzKennwortSetzen(schluessel, kennwort);
  return kennwort;
}

} // namespace

TDefinitionKennwoerter DefinitionKennwoerter(int radoQueryID)
{
  return {DefinitionKennwort(radoQueryID, kFtpKennwort, "FTPPassword"),
          DefinitionKennwort(radoQueryID, kApiKennwort, "APIPassword")};
}

// The two passwords are written one after the other. If the second write raises, the first is
// already stored.
void DefinitionKennwoerterSetzen(int radoQueryID, const TDefinitionKennwoerter& kennwoerter)
{
  ArbeitsplatzKennwortSetzen({QString::fromLatin1(kFtpKennwort), radoQueryID}, kennwoerter.FTP);
  ArbeitsplatzKennwortSetzen({QString::fromLatin1(kApiKennwort), radoQueryID}, kennwoerter.API);
}

QString DecodeArchiveText(const QByteArray& bytes)
{
  // The mark is cut off before decoding, otherwise it would stay in the text as an invisible first
  // character and the first key of Config.txt would not be recognised.
  if (bytes.startsWith("\xEF\xBB\xBF"))
    return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    // The order of the two mark bytes gives the byte order: FF FE 41 00 is little endian and
    // decodes to "A", FE FF 00 41 is the same text in big endian.
    auto encoding = bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
    QStringDecoder decoder(encoding);
    return decoder(bytes.mid(2));
  }
  return TFilterStream::FromWindows1252(bytes);
}

bool IsReportTemplate(const QByteArray& bytes)
{
  // Only the first start element is looked at, so the rest of the document may still be malformed.
  // atEnd() also turns true on a parse error, so bytes that are not XML leave the loop and give
  // false.
  QXmlStreamReader xml(bytes);
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement)
      return xml.name() == QLatin1String("Report");
  }
  return false;
}

bool ConfigBool(const QString& value)
{
  // Any number other than zero counts, so "-1", "1" and "0.5" are true, while "0", an empty value
  // and words other than "true" are false.
  const QString text = value.trimmed();
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
    return true;
  bool ok = false;
  const double number = text.toDouble(&ok);
  return ok && number != 0;
}

TGRIMQuery::TGRIMQuery() : TnoxScripterClass(QString())
{
  AddStringVariable(QStringLiteral("SQLSelect"), SQLSelect);
  AddStringVariable(QStringLiteral("SQLWhere"), SQLWhere);
  AddStringVariable(QStringLiteral("SQLOrderBy"), SQLOrderBy);
  AddStringVariable(QStringLiteral("SQLGroupBy"), SQLGroupBy);
  AddStringConstant(QStringLiteral("SQL"), SQL);
}

TGRIMQuery::~TGRIMQuery() = default;

// The name and the view are looked up separately. An id of 0 or below clears Table, so that no
// view of an earlier context stays behind.
void TGRIMQuery::SetContextID(int id)
{
  fContextID = id;
  fContextName = ExecSQLString(QStringLiteral("SELECT RADOContextName FROM grimcontext WHERE GRIMContextID = ?"), {id});
  Table = id > 0 ? ExecSQLString(QStringLiteral("SELECT RADOTable FROM grimcontext WHERE GRIMContextID = ?"), {id})
                 : QString();
}

void TGRIMQuery::SetTargetPath(const QString& path)
{
  fTargetPath = path;
  // Stored paths may come from Windows installations: both separators end the folder part.
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  // The separator stays with the folder part: in "C:\Export\liste.csv" the cut is at 9, giving
  // "C:\Export\" and "liste.csv". Without a separator the cut is -1, the folder is empty and the
  // whole path becomes the file name.
  fTargetDir = cut < 0 ? QString() : path.left(cut + 1);
  fTargetFilename = path.mid(cut + 1);
}

void TGRIMQuery::LoadFromDB(int aId)
{
  ID = aId;
  SQL.clear();
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT * FROM qryRADOQuery WHERE GRIMQueryID = ?"), {aId});
  if (query.next()) {
    const QSqlRecord row = query.record();
    // Context id, name and table are set directly instead of through SetContextID, because the
    // view already delivers all three and the two extra queries are not needed.
    fContextID = FeldZahl(row, "RADOContextID");
    fContextName = FeldText(row, "RADOContextName");
    DelphiFunctionCreateData = FeldText(row, "DelphiFunctionCreateData");
    FolderID = FeldZahl(row, "RADOFolderID");
    UseFilter = Flag(row, "UseFilter");
    FilterXML = FeldText(row, "FilterXML");
    UseVars = Flag(row, "UseVars");
    Vars = FeldText(row, "Vars");
    UseReport = Flag(row, "UseReport");
    UseXLSX = Flag(row, "UseXLSX");
    XlSX = FeldText(row, "XLSX");
    UseXlSXTemplate = Flag(row, "UseXLSXTemplate");
    XlSXTemplateNeedsActivation = Flag(row, "XLSXTemplateNeedsActivation");
    UseXML = Flag(row, "UseXML");
    UseXMLTemplate = Flag(row, "UseXMLTemplate");
    // The template text is taken only when the definition uses it; otherwise the member is
    // cleared, whatever the column holds.
    XMLTemplate = UseXMLTemplate ? FeldText(row, "XMLTemplate") : QString();
    XMLOpen = Flag(row, "XMLOpen");
    GenerateXSD = Flag(row, "GenerateXSD");
    XMLNamespace = FeldText(row, "XMLNamespace");
    Rows = FeldText(row, "XMLRootname");
    Row = FeldText(row, "XMLRowname");
    UseJson = Flag(row, "UseJson");
    JsonRootname = FeldText(row, "JsonRootName");
    UseJsonTemplate = Flag(row, "UseJsonTemplate");
    JsonTemplate = FeldText(row, "JsonTemplate");
    UseSQLBatch = Flag(row, "UseSQLBatch");
    SQLBatch = FeldText(row, "SQLBatch");
    Table = FeldText(row, "RADOTable");
    SQLSelect = FeldText(row, "SQLSelect");
    SQLWhere = FeldText(row, "SQLWhere");
    SQLGroupBy = FeldText(row, "SQLGroupBy");
    SQLOrderBy = FeldText(row, "SQLOrderBy");
    SQLNoContext = FeldText(row, "SQLNoContext");
    // Goes through the setter so that path, folder and file name always change together.
    SetTargetPath(FeldText(row, "TargetDir"));
    UsePreview = Flag(row, "UsePreview");
    UseFileDialog = Flag(row, "UseFileDialog");
    WarnOverwrite = Flag(row, "WarnOverwrite");
    ExeName = FeldText(row, "Exe");
    ExeInteractive = Flag(row, "ExeInteractive");
    EMailTo = FeldText(row, "EMailTo");
    EMailCC = FeldText(row, "EMailCC");
    EMailBCC = FeldText(row, "EMailBCC");
    EMailSubject = FeldText(row, "EMailSubject");
    EMailBody = FeldText(row, "EMailBody");
    FTPHost = FeldText(row, "FTPHost");
    FTPPort = FeldZahl(row, "FTPPort");
    FTPUsername = FeldText(row, "FTPUser");
    FTPDir = FeldText(row, "FTPDir");
    UseFTP = Flag(row, "UseFTP");
    UseFTPS = Flag(row, "UseFTPS");
    UseAPI = Flag(row, "UseAPI");
    APIUsername = FeldText(row, "APIUsername");
    APIEndpoint = FeldText(row, "APIEndpoint");
    APIRequestResourceIdentifier = FeldText(row, "APIRequestResourceIdentifier");
    APITokenResourceIdentifier = FeldText(row, "APITokenResourceIdentifier");
    APIRequestMethod = FeldZahl(row, "APIRequestMethod");
    // Unlike the other settings, the passwords come from this workstation's keeping and not from
    // the row just read.
    const TDefinitionKennwoerter kennwoerter = DefinitionKennwoerter(aId);
    FTPPassword = kennwoerter.FTP;
    APIPassword = kennwoerter.API;
  }
  // Must come after the assignments above, since it reads the context, the table and the parts. On
  // a new object without a row the context is still 0, so SQL becomes the empty free statement.
  AssembleStatement();
}

void TGRIMQuery::AssembleStatement()
{
  // A free statement runs exactly as stored; its parts are neither joined nor split here.
  if (IsFreeStatementContext(fContextID)) {
    SQL = SQLNoContext;
    return;
  }
  // "WHERE 1=1" gives the statement a WHERE clause even without a condition, so that further
  // conditions can simply be attached with AND. An empty select list becomes "*".
  SQL = QStringLiteral("SELECT ") + (SQLSelect.isEmpty() ? QStringLiteral("*") : SQLSelect) + QStringLiteral(" FROM ")
        + Table + QStringLiteral(" WHERE 1=1 ");
  // The brackets keep a condition with OR together. Without them "a OR b" would read as "(1=1 AND
  // a) OR b".
  if (!SQLWhere.isEmpty())
    SQL += QStringLiteral(" AND (") + SQLWhere + QLatin1Char(')');
  if (!SQLGroupBy.isEmpty())
    SQL += QStringLiteral(" GROUP BY ") + SQLGroupBy;
  if (!SQLOrderBy.isEmpty())
    SQL += QStringLiteral(" ORDER BY ") + SQLOrderBy;
  // Reads the parts back from the finished statement, so that they match SQL. The arguments run
  // where, order by, group by, unlike the clauses in the text; all are strings, so a swapped pair
  // would still compile.
  SplitSQL(SQL, SQLSelect, SQLWhere, SQLOrderBy, SQLGroupBy);
}

// Clears what an earlier load left, because an archive need not contain every member and a missing
// one would otherwise keep its old value. A new setting read from archives has to be cleared here
// too. The bytes of the two templates are cleared by LoadFromFile itself.
void TGRIMQuery::Reset()
{
  // Kept: ID, the REST settings, UsePDF, ReportForm, UseCopyFile and the run state.
  Title.clear();
  Subtitle.clear();
  Beschreibung.clear();
  GuidString.clear();
  CreationGuidString.clear();
  fContextID = 0;
  fContextName.clear();
  FolderID = 0;
  UseFilter = false;
  FilterXML.clear();
  UseVars = false;
  Vars.clear();
  UseReport = false;
  Design = false;
  Path.clear();
  UseXLSX = UseXlSXTemplate = XlSXTemplateNeedsActivation = false;
  XlSX.clear();
  UseXML = UseXMLTemplate = XMLOpen = GenerateXSD = false;
  XMLNamespace.clear();
  XMLTemplate.clear();
  Rows.clear();
  Row.clear();
  UseJson = UseJsonTemplate = false;
  JsonRootname.clear();
  JsonTemplate.clear();
  CanOpen = false;
  UseSQLBatch = false;
  SQLBatch.clear();
  Table.clear();
  EMailTo.clear();
  EMailCC.clear();
  EMailBCC.clear();
  EMailSubject.clear();
  EMailBody.clear();
  SQL.clear();
  SQLNoContext.clear();
  SQLSelect.clear();
  SQLWhere.clear();
  SQLGroupBy.clear();
  SQLOrderBy.clear();
  SetTargetPath(QString());
  UsePreview = UseFileDialog = WarnOverwrite = false;
  DelphiFunctionCreateData.clear();
  DownloadTemplateFiles = false;
  ExeName.clear();
  ExeInteractive = false;
  FTPHost.clear();
  FTPPort = 0;
  FTPUsername.clear();
  FTPPassword.clear();
  FTPDir.clear();
  UseFTP = UseFTPS = false;
}

// Reads "key=value" lines into a table first and then picks the settings by name, so the order of
// the lines does not matter. Keys are compared without regard to case, and the first line of a
// repeated key wins.
void TGRIMQuery::ReadConfig(const QString& text)
{
  QHash<QString, QString> values;
  for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    // Only the first "=" separates, so a value may contain more of them: "TargetDir=C:\a=b.csv"
    // gives "C:\a=b.csv". Lines without "=" or with nothing before it are skipped.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq > 0 && !values.contains(line.left(eq).toLower()))
      values.insert(line.left(eq).toLower(), line.mid(eq + 1));
  }
  // A key that is missing reads as empty text, which becomes false as a flag and 0 as a number.
  auto value = [&](const char* key) { return values.value(QString::fromLatin1(key).toLower()); };
  auto flag = [&](const char* key) { return ConfigBool(value(key)); };
  auto number = [&](const char* key) { return value(key).trimmed().toInt(); };

  Title = value("Name");
  GuidString = value("RADOGuid");
  if (IsUnsetGuid(GuidString))
    GuidString = NewGuid();
  // Has to follow the id above: a definition without a creation id counts as its own origin and
  // takes over its GuidString, which may have been made a moment ago.
  CreationGuidString = value("RADOCreationGuid");
  if (IsUnsetGuid(CreationGuidString))
    CreationGuidString = GuidString;
  // Sets the number only; the context's name and table stay as Reset left them until SetContextID
  // looks them up.
  fContextID = number("ContextID");
  SQLGroupBy = value("SQLGroupBy");
  SQLOrderBy = value("SQLOrderBy");
  UsePreview = flag("UsePreview");
  UseFileDialog = flag("UseFileDialog");
  SetTargetPath(value("TargetDir"));
  WarnOverwrite = flag("WarnOverwrite");
  UseXML = flag("UseXML");
  UseXMLTemplate = flag("UseXMLTemplate");
  XMLNamespace = value("XMLNamespace");
  GenerateXSD = flag("GenerateXSD");
  Rows = value("XMLRootname");
  Row = value("XMLRowName");
  UseJson = flag("UseJson");
  JsonRootname = value("JsonRootname");
  UseJsonTemplate = flag("UseJsonTemplate");
  ExeName = value("Exe");
  ExeInteractive = flag("ExeInteractive");
  UseXLSX = flag("UseXLSX");
  UseReport = flag("UseReport");
  UseFilter = flag("UseFilter");
  UseXlSXTemplate = flag("UseXLSXTemplate");
  EMailSubject = value("EMailSubject");
  UseVars = flag("UseVars");
  UseSQLBatch = flag("UseSQLBatch");
  DelphiFunctionCreateData = value("DelphiFunctionCreateData");
  UseAPI = flag("UseAPI");
  APIEndpoint = value("APIEndpoint");
  APIRequestResourceIdentifier = value("APIRequestResourceIdentifier");
  APIRequestMethod = number("APIRequestMethod");
  JsonTemplate = value("JsonTemplate");
  APITokenResourceIdentifier = value("APITokenResourceIdentifier");
}

// Expects the name in lower case, since the comparisons are exact. The two binary members are
// handled before the text conversion, which would change their bytes.
void TGRIMQuery::ReadMember(const QString& lowerName, const QString& file)
{
  const QByteArray bytes = ReadBytes(file);
  if (lowerName == QLatin1String("report.fr3")) {
    // A report in another format is only logged, so the rest of the archive is still taken over.
    if (IsReportTemplate(bytes))
      ReportMemoryStream = bytes;
    else
      Log << QStringLiteral("Die Report-Vorlage Report.fr3 ist nicht im Vorlagenformat dieses Programms und "
                            "wurde nicht übernommen; die übrigen Teile der Vorlage wurden gelesen.");
    return;
  }
  // A template that came in through an archive is marked here, and DoFilter refuses to run the
  // definition until it has been activated.
  if (lowerName == QLatin1String("template.xlsx")) {
    XLSXTemplatememoryStream = bytes;
    XlSXTemplateNeedsActivation = true;
    return;
  }
  const QString text = AsLines(DecodeArchiveText(bytes));
  if (lowerName == QLatin1String("config.txt"))
    ReadConfig(text);
  else if (lowerName == QLatin1String("beschreibung.txt"))
    Beschreibung = text;
  else if (lowerName == QLatin1String("sql.txt"))
    SQLNoContext = text;
  else if (lowerName == QLatin1String("sqlselect.txt"))
    SQLSelect = text;
  else if (lowerName == QLatin1String("sqlwhere.txt"))
    SQLWhere = text;
  else if (lowerName == QLatin1String("emailbody.txt"))
    EMailBody = text;
  else if (lowerName == QLatin1String("xmltemplate.xml"))
    XMLTemplate = text;
  else if (lowerName == QLatin1String("jsontemplate.xml"))
    JsonTemplate = text;
  else if (lowerName == QLatin1String("sqlbatch.txt"))
    SQLBatch = text;
  else if (lowerName == QLatin1String("xlsx.xml"))
    XlSX = text;
  else if (lowerName == QLatin1String("filter.xml"))
    FilterXML = text;
  else if (lowerName == QLatin1String("vars.xml"))
    Vars = text;
}

void TGRIMQuery::LoadFromFile(const QString& aFilename, const QString& aTempFolder)
{
  // Names are listed in lower case. A new member needs an entry here as well as a branch in
  // ReadMember; without the entry it is never extracted.
  static const QStringList known = {
      QStringLiteral("config.txt"),      QStringLiteral("beschreibung.txt"), QStringLiteral("sql.txt"),
      QStringLiteral("sqlselect.txt"),   QStringLiteral("sqlwhere.txt"),     QStringLiteral("emailbody.txt"),
      QStringLiteral("xmltemplate.xml"), QStringLiteral("jsontemplate.xml"), QStringLiteral("sqlbatch.txt"),
      QStringLiteral("xlsx.xml"),        QStringLiteral("filter.xml"),       QStringLiteral("vars.xml"),
      QStringLiteral("report.fr3"),      QStringLiteral("template.xlsx")};

  // The object is emptied before the archive is opened, so a failed import does not bring the
  // previous definition back.
  Reset();
  ReportMemoryStream.clear();
  XLSXTemplatememoryStream.clear();
  const QString folder = QDir(aTempFolder).filePath(QStringLiteral("CabfileExtract"));
  // Removes what an earlier call may have left, for instance one that ended with a failed
  // extraction, so that old files never mix with this archive's.
  DeleteFolderTree(folder);
  if (!QDir().mkpath(folder))
    throw ENoxError(QStringLiteral("Ordner ") + QDir::toNativeSeparators(folder)
                    + QStringLiteral(" konnte nicht angelegt werden"));

  TCABFile cab;
  cab.CABFile = aFilename;
  cab.TargetPath = folder;
  cab.GetContents();
  if (!cab.LastError().isEmpty())
    throw ECABFileError(cab.LastError());
  // An archive that names a place outside its folder is not ours: nothing of it is taken.
  for (const TCABFileEntry& entry : cab.CABFileContents) {
    // All names are checked in a loop of their own before anything is extracted, so one bad name
    // at the end of the list still prevents the first file from being written.
    if (!IsFlatMemberName(entry.Name)) {
      DeleteFolderTree(folder);
      throw ENoxError(QStringLiteral("Die Vorlagendatei ") + QDir::toNativeSeparators(aFilename)
                      + QStringLiteral(" enthält den unzulässigen Pfad \"") + entry.Name
                      + QStringLiteral("\" und wird nicht gelesen."));
    }
  }
  for (const TCABFileEntry& entry : cab.CABFileContents) {
    // The lower-case form serves for comparing only; extraction and the path on disk use the
    // archive's own spelling, which matters on file systems that distinguish case.
    const QString lowerName = entry.Name.toLower();
    if (!known.contains(lowerName))
      continue;
    if (!cab.ExtractFile(entry.Name))
      throw ECABFileError(cab.LastError());
    ReadMember(lowerName, QDir(folder).filePath(entry.Name));
  }
  // The definition is completely read at this point, yet the caller still gets an exception when
  // the folder cannot be removed.
  if (!DeleteFolderTree(folder))
    throw ENoxError(QStringLiteral("Ordner ") + QDir::toNativeSeparators(folder)
                    + QStringLiteral(" konnte nicht gelöscht werden"));
}
