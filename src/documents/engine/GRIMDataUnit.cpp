/*
 * Runs query definitions for the rest of the program and keeps their template files in a cache
 * under the user temp folder. ExecRADO takes the run guard, loads the definition, merges in the
 * caller's conditions and texts, exports, and then either delivers through ExecuteAndOpen or just
 * copies the files. ExecuteAndOpen asks about the target first, then sends, copies and opens, in
 * that order. The singleton holds the run flag, the export rows and the variable list, which the
 * guard resets around a run. Further methods pick a template by document kind and country and
 * clean file names.
 */
#include "documents/engine/GRIMDataUnit.h"

#include "documents/engine/GRIMQueryUnit.h"
#include "documents/engine/GRIMStatement.h"
#include "framework/cache/noxVirtualTable.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxKunden.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/DatabaseErrorUnit.h"
#include "shell/SQLScriptDataUnit.h"
#include "shell/core/TBDruckUnit.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtSql/QSqlQuery>

#include <vector>

namespace {

// QSaveFile writes to a temporary file and replaces the target on commit, so a failed write leaves
// the earlier cache file in place. A short write counts as a failure too, and each of them throws.
void WriteCacheFile(const QString& path, const QByteArray& bytes)
{
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw ENoxError(QStringLiteral("Die Vorlage ") + QDir::toNativeSeparators(path)
                    + QStringLiteral(" konnte nicht geschrieben werden."));
}

// A column can arrive as binary or as text; binary goes out unchanged, text as UTF-8.
QByteArray Bytes(const QVariant& value)
{
  return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
}

// The columns WriteDefinitionFiles reads, by name: users do not read a definition's passwords.
const char* const kDefinitionFilesSQL =
    "SELECT RADOQueryID, UseReport, Report, UseXLSX, XLSX, UseXLSXTemplate, XLSXTemplate, UseXML, UseXMLTemplate, "
    "XMLTemplate, UseJson, UseJsonTemplate, JsonTemplate, UseVars, Vars FROM RADOQuery WHERE RADOQueryID = ?";

// The cache files of the definition in the current row of `row`.
void WriteDefinitionFiles(TGRIMData& module, const QSqlQuery& row)
{
  const QString id = row.value(QStringLiteral("RADOQueryID")).toString();
  // NULL converts to 0, so an unset flag counts as switched off.
  auto flag = [&](const char* name) { return row.value(QLatin1String(name)).toInt() != 0; };
  if (flag("UseReport")) {
    module.DownloadInternalReportTemplates();
    WriteCacheFile(QDir(TGRIMData::CacheFolder(QStringLiteral("Fast"))).filePath(id + kReportTemplateExtension),
                   Bytes(row.value(QStringLiteral("Report"))));
  }
  // The settings file is written with UseXLSX alone, the workbook only if UseXLSXTemplate is set
  // too. Definition 12 with both flags gives 12.xml and 12.xlsx in the same folder.
  if (flag("UseXLSX")) {
    const QDir xlsx(TGRIMData::CacheFolder(QStringLiteral("XLSX")));
    WriteCacheFile(xlsx.filePath(id + QStringLiteral(".xml")), Bytes(row.value(QStringLiteral("XLSX"))));
    if (flag("UseXLSXTemplate"))
      WriteCacheFile(xlsx.filePath(id + QStringLiteral(".xlsx")), Bytes(row.value(QStringLiteral("XLSXTemplate"))));
  }
  if (flag("UseXML") && flag("UseXMLTemplate"))
    WriteCacheFile(QDir(TGRIMData::CacheFolder(QStringLiteral("xmltemplate"))).filePath(id + QStringLiteral(".xml")),
                   Bytes(row.value(QStringLiteral("XMLTemplate"))));
  if (flag("UseJson") && flag("UseJsonTemplate"))
    WriteCacheFile(QDir(TGRIMData::CacheFolder(QStringLiteral("jsonTemplate"))).filePath(id + QStringLiteral(".txt")),
                   Bytes(row.value(QStringLiteral("JsonTemplate"))));
  if (flag("UseVars"))
    WriteCacheFile(QDir(TGRIMData::CacheFolder(QStringLiteral("Vars"))).filePath(id + QStringLiteral(".xml")),
                   Bytes(row.value(QStringLiteral("Vars"))));
}

// The names of a kind of document: standard, country and German-country name (empty: none).
struct TVorlagenNamen
{
  QString Standard;
  QString Land;
  QString Deutsch;
};

// Gives the candidate names that GetRADOQueryIDAusDruckart tries from the most special to the most
// general. For a Rechnung outside the customer exceptions, country 1 yields the standard name
// alone, country 3 adds IntRechnung, and country 2 adds IntRechnung and IntRechnungDe.
TVorlagenNamen VorlagenNamen(noxDruckart art, int land, int kunde)
{
  using A = noxDruckart;
  switch (art) {
  case A::TBgross: return {QStringLiteral("StandardTBGross"), {}, {}};
  case A::Abrechnungskorrektur:
  case A::Rechnung:
  case A::Schaetzrechnung: {
    // This customer has a standard template of its own for each of the three kinds and gets no
    // country names.
    if (kunde == kKundeRheinfilm) {
      if (art == A::Abrechnungskorrektur)
        return {QStringLiteral("StandardAbrechnung"), {}, {}};
      return {
          art == A::Rechnung ? QStringLiteral("StandardRechnung") : QStringLiteral("StandardSchätzrechnung"), {}, {}};
    }
    // For this customer only the plain Rechnung takes country names; the correction and the
    // estimate stay with StandardRechnung whatever the country.
    const bool ausgenommen = kunde == kKundeLichtspiel && art != A::Rechnung;
    TVorlagenNamen namen{QStringLiteral("StandardRechnung"), {}, {}};
    if (!ausgenommen && land >= 2)
      namen.Land = QStringLiteral("IntRechnung");
    if (!ausgenommen && land == 2)
      namen.Deutsch = QStringLiteral("IntRechnungDe");
    return namen;
  }
  case A::Verzugszinsen: return {QStringLiteral("StandardVerzugszins"), {}, {}};
  // cancellation invoices take the country name only above 2
  case A::Stornorechnung:
    return {QStringLiteral("StandardRechnung"), land > 2 ? QStringLiteral("IntRechnung") : QString(), {}};
  case A::TBklein:
  case A::Terminaenderung:
  case A::Storno:
  case A::Festpreis:
    return {QStringLiteral("StandardTB"), land >= 2 ? QStringLiteral("IntTB") : QString(),
            land == 2 ? QStringLiteral("IntTBDe") : QString()};
  // These kinds have no template name here, so all three names stay empty.
  case A::Unbelegt5:
  case A::Mahnung: break;
  }
  return {};
}

// The lowest id wins when several definitions match, which keeps the choice the same from call to
// call. Callers read 0 as "no such template".
int VorlageNachName(const QString& name)
{
  return ExecSQL(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = ? AND RADOQueryName LIKE ? "
                                "ORDER BY RADOQueryID LIMIT 1"),
                 {kGRIMDruckauftragOrdner, name});
}

