/*
 * Renders report templates to PDF from the rows of the shared export query and opens the designer
 * on the same rows. Both paths offer the dataset as "Query" and the same two variables, so the
 * names must stay equal for a designed template to work in a run. RenderReport throws, while
 * ExecuteReport and the DesignReport overloads turn report errors into a message and false through
 * Failed. The overloads build on each other: statement, then loaded rows, then designer data.
 * FillReportTable is separate and fills a table from SQL.
 */
#include "documents/reports/ReportFormUnit.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/reports/ReportDesignerForm.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/Report.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QApplication>

namespace {

// The hourglass while a report renders, restored however the call ends.
class TWaitCursor
{
public:
  // Without a GUI application, as in a console run, there is no cursor to set.
  TWaitCursor() : fShown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
  {
    if (fShown)
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~TWaitCursor()
  {
    if (fShown)
      QGuiApplication::restoreOverrideCursor();
  }
  // Qt stacks override cursors, so one set needs exactly one restore; a copy would restore twice.
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
  bool fShown;
};

} // namespace

int TGRIMExportDataset::RowCount() const
{
  return static_cast<int>(fRows.Rows.size());
}

bool TGRIMExportDataset::HasField(const QString& field) const
{
  return fRows.Fields.indexOf(field) >= 0;
}

QVariant TGRIMExportDataset::Value(int row, const QString& field) const
{
  // The row must lie between 0 and RowCount() - 1; it is not checked here.
  return fRows.Rows.at(row).value(field);
}

QString TReportForm::PdfFileName(const QString& OutFilename)
{
  const QFileInfo info(OutFilename);
  // Cut from the given text, so a relative path and its separators stay as written.
  const QString folder = OutFilename.left(OutFilename.size() - info.fileName().size());
  // Only the last suffix goes: "list.old.xls" gives "list.old.pdf". A name such as ".xls" has no
  // base and becomes ".xls.pdf".
  const QString base = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
  return folder + base + QStringLiteral(".pdf");
}

double TReportForm::PdfFactor()
{
  const QSettings settings = ProgramSettings();
  const QString key = QStringLiteral("Reports/PDF_factor");
  if (!settings.contains(key))
    return 1.0;
  const double factor = TextToFloat(settings.value(key).toString());
  // A missing, zero or negative factor counts as 1.0, so the report keeps its normal scale.
  return factor > 0 ? factor : 1.0;
}

void TReportForm::RenderReport(const QString& InFilename, const QString& OutFilename, const QString& title,
                               const QString& subtitle)
{
  TWaitCursor wait;
  TGRIMData& module = TGRIMData::Instance();
  // Takes the rows the export query holds now; nothing is queried here. It is declared outside the
  // try block so that it outlives the report, which gets its address.
  TGRIMExportDataset query(module.RADOExportQuery());
  try {
    TReport report = TReport::FromFile(InFilename);
    report.AddDataset(QStringLiteral("Query"), &query);
    report.SetVariable(QStringLiteral("ReportTitel"), title);
    report.SetVariable(QStringLiteral("ReportBeschreibung"), subtitle);
    report.SetScale(PdfFactor());
    report.ExportPdf(PdfFileName(OutFilename),
                     TReportPdfInfo{QStringLiteral("PDF"), QStringLiteral("Mirandol"), QStringLiteral("Mirandol")});
  } catch (const EReportError& error) {
    throw ENoxError(error.Message());
  }
}

bool TReportForm::ExecuteReport(const QString& InFilename, const QString& OutFilename, const QString& title,
                                const QString& subtitle)
{
  fLastError.clear();
  try {
    RenderReport(InFilename, OutFilename, title, subtitle);
    return true;
  } catch (const ENoxError& error) {
    // Caught before std::exception to use the error's own message text; report errors already
    // arrive as ENoxError.
    return Failed(error.Message());
  } catch (const std::exception& error) {
    return Failed(QString::fromUtf8(error.what()));
  }
}

void OpenReportDesignerRows(const QString& statement)
{
  // read as a run reads them
  TGRIMData::Instance().RADOExportQuery().Open(statement);
}

bool TReportForm::DesignReport(const QString& Filename, const QString& templatedir)
{
  const TGRIMExportRows& rows = TGRIMData::Instance().RADOExportQuery();
  TGRIMExportDataset query(rows);
  QStringList fields;
  for (int i = 0; i < rows.Fields.count(); ++i)
    fields << rows.Fields.fieldName(i);
  TReportDesignerData data;
  // The pointer to the local dataset stays good because the call below returns only after the
  // dialog has closed.
  data.Datasets.append(TReportDesignerDataset{QStringLiteral("Query"), fields, &query});
  // The values are empty; the designer just needs the names that RenderReport sets.
  data.Variables.insert(QStringLiteral("ReportTitel"), QString());
  data.Variables.insert(QStringLiteral("ReportBeschreibung"), QString());
  return DesignReport(Filename, templatedir, data);
}

bool TReportForm::DesignReport(const QString& Filename, const QString& templatedir, const QString& statement)
{
  TGRIMData& module = TGRIMData::Instance();
  // The designer loads its rows into the same export query that a run uses, so opening it now
  // would replace them.
  if (module.RunActive())
    return Failed(QStringLiteral("Während eine Abfrage läuft, kann der Report-Designer nicht geöffnet werden."));
  RunStep([&] { OpenReportDesignerRows(statement); });
  const bool saved = DesignReport(Filename, templatedir);
  // Closed only now, because the designer reads these rows while it is open.
  module.RADOExportQuery().Close();
  return saved;
}

bool TReportForm::DesignReport(const QString& Filename, const QString& templatedir, const TReportDesignerData& data)
{
  fLastError.clear();
  try {
    TReportDesignerForm form(QApplication::activeWindow());
    form.SetData(data);
    form.LoadFile(Filename, templatedir);
    form.exec();
    // The result tells whether the template was saved, not how the dialog was closed.
    return form.Saved();
  } catch (const EReportError& error) {
    return Failed(error.Message());
  }
}

bool TReportForm::DesignerRestricted()
{
  // Without globals there is no known user, and that counts as restricted.
  return noxGlobals == nullptr || !noxGlobals->UserIsAdmin();
}

bool TReportForm::Failed(const QString& message)
{
  fLastError = message;
  noxFormServices().ShowMessage(message);
  // Always false, so callers can report and leave in one statement.
  return false;
}

void InstallReportForm()
{
  TGRIMData::Instance().Steps.ExecuteReport = [](const QString& infile, const QString& outfile, const QString& title,
                                                 const QString& subtitle) {
    // Uses RenderReport, not ExecuteReport, so an error reaches the caller of the step as an
    // exception and no message is shown here.
    TReportForm().RenderReport(infile, outfile, title, subtitle);
  };
}

QString ReportErrorText(const std::exception& error)
{
  if (const auto* report = dynamic_cast<const EReportError*>(&error))
    return report->Message();
  return ExceptionText(error);
}

void FillReportTable(TReportTable& table, const QString& sql, const QVariantList& params)
{
  // A statement without values is a stored one (a dunning template's statement with its
  // condition): it goes through the read-only guard. The program's own look-ups bind their values.
  QSqlRecord record;
  // Rows are collected first and the table is cleared afterwards, so a statement that throws
  // leaves the old content in place.
  std::vector<QVariantList> rows;
  // Reads record by reference, so it must hold the columns before the first row is kept.
  const auto keep = [&](const QSqlQuery& query) {
    QVariantList values;
    values.reserve(record.count());
    for (int i = 0; i < record.count(); ++i)
      values << query.value(i);
    rows.push_back(std::move(values));
  };
  if (params.isEmpty()) {
    ReadOnlyRows(*noxGlobals, sql, record, keep);
  } else {
    QSqlQuery query = noxGlobals->Run(sql, params);
    record = query.record();
    while (query.next())
      keep(query);
  }
  QStringList fields;
  for (int i = 0; i < record.count(); ++i)
    fields << record.fieldName(i);
  table.Clear();
  table.SetFields(fields);
  for (const QVariantList& row : rows) {
    QVariantList values;
    for (const QVariant& value : row)
      values << (!value.isNull() && value.metaType().id() == QMetaType::Double
                     ? QVariant(TnoxDezimal::FromVariant(value).ToText())
                     : value);
    table.AppendRow(values);
  }
}
