/*
 * Packs one definition into a cabinet: its settings as key=value lines, its longer texts as
 * members of their own, and up to two template files. RADOArchivSchreiben drives this, taking the
 * settings from RADOConfigBytes, which encodes the lines of RADOConfigZeilen. Each member is first
 * written to the temporary folder and listed, and the cabinet is built from that list at the end.
 * Independently of the packing, a database check tells whether a GUID is already used among the
 * example definitions.
 */
#include "documents/designer/RADOArchiv.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/TFilterStream.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/archive/cabfiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

// The top folder of the example definitions, whose GUIDs name them across databases.
constexpr int kBeispielOrdner = noxCode(noxRADOOrdner::Beispiele);

// True is written as -1, not 1. The result is not empty for either value, so a flag that is off
// still gets its line in the settings.
QString Flag(bool value)
{
  return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// A text member: its lines ended by CR LF, in UTF-8 behind a byte-order mark, so that no character
// is lost on the way (the reader takes the mark's encoding, without one Windows-1252).
QByteArray TextMember(const QString& text)
{
  QString lines = text;
  // Existing CR LF pairs are reduced to LF first; otherwise the next step would turn "a\r\nb" into
  // "a\r\r\nb".
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  // An empty text gives no bytes at all, not even the mark.
  return lines.isEmpty() ? QByteArray() : QByteArray("\xEF\xBB\xBF") + lines.toUtf8();
}

void CopyReplacing(const QString& from, const QString& to)
{
  // QFile::copy refuses to overwrite, so a copy left by an earlier run has to go first. The result
  // of the removal is not checked: if the old file stays, the copy fails and raises the error.
  QFile::remove(to);
  if (!QFile::copy(from, to))
    throw ENoxError(QStringLiteral("Die Datei ") + QDir::toNativeSeparators(from) + QStringLiteral(" kann nicht nach ")
                    + QDir::toNativeSeparators(to) + QStringLiteral(" kopiert werden."));
}

} // namespace

// Yields the settings as "key=value" in the fixed order of the table, without line ends. Empty
// values are left out, so a missing key means an empty text; flags and numbers are always present.
QStringList RADOConfigZeilen(const TRADOArchivDaten& d)
{
  const QList<QPair<const char*, QString>> werte = {
      {"Name", d.Name},
      {"RADOGuid", d.RADOGuid},
      {"RADOCreationGuid", d.RADOCreationGuid},
      {"ContextID", QString::number(d.ContextID)},
      {"SQLGroupBy", d.SQLGroupBy},
      {"SQLOrderBy", d.SQLOrderBy},
      {"UsePreview", Flag(d.UsePreview)},
      {"UseFileDialog", Flag(d.UseFileDialog)},
      {"TargetDir", d.TargetDir},
      {"WarnOverwrite", Flag(d.WarnOverwrite)},
      {"UseXML", Flag(d.UseXML)},
      {"UseXMLTemplate", Flag(d.UseXMLTemplate)},
      {"XMLNamespace", d.XMLNamespace},
      {"GenerateXSD", Flag(d.GenerateXSD)},
      {"XMLRootname", d.XMLRootname},
      {"XMLRowName", d.XMLRowName},
      {"UseJson", Flag(d.UseJson)},
      {"JsonRootname", d.JsonRootname},
      {"UseJsonTemplate", Flag(d.UseJsonTemplate)},
      {"Exe", d.Exe},
      {"ExeInteractive", Flag(d.ExeInteractive)},
      {"UseXLSX", Flag(d.UseXLSX)},
      {"UseReport", Flag(d.UseReport)},
      {"UseFilter", Flag(d.UseFilter)},
      {"UseXLSXTemplate", Flag(d.UseXLSXTemplate)},
      {"EMailSubject", d.EMailSubject},
      {"UseVars", Flag(d.UseVars)},
      {"UseSQLBatch", Flag(d.UseSQLBatch)},
      {"DelphiFunctionCreateData", d.DelphiFunctionCreateData},
      {"UseAPI", Flag(d.UseAPI)},
      {"APIEndpoint", d.APIEndpoint},
      {"APIRequestResourceIdentifier", d.APIRequestResourceIdentifier},
      {"APIRequestMethod", QStringLiteral("0")},
  };
  QStringList zeilen;
  for (const auto& [key, value] : werte) {
    // a line break inside a value would start a key of its own
    const QString einzeilig =
        QString(value).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Tested after the replacement: a value of just one line break has become a space and is still
    // written, and "a\r\nb" arrives as "a", two spaces and "b".
    if (!einzeilig.isEmpty())
      zeilen << QLatin1String(key) + QLatin1Char('=') + einzeilig;
  }
  return zeilen;
}

// Unlike the text members, the settings are in Windows-1252 and carry no byte-order mark. Every
// line, the last included, ends with CR LF.
QByteArray RADOConfigBytes(const TRADOArchivDaten& daten)
{
  QByteArray bytes;
  for (const QString& zeile : RADOConfigZeilen(daten))
    bytes += TFilterStream::ToWindows1252(zeile) + "\r\n";
  return bytes;
}

