#pragma once
// Free routines of the framework: one-value queries and commands on the session connection, new
// keys, server date, SQL literals and SQL text surgery. Folders, files and conversions are in
// framework/util/noxUtilFunctions.h.
//
// Every routine that reaches the database takes the session it runs on as its first argument and
// runs inside whatever transaction its caller has open there. The forms without it, on the
// process's session `noxGlobals`, stand in framework/db/noxImplicitSession.h, which only window code
// includes (see docs/database.md, "Which session"). A session without a connection raises
// ENoxError. User values reach SQL as bound parameters (the optional `params`, positional "?"
// markers) or through `QuotedStr`, never pasted raw. Queries of several rows are the session's own
// `Run`.

#include "framework/util/noxTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <vector>

class QSqlQuery;
class QSqlRecord;
class TnoxGlobals;

// ---- one-value queries ---------------------------------------------------------------------
// Each runs a SELECT and reads field 0 of the first row; no row or NULL gives 0, an invalid
// date-time or the empty text.
int ExecSQL(const TnoxGlobals& session, const QString& sql, const QVariantList& params = {});
int ExecSQLInt(const TnoxGlobals& session, const QString& sql, const QVariantList& params = {});
double ExecSQLFloat(const TnoxGlobals& session, const QString& sql, const QVariantList& params = {});
QDateTime ExecSQLDateTime(const TnoxGlobals& session, const QString& sql, const QVariantList& params = {});
QString ExecSQLString(const TnoxGlobals& session, const QString& sql, const QVariantList& params = {});

// ---- commands ------------------------------------------------------------------------------
bool ExecSQLCommand(const TnoxGlobals& session, const QString& sql, const QVariantList& params = {});
bool ExecSQLStatement(const TnoxGlobals& session, const QString& sql, const QVariantList& params = {});
// Runs a statement whose failure is tolerated: inside an open transaction it runs under a
// savepoint, so a failure leaves the transaction usable. Returns false on failure.
bool TryExecSQLCommand(TnoxGlobals& session, const QString& sql, const QVariantList& params = {});
// The values of the first row, typed as the driver types them; empty without a row. For the
// look-ups a window makes at every row change: with values, one round trip while the connection
// is free, where the driver's bound statement takes three.
QVariantList ExecSQLRow(const TnoxGlobals& session, const QString& sql, const QVariantList& params);
// Every row as the driver's record (named and typed as the driver does it). For the rows a window
// reads at every row change, such as a record's detail: with values and the connection free, one
// round trip on the session's kept statement, not the driver's prepare, plan, execute and deallocate.
std::vector<QSqlRecord> ExecSQLRecords(const TnoxGlobals& session, const QString& sql, const QVariantList& params);
// " LIMIT <count> OFFSET <offset>": a page of a list as literals, not bound values. The page's
// statement then goes as one simple query, planned for exactly that page; bound, the driver would
// prepare, execute and deallocate it, and over a large view each plan would first copy the view's
// whole rewritten tree.
QString LimitOffset(int count, int offset);

// ---- text a user typed or stored ----------------------------------------------------------
// The rows of a SELECT built around a condition that a user typed or stored, each as its values in
// column order. They are read in a read-only step (a read-only transaction of its own, or a
// read-only savepoint inside the caller's transaction, which stays writable and usable), and sent as
// one statement the server does not split. A text of more than one statement raises ENoxError with
// kNurEineAnweisung, one that tries to write ENoxError with kNurLesen; nothing is changed then.
// Nothing the statement takes for the session outlives the step: a setting it makes is rolled back,
// a session-level advisory lock released. Whatever the caller writes afterwards it writes by the
// keys read here.
std::vector<QVariantList> ReadOnlyRows(TnoxGlobals& session, const QString& sql);
// The same, with the statement's columns in `columns`, named and typed as the driver names and types
// them (with length, precision and the type's oid), also when no row matches, and each row handed to
// `row` on the query standing on it, as it arrives: a caller that keeps the rows in a form of its
// own builds them while the server still sends, not after the last one.
void ReadOnlyRows(TnoxGlobals& session, const QString& sql, QSqlRecord& columns,
                  const std::function<void(const QSqlQuery& row)>& row);
