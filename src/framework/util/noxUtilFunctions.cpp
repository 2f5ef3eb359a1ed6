/*
 * Provides helpers for user folders, files in blob fields, remembered paths, scripts, German
 * numbers and dates, text lists, searching and reversible text scrambling. The user folders are
 * derived on each call from the session's database name, which an installed routine supplies, so
 * they move when that name changes. Packing and unpacking blobs pass through the user's temp
 * folder. The number readers share one routine that cuts the readable start out of a text and give
 * a default or zero for text without a number, while an invalid date or an unreadable file raises
 * ENoxError.
 */
#include "framework/util/noxUtilFunctions.h"

#include "framework/util/Pipeexe.h"
#include "framework/util/noxProgramFiles.h"
#include "platform/archive/cabfiles.h"
#include "platform/log/Logging.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTranslator>
#include <QtSql/QSqlField>
#include <QtSql/QSqlRecord>

#include <syslog.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

QString WithTrailingSlash(const QString& path)
{
  return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// The routine lives in a function-local static, so it can be installed at any time, also during
// static initialisation. Until one is set it is empty, and SessionDatabaseName then returns an
// empty name.
std::function<QString()>& SessionDatabaseNameRoutine()
{
  static std::function<QString()> routine;
  return routine;
}

} // namespace

void SetSessionDatabaseNameRoutine(std::function<QString()> routine)
{
  SessionDatabaseNameRoutine() = std::move(routine);
}

QString SessionDatabaseName()
{
  const auto& routine = SessionDatabaseNameRoutine();
  return routine ? routine() : QString();
}

QSettings ProgramSettings()
{
  // QSettings can be neither copied nor moved; the returned temporary is built directly in the
  // caller's variable. Every caller thus has its own object on the same stored settings.
  return QSettings(QStringLiteral("Brasko"), QStringLiteral("Mirandol"));
}

namespace {

QString PathSettingKey(const QString& name)
{
  return QStringLiteral("Pfad/") + name;
}

// The text must contain "%1", which receives the file name. [[noreturn]] lets callers go on after
// a failed check without a return of their own.
[[noreturn]] void RaiseFileError(const QString& text, const QString& fileName)
{
  throw ENoxError(text.arg(QDir::toNativeSeparators(fileName)));
}

QByteArray ReadWholeFile(const QString& fileName)
{
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    RaiseFileError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden."), fileName);
  return file.readAll();
}

void WriteWholeFile(const QString& fileName, const QByteArray& bytes)
{
  // QSaveFile writes to a temporary file and replaces the target only in commit. A failed open or
  // a short write skips commit through the ||, so the old file keeps its content.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    RaiseFileError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden."), fileName);
}

QString NewTempCabName()
{
  // NewTempFileName only builds a name, so the folder has to be made here before anything is
  // written to it. The result is the same name with another ending: "~240131094512345.tmp" becomes
  // "~240131094512345.cab".
  QDir().mkpath(GetUserTempFolder());
  const QFileInfo tempFile(NewTempFileName());
  return tempFile.dir().filePath(tempFile.completeBaseName() + QStringLiteral(".cab"));
}

} // namespace

// ---- per-user folders and temp names ----------------------------------------------------------