// Reads the country code from the session's cached table when there is one and asks the database
// otherwise.
QString LandKuerzel(int land)
{
  if (noxGlobals != nullptr && noxGlobals->VTVerleihland != nullptr)
    return ExecSQLVirtualTableString(
        QStringLiteral("SELECT Kuerzel Result FROM VirtualVerleihland WHERE VerleihlandID = ") + QString::number(land),
        noxGlobals->VTVerleihland);
  return ExecSQLString(QStringLiteral("SELECT Kuerzel FROM Verleihland WHERE VerleihlandID = ?"), {land});
}

} // namespace

// ---- run guard -----------------------------------------------------------------------------

TGRIMRunGuard::TGRIMRunGuard()
{
  // The check comes before any change: a refused second guard throws from its constructor, so its
  // destructor does not run and the active run keeps its flag, rows and variables.
  TGRIMData& module = TGRIMData::Instance();
  if (module.fRunActive)
    throw ENoxError(QStringLiteral("Es läuft bereits eine Abfrage-Vorlage. Bitte warten Sie, bis sie fertig ist."));
  module.fRunActive = true;
  module.fExportRows.Close();
  module.fVarList.Clear();
}

TGRIMRunGuard::~TGRIMRunGuard()
{
  // The shared rows and variables are emptied before the flag is released, so the next run starts
  // without leftovers. This also happens when a run ends by an exception.
  TGRIMData& module = TGRIMData::Instance();
  module.fExportRows.Close();
  module.fVarList.Clear();
  module.fRunActive = false;
}

