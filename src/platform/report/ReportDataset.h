#pragma once
// The data of a report: named datasets the host fills before rendering. The engine reads them by
// row index only, so a host may hand it anything that can answer these three questions (rows read
// from a query, a temp table, a list in memory). The engine never owns a dataset.
//
// How a host feeds a report (see TReport in Report.h):
//   TReportTable query(record field names);          // or an own subclass of TReportDataset
//   query.AppendRow({...});
//   TReport report = TReport::FromFile(templatePath);  // raises EReportError
//   report.AddDataset(QStringLiteral("Query"), &query); // templates say [Query."Feld"]
//   report.SetVariable(QStringLiteral("ReportTitel"), title);
//   report.OnMasterRow = [&](const QString& dataset, int row) {
//     // refill the detail datasets for master row `row` of `dataset` (the detail band reads them
//     // right after this call); the datasets keep their addresses
//   };
//   report.ExportPdf(outfile, info);                    // raises EReportError, leaves no file
// Field names compare without regard to case, as the database's own names do.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

class TReportDataset
{
public:
  virtual ~TReportDataset() = default;
  virtual int RowCount() const = 0;
  virtual bool HasField(const QString& field) const = 0;
  // The value of `field` in row `row` (0-based); a null QVariant for NULL. Numbers may come as
  // integers, doubles or their exact text (numeric columns): the engine reads the text exactly.
  virtual QVariant Value(int row, const QString& field) const = 0;
};

// A dataset held in memory: field names and rows of values in field order.
class TReportTable : public TReportDataset
{
public:
  TReportTable() = default;
  explicit TReportTable(const QStringList& fields) { SetFields(fields); }

  void SetFields(const QStringList& fields);
  void AppendRow(const QVariantList& values); // padded with nulls to the number of fields
  void Clear() { fRows.clear(); }
  const QStringList& Fields() const { return fFields; }

  int RowCount() const override { return static_cast<int>(fRows.size()); }
  bool HasField(const QString& field) const override { return fIndex.contains(field.toLower()); }
  QVariant Value(int row, const QString& field) const override;

private:
  QStringList fFields;
  QHash<QString, int> fIndex;
  QList<QVariantList> fRows;
};