QString GetUserDataFolder()
{
  QString name = SessionDatabaseName();
  // A leading "zr" in either case is dropped and the rest cut to 255 characters: "ZRdemo" and
  // "zrdemo" both use the folder "demo". Without a session name the result is the program's folder
  // itself.
  name = name.left(2).compare(QLatin1String("zr"), Qt::CaseInsensitive) == 0 ? name.mid(2, 255) : name.left(255);
  // A database name is no path: separators must not lead out of the program's folder.
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  // With the slashes gone, only a name that is "." or ".." as a whole can still leave the folder;
  // it becomes "_" or "__". Dots inside a longer name stay.
  if (name == QLatin1String("..") || name == QLatin1String("."))
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
  const QDir base(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  const QDir programFolder(base.filePath(QStringLiteral("Brasko/ZR")));
  return WithTrailingSlash(programFolder.filePath(name));
}

QString GetUserTempFolder()
{
  return WithTrailingSlash(QDir(GetUserDataFolder()).filePath(QStringLiteral("Temp")));
}

QString NewTempFileName()
{
  // The stamp runs down to milliseconds, which is what tells two names apart. The file is neither
  // created nor looked for, and its folder need not exist yet.
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmmsszzz"));
  return QDir(GetUserTempFolder()).filePath(QStringLiteral("~") + stamp + QStringLiteral(".tmp"));
}

QString NewTempSubfolder()
{
  const QDir temp(GetUserTempFolder());
  // Takes the lowest free number, so the gap left by a deleted folder is filled again: the first
  // folder is "0000001/". When every number is taken the result is an empty string, not an error.
  for (int number = 1; number <= 9999999; ++number) {
    const QString path = temp.filePath(QStringLiteral("%1").arg(number, 7, 10, QLatin1Char('0')));
    if (QFileInfo::exists(path))
      continue;
    // mkpath also succeeds for a folder that already exists, so the check above is what makes the
    // folder a new one.
    if (!QDir().mkpath(path))
      RaiseFileError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden."), path);
    return WithTrailingSlash(path);
  }
  return {};
}

bool FileExistsAnyExt(const QString& path)
{
  const QFileInfo info(path);
  // Only the last extension is taken off: "a.b.pdf" looks for "a.b" and then for "a.b.*". A name
  // without an extension is used whole. Folders and hidden entries count as hits too.
  const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
  const QDir folder = info.absoluteDir();
  if (QFileInfo::exists(folder.filePath(base)))
    return true;
  return !folder
              .entryList({base + QStringLiteral(".*")},
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
              .isEmpty();
}

qint64 FileSizeOf(const QString& path)
{
  const QFileInfo info(path);
  // QFileInfo reports size 0 for a missing file, which would look like an empty one; hence the
  // test before the size is read.
  if (!info.isFile() || !info.isReadable())
    RaiseFileError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden."), path);
  return info.size();
}

bool DeleteFolderTree(const QString& folder)
{
  QDir dir(folder);
  // The test for an empty name matters: QDir takes an empty path as the current directory, and
  // removeRecursively would delete that. A missing folder counts as deleted.
  if (folder.isEmpty() || !dir.exists())
    return true;
  return dir.removeRecursively();
}

void ClearUserTempFolder()
{
  // The folder is made again right after it is removed, so it exists afterwards. Everything below
  // it goes, including the folders handed out by NewTempSubfolder.
  DeleteFolderTree(GetUserTempFolder());
  QDir().mkpath(GetUserTempFolder());
}

void ListFolderFiles(const QString& folder, const QString& mask, bool recursive, QString& list, bool withPath)
{
  // Cleared first, so a missing folder gives an empty list and not the caller's old text.
  list.clear();
  const QDir dir(folder);
  if (folder.isEmpty() || !dir.exists())
    return;
  // "*.*" matches every name, also names without a dot.
  const QString pattern = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
  QStringList parts;
  const QFileInfoList entries =
      dir.entryInfoList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  // The files of this folder come first, then those of its subfolders, each group in name order.
  for (const QFileInfo& entry : entries)
    if (!entry.isDir())
      parts << (withPath ? dir.filePath(entry.fileName()) : entry.fileName());
  if (recursive) {
    for (const QFileInfo& entry : entries) {
      // Linked folders are not entered, since a link to a folder further up would make the
      // recursion run without end.
      if (!entry.isDir() || entry.isSymLink())
        continue;
      QString subList;
      // Entries from subfolders carry their path even when `withPath` is false, because a bare
      // name would not say which subfolder it lies in. `withPath` therefore affects only the files
      // of the top folder.
      ListFolderFiles(dir.filePath(entry.fileName()), mask, true, subList, true);
      // An empty part would leave two semicolons in a row in the joined list.
      if (!subList.isEmpty())
        parts << subList;
    }
  }
  list = parts.join(QLatin1Char(';'));
}

// ---- files into and out of blob fields --------------------------------------------------------

bool SaveFileToBlob(QSqlRecord& record, const QString& blobField, const QString& fileName, bool packed)
{
  // QSqlRecord::setValue ignores a name it does not have, so without this check the file's content
  // would be lost silently.
  if (record.indexOf(blobField) < 0)
    throw ENoxError(QStringLiteral("Das Feld \"%1\" gibt es nicht.").arg(blobField));
  QString source = fileName;
  if (packed) {
    TCABFile cab;
    cab.CABFile = NewTempCabName();
    cab.CABFileContents.Add(fileName);
    try {
      if (!cab.Compress())
        RaiseFileError(QStringLiteral("Die Datei \"%1\" kann nicht gepackt werden."), fileName);
    } catch (const ECABFileError& e) {
      // A packing error leaves here as ENoxError, the type that callers of these helpers catch.
      throw ENoxError(e.Message());
    }
    source = cab.CABFile;
  }
  // Only the record in memory changes; storing it in the database is left to the caller. The whole
  // content is held in memory at once.
  record.setValue(blobField, ReadWholeFile(source));
  return true;
}

bool SaveBlobToFile(const QByteArray& blob, const QString& fileName, bool packed)
{
  if (!packed) {
    WriteWholeFile(fileName, blob);
    return true;
  }
  // A packed blob is first written out as a cabinet file, because TCABFile works on a file name.
  // GetContents comes before ExtractAll, as the list of entries decides whether there is anything
  // to unpack and which file becomes the target.
  const QString cabName = NewTempCabName();
  WriteWholeFile(cabName, blob);
  TCABFile cab;
  cab.CABFile = cabName;
  cab.GetContents();
  // Unpacked in a private folder first, so that no other file beside the target is replaced.
  QTemporaryDir unpackFolder(QDir(GetUserTempFolder()).filePath(QStringLiteral("unpack-XXXXXX")));
  cab.TargetPath = unpackFolder.path();
  const bool extracted = !cab.CABFileContents.isEmpty() && cab.ExtractAll();
  // Removed before the result is judged, so that the cabinet file does not stay behind when
  // unpacking failed.
  QFile::remove(cabName);
  if (!extracted)
    RaiseFileError(QStringLiteral("Die gepackte Datei für \"%1\" kann nicht entpackt werden."), fileName);
  const QDir unpacked(unpackFolder.path());
  const QDir targetFolder = QFileInfo(fileName).absoluteDir();
  for (qsizetype i = 0; i < cab.CABFileContents.size(); ++i) {
    const QString entry = unpacked.filePath(TCABFile::LocalPath(cab.CABFileContents[i].Name));
    // The first entry becomes `fileName`, whatever its name in the cabinet, and replaces an
    // existing file. Further entries go beside it under their own names and are left out where
    // such a file already exists. All copying must end before `unpackFolder` goes out of scope,
    // which deletes the unpacked files.
    if (i == 0)
      WriteWholeFile(fileName, ReadWholeFile(entry));
    else if (const QString other = targetFolder.filePath(QFileInfo(entry).fileName()); !QFileInfo::exists(other))
      QFile::copy(entry, other);
  }
  return true;
}

// ---- remembered paths -------------------------------------------------------------------------

QString ReadPathSetting(const QString& name)
{
  return ProgramSettings().value(PathSettingKey(name)).toString();
}

QString FileDialogFolder(const QString& configured)
{
  if (!configured.trimmed().isEmpty()) {
    const QFileInfo info(configured);
    if (info.isDir())
      return info.absoluteFilePath();
    // A path to a file gives the folder it lies in, even if the file does not exist:
    // "/daten/liste.csv" gives "/daten" when that folder exists. A relative file path is passed
    // over, as its folder would depend on the current directory.
    if (info.dir().exists() && !info.isRelative())
      return info.absolutePath();
  }
  // The documents folder may be named by the system without existing, so it is tested before use;
  // the home folder is the last resort.
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir())
    return documents;
  return QDir::homePath();
}

QString NoProgramForFileText(const QString& fileName)
{
  return QStringLiteral("Auf diesem Computer ist kein Programm eingerichtet, das diese Datei anzeigt.\r\n"
                        "Die Datei liegt hier:\r\n")
         + QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

void WritePathSetting(const QString& name, const QString& value)
{
  QSettings settings = ProgramSettings();
  // An empty value removes the key, and ReadPathSetting returns an empty string for a missing key,
  // so both read the same.
  if (value.isEmpty())
    settings.remove(PathSettingKey(name));
  else
    settings.setValue(PathSettingKey(name), value);
}

// ---- system -----------------------------------------------------------------------------------

bool InstallQtTranslations()
{
  QCoreApplication* application = QCoreApplication::instance();
  if (!application)
    return false;
  // Once per application: a second translator with the same texts would only be searched in vain.
  if (application->findChild<QTranslator*>(QStringLiteral("noxQtTranslations")))
    return true;
  // The application is the parent and will delete the translator at its end. Until it is installed
  // the unique_ptr holds it too: if loading fails it is deleted and leaves the application's
  // children, so a later call tries again.
  auto translator = std::make_unique<QTranslator>(application);
  translator->setObjectName(QStringLiteral("noxQtTranslations"));
  const QString folder = QtTranslationsFolder(QCoreApplication::applicationDirPath());
  // load tries the full locale name first and then shorter ones, so "qtbase_de_DE.qm" is looked
  // for before "qtbase_de.qm".
  if (!translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                        folder)) {
    qCWarning(noxAppLog).noquote() << QStringLiteral("Die deutschen Texte von Qt fehlen in") << folder;
    return false;
  }
  qCInfo(noxAppLog).noquote() << QStringLiteral("Deutsche Texte von Qt aus") << translator->filePath();
  // release gives up only the unique_ptr's claim; the application still owns the translator as its
  // child.
  QCoreApplication::installTranslator(translator.release());
  return true;
}

void WriteEventLog(const QString& source, const QString& message, TEventLogType eventType)
{
  // An event type other than Error and Warning is logged as information.
  int priority = LOG_INFO;
  if (eventType == TEventLogType::Error)
    priority = LOG_ERR;
  else if (eventType == TEventLogType::Warning)
    priority = LOG_WARNING;
  WriteSyslog(source, priority, message);
}

QString ScriptCommandLine(const QString& fileName, const QString& parameters, bool windowHost)
{
  const QString extension = QFileInfo(fileName).suffix().toLower();
  if (extension == QLatin1String("vbs"))
    return (windowHost ? QStringLiteral("wscript.exe") : QStringLiteral("cscript.exe")) + QStringLiteral(" \"")
           + fileName + QStringLiteral("\" ") + parameters;
  // A path with blanks is quoted, so that it reaches the program as one argument.
  const QString program =
      fileName.contains(QLatin1Char(' ')) ? QLatin1Char('"') + fileName + QLatin1Char('"') : fileName;
  // `parameters` are appended as they are, so values with blanks must already be quoted by the
  // caller. Without parameters the line ends in a blank.
  return program + QLatin1Char(' ') + parameters;
}

bool RunScriptFile(const QString& fileName, const QString& parameters, int& exitCode, bool windowHost, QString& output)
{
  // Both outputs are set on every path. The result is true only for exit code 0. A script that
  // could not be started or timed out gives exit code 1, as a script ending with 1 does; only
  // `output` tells them apart.
  exitCode = 0;
  output.clear();
  const QFileInfo script(fileName);
  const QString extension = script.suffix().toLower();
  QString runFile = fileName;
  if (extension == QLatin1String("vbs")) {
    exitCode = 1;
    output = QStringLiteral("VBScript-Dateien können unter Linux nicht ausgeführt werden: ") + fileName;
    return false;
  }
  if (extension == QLatin1String("ps1")) {
    // A shell script of the same name beside it stands in for the PowerShell script.
    runFile = script.dir().filePath(script.completeBaseName() + QStringLiteral(".sh"));
    if (!QFileInfo::exists(runFile)) {
      exitCode = 1;
      output = QStringLiteral("PowerShell-Skripte können unter Linux nicht ausgeführt werden, und es gibt kein "
                              "Shell-Skript \"%1\" an ihrer Stelle: ")
                   .arg(QFileInfo(runFile).fileName())
               + fileName;
      return false;
    }
  }
  TPipeExe pipeExe;
  try {
    // The file passed on is never a "vbs" one, since that case has returned above; `windowHost`
    // therefore makes no difference to this call.
    pipeExe.Run(ScriptCommandLine(runFile, parameters, windowHost));
  } catch (const ENoxError& e) {
    exitCode = 1;
    output = e.Message();
    return false;
  }
  // Asked before the exit code is read, so that a script that was cut off reports "Timeout" and
  // not a code or partial output.
  if (pipeExe.IsTimeout()) {
    exitCode = 1;
    output = QStringLiteral("Timeout");
    return false;
  }
  exitCode = pipeExe.Exitcode();
  output = pipeExe.Output();
  return exitCode == 0;
}

// ---- numbers ----------------------------------------------------------------------------------

namespace {

// What TextToFloat reads of a text: blanks removed at both ends; digits, the decimal comma and a
// leading "-" taken, "." skipped as a thousands separator, the rest from the first other character
// on left out. An empty text reads as "0".
QString GermanNumberPrefix(const QString& text)
{
  QString subject = text.trimmed();
  if (subject.isEmpty())
    subject = QStringLiteral("0");
  QString copied;
  // "1.234,56 EUR" gives "1234,56" and "12-3" gives "12", because a "-" counts only at the very
  // start. "EUR 5" stops at once and gives an empty string, which holds no number for the callers.
  for (qsizetype i = 0; i < subject.size(); ++i) {
    const QChar c = subject.at(i);
    if ((c == QLatin1Char('-') && i == 0) || c.isDigit() || c == QLatin1Char(','))
      copied += c;
    else if (c != QLatin1Char('.'))
      break;
  }
  return copied;
}

} // namespace

TnoxBetrag TextToBetrag(const QString& text)
{
  // What is read is a sign, digits and at most one comma: read straight into cents, the third
  // decimal rounding half away from zero (imports read this for every value of a file).
  const QString copied = GermanNumberPrefix(text);
  // The sign is set aside and put back at the end, so the rounding works on the amount without
  // sign: "-0,005" becomes -1 cent.
  const bool negativ = copied.startsWith(QLatin1Char('-'));
  qint64 cents = 0;
  int nachkomma = -1; // decimals read after the comma; -1 before it
  bool ziffer = false;
  bool aufrunden = false;
  for (qsizetype i = negativ ? 1 : 0; i < copied.size(); ++i) {
    const QChar c = copied.at(i);
    if (c == QLatin1Char(',')) {
      if (nachkomma >= 0)
        return TnoxBetrag(); // a second comma: no number
      nachkomma = 0;
      continue;
    }
    // Remembers that a digit was seen at all, since "-" or "," alone is no number.
    ziffer = true;
    const int wert = c.digitValue();
    if (nachkomma < 0) {
      if (cents > (std::numeric_limits<qint64>::max() / 10 - 9) / 100)
        return TnoxBetrag();
      cents = cents * 10 + wert;
    } else if (nachkomma < 2) {
      cents = cents * 10 + wert;
      ++nachkomma;
    } else if (nachkomma == 2) {
      // The third decimal alone decides and later ones are ignored: "0,0049" gives 0 cents.
      // "1.234,565" is collected as 123456 and rounded up to 123457 cents.
      aufrunden = wert >= 5;
      ++nachkomma;
    }
  }
  if (!ziffer)
    return TnoxBetrag();
  // Fills up to two decimals: "5" is multiplied twice and gives 500 cents, "5,2" once and gives
  // 520.
  for (int stelle = std::max(nachkomma, 0); stelle < 2; ++stelle)
    cents *= 10;
  if (aufrunden)
    ++cents;
  return TnoxBetrag::FromCents(negativ ? -cents : cents);
}

TnoxDezimal TextToDezimal(const QString& text)
{
  // A text that DeutscheZahl cannot read gives a default TnoxDezimal, so the caller cannot tell it
  // from a number of that value.
  return DeutscheZahl(GermanNumberPrefix(text)).value_or(TnoxDezimal{});
}

double TextToFloat(const QString& text, int decimals)
{
  const QString copied = GermanNumberPrefix(text);
  bool ok = false;
  QLocale german(QLocale::German, QLocale::Germany);
  german.setNumberOptions(QLocale::RejectGroupSeparator);
  double value = german.toDouble(copied, &ok);
  if (!ok)
    value = 0;
  // A negative `decimals` means "do not round" here. RoundDecimals itself would take -2 as
  // rounding to whole hundreds.
  return decimals >= 0 ? RoundDecimals(decimals, value) : value;
}

double RoundDecimals(int decimals, double value)
{
  const double factor = std::pow(10.0, static_cast<double>(static_cast<float>(decimals)));
  // The small addition offsets binary inaccuracy: 1.005 * 100 is 100.49999999999999, which plus
  // 0.5 alone would be cut to 100. For two decimals epsilon is 10^-12, enough to reach 101 and so
  // 1.01.
  const double epsilon = std::pow(10.0, static_cast<double>(static_cast<float>(-decimals - 10)));
  double scaled = value * factor;
  // From 2^52 on the scaled value is a whole number already, and the truncation to 64 bits below
  // would overflow further up; infinities and NaN pass unchanged.
  if (!(std::fabs(scaled) < 4503599627370496.0))
    return scaled / factor;
  // The cast cuts towards zero, so negative values need the half subtracted: -2.5 without decimals
  // becomes -3.
  scaled = scaled >= 0 ? scaled + (0.5 + epsilon) : scaled - (0.5 + epsilon);
  return static_cast<double>(static_cast<qint64>(scaled)) / factor;
}

TnoxDezimal RoundDecimals(int decimals, const TnoxDezimal& value)
{
  // Where places are dropped, AtStellen rounds by the exact decimal's one rule.
  return decimals >= value.Stellen ? value : value.AtStellen(decimals);
}

TnoxBetrag RoundDecimals(int decimals, const TnoxBetrag& value)
{
  // Goes through the exact decimal, so amounts are rounded by the same rule as TnoxDezimal and
  // never pass through a double.
  return TnoxBetrag::FromDezimal(RoundDecimals(decimals, value.ToDezimal()));
}

namespace {

bool IsListKept(const QString& text, qsizetype i, bool numeric, QChar decimalSeparator)
{
  // Tells the characters that belong to the numbers from those that separate them. Tabs and line
  // breaks are kept in both modes, so the rows and columns of a pasted table survive.
  const QChar c = text.at(i);
  if (c.isDigit() || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
    return true;
  if (!numeric)
    return false;
  const bool digitBefore = i > 0 && text.at(i - 1).isDigit();
  const bool digitAfter = i + 1 < text.size() && text.at(i + 1).isDigit();
  // Decimal separators and signs of the numbers themselves are no list separators.
  if (c == decimalSeparator)
    return digitBefore && digitAfter;
  // A "-" is a sign only before a digit and not after one: it is kept in "-3" but separates the
  // numbers in "1-3".
  return c == QLatin1Char('-') && digitAfter && !digitBefore;
}

} // namespace

void NormalizeNumberText(bool decimals, const QString& text, const QString& decimalSeparator, QString& result,
                         bool listMode, const QString& listSeparator)
{
  QString subject = text.trimmed();
  if (decimals) {
    static const QRegularExpression separator(QStringLiteral(R"((\d)[,.](\d))"));
    static const QRegularExpression plus(QStringLiteral(R"(\+(\d))"));
    QString escapedSeparator = decimalSeparator;
    escapedSeparator.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // Only a comma or point between two digits is rewritten, so the one in "1, 5" stays for the
    // list step. This runs first because IsListKept knows just the one target separator.
    subject.replace(separator, QStringLiteral("\\1") + escapedSeparator + QStringLiteral("\\2"));
    subject.replace(plus, QStringLiteral("\\1"));
  }
  if (listMode) {
    // A decimal separator that is not exactly one character becomes the null character, which
    // matches nothing in ordinary text.
    const QChar decimal = decimalSeparator.size() == 1 ? decimalSeparator.at(0) : QChar();
    QString listed;
    for (qsizetype i = 0; i < subject.size();) {
      if (IsListKept(subject, i, decimals, decimal)) {
        listed += subject.at(i++);
        continue;
      }
      // A whole run of other characters becomes one separator: with "," as `listSeparator`, "1 ;
      // 2, 3" gives "1,2,3". With decimals and "." as decimal separator, "1,5; -2" gives "1.5,-2".
      // A run at the end also leaves a separator.
      while (i < subject.size() && !IsListKept(subject, i, decimals, decimal))
        ++i;
      listed += listSeparator;
    }
    subject = listed;
  }
  result = subject;
}

// ---- dates ------------------------------------------------------------------------------------

QDate ParseDateInput(const QString& text, const QDate& defaultDate)
{
  QDate date;
  // A complete reading wins. It takes a missing year from today, not from `defaultDate`, which
  // fills gaps only when this reading fails.
  if (TryStrToDate(text, date))
    return date;
  int day = defaultDate.day();
  int month = defaultDate.month();
  int year = defaultDate.year();
  static const QRegularExpression compact(QStringLiteral(R"((\d\d)(\d\d)(?:(\d{2,4}))?)"));
  static const QRegularExpression dotted(QStringLiteral(R"((\d{1,2})(?:\.(\d{1,2}))?(?:\.(\d{2,4}))?)"));
  // Tried before the dotted form, which would read just the day from "2403". With a default in
  // 2024, "2403" and "240324" both give 24 March 2024.
  if (const QRegularExpressionMatch match = compact.match(text); match.hasMatch()) {
    day = match.captured(1).toInt();
    month = match.captured(2).toInt();
    if (const QString yearText = match.captured(3); !yearText.isEmpty())
      year = yearText.toInt() + (yearText.size() == 2 ? defaultDate.year() / 100 * 100 : 0);
  } else if (const QRegularExpressionMatch other = dotted.match(text); other.hasMatch()) {
    // "15" changes only the day and keeps the default's month and year. Text in which neither form
    // is found leaves all three parts alone and so returns `defaultDate`.
    day = other.captured(1).toInt();
    if (other.hasCaptured(2))
      month = other.captured(2).toInt();
    if (other.hasCaptured(3))
      year = other.captured(3).toInt();
  }
  // The parts are checked only together: "3102" is read as 31 February and ends in the error.
  date = QDate(year, month, day);
  if (!date.isValid())
    throw ENoxError(QStringLiteral("Ungültiges Datum"));
  return date;
}

QString InvalidDateText(const QString& fieldLabel)
{
  if (fieldLabel.isEmpty())
    return QStringLiteral("Ungültiges Datum");
  return QStringLiteral("Ungültiges Datum im Feld „%1“").arg(fieldLabel);
}

int IsoDayOfWeek(const QDate& date)
{
  // Monday is 1 and Sunday 7; an invalid date gives 0.
  return date.dayOfWeek();
}

int IsoWeekOf(const QDate& date)
{
  // The week can belong to the neighbouring year: 1 January 2021 gives 53, the last week of 2020.
  return date.weekNumber();
}

int QuarterOf(const QDate& date)
{
  // The integer division groups the months by three: April to June give 3/3, 4/3 and 5/3, all 1,
  // and so quarter 2.
  return (date.month() - 1) / 3 + 1;
}

QDate SundayBefore(const QDate& date)
{
  // Lies strictly before the date: a Monday goes back one day, a Sunday seven days to the Sunday
  // before it.
  return date.addDays(-date.dayOfWeek());
}

QDate WeekStartDate(int week, int year)
{
  // The week of 4 January is ISO week 1 in every year.
  const int isoWeek = std::clamp(week, 1, 53);
  const QDate fourthOfJanuary(year, 1, 4);
  const QDate mondayOfWeekOne = fourthOfJanuary.addDays(1 - fourthOfJanuary.dayOfWeek());
  // The week begins here on the Sunday before its ISO Monday, hence the -1. For week 1 of 2024, 4
  // January is a Thursday, the Monday is 1 January and the result is 31 December 2023. Week 53 of
  // a year with 52 weeks runs on into the next year.
  return mondayOfWeekOne.addDays(7 * (isoWeek - 1) - 1);
}

QDate PeriodEndDate(int year, int month, int quarter, int half)
{
  // The first usable value wins in the order month, quarter, half-year, and one out of range
  // counts as not given. Quarter 3 ends in month 9, half-year 2 in month 12.
  int endMonth = 0;
  if (month >= 1 && month <= 12)
    endMonth = month;
  else if (quarter >= 1 && quarter <= 4)
    endMonth = quarter * 3;
  else if (half == 1 || half == 2)
    endMonth = half * 6;
  else
    throw ENoxError(QStringLiteral("Invalid input parameters."));
  const QDate first(year, endMonth, 1);
  // The length is taken from the first of the month, so February ends on the 29th in leap years.
  return QDate(year, endMonth, first.daysInMonth());
}

// ---- texts ------------------------------------------------------------------------------------

QString NextCopyName(const QString& name)
{
  const qsizetype open = name.lastIndexOf(QLatin1Char('('));
  if (open >= 0) {
    bool ok = false;
    // Reads what stands between the last "(" and the final character, which is taken to be ")":
    // "Film(2)" gives "Film(3)". If that is no number, as in "Film(alt)", a new "(2)" is added
    // behind it.
    const int number = name.mid(open + 1, std::max<qsizetype>(0, name.size() - open - 2)).toInt(&ok);
    if (ok)
      return name.left(open + 1) + QString::number(number + 1) + QLatin1Char(')');
  }
  return name + QStringLiteral("(2)");
}

QString NormalizeSemicolonList(const QString& list)
{
  QString text = list;
  text.replace(QLatin1Char(','), QLatin1Char(';'));
  QStringList items;
  for (const QString& item : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    // The first spelling of an item stays and later ones that differ only in case are dropped:
    // "b,A;a" becomes "A;b". Blanks around an item count in the comparison, since items are not
    // trimmed singly.
    const bool known = std::any_of(items.cbegin(), items.cend(), [&item](const QString& kept) {
      return kept.compare(item, Qt::CaseInsensitive) == 0;
    });
    if (!known)
      items << item;
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  QString result = items.join(QLatin1Char(';'));
  qsizetype first = 0;
  qsizetype last = result.size();
  const auto isTrimmed = [](QChar c) { return c == QLatin1Char(';') || c.isSpace(); };
  // Takes blanks and semicolons off both ends after sorting, because the item that came first in
  // the input need not be first now.
  while (first < last && isTrimmed(result.at(first)))
    ++first;
  while (last > first && isTrimmed(result.at(last - 1)))
    --last;
  return result.mid(first, last - first);
}

QString MergeSemicolonLists(const QString& a, const QString& b)
{
  const QString first = a.trimmed();
  const QString second = b.trimmed();
  if (first.isEmpty() || second.isEmpty())
    return NormalizeSemicolonList(first + second);
  // The items of `a` come first, so its spelling wins where both lists hold the same item.
  return NormalizeSemicolonList(first + QLatin1Char(';') + second);
}

QString LineBreaksToBlanks(const QString& text)
{
  QString result = text;
  // The pair goes first; otherwise each "\r\n" would become two blanks.
  result.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  result.replace(QLatin1Char('\r'), QLatin1Char(' '));
  result.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return result;
}

int LevenshteinDistance(const QString& a, const QString& b)
{
  if (a.isEmpty())
    return static_cast<int>(b.size());
  if (b.isEmpty())
    return static_cast<int>(a.size());
  // Two rows of the distance table are enough: `previous` holds the distances of the first i-1
  // characters of `a` to every beginning of `b`, `current` those of the first i. The comparison is
  // case-sensitive.
  std::vector<int> previous(b.size() + 1);
  std::vector<int> current(b.size() + 1);
  for (qsizetype j = 0; j <= b.size(); ++j)
    previous[j] = static_cast<int>(j);
  for (qsizetype i = 1; i <= a.size(); ++i) {
    current[0] = static_cast<int>(i);
    for (qsizetype j = 1; j <= b.size(); ++j) {
      const int replace = previous[j - 1] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1);
      // The cheapest of deleting, inserting and replacing; equal characters cost nothing. "Kino"
      // and "Kinos" have the distance 1.
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
    }
    // The finished row becomes `previous`, which is why the result is read from there after the
    // loop.
    std::swap(previous, current);
  }
  return previous[b.size()];
}

bool FindPhoneNumbers(const QString& text, QStringList& list)
{
  // A first group of digits, perhaps in brackets or with "+", is followed by further digits joined
  // by blanks, "-" or "/": "(0221) 12-34" is one number. A run of two digits is already enough, a
  // single digit is not.
  static const QRegularExpression pattern(QStringLiteral(R"((?:\(\+?\d+\)|\+?\d+)(?:\s*[\-\/]*\s*\d+)+)"));
  list.clear();
  QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
  while (matches.hasNext())
    list << matches.next().captured(0);
  return !list.isEmpty();
}

QString XMLEscape(const QString& text)
{
  QString result;
  result.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
    case '&': result += QStringLiteral("&amp;"); break;
    case '<': result += QStringLiteral("&lt;"); break;
    case '>': result += QStringLiteral("&gt;"); break;
    case '\'': result += QStringLiteral("&apos;"); break;
    case '"': result += QStringLiteral("&quot;"); break;
    default:
      // Characters below 32 are dropped, and with them tabs and line breaks, so these do not
      // survive XMLEscape followed by XMLUnescape.
      if (c.unicode() >= 32)
        result += c;
    }
  }
  return result;
}

