#pragma once
// A written workbook as another spreadsheet reader sees it: xlsx_dump.py (openpyxl) beside this
// file prints it as JSON. `DumpXlsx(path)["sheets"][0]["cells"]["C42"]["v"]` is the value of C42;
// see the script for every member. A file openpyxl cannot read is a test failure and gives an
// empty object.

#include "support/TestPaths.h"
#include "support/WaitLimit.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QString>

inline QJsonObject DumpXlsx(const QString& path)
{
  QProcess process;
  process.start(QStringLiteral("/usr/bin/python3"), {TestSupportDir() + QStringLiteral("/xlsx_dump.py"), path});
  if (!process.waitForFinished(kWaitLimitMs) || process.exitStatus() != QProcess::NormalExit
      || process.exitCode() != 0) {
    ADD_FAILURE() << "openpyxl cannot read " << path.toStdString() << ": "
                  << process.readAllStandardError().toStdString();
    return {};
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(process.readAllStandardOutput(), &error);
  if (error.error != QJsonParseError::NoError)
    ADD_FAILURE() << "xlsx_dump.py printed no JSON: " << error.errorString().toStdString();
  return document.object();
}

// The cell `coordinate` ("A1") of sheet `sheet` of a dump; empty when the sheet has no such cell.
inline QJsonObject DumpedCell(const QJsonObject& dump, int sheet, const QString& coordinate)
{
  return dump.value(QStringLiteral("sheets"))[sheet][QStringLiteral("cells")][coordinate].toObject();
}
