// The xml cases of bench_outputs (see bench_outputs.cpp): the plain XML writer on the shared rows
// against a bare loop that writes the same lines, with the same values formatted the plain way,
// through QFile.

#include "BenchDatabase.h"
#include "OutputsBench.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/outputs/XMLDataUnit.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace {

// Fixed-point text trimmed of zeros down to `least` decimals.
QString Fixed(double value, int least, int most)
{
  // The length is fixed until the truncate below, so the loop's bound stays put. With least 1 and
  // most 6, 0.35 becomes 0.350000 and then 0.35, while 12 becomes 12.000000 and stops at 12.0.
  QString text = QString::number(value, 'f', most);
  qsizetype end = text.size();
  while (end > text.size() - most + least && text.at(end - 1) == u'0')
    --end;
  text.truncate(end);
  return text;
}

void BM_XmlExport(benchmark::State& state)
{
  FillExportRows();
  // silent, as a run without a user: no progress window
  noxGlobals->SilentMode = true;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("aus.xml"));
  for (auto _ : state)
    TXMLData().ExportXML(file, QString(), QString(), false);
  // The flag is global and the rows are shared, so both are reset for whatever case runs next.
  noxGlobals->SilentMode = false;
  TGRIMData::Instance().RADOExportQuery().Close();
}
BENCHMARK(BM_XmlExport)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Takes the rows straight from OutputRows() and leaves the export query alone, so nothing has to
// be closed at the end.
void BM_XmlBareLoop(benchmark::State& state)
{
  const QSqlRecord fields = OutputFields();
  const QList<QSqlRecord> rows = OutputRows();
  QStringList names;
  // Lower-cased once, outside the timed loop.
  for (int i = 0; i < fields.count(); ++i)
    names << fields.fieldName(i).toLower();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("aus.xml"));
  for (auto _ : state) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      state.SkipWithError("file");
      // SkipWithError does not leave the loop by itself.
      break;
    }
    // The byte order mark goes out as raw bytes; the rest of the text is converted with toUtf8().
    file.write("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ROWS>\r\n");
    QString text;
    for (const QSqlRecord& row : rows) {
      text += QStringLiteral(" <ROW>\r\n");
      for (int c = 0; c < row.count(); ++c) {
        const QVariant value = row.value(c);
        QString shown;
        switch (value.typeId()) {
        case QMetaType::Bool: shown = value.toBool() ? QStringLiteral("1") : QStringLiteral("0"); break;
        case QMetaType::Double: shown = Fixed(value.toDouble(), 1, 6); break;
        case QMetaType::QDate: shown = value.toDate().toString(Qt::ISODate); break;
        case QMetaType::QDateTime: {
          const QDateTime moment = value.toDateTime();
          // Date and time are joined by hand, giving 2026-01-01T14:05:00 without milliseconds or
          // offset.
          shown = moment.date().toString(Qt::ISODate) + u'T' + moment.time().toString(Qt::ISODate);
          break;
        }
        default: shown = value.toString();
        }
        // Escaping comes before the tags are added, so only the value is changed: Kino <1> must
        // not look like markup.
        shown = XMLEscape(shown).trimmed();
        text += QStringLiteral("  <") + names.at(c) + u'>' + shown + QStringLiteral("</") + names.at(c)
                + QStringLiteral(">\r\n");
      }
      text += QStringLiteral(" </ROW>\r\n");
      // Checked only after a whole row, so the buffer may pass 65,536 characters by up to one row.
      // Collecting rows this way saves a conversion and a write for each.
      if (text.size() >= 65536) {
        file.write(text.toUtf8());
        text.clear();
      }
    }
    text += QStringLiteral("</ROWS>\r\n");
    // Writes the rows left since the last flush together with the closing tag; with no rows at all
    // the file still gets both ROWS tags.
    file.write(text.toUtf8());
    file.close();
  }
}
BENCHMARK(BM_XmlBareLoop)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace
