// The query engine's output writers on 100,000 rows of 10 columns against the least the same output
// costs: the spreadsheet layout writer against libxlsxwriter writing the same cells directly (at most
// 1.5 times), plain XML against writing the same lines in a bare loop (at most 1.3 times). The cases
// are in bench_outputs_xlsx.cpp and bench_outputs_xml.cpp.

#include "BenchDatabase.h"
#include "OutputsBench.h"

#include "documents/engine/GRIMDataUnit.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QVariant>
#include <QtSql/QSqlField>

QSqlRecord OutputFields()
{
  QSqlRecord fields;
  const std::pair<const char*, QMetaType::Type> columns[] = {
      {"EinsatzID", QMetaType::Int},    {"Titel", QMetaType::QString},       {"Anteil", QMetaType::Double},
      {"TerminVon", QMetaType::QDate},  {"Geaendert", QMetaType::QDateTime}, {"Betrag", QMetaType::Double},
      {"Abgerechnet", QMetaType::Bool}, {"Notiz", QMetaType::QString},       {"Besucher", QMetaType::LongLong},
      {"Ort", QMetaType::QString}};
  for (const auto& [name, type] : columns)
    fields.append(QSqlField(QString::fromLatin1(name), QMetaType(type)));
  return fields;
}

namespace {

QList<QSqlRecord> MakeOutputRows(int rows)
{
  const QSqlRecord fields = OutputFields();
  QList<QSqlRecord> list;
  list.reserve(rows);
  const QDate start(2026, 1, 1);
  for (int i = 0; i < rows; ++i) {
    QSqlRecord row = fields;
    row.setValue(0, i + 1);
    row.setValue(1, QStringLiteral("Film Nummer %1").arg(i % 997));
    row.setValue(2, 0.35 + (i % 20) / 100.0);
    row.setValue(3, start.addDays(i % 365));
    row.setValue(4, QDateTime(start.addDays(i % 365), QTime(14, 5, i % 60)));
    row.setValue(5, (i % 100000) / 100.0);
    row.setValue(6, i % 3 == 0);
    row.setValue(7, QStringLiteral("Kino <%1> & \"Saal\"").arg(i % 12));
    row.setValue(8, qint64(i) * 1000);
    row.setValue(9, QStringLiteral("Ort %1").arg(i % 400));
    list << row;
  }
  return list;
}

} // namespace

// Made once and handed out as shared copies: every repetition of every case starts from the same
// rows, and none of them rebuilds 100,000 records first.
QList<QSqlRecord> OutputRows(int rows)
{
  if (rows != kOutputRows)
    return MakeOutputRows(rows);
  static const QList<QSqlRecord> shared = MakeOutputRows(kOutputRows);
  return shared;
}

void FillExportRows(int rows)
{
  TGRIMExportRows& target = TGRIMData::Instance().RADOExportQuery();
  target.Fields = OutputFields();
  target.Rows = OutputRows(rows);
  target.Active = true;
}

int main(int argc, char** argv)
{
  return RunBenchmarks(argc, argv,
                       {{"BM_XlsxLayoutWriter", "BM_XlsxDirect", 1.5}, {"BM_XmlExport", "BM_XmlBareLoop", 1.3}});
}