// ---- module --------------------------------------------------------------------------------

TGRIMData& TGRIMData::Instance()
{
  static TGRIMData module;
  return module;
}

// Creates the folder with its parents on demand, so callers can write into the returned path
// straight away; throws if that fails.
QString TGRIMData::CacheFolder(const QString& sub)
{
  const QString folder = QDir(GetUserTempFolder()).filePath(QStringLiteral("RADO/") + sub);
  if (!QDir().mkpath(folder))
    throw ENoxError(QStringLiteral("Der Ordner ") + QDir::toNativeSeparators(folder)
                    + QStringLiteral(" konnte nicht angelegt werden."));
  return folder;
}

// Returns false with the reason in fLastErrorMessage; fLastErrorShown tells the caller whether the
// user has already seen it, so that it is not shown twice. aFilepath goes in as the wanted target
// and comes back as the path the run ended with.
bool TGRIMData::ExecRADO(int aRADOQueryID, const QString& aTitle, const QString& aSubtitle, const QString& aSQLSelect,
                         const QString& aSQLWhere, const QString& ASQLOrderBy, QString& aFilepath,
                         const QString& aEMailTo, const QString& aEMailCC, const QString& aEMailSubject, bool aOpen,
                         bool aDownloadTemplateFiles, const QString& aSQLKomplett, noxReportForm aReportForm,
                         TProtokoll* aDBLog, bool aWithFilterDialog, bool aWithPreview)
{
  fLastErrorShown = true; // every refusal before the run is shown here
  if (aRADOQueryID < 0) {
    fLastErrorMessage = QStringLiteral("Bitte Vorlage auswählen!");
    noxFormServices().ShowMessage(fLastErrorMessage);
    return false;
  }
  // Tested before the guard is built, because the guard would throw; here the refusal becomes a
  // message and a false result.
  if (fRunActive) {
    fLastErrorMessage = QStringLiteral("Es läuft bereits eine Abfrage-Vorlage. Bitte warten Sie, bis sie fertig ist.");
    noxFormServices().ShowMessage(fLastErrorMessage);
    return false;
  }
  // Declared before the query, so the query is destroyed first and the run flag is released last,
  // on every way out.
  TGRIMRunGuard run;
  TGRIMQuery query;
  query.DBLog = aDBLog;
  try {
    query.LoadFromDB(aRADOQueryID);
  } catch (const std::exception& error) {
    fLastErrorMessage = DatabaseErrorText(error);
    noxFormServices().ShowDatabaseError(QString(), error);
    return false;
  }
  query.ReportForm = aReportForm;
  // A complete statement from the caller replaces the definition's own and also skips the filter
  // dialog below; otherwise the caller's parts are merged into the stored statement.
  query.SQL = aSQLKomplett.isEmpty() ? MergeSQL(query.SQL, aSQLSelect, aSQLWhere, ASQLOrderBy) : aSQLKomplett;
  if (aWithFilterDialog && aSQLKomplett.isEmpty()) {
    // The caller's condition already says what to print for a context definition; only the
    // definition's own flexible filter can fill the markers of a free statement.
    const bool flexi = IsFreeStatementContext(query.ContextID()) && query.UseFilter && !query.FilterXML.isEmpty();
    // A context definition asks for its filter only if the caller gave neither a condition nor a
    // select part, as nothing then says what to print.
    const bool byHand =
        !IsFreeStatementContext(query.ContextID()) && aSQLWhere.trimmed().isEmpty() && aSQLSelect.trimmed().isEmpty();
    if ((flexi || byHand) && !query.DoFilter()) {
      fLastErrorMessage = query.ErrorMessage;
      fLastErrorShown = query.ErrorShown;
      return false;
    }
  }
  // Without filter dialog a free statement's "[filter]" marker stands for no further condition.
  if (HasFilterMarker(query.SQL))
    query.SQL = ReplaceFilterMarker(query.SQL, QString());
  query.DownloadTemplateFiles = aDownloadTemplateFiles;
  query.Title = aTitle;
  query.Subtitle = aSubtitle;
  query.Path = aFilepath;
  // The caller's recipients are joined with the definition's, whereas a subject from the caller
  // replaces the stored one, and only if it is not empty.
  query.EMailTo = MergeSemicolonLists(aEMailTo, query.EMailTo);
  query.EMailCC = MergeSemicolonLists(aEMailCC, query.EMailCC);
  if (!aEMailSubject.isEmpty())
    query.EMailSubject = aEMailSubject;
  // Has to follow the merge above: the preview drops recipients and subject from both the caller
  // and the definition, along with the transfers and the overwrite question.
  const bool vorschau = aReportForm == noxReportForm::VersandlisteVorschau;
  if (vorschau) {
    query.EMailTo.clear();
    query.EMailCC.clear();
    query.EMailSubject.clear();
    query.UseAPI = query.UseFTP = query.UsePreview = query.WarnOverwrite = false;
  }
  if (!aWithPreview || vorschau)
    query.UsePreview = false;
  bool result = query.DoExport(true, false);
  // Cleared again after the export, so that nothing set during DoExport can lead to a delivery
  // from a preview. XMLOpen makes OpenResults show the XML as well.
  if (vorschau) {
    query.EMailTo.clear();
    query.EMailCC.clear();
    query.EMailSubject.clear();
    query.UseFTP = query.UseAPI = false;
    if (query.UseXML)
      query.XMLOpen = true;
  }
  // Handed back on failure too, since the run may have changed the path.
  aFilepath = query.Path;
  // With aOpen the result is delivered, copied and opened. Without it the outputs stay where they
  // were rendered, unless the user chose a target file in the save dialog.
  if (aOpen && result)
    result = ExecuteAndOpen(query);
  else if (result && query.UseFileDialog && query.UseCopyFile)
    result = DoFileCopy(query); // the user named the file in this run: it is written there also undelivered
  // A failed run must not end without a reason: the last log line serves if no message was set,
  // and a general text if the log is empty.
  if (!result && query.ErrorMessage.isEmpty())
    query.ErrorMessage =
        query.Log.isEmpty() ? QStringLiteral("Die Vorlage konnte nicht ausgeführt werden.") : query.Log.last();
  fLastErrorMessage = result ? QString() : query.ErrorMessage;
  fLastErrorShown = !result && query.ErrorShown;
  return result;
}