// The columns of a statement a user typed or stored, read without its rows: the text is checked to
// be one statement before it becomes the subquery of "SELECT * FROM (...) LIMIT 0", and the whole is
// read as ReadOnlyRows reads.
QSqlRecord ReadOnlyColumns(TnoxGlobals& session, const QString& sql);
// The whole numbers in field 0 of such a SELECT, ascending and without repeats: rows written by
// them take their locks in one fixed order. Empty when nothing matches.
QList<int> ReadOnlyKeys(TnoxGlobals& session, const QString& sql);
// "{1,2,3}": the keys as one array value, bound to "= ANY(?::integer[])"; an empty list matches no row.
QString KeyArray(const QList<int>& keys);
// The texts as one array value for "?::text[]", each quoted: commas, braces, quotes, backslashes
// and line breaks travel as data. Meant for many long texts in one statement (unnest).
QString TextArray(const QStringList& texts);
inline const QString kNurEineAnweisung =
    QStringLiteral("Die Bedingung darf nur aus einer Anweisung bestehen; ein zweiter SQL-Befehl ist nicht erlaubt.");
inline const QString kNurLesen =
    QStringLiteral("Die Bedingung versucht, Daten zu ändern. Eine Bedingung darf nur lesen; es wurde nichts geändert.");

// ---- keys and server date ------------------------------------------------------------------
// The key this session last inserted into the table's identity column; raises when this session
// inserted nothing there. An empty table name gives -1.
int GetIdentCurrent(TnoxGlobals& session, const QString& tableName);
QDateTime GetServerDateTime(const TnoxGlobals& session, bool withMilliseconds = false);
QDate GetServerDate(const TnoxGlobals& session);

// ---- SQL literals --------------------------------------------------------------------------
QString QuotedStr(const QString& text);
QString SQLDate(const QDate& date);
QString SQLDateTime(const QDateTime& dateTime);
// The name of a session table as the database has it: "#X" becomes "tmp_X", other names stay.
QString SessionTempTableName(const QString& aTablename);

// ---- SQL text surgery ----------------------------------------------------------------------
// Where the quoted text, quoted name, dollar-quoted text or comment that begins at `pos` ends (the
// first character after it), read as the server reads it: a "--" comment ends at CR or LF, block
// comments nest, a doubled quote stays inside, an E'...' string escapes with a backslash. -1 when
// none begins at `pos`. The one scanner of everything that takes SQL text apart.
qsizetype SQLSkipQuoted(const QString& sql, qsizetype pos);
// The text with each "?" marker outside quotes and comments replaced by `replacement(number)`,
// numbered from 1 in their order; a null replacement leaves the marker as it is.
QString ReplaceSQLMarkers(const QString& sql, const std::function<QString(int number)>& replacement);
// The statements of a text: split at ";" outside quotes, comments and parentheses; trimmed,
// without empty ones (blanks and comments only).
QStringList SplitSQLStatements(const QString& sql);
// A condition taken from elsewhere, bracketed so that nothing appended after it can become part
// of it: the closing bracket stands on a line of its own, so that a "--" comment the condition
// ends with does not swallow it.
QString BracketedCondition(const QString& condition);
void SplitSQL(const QString& sql, QString& statement, QString& where, QString& orderBy, QString& groupBy);
QString CombineWhere(const QString& first, const QString& second);
QString GetQueryFieldNames(const QSqlRecord& record);
// A field of a row read by name, as text or whole number; a missing field or NULL gives "" or 0.
QString FeldText(const QSqlRecord& zeile, const char* feld);
int FeldZahl(const QSqlRecord& zeile, const char* feld);
QString FindModifyingSQL(const QString& sql);
// The differences between consecutive rows of a history table, newest first. The first field (the
// time stamp, which heads each block), the kind of change, user, workstation and the history row's
// key HistorieID are not compared.
void FormatChangeHistory(const TnoxGlobals& session, const QString& sql, QString& text);
// The rows of one record in its history table backup.<table>, newest first by HistorieID.
QString ChangeHistorySQL(const QString& table, const QString& keyColumn, int id);

// ---- values --------------------------------------------------------------------------------
// Date-times as day numbers counted from 30.12.1899, with the time of day as fraction; scripts
// and stored values use this form.
double DateTimeToFloat(const QDateTime& dateTime);
QDateTime FloatToDateTime(double value);
// A field value as the program shows it in texts: German dates and numbers, NULL as empty.
QString FieldAsString(const QVariant& value);

// ---- user and computer ---------------------------------------------------------------------
QString GetWindowsUserName();
QString GetWindowsComputerName();
