#pragma once
// Free routines of the framework: one-value queries and commands on the session connection, new
// keys, server date, SQL literals and SQL text surgery. Folders, files and conversions are in
// framework/util/noxUtilFunctions.h.
//
// Every routine runs on the connection of the session object `noxGlobals` and therefore inside
// whatever transaction its caller has open. User values reach SQL as bound parameters (the optional
// `params`, positional "?" markers) or through `QuotedStr`, never pasted raw.

#include "framework/util/noxTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariant>

class QSqlQuery;
class QSqlRecord;
class TnoxGlobals;

// ---- one-value queries ---------------------------------------------------------------------
// Each runs a SELECT and reads field 0 of the first row; no row or NULL gives 0, an invalid
// date-time or the empty text.
int ExecSQL(const QString& sql, const QVariantList& params = {});
int ExecSQLInt(const QString& sql, const QVariantList& params = {});
double ExecSQLFloat(const QString& sql, const QVariantList& params = {});
QDateTime ExecSQLDateTime(const QString& sql, const QVariantList& params = {});
QString ExecSQLString(const QString& sql, const QVariantList& params = {});

// ---- commands ------------------------------------------------------------------------------
bool ExecSQLCommand(const QString& sql, const QVariantList& params = {});
bool ExecSQLStatement(const QString& sql, const QVariantList& params = {});
// Runs a statement whose failure is tolerated: inside an open transaction it runs under a
// savepoint, so a failure leaves the transaction usable. Returns false on failure.
bool TryExecSQLCommand(const QString& sql, const QVariantList& params = {});
// Runs a query and returns it positioned before its first row (forward only).
QSqlQuery OpenSQL(const QString& sql, const QVariantList& params = {});
// The values of the first row, typed as the driver types them; empty without a row. On the
// session given, for the look-ups a window makes at every row change: with values, one round trip
// while the connection is free, where the driver's bound statement takes three.
QVariantList ExecSQLRow(const TnoxGlobals& session, const QString& sql, const QVariantList& params);

// ---- keys and server date ------------------------------------------------------------------
// The key this session last inserted into the table's identity column; raises when this session
// inserted nothing there. An empty table name gives -1.
int GetIdentCurrent(const QString& tableName);
QDateTime GetServerDateTime(bool withMilliseconds = false);
QDate GetServerDate();

// ---- SQL literals --------------------------------------------------------------------------
QString QuotedStr(const QString& text);
QString SQLDate(const QDate& date);
QString SQLDateTime(const QDateTime& dateTime);

// ---- SQL text surgery ----------------------------------------------------------------------
void SplitSQL(const QString& sql, QString& statement, QString& where, QString& orderBy, QString& groupBy);
QString CombineWhere(const QString& first, const QString& second);
QString GetQueryFieldNames(const QSqlRecord& record);
QString FindModifyingSQL(const QString& sql);
// The differences between consecutive rows of a history table, newest first. The first field (the
// time stamp, which heads each block), the kind of change, user, workstation and the history row's
// key HistorieID are not compared.
void FormatChangeHistory(const QString& sql, QString& text);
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