// Returns the path of the cabinet actually written, which can differ from `cabFile`. The members
// stay behind in `tempFolder`; clearing it is left to the caller.
QString RADOArchivSchreiben(const TRADOArchivDaten& d, const QString& cabFile, const QString& tempFolder,
                            const QString& reportFile, const QString& templateFile)
{
  const QFileInfo info(cabFile);
  // Only the last suffix is exchanged: "Liste.alt.zip" becomes "Liste.alt.cab", and a name without
  // a suffix just gains one.
  const QString archiv = QDir(info.absolutePath()).filePath(info.completeBaseName() + QStringLiteral(".cab"));
  const QDir temp(tempFolder);
  if (!QDir().mkpath(tempFolder))
    throw ENoxError(QStringLiteral("Der Ordner ") + QDir::toNativeSeparators(tempFolder)
                    + QStringLiteral(" kann nicht angelegt werden."));

  TCABFile cab;
  cab.CABFile = archiv;
  cab.CompressionType = TCompressionType::typMSZIP;
  cab.CABFileContents.clear();
  // Writes the bytes under the member's name in the temporary folder, then lists that path for the
  // cabinet.
  const auto add = [&](const QString& name, const QByteArray& bytes) {
    const QString path = temp.filePath(name);
    SaveBlobToFile(bytes, path, false);
    cab.CABFileContents.Add(path);
  };
  add(QStringLiteral("Config.txt"), RADOConfigBytes(d));
  const QList<QPair<const char*, const QString*>> texte = {
      {"Beschreibung.txt", &d.Beschreibung},
      {"SQL.txt", &d.SQL},
      {"SQLSelect.txt", &d.SQLSelect},
      {"SQLWhere.txt", &d.SQLWhere},
      {"EMailBody.txt", &d.EMailBody},
      {"XMLTemplate.xml", &d.XMLTemplate},
      {"JsonTemplate.xml", &d.JsonTemplate},
      {"SQLBatch.txt", &d.SQLBatch},
      {"XLSX.xml", &d.XLSX},
      {"Filter.xml", &d.Filter},
      {"Vars.xml", &d.Vars},
  };
  // Empty texts are added too, so the list of text members is the same for every definition.
  for (const auto& [name, text] : texte)
    add(QLatin1String(name), TextMember(*text));
  // the templates go in under their member names only when there are such files
  const std::pair<const QString*, const char*> vorlagen[] = {{&reportFile, "Report.fr3"},
                                                             {&templateFile, "Template.xlsx"}};
  for (const auto& [datei, name] : vorlagen) {
    // A path that is given but does not exist is passed over without an error; the archive is then
    // written without that template.
    if (datei->isEmpty() || !QFileInfo::exists(*datei))
      continue;
    const QString kopie = temp.filePath(QLatin1String(name));
    CopyReplacing(*datei, kopie);
    cab.CABFileContents.Add(kopie);
  }
  // Has to come last, as it works from the list filled above.
  cab.Compress();
  return archiv;
}

// True only if the definition itself lies in the example tree and another definition there has the
// same GUID. For a definition outside the tree the answer is false, even when its GUID occurs
// inside. UNION rather than UNION ALL drops folders already found, so the recursion ends even if
// folders form a loop.
bool RADOGuidImBeispielbaumVergeben(int definitionID, const QString& guid)
{
  // the example folder and every folder below it
  static const QString baum = QStringLiteral(
      "WITH RECURSIVE baum (RADOFolderID) AS (SELECT ?::integer UNION SELECT f.RADOFolderID FROM RADOFolder f "
      "JOIN baum b ON f.RADOParentFolderID = b.RADOFolderID) ");
  // The parameters are bound by position: the folder comes first because the shared WITH part
  // stands at the front of both statements.
  if (ExecSQL(baum
                  + QStringLiteral("SELECT COUNT(*) FROM RADOQuery WHERE RADOQueryID = ? "
                                   "AND RADOFolderID IN (SELECT RADOFolderID FROM baum)"),
              {kBeispielOrdner, definitionID})
      == 0)
    return false;
  // The definition's own row is excluded, or its own GUID would always count as taken.
  return ExecSQL(baum
                     + QStringLiteral("SELECT COUNT(*) FROM RADOQuery WHERE RADOGuid = ? AND RADOQueryID <> ? "
                                      "AND RADOFolderID IN (SELECT RADOFolderID FROM baum)"),
                 {kBeispielOrdner, guid, definitionID})
         > 0;
}

// Supplies only the wording. RADOArchivSchreiben does not ask by itself; an empty `templateFile`
// keeps the template out of the archive.
QString RADOTemplateFrage()
{
  return QStringLiteral("Sie wollen eine XLSX (Excel) Vorlage speichern.\n\nDiese Datei enthält möglicherweise "
                        "vertrauliche Daten.\nWollen Sie diese Datei dennoch in die Sicherung einschließen?");
}
