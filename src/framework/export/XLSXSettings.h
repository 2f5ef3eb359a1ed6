#pragma once
// The settings of a spreadsheet export as the wizard "XLSX erstellen" collects them.

#include <QtCore/QString>

struct TXLSXSettings
{
  int TabelleArt = 0; // 0 simple table, 1 table with formatting
  QString WorksheetName = QStringLiteral("Tabelle1");
  QString TableName = QStringLiteral("Tabelle");
  bool Summen = false;
  bool Anzahl = false;
  bool AutoFormat = false;
  bool Currency = false;
  int Col1Width = 0; // 0 = automatic
  bool GroupWorksheets = false;
  QString WorksheetsGroupField;
  QString WorksheetsGroupNameField;
  bool GroupWorksheet = false;
  QString WorksheetGroupField;
  QString WorksheetHeaderField;
  bool ExtraFooterRow = false;
};