bool TGRIMData::ExecuteAndOpen(TGRIMQuery& query)
{
  // The questions about the target come before anything leaves: "Nein" ends the run with nothing
  // sent.
  if (!ConfirmTarget(query))
    return false;
  // Each delivery step runs and is logged; the run succeeds only when every one did. The outputs
  // open only when nothing was sent.
  bool ok = true;
  // Set as soon as a step is wanted, before it is known whether it works, so a failed delivery
  // also keeps the outputs from being opened.
  bool sent = false;
  auto step = [&](bool wanted, const std::function<bool(TGRIMQuery&)>& registered, const QString& name) {
    if (!wanted)
      return;
    sent = true;
    // A step that no other module has registered counts as failed, but the remaining steps and the
    // copy still run.
    if (!registered) {
      query.ErrorMessage = name + QStringLiteral(" ist noch nicht verfügbar.");
      query.AddLog(query.ErrorMessage, 200);
      ok = false;
      return;
    }
    // An exception is turned into a logged failure here; if it escaped, the later deliveries and
    // the file copy would be skipped.
    try {
      if (!registered(query)) {
        query.AddLog(name + QStringLiteral(": ") + query.ErrorMessage, 200);
        ok = false;
      }
    } catch (const std::exception& error) {
      query.ErrorMessage = DatabaseErrorText(error);
      query.AddLog(name + QStringLiteral(": ") + query.ErrorMessage, 200);
      ok = false;
    }
  };
  if (query.ReportForm != noxReportForm::VersandlisteVorschau) {
    step(query.UseAPI, Steps.TransferAPI, QStringLiteral("Die REST-Übertragung"));
    step(!query.EMailTo.trimmed().isEmpty(), Steps.SendEMail, QStringLiteral("Der E-Mail-Versand"));
    step(query.UseFTP, Steps.UploadFTP, QStringLiteral("Der FTP-Upload"));
  }
  // The target was confirmed at the top, so true keeps the same questions from being asked again.
  // The copy is made even if a delivery failed.
  if (!DoFileCopy(query, true)) {
    noxFormServices().ShowMessage(QStringLiteral("Fehler beim Erzeugen der Datei: ")
                                  + QDir::toNativeSeparators(query.Path)
                                  + QStringLiteral("\r\nIst die Datei noch in einem anderen Programm geöffnet?"));
    query.ErrorShown = true;
    return false;
  }
  if (ok && !sent)
    OpenResults(query);
  return ok;
}

