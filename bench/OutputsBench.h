#pragma once
// Shared rows of the output-writer benchmarks: the export rows of the query engine filled in
// memory, so that the cases measure the writers and not the server.

#include <QtCore/QList>
#include <QtSql/QSqlRecord>

constexpr int kOutputRows = 100000;

// 10 columns of the kinds the writers distinguish: whole number, text, floating point, date,
// date-time, amount, Boolean, text with characters to escape, 64-bit number, text.
QSqlRecord OutputFields();
QList<QSqlRecord> OutputRows(int rows = kOutputRows);

// Puts the rows into the query engine's run state (TGRIMData::RADOExportQuery).
void FillExportRows(int rows = kOutputRows);