QString XMLUnescape(const QString& text)
{
  QString result = text;
  result.replace(QStringLiteral("&lt;"), QStringLiteral("<"), Qt::CaseInsensitive);
  result.replace(QStringLiteral("&gt;"), QStringLiteral(">"), Qt::CaseInsensitive);
  result.replace(QStringLiteral("&apos;"), QStringLiteral("'"), Qt::CaseInsensitive);
  result.replace(QStringLiteral("&quot;"), QStringLiteral("\""), Qt::CaseInsensitive);
  result.replace(QStringLiteral("&deg;"), QStringLiteral("°"), Qt::CaseInsensitive);
  // Must come last: "&amp;lt;" stands for the text "&lt;", and resolving "&amp;" first would turn
  // it into "<".
  result.replace(QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseInsensitive);
  return result;
}

namespace {

const QHash<QString, QString>& KnownFontNames()
{
  // The keys must be lower case, because both lookups lower the name before they search.
  static const QHash<QString, QString> names = {
      {QStringLiteral("arial"), QStringLiteral("Arial")},
      {QStringLiteral("arial black"), QStringLiteral("Arial Black")},
      {QStringLiteral("arial narrow"), QStringLiteral("Arial Narrow")},
      {QStringLiteral("lucida sans unicode"), QStringLiteral("Lucida Sans Unicode")},
      {QStringLiteral("lucida grande"), QStringLiteral("Lucida Grande")},
      {QStringLiteral("trebuchet ms"), QStringLiteral("Trebuchet MS")},
      {QStringLiteral("tahoma"), QStringLiteral("Tahoma")},
      {QStringLiteral("verdana"), QStringLiteral("verdana")},
      {QStringLiteral("serif"), QStringLiteral("serif")},
      {QStringLiteral("palatino"), QStringLiteral("Palatino")},
      {QStringLiteral("times new roman"), QStringLiteral("Times New Roman")},
      {QStringLiteral("monospace"), QStringLiteral("monospace")},
      {QStringLiteral("courier new"), QStringLiteral("Courier New")}};
  return names;
}

bool SearchAlternativeMatches(const QString& alternative, const QStringList& parts)
{
  qsizetype position = 0;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts.at(i);
    if (part.isEmpty())
      continue;
    // The first part must stand at the very start; each later one may stand anywhere after the end
    // of the part before. An empty first part is skipped above, which removes the tie to the
    // start.
    const qsizetype found = i == 0 ? (alternative.startsWith(part) ? 0 : -1) : alternative.indexOf(part, position);
    if (found < 0)
      return false;
    position = found + part.size();
  }
  return true;
}

} // namespace