// Swaps the last extension and keeps the folder part as it was written: "out/a.b.pdf" with ".xlsx"
// gives "out/a.b.xlsx". A name such as ".pdf" has an empty base, so the whole name is kept and the
// extension appended.
QString GRIMOutputFile(const QString& path, const QString& extension)
{
  const QFileInfo info(path);
  const QString base = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
  const QString dir = path.left(path.size() - info.fileName().size());
  return dir + base + extension;
}

namespace {

// The outputs a run copies to its target, in the order they are copied.
std::vector<QString> CopiedOutputs(const TGRIMQuery& query)
{
  std::vector<QString> extensions;
  if (query.UseReport)
    extensions.emplace_back(QStringLiteral(".pdf"));
  if (query.UseXML) {
    extensions.emplace_back(QStringLiteral(".xml"));
    if (query.GenerateXSD)
      extensions.emplace_back(QStringLiteral(".xsd"));
    // A booking-file template writes its files only into this archive beside the XML: without it
    // such a run would reach its target with nothing.
    extensions.emplace_back(QStringLiteral(".zip"));
  }
  if (query.UseXLSX)
    extensions.emplace_back(QStringLiteral(".xlsx"));
  if (query.UseJson)
    extensions.emplace_back(QStringLiteral(".json"));
  if (query.UseAPI)
    extensions.emplace_back(QStringLiteral(".api.log.json"));
  return extensions;
}

// Replaces `to` by a copy of `from` only once the copy is complete: a failed copy leaves the old
// target as it was and no half file.
bool CopyReplacing(const QString& from, const QString& to, QString& reason)
{
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) {
    reason = in.errorString();
    return false;
  }
  QSaveFile out(to);
  if (!out.open(QIODevice::WriteOnly)) {
    reason = out.errorString();
    return false;
  }
  // Reads in pieces of 1 MiB (1 << 20 bytes), so a large output does not have to fit into memory
  // at once.
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(1 << 20);
    // An empty piece is a failure only together with an error state; an empty source file simply
    // gives an empty target.
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
      reason = in.errorString();
      out.cancelWriting();
      return false;
    }
    if (out.write(chunk) != chunk.size()) {
      reason = out.errorString();
      out.cancelWriting();
      return false;
    }
  }
  // Only the commit puts the new file in place of the old one, so its failure has to be reported
  // like a failed write.
  if (!out.commit()) {
    reason = out.errorString();
    return false;
  }
  return true;
}

} // namespace

