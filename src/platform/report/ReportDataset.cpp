/*
 * Keeps report rows in memory and finds a value by row number and lower-cased field name; an
 * unknown field or row gives a null value.
 */
#include "platform/report/ReportDataset.h"

void TReportTable::SetFields(const QStringList& fields)
{
  fFields = fields;
  fIndex.clear();
  for (int i = 0; i < fields.size(); ++i)
    fIndex.insert(fields[i].toLower(), i);
  // Values belong to fields by position only, so old rows would not fit.
  fRows.clear();
}

void TReportTable::AppendRow(const QVariantList& values)
{
  QVariantList row = values;
  while (row.size() < fFields.size())
    row.append(QVariant());
  fRows.append(row);
}

QVariant TReportTable::Value(int row, const QString& field) const
{
  const auto it = fIndex.constFind(field.toLower());
  if (it == fIndex.constEnd() || row < 0 || row >= fRows.size())
    return {};
  return fRows[row].value(*it);
}