bool IsKnownFontName(const QString& name)
{
  return KnownFontNames().contains(name.toLower());
}

QString NormalizeFontName(const QString& name)
{
  return KnownFontNames().value(name.toLower());
}

void MatchSearchPattern(const QString& pattern, QVariantList& resultList, const QList<TSearchItem>& items,
                        int& position)
{
  resultList.clear();
  position = 0;
  // Only the pattern is put into capitals. The comparison is case-sensitive, so the items' texts
  // have to be in capitals already.
  QString subject = pattern.trimmed().toUpper();
  if (subject.isEmpty())
    return;
  // A "%" at the end adds nothing, as a match need not reach the end of the text. A lone "%" is
  // kept; it then yields only empty parts and matches every item.
  if (subject.size() > 1 && subject.endsWith(QLatin1Char('%')))
    subject.chop(1);
  // "^AB" gives the part "AB", tied to the start. "AB CD" becomes "%AB CD" and splits into "",
  // "AB" and "CD", which is found in "XABYCD".
  if (subject.startsWith(QLatin1Char('^')))
    subject.remove(0, 1);
  else
    subject.prepend(QLatin1Char('%'));
  static const QRegularExpression partSeparator(QStringLiteral(R"(%|\s+)"));
  const QStringList parts = subject.split(partSeparator);
  for (const TSearchItem& item : items) {
    const QStringList alternatives = item.Text.split(QLatin1Char('|'));
    // One fitting alternative is enough, and an item enters the result once however many of its
    // alternatives fit.
    if (std::any_of(alternatives.cbegin(), alternatives.cend(),
                    [&parts](const QString& alternative) { return SearchAlternativeMatches(alternative, parts); }))
      resultList << item.Object;
  }
}