// Asks whether a missing folder may be created and an existing file replaced, and returns false
// once the user declines. The folder is created right here, before any output is copied.
bool TGRIMData::ConfirmTarget(TGRIMQuery& query)
{
  // Without a copy step or a rendered temporary file nothing reaches a target, so there is nothing
  // to ask.
  if (!query.UseCopyFile || query.fTempPath.isEmpty())
    return true;
  // The user has just answered a question or read a message, so the error is marked as shown and
  // callers do not repeat it.
  auto refused = [&](const QString& message) {
    query.ErrorMessage = message;
    query.ErrorShown = true;
    query.AddLog(query.ErrorMessage, 200);
    return false;
  };
  const QString folder = QFileInfo(query.Path).absolutePath();
  if (!QFileInfo(folder).isDir()) {
    if (!noxFormServices().AskYesNo(QStringLiteral("Das Verzeichnis ") + QDir::toNativeSeparators(folder)
                                        + QStringLiteral(" exisistiert nicht. Wollen Sie es anlegen?"),
                                    QStringLiteral("Verzeichnis anlegen")))
      return refused(QStringLiteral("Das Verzeichnis ") + QDir::toNativeSeparators(folder)
                     + QStringLiteral(" wurde nicht angelegt; die Ausgabe wurde nicht abgelegt."));
    if (!QDir().mkpath(folder)) {
      noxFormServices().ShowMessage(QStringLiteral("Das Verzeichnis ") + QDir::toNativeSeparators(folder)
                                    + QStringLiteral(" konnte nicht angelegt werden."));
      return refused(QStringLiteral("Das Verzeichnis ") + QDir::toNativeSeparators(folder)
                     + QStringLiteral(" konnte nicht angelegt werden."));
    }
  }
  if (query.WarnOverwrite && FileExistsAnyExt(query.Path)
      && !noxFormServices().AskYesNo(
          QStringLiteral("Die Datei ") + QDir::toNativeSeparators(query.Path)
              + QStringLiteral(" exisistiert bereits. Wollen Sie diese Datei überschreiben?"),
          QStringLiteral("Datei überschreiben")))
    return refused(QStringLiteral("Die Datei ") + QDir::toNativeSeparators(query.Path)
                   + QStringLiteral(" wurde nicht überschrieben; die Ausgabe wurde nicht abgelegt."));
  return true;
}

// Returns true when there is nothing to copy, so false means a refusal or a failed copy. Pass
// confirmed only after ConfirmTarget has succeeded for the same query.
bool TGRIMData::DoFileCopy(TGRIMQuery& query, bool confirmed)
{
  if (!query.UseCopyFile || query.fTempPath.isEmpty())
    return true;
  if (!confirmed && !ConfirmTarget(query))
    return false;
  // the outputs were written where the target is: nothing to copy (compared by path: two files
  // that do not exist would count as the same file for QFileInfo)
  auto pdf = [](const QString& path) {
    return QDir::cleanPath(QFileInfo(GRIMOutputFile(path, QStringLiteral(".pdf"))).absoluteFilePath());
  };
  if (pdf(query.fTempPath) == pdf(query.Path))
    return true;
  for (const QString& extension : CopiedOutputs(query)) {
    const QString from = GRIMOutputFile(query.fTempPath, extension);
    // The list names what a run may produce, so a file that was not written, such as the .zip, is
    // passed over without an error.
    if (!QFileInfo::exists(from))
      continue;
    const QString to = GRIMOutputFile(query.Path, extension);
    QString reason;
    // The first failure ends the loop; files copied before it stay at the target.
    if (!CopyReplacing(from, to, reason)) {
      query.ErrorMessage = QStringLiteral("Die Datei ") + QDir::toNativeSeparators(from)
                           + QStringLiteral(" konnte nicht nach ") + QDir::toNativeSeparators(to)
                           + QStringLiteral(" kopiert werden: ") + reason;
      query.AddLog(QStringLiteral("Fehler beim Dateikopieren: ") + query.ErrorMessage, 200);
      return false;
    }
  }
  return true;
}

