#pragma once
// Free routines of the framework beside the SQL helpers: folders, files, remembered paths, system
// services, script files and the customer library; the shared conversions of numbers, dates and
// texts; text scrambling. The per-user folders are named after the session's database.
// No windows here: the routines that work on widgets are in controls/noxWidgetFunctions.h and
// forms/noxMainWindowServices.h.

#include "framework/util/noxBetrag.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>

class QSettings;
class QSqlRecord;

// The program's settings root; every group and value has one spelling.
QSettings ProgramSettings();

// ---- per-user folders and temp names ----------------------------------------------------------
// The session's database name that the folders below are named after. The session (db/ stands
// above this folder) sets the routine when it is made; without one the name is empty.
void SetSessionDatabaseNameRoutine(std::function<QString()> routine);
QString SessionDatabaseName();
// The per-user data folder of the session's database (with a trailing "/"; not created here):
// <application data>/Brasko/ZR/<database>/, a leading "zr" (any case) of the name dropped.
QString GetUserDataFolder();
QString GetUserTempFolder();
// <temp folder>/~yyMMddhhmmsszzz.tmp; the file is not created.
QString NewTempFileName();
// Creates and returns <temp folder>/<first free 7-digit number>/; empty when all are taken.
QString NewTempSubfolder();
bool FileExistsAnyExt(const QString& path);
// Raises ENoxError when the file cannot be read.
qint64 FileSizeOf(const QString& path);
// True when the folder did not exist or was removed with everything in it.
bool DeleteFolderTree(const QString& folder);
void ClearUserTempFolder();
// The files (not folders) of the folder matching the mask, joined by ";"; with recursive, the
// matching subfolders are listed after them the same way (always with paths).
void ListFolderFiles(const QString& folder, const QString& mask, bool recursive, QString& list, bool withPath);

// ---- files into and out of blob fields --------------------------------------------------------
// Puts the file's bytes (packed as a cabinet archive when asked) into the blob field of the record.
bool SaveFileToBlob(QSqlRecord& record, const QString& blobField, const QString& fileName, bool packed);
// Writes the blob's bytes to the file; a packed blob is unpacked and its first entry renamed to the
// file name. Raises ENoxError on failure.
bool SaveBlobToFile(const QByteArray& blob, const QString& fileName, bool packed);

// ---- remembered paths -------------------------------------------------------------------------
QString ReadPathSetting(const QString& name);
// An empty value forgets only this name.
void WritePathSetting(const QString& name, const QString& value);
// The folder a file dialog opens in: `configured` (a folder, or the folder of a file) when it exists,
// else the user's documents folder, else the home folder; never the program's working folder.
QString FileDialogFolder(const QString& configured = QString());
// The message for a file that no program of the desktop opens: where the file lies.
QString NoProgramForFileText(const QString& fileName);

// ---- system -----------------------------------------------------------------------------------
// Loads Qt's German texts (the file dialogs', colour and print dialogs' captions and buttons) from
// QtTranslationsFolder (noxProgramFiles.h) into the application; false when they are not there.
bool InstallQtTranslations();
enum class TEventLogType { Error, Warning, Information };
// One message to the system log under the source's name; failures are ignored.
void WriteEventLog(const QString& source, const QString& message, TEventLogType eventType);
// The command line RunScriptFile runs for a script file with the given parameters.
QString ScriptCommandLine(const QString& fileName, const QString& parameters, bool windowHost);
// Runs a script file hidden and returns whether it ended with exit code 0; exitCode and output
// describe the run (1 and the message when it could not run or timed out).
bool RunScriptFile(const QString& fileName, const QString& parameters, int& exitCode, bool windowHost, QString& output);

// ---- numbers ----------------------------------------------------------------------------------
// A number typed in German form ("1.234,56", "-12,5 EUR"); 0 when unreadable. Rounded with
// RoundDecimals when decimals is 0 or more.
double TextToFloat(const QString& text, int decimals = -1);
// The same reading as an exact amount, rounded to whole cents: "  1.234,50" is 1234.50, "12,5x7"
// is 12.50; what does not form a number is 0.
TnoxBetrag TextToBetrag(const QString& text);
// The same reading, exact to the last digit typed: "1.234,5678" is 1234.5678; 0 when unreadable.
TnoxDezimal TextToDezimal(const QString& text);
// Rounds half away from zero; the one rounding routine of all amounts. The exact forms round the
// decimal value itself (2.675 is 2.68); a value with no more than `decimals` places stays as it is.
double RoundDecimals(int decimals, double value);
TnoxDezimal RoundDecimals(int decimals, const TnoxDezimal& value);
TnoxBetrag RoundDecimals(int decimals, const TnoxBetrag& value);
// Rewrites a typed number or list of numbers with the decimal separator and list separator given.
// With `decimals` a "," or "." between digits becomes the decimal separator and a "+" before a digit
// is dropped; without, only the list separators are rewritten.
void NormalizeNumberText(bool decimals, const QString& text, const QString& decimalSeparator, QString& result,
                         bool listMode, const QString& listSeparator);

// ---- dates ------------------------------------------------------------------------------------
// A typed date in a short form ("1505", "150524", "7", "7.4"); raises "Ungültiges Datum".
QDate ParseDateInput(const QString& text, const QDate& defaultDate);
// The message for a date that cannot be read, naming the field by the label the user sees.
QString InvalidDateText(const QString& fieldLabel);
int IsoDayOfWeek(const QDate& date);
int IsoWeekOf(const QDate& date);
int QuarterOf(const QDate& date);
QDate SundayBefore(const QDate& date);
// The Sunday before the Monday of ISO week `week` (1..53) of the year.
QDate WeekStartDate(int week, int year);
QDate PeriodEndDate(int year, int month, int quarter, int half);

// ---- texts ------------------------------------------------------------------------------------
QString NextCopyName(const QString& name);
QString NormalizeSemicolonList(const QString& list);
QString MergeSemicolonLists(const QString& a, const QString& b);
QString LineBreaksToBlanks(const QString& text);
int LevenshteinDistance(const QString& a, const QString& b);
bool FindPhoneNumbers(const QString& text, QStringList& list);
QString XMLEscape(const QString& text);
QString XMLUnescape(const QString& text);
bool IsKnownFontName(const QString& name);
QString NormalizeFontName(const QString& name);
// The search of the list search controls: the values of the items whose text matches.
struct TSearchItem
{
  QString Text;
  QVariant Object;
};
void MatchSearchPattern(const QString& pattern, QVariantList& resultList, const QList<TSearchItem>& items,
                        int& position);

// ---- text scrambling (obfuscation, not encryption) --------------------------------------------
// Key of scrambled values stored in tables and of stored passwords.
constexpr quint16 noxScrambleKeyStored = 0x5A3C;
// Key of the login password and of the API server's password on command lines.
constexpr quint16 noxScrambleKeyCommandLine = 0xC71E;
QString ScrambleText(const QString& text, quint16 key);
QString UnscrambleText(const QString& hexText, quint16 key);
QString TextToHex(const QString& text);
// Raises ENoxError on a pair that is not hexadecimal.
QString HexToText(const QString& hexText);