// ---- text scrambling --------------------------------------------------------------------------

namespace {

quint16 NextScrambleKey(quint16 key, quint8 scrambled)
{
  // The next key depends on the scrambled byte, which both directions know, so they run through
  // the same keys. The largest sum, 65535 + 255, still fits into 32 bits after the multiplication.
  return static_cast<quint16>(((quint32(key) + scrambled) * 52845u + 22719u) % 65536u);
}

} // namespace

QString TextToHex(const QString& text)
{
  QString result;
  result.reserve(text.size() * 2);
  for (const QChar c : text)
    result += QStringLiteral("%1").arg(c.unicode() & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
  return result;
}

QString HexToText(const QString& hexText)
{
  QString result;
  // Works in pairs; a single digit left at the end is ignored, so "41F" gives "A".
  for (qsizetype i = 0; i + 1 < hexText.size(); i += 2) {
    const QString pair = hexText.mid(i, 2);
    const auto isHexDigit = [](QChar c) {
      const char16_t u = c.unicode();
      return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
    };
    if (!isHexDigit(pair.at(0)) || !isHexDigit(pair.at(1)))
      throw ENoxError(QStringLiteral("\"%1\" ist keine Hexadezimalzahl.").arg(pair));
    result += QChar(static_cast<char16_t>(pair.toUInt(nullptr, 16)));
  }
  return result;
}

QString ScrambleText(const QString& text, quint16 key)
{
  QString scrambled;
  scrambled.reserve(text.size());
  for (const QChar c : text) {
    // The upper byte of the key is combined with the character by exclusive or, which undoes
    // itself when repeated. With the key 0x0100, "A" (0x41) becomes 0x40. `key` is the routine's
    // own copy, so the caller's value stays.
    const quint8 s = static_cast<quint8>((c.unicode() & 0xFF) ^ (key >> 8));
    scrambled += QChar(static_cast<char16_t>(s));
    key = NextScrambleKey(key, s);
  }
  return TextToHex(scrambled);
}

QString UnscrambleText(const QString& hexText, quint16 key)
{
  try {
    QString plain;
    for (const QChar c : HexToText(hexText)) {
      const quint8 s = static_cast<quint8>(c.unicode());
      plain += QChar(static_cast<char16_t>(s ^ (key >> 8)));
      // The key moves on with `s` as it was stored, not with the restored character; otherwise it
      // would leave ScrambleText's sequence after the first character.
      key = NextScrambleKey(key, s);
    }
    return plain;
  } catch (const ENoxError&) {
    // Text that is not hexadecimal gives an empty string instead of an error. A wrong key is not
    // noticed and gives other characters.
    return {};
  }
}
