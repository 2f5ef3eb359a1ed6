// The export run of a definition whose statement is complete: templates refreshed, the script's
// events, the refusal of data-changing statements, the statement read whole through the read-only
// guard ReadOnlyRows (one statement, a read-only transaction or savepoint of its own), the
// variables, the target path, and the outputs report → workbook → XML → JSON. The run succeeds
// only when every step did; every failing step is still logged.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "documents/engine/TempTableDataUnit.h"
#include "framework/db/ProtokollClassUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/DatabaseErrorUnit.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtSql/QSqlField>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

// The level of a failure in the log. AddLog casts it to std::uint8_t, so it must not exceed 255.
constexpr int kErrorLevel = 200;

QString WithTrailingSeparator(const QString& folder)
{
  // An empty folder stays empty, since a lone "/" would name the root directory.
  return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Compares cleaned absolute paths as text. The separator at the end of both keeps "/data/out2"
// from counting as inside "/data/out", and a folder lies in itself. "/data/out/../x" becomes
// "/data/x" first and so is not inside "/data/out".
bool LiesIn(const QString& folder, const QString& parent)
{
  const QString a = WithTrailingSeparator(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
  const QString b = WithTrailingSeparator(QDir::cleanPath(QFileInfo(parent).absoluteFilePath()));
  return a.startsWith(b);
}

// The server's refusal of a write in the read-only transaction, in the user's words; the read-only
// guard's refusal is said in the words of a query.
QString ExportErrorText(const std::exception& error)
{
  // A database error is recognised by its SQLSTATE, 25006 being PostgreSQL's code for a write in a
  // read-only transaction. The guard's own refusal carries no such state and is recognised by its
  // message, which therefore has to stay equal to kNurLesen.
  const auto* db = dynamic_cast<const ENoxDatabaseError*>(&error);
  const auto* nox = dynamic_cast<const ENoxError*>(&error);
  if ((db != nullptr && db->SqlState() == "25006") || (db == nullptr && nox != nullptr && nox->Message() == kNurLesen))
    return QStringLiteral("Die Abfrage der Vorlage versucht, Daten zu ändern. Abfragen dürfen nur lesen; "
                          "es wurde nichts geändert.");
  return DatabaseErrorText(error);
}

} // namespace

void TGRIMQuery::AddLog(const QString& message, int level)
{
  Log << message;
  // Log takes the message in either case, DBLog only when one is attached. Level 0 adds the line
  // without raising the error level.
  if (DBLog != nullptr) {
    DBLog->Add(message);
    if (level > 0)
      DBLog->RaiseFehlerlevel(static_cast<std::uint8_t>(level));
  }
}

// Ends a run in one of two ways. With dialogs it shows the message and returns false, so callers
// can write "return Fail(...)". Without them it throws, and inside DoExport the outer catch takes
// that exception and throws it on as ENoxError.
bool TGRIMQuery::Fail(bool aWithErrorDialog, const QString& message, bool logged)
{
  ErrorMessage = message;
  // Logged before the throw below, which would otherwise skip the entry.
  if (logged)
    AddLog(message, kErrorLevel);
  if (!aWithErrorDialog)
    throw ENoxError(message);
  noxFormServices().ShowMessage(message);
  ErrorShown = true;
  return false;
}

bool TGRIMQuery::RunScript()
{
  const QString source = SQLBatch.trimmed();
  // A definition without script counts as success and leaves SQL as it is.
  if (source.isEmpty())
    return true;
  TScriptEngine& engine = PascalScripter();
  engine.SetSource(source);
  engine.Compile();
  // SQL is joined again from its four parts after each routine, so a change to a part takes
  // effect, while a change to SQL alone would be overwritten. The parts must have been split
  // beforehand, as DoExport does.
  auto rebuild = [this] {
    SQL = SQLSelect + QLatin1Char(' ') + SQLWhere + QLatin1Char(' ') + SQLGroupBy + QLatin1Char(' ') + SQLOrderBy;
  };
  // onGetSQL goes first, so that onCreateTempTable already meets the statement it produced. A
  // routine the script does not define is skipped.
  for (const QString& routine : {QStringLiteral("onGetSQL"), QStringLiteral("onCreateTempTable")}) {
    if (engine.RoutineExists(routine)) {
      engine.Run(routine);
      rebuild();
    }
  }
  return true;
}

void TGRIMQuery::OpenExportRows()
{
  // The rows are read whole before the guard's step ends, so no dialog waits inside it.
  TGRIMData::Instance().RADOExportQuery().Open(SQL);
}

// Replaces {Name} regardless of case: first by the columns of the first row, then by the
// variables, last by fAPIOK. A column therefore wins over a variable of the same name. A name
// found nowhere stays in the text with its braces.
QString TGRIMQuery::ExpandNamePlaceholders(const QString& text, bool forFileName) const
{
  if (!text.contains(QLatin1Char('{')) || !text.contains(QLatin1Char('}')))
    return text;
  // Cleans each value by itself before it goes in, so the fixed text around the placeholder is not
  // touched here.
  auto clean = [forFileName](const QString& value) { return forFileName ? TGRIMData::CleanNameValue(value) : value; };
  QString result = text;
  const TGRIMExportRows& rows = TGRIMData::Instance().RADOExportQuery();
  if (!rows.Rows.isEmpty()) {
    const QSqlRecord& first = rows.Rows.first();
    for (int i = 0; i < first.count(); ++i) {
      const QVariant value = first.value(i);
      // A NULL column leaves its placeholder standing, so a variable of the same name can still
      // fill it.
      if (value.isNull())
        continue;
      QString shown;
      // Dates get a form without separators that sorts by time: 5 March 2024 gives 20240305, and
      // with the time 14:30 it gives 20240305_143000.
      if (value.typeId() == QMetaType::QDate)
        shown = value.toDate().toString(QStringLiteral("yyyyMMdd"));
      else if (value.typeId() == QMetaType::QDateTime)
        shown = value.toDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
      else
        shown = value.toString();
      result.replace(QLatin1Char('{') + first.fieldName(i) + QLatin1Char('}'), clean(shown), Qt::CaseInsensitive);
    }
  }
  const TGRIMVarList& vars = TGRIMData::Instance().VarList();
  for (const TXMLVar& var : vars.Vars())
    result.replace(QLatin1Char('{') + var.name + QLatin1Char('}'), clean(vars.GetVarValue(var.name)),
                   Qt::CaseInsensitive);
  result.replace(QStringLiteral("{APIOK}"), clean(fAPIOK), Qt::CaseInsensitive);
  return result;
}

// Works out where the result goes and where it is first written. Returns the target path, or an
// empty string when no file was chosen. On the way it sets fTempPath and decides UseCopyFile, so
// it has to run before ProduceOutputs.
QString TGRIMQuery::ChooseTargetPath()
{
  const QString fresh = NewTempSubfolder();
  const QFileInfo caller(Path);
  // The definition's name comes first, then the file name in the caller's Path, then a generated
  // one.
  QString name = !TargetFilename().isEmpty()    ? TargetFilename()
                 : !caller.fileName().isEmpty() ? caller.fileName()
                                                : QFileInfo(NewTempFileName()).fileName();
  QString dir;
  if (!TargetDir().isEmpty()) {
    dir = TargetDir();
    UseCopyFile = true;
  } else if (Path.contains(QLatin1Char('/'))) {
    // Keeps the slash: "/a/b/c.pdf" gives "/a/b/".
    dir = Path.left(Path.lastIndexOf(QLatin1Char('/')) + 1);
    UseCopyFile = true;
  } else {
    dir = fresh;
  }
  // A target inside the user's temporary folder is replaced by the fresh subfolder. Target and
  // temporary file then share a folder, and no copy is needed.
  if (!dir.isEmpty() && LiesIn(dir, GetUserTempFolder())) {
    UseCopyFile = false;
    dir = fresh;
  }
  if (dir.isEmpty())
    UseCopyFile = false;
  if (name.isEmpty())
    name = QStringLiteral("temp.tmp");
  // The unexpanded forms are kept: the name for the message below, the folder to find the part
  // that the data cannot change.
  const QString configuredName = name;
  const QString configuredDir = WithTrailingSeparator(dir);
  name = TGRIMData::CleanFilename(ExpandNamePlaceholders(name, true));
  dir = TGRIMData::CleanFilename(ExpandNamePlaceholders(configuredDir, true));
  // A name such as "{Nr}.pdf" can shrink to ".pdf" when the value is empty. Its base name is then
  // empty, and the run stops instead of writing a nameless file.
  if (QFileInfo(name).completeBaseName().isEmpty())
    throw ENoxError(QStringLiteral("Aus den Daten ergibt sich kein gültiger Dateiname für \"") + configuredName
                    + QStringLiteral("\"; es wurde nichts geschrieben."));
  // The folder is the part of the configured one before its first placeholder: the data may name
  // a subfolder there, never a place outside.
  const qsizetype placeholder = configuredDir.indexOf(QLatin1Char('{'));
  // For "/out/Kunde_{Nr}/" the brace is at index 11 and the last slash before it at 4, so the
  // fixed part is "/out/". Without a placeholder the whole configured folder is fixed.
  const QString fixed = TGRIMData::CleanFilename(
      placeholder < 0 ? configuredDir
                      : configuredDir.left(configuredDir.lastIndexOf(QLatin1Char('/'), placeholder) + 1));
  if (!fixed.isEmpty() && !LiesIn(dir, fixed))
    throw ENoxError(QStringLiteral("Das Ziel ") + QDir::toNativeSeparators(dir + name)
                    + QStringLiteral(" liegt außerhalb des Ordners ") + QDir::toNativeSeparators(fixed)
                    + QStringLiteral("; es wurde nichts geschrieben."));
  // The temporary file bears the same name as the target but lies in the fresh subfolder, so runs
  // do not meet there.
  fTempPath = fresh + name;
  if (!UseFileDialog)
    return dir + name;
  const auto& dialog = TGRIMData::Instance().Steps.SaveDialog;
  const QString extension = UseReport ? QStringLiteral(".pdf")
                            : UseXLSX ? QStringLiteral(".xlsx")
                                      : QStringLiteral(".xml");
  // The number is the one-based place in the filter list below: PDF 1, XML 2, Excel 3. A report
  // goes before a workbook, and XML is the fallback.
  const int filter = UseReport ? 1 : UseXLSX ? 3 : 2;
  // Without a registered save dialog the path stays empty, which DoExport treats like a cancel.
  const QString chosen =
      dialog ? dialog(dir, GRIMOutputFile(name, extension),
                      QStringLiteral("PDF (*.pdf);;XML (*.xml);;Excel (*.xlsx);;Alle Dateien (*)"), filter)
             : QString();
  // A path picked by the user needs the copy even where it was switched off above.
  if (!chosen.isEmpty())
    UseCopyFile = true;
  return chosen;
}

// Runs one writer and turns a missing writer as well as an exception into false, with the reason
// in ErrorMessage and in the log. Nothing is thrown on, so the outputs after it still get their
// turn.
bool TGRIMQuery::OutputStep(bool wanted, const QString& extension, const QString& name, const QString& fehler,
                            const std::function<void(const QString& file)>& write)
{
  if (!wanted)
    return true;
  // Each wanted step puts its own extension on fTempPath, so afterwards the path carries that of
  // the last one. Later users derive the file they need from it again.
  fTempPath = GRIMOutputFile(fTempPath, extension);
  if (!write) {
    ErrorMessage = name + QStringLiteral(" ist noch nicht verfügbar.");
    AddLog(ErrorMessage, kErrorLevel);
    return false;
  }
  try {
    write(fTempPath);
  } catch (const std::exception& error) {
    ErrorMessage = ExportErrorText(error);
    // The prefix naming the step goes only into the log, ErrorMessage holds the bare reason.
    AddLog(fehler + ErrorMessage, kErrorLevel);
    return false;
  }
  return true;
}

bool TGRIMQuery::ProduceOutputs()
{
  const TGRIMSteps& steps = TGRIMData::Instance().Steps;
  using TWrite = std::function<void(const QString& file)>;
  bool ok = true;

  // When several outputs fail, ErrorMessage keeps the reason of the last one, while the log has
  // them all.
  if (UseReport) {
    Path = GRIMOutputFile(Path, QStringLiteral(".pdf"));
    // print-job and dunning templates render straight to the target
    const bool direct =
        FolderID == kGRIMDruckauftragOrdner || FolderID == noxCode(noxRADOOrdner::MahnungenKontoauszuege);
    const auto& renderer =
        FolderID == noxCode(noxRADOOrdner::MahnungenKontoauszuege) ? steps.ExecuteMahnung : steps.ExecuteTB;
    const QString reportTemplate =
        QDir(TGRIMData::CacheFolder(QStringLiteral("Fast"))).filePath(QString::number(ID) + kReportTemplateExtension);
    TWrite write;
    // This writer ignores the file it is handed, because the renderer writes to Path. If neither
    // branch applies, write stays empty and OutputStep reports the output as not available.
    if (direct && renderer)
      write = [&](const QString&) { renderer(ID, Path, DownloadTemplateFiles); };
    else if (!direct && steps.ExecuteReport)
      write = [&](const QString& file) { steps.ExecuteReport(reportTemplate, file, Title, Subtitle); };
    bool written = OutputStep(true, QStringLiteral(".pdf"), QStringLiteral("Die PDF-Ausgabe"),
                              QStringLiteral("Fehler: Die PDF-Ausgabe: "), write);
    const QString pdf = direct ? Path : fTempPath;
    // A renderer may return without an exception and still leave no file, so the file itself is
    // checked, at the place this kind of template writes to.
    if (written && !QFileInfo::exists(pdf)) {
      ErrorMessage =
          QStringLiteral("Die PDF-Datei ") + QDir::toNativeSeparators(pdf) + QStringLiteral(" wurde nicht erstellt.");
      AddLog(ErrorMessage, kErrorLevel);
      written = false;
    }
    ok = written && ok;
  }
  if (UseXLSX) {
    const QString cached =
        QDir(TGRIMData::CacheFolder(QStringLiteral("XLSX"))).filePath(QString::number(ID) + QStringLiteral(".xlsx"));
    // The template counts only when its cached file exists. Otherwise the exporter gets an empty
    // name.
    const QString workbook = UseXlSXTemplate && QFileInfo::exists(cached) ? cached : QString();
    TWrite write;
    if (steps.ExportXLSX)
      write = [&](const QString& file) { steps.ExportXLSX(XlSX, file, workbook); };
    // The step stands left of && on purpose: with ok first, an earlier failure would keep this
    // output from being written.
    ok = OutputStep(true, QStringLiteral(".xlsx"), QStringLiteral("Der XLSX-Export"),
                    QStringLiteral("Fehler beim XLSX-Export: "), write)
         && ok;
  }
  if (UseXML) {
    TWrite write;
    if (steps.ExportXML)
      write = [&](const QString& file) { steps.ExportXML(XMLTemplate, file, Rows, Row, GenerateXSD); };
    ok = OutputStep(true, QStringLiteral(".xml"), QStringLiteral("Der XML-Export"),
                    QStringLiteral("Fehler beim XML-Export: "), write)
         && ok;
  }
  // the REST transfer reads the JSON file, so it is written for UseAPI too
  if (UseJson || UseAPI) {
    TWrite write;
    if (steps.ExportJson)
      write = [&](const QString& file) { steps.ExportJson(file, UseJsonTemplate ? JsonTemplate : QString()); };
    ok = OutputStep(true, QStringLiteral(".json"), QStringLiteral("Der JSON-Export"),
                    QStringLiteral("Fehler beim JSON-Export: "), write)
         && ok;
  }
  return ok;
}

// With aWithErrorDialog an exception is shown and false returned, without it one is thrown. A
// failed output, a cancel and a missing preview return false in both modes, so callers have to
// check the result as well.
bool TGRIMQuery::DoExport(bool aWithErrorDialog, bool aWithExplicitFilecopy)
{
  TGRIMData& module = TGRIMData::Instance();
  try {
    if (DownloadTemplateFiles && ID > 0)
      module.DownloadRADOQueryFiles(ID);
    // The parts must exist before the script runs, since RunScript joins SQL from them.
    SplitSQL(SQL, SQLSelect, SQLWhere, SQLOrderBy, SQLGroupBy);
    QElapsedTimer started;
    // Started before the script, so the time handed to the preview includes the script and the
    // reading of the rows.
    started.start();
    try {
      RunScript();
    } catch (const std::exception& error) {
      return Fail(aWithErrorDialog, QString::fromUtf8(error.what()), false);
    }
    // Checked after the script, which may have changed the statement. An earlier check would not
    // see the final text.
    const QString forbidden = FindModifyingSQL(SQL);
    if (!forbidden.isEmpty())
      return Fail(aWithErrorDialog,
                  QStringLiteral("Unerlaubter Ausdruck \"") + forbidden + QStringLiteral("\" in SQL-Statement!"), true);
    if (DelphiFunctionCreateData.trimmed().toLower() == QLatin1String("createreklametemptable"))
      TTempTableData::Instance().CreateReklameTempTable(QString());
    OpenExportRows();
    TGRIMExportRows& rows = module.RADOExportQuery();
    // No rows count as a failure. Closing first leaves no result open behind the message.
    if (rows.Rows.isEmpty()) {
      rows.Close();
      return Fail(aWithErrorDialog,
                  QStringLiteral("Keine Daten gefunden für Report: ") + (Title.isEmpty() ? Path : Title), true);
    }
    // Needs the rows just read, and has to come before ChooseTargetPath, where names may contain
    // variables.
    if (UseVars)
      module.VarList().InitVars(Vars, rows.Fields, rows.Rows);
    if (UsePreview) {
      if (!module.Steps.ExecutePreview) {
        rows.Close();
        ErrorMessage = QStringLiteral("Die Datenvorschau ist noch nicht verfügbar.");
        AddLog(QStringLiteral("Fehler bei der Vorschau: ") + ErrorMessage, kErrorLevel);
        return false;
      }
      // A preview that cannot be shown raises its reason: the run then ends as failed. "Abbruch" is
      // the user's choice after seeing the rows, no failure: the run ends without output and
      // without a word, and the log says so without raising its error level.
      if (!module.Steps.ExecutePreview(started.elapsed())) {
        rows.Close();
        ErrorMessage = QStringLiteral("Die Vorschau wurde abgebrochen; es wurde nichts ausgegeben.");
        ErrorShown = true;
        AddLog(ErrorMessage);
        return false;
      }
    }
    // Until here Path is the caller's wish, from here on the actual target.
    Path = ChooseTargetPath();
    if (Path.isEmpty()) {
      // the user cancelled the save dialog
      ErrorMessage = QStringLiteral("Es wurde keine Datei gewählt; die Ausgabe wurde nicht erstellt.");
      ErrorShown = true;
      return false;
    }
    bool ok = ProduceOutputs();
    if (Path.trimmed().isEmpty()) {
      ErrorMessage = QStringLiteral("Fehler: Fehlender Pfad");
      AddLog(ErrorMessage, kErrorLevel);
      return false;
    }
    // The copy is attempted even after a failed output, but its success does not turn the run into
    // a successful one.
    if (aWithExplicitFilecopy && !module.DoFileCopy(*this))
      ok = false;
    return ok;
  } catch (const std::exception& error) {
    ErrorMessage = ExportErrorText(error);
    if (!aWithErrorDialog)
      throw ENoxError(ErrorMessage);
    noxFormServices().ShowMessage(ErrorMessage);
    ErrorShown = true;
    return false;
  }
}