void TGRIMData::OpenResults(const TGRIMQuery& query)
{
  const TnoxReportServices& services = noxReportServices();
  const bool versandliste = query.ReportForm == noxReportForm::Versandliste;
  // A Versandliste is opened from the temporary outputs even if a copy was made; other forms open
  // the copy at the target when there is one.
  const QString base = !versandliste && query.UseCopyFile ? query.Path : query.fTempPath;
  auto open = [&](bool wanted, const QString& file) {
    if (!wanted || !QFileInfo::exists(file))
      return;
    // Without a registered PDF viewer a PDF goes to the general file opener like the other
    // outputs.
    if (file.endsWith(QLatin1String(".pdf")) && services.ShowPDF)
      services.ShowPDF(file);
    else if (services.OpenFile)
      services.OpenFile(file);
  };
  open(query.UseReport, GRIMOutputFile(base, QStringLiteral(".pdf")));
  QString workbook = GRIMOutputFile(base, QStringLiteral(".xlsx"));
  // The user gets a separate copy of the workbook, so the program that opens it does not hold the
  // rendered file. If the copy fails, the rendered file itself is opened.
  if (versandliste && query.UseXLSX && QFileInfo::exists(workbook)) {
    const QString copy = GRIMOutputFile(NewTempFileName(), QStringLiteral(".xlsx"));
    QString reason;
    if (CopyReplacing(workbook, copy, reason))
      workbook = copy;
  }
  open(query.UseXLSX, workbook);
  open(query.UseXML && query.XMLOpen, GRIMOutputFile(base, QStringLiteral(".xml")));
  open(query.UseJson, GRIMOutputFile(base, QStringLiteral(".json")));
  open(query.UseAPI, GRIMOutputFile(query.fTempPath, QStringLiteral(".api.log.json")));
}

// Tries the names in turn and stops at the first hit. A Rechnung for country 2 looks for
// IntRechnungDe, then IntRechnung with "_" and the country code, then plain IntRechnung, and last
// StandardRechnung. Without a session the customer number is 0.
int TGRIMData::GetRADOQueryIDAusDruckart(noxDruckart aArt, int aVerleihlandID)
{
  const int kunde = noxGlobals != nullptr ? noxGlobals->noxKundennummer() : 0;
  const TVorlagenNamen namen = VorlagenNamen(aArt, aVerleihlandID, kunde);
  int id = 0;
  if (!namen.Deutsch.isEmpty())
    id = VorlageNachName(namen.Deutsch);
  if (id == 0 && !namen.Land.isEmpty()) {
    const QString kuerzel = LandKuerzel(aVerleihlandID);
    id = VorlageNachName(namen.Land + QLatin1Char('_') + kuerzel);
    if (id == 0)
      id = VorlageNachName(namen.Land);
  }
  return id != 0 ? id : VorlageNachName(namen.Standard);
}

// The shared templates are written in any case; an unknown id adds no files and raises no error.
void TGRIMData::DownloadRADOQueryFiles(int aRadoQueryID)
{
  DownloadInternalReportTemplates();
  QSqlQuery row = noxGlobals->Run(QString::fromLatin1(kDefinitionFilesSQL), {aRadoQueryID});
  if (row.next())
    WriteDefinitionFiles(*this, row);
}

void TGRIMData::DownloadRADOFolder(int aRadoFolderID)
{
  // the ids first: writing a definition's files runs further statements on the connection, which
  // would end a row-by-row read of the folder after its first definition
  QList<int> ids;
  QSqlQuery rows =
      noxGlobals->Run(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = ?"), {aRadoFolderID});
  while (rows.next())
    ids << rows.value(0).toInt();
  DownloadInternalReportTemplates();
  for (const int id : ids) {
    QSqlQuery row = noxGlobals->Run(QString::fromLatin1(kDefinitionFilesSQL), {id});
    if (row.next())
      WriteDefinitionFiles(*this, row);
  }
}

void TGRIMData::DownloadInternalReportTemplates()
{
  DownloadInternalReportTemplatesDoIt(kGRIMVorlagenOrdner);
  DownloadInternalReportTemplatesDoIt(kGRIMInterneVorlagenOrdner);
}

void TGRIMData::DownloadInternalReportTemplatesDoIt(int aRadoFolderID)
{
  // The two template folders go to separate cache folders, so templates of the same name do not
  // overwrite each other.
  const QDir folder(CacheFolder(aRadoFolderID == kGRIMVorlagenOrdner ? QStringLiteral("Fast/Vorlagen")
                                                                     : QStringLiteral("Fast/Vorlagen/Internal")));
  QSqlQuery rows = noxGlobals->Run(QStringLiteral("SELECT RADOQueryName, Report FROM RADOQuery WHERE RADOFolderID = ?"),
                                   {aRadoFolderID});
  // Reading row by row works here because the loop only writes files and runs no further
  // statement. The name is cleaned as a plain value first, so a slash in it cannot point to a
  // subfolder: "A/B: C" becomes "AB C".
  while (rows.next())
    WriteCacheFile(folder.filePath(CleanFilename(CleanNameValue(rows.value(0).toString())) + kReportTemplateExtension),
                   rows.value(1).toByteArray());
}

// An empty sql means the script stored with the definition aRadoQueryID; otherwise the id is not
// used.
bool TGRIMData::ExecSQLBatch(const QString& sql, int aRadoQueryID)
{
  return RunStep([&] {
    const QString script =
        sql.isEmpty()
            ? ExecSQLString(QStringLiteral("SELECT SQLBatch FROM RADOQuery WHERE RADOQueryID = ?"), {aRadoQueryID})
            : sql;
    // The local runner stands in only when the program's shared script module has not been
    // created.
    TSQLScriptData runner;
    (::SQLScriptData != nullptr ? *::SQLScriptData : runner).ExecSQLBatchDirect(script);
  });
}

// Cleans a path but keeps its folders: the part up to the last "/" loses the forbidden characters,
// the name loses backslashes as well. "Listen/Mai: 1*.pdf" becomes "Listen/Mai 1.pdf".
QString TGRIMData::CleanFilename(const QString& Filename)
{
  const qsizetype cut = Filename.lastIndexOf(QLatin1Char('/'));
  QString directory = cut < 0 ? QString() : Filename.left(cut + 1);
  QString name = Filename.mid(cut + 1);
  name.remove(QLatin1Char('\\'));
  static const QRegularExpression forbidden(QStringLiteral("[:?*<>\\[\\]|\"]"));
  directory.remove(forbidden);
  name.remove(forbidden);
  // These names mean a folder, not a file; they are tested after the cleaning because "?.." turns
  // into ".." only then.
  if (name == QLatin1String(".") || name == QLatin1String(".."))
    name.clear();
  return directory + name;
}

// Makes a value fit for use inside a single file name. The slashes go first, because removing them
// can bring dots together: "./." becomes ".." and is then removed by the loop.
QString TGRIMData::CleanNameValue(const QString& value)
{
  QString cleaned = value;
  cleaned.remove(QLatin1Char('/'));
  cleaned.remove(QLatin1Char('\\'));
  while (cleaned.contains(QLatin1String("..")))
    cleaned.remove(QLatin1String(".."));
  return cleaned;
}

// Reads the whole result into memory, replacing the rows of an earlier call. Active is set last,
// so it stands for a complete result.
void TGRIMExportRows::Open(const QString& statement)
{
  Close();
  try {
    ReadOnlyRows(*noxGlobals, statement, Fields, [this](const QSqlQuery& query) {
      // Starting from a copy of Fields gives each stored row the column layout, and the values are
      // then filled in by position.
      QSqlRecord row = Fields;
      for (int i = 0; i < row.count(); ++i)
        row.setValue(i, query.value(i));
      Rows.append(std::move(row));
    });
  } catch (...) {
    // Rows read before the failure are dropped, so no partial result is left behind; the caller
    // still gets the exception.
    Close();
    throw;
  }
  Active = true;
}
