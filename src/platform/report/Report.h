#pragma once
// The band report engine: a template (README.md) over named datasets, laid out into pages and drawn
// with QPainter, into a PDF (text stays text, fonts embedded as subsets) or into an image. The same
// drawing code serves both, so a preview shows what the PDF holds.
//
// A host adds its datasets (AddDataset, not owned; see ReportDataset.h), its variables
// (SetVariable; ReportTitel and ReportBeschreibung are the ones every template may read) and, where
// detail bands read datasets that depend on the master row, the master-row callback OnMasterRow,
// called each time a master band moves to a row, before its detail bands are laid out.
//
// Layout runs twice (the second pass knows TotalPages). Every failure raises EReportError with a
// German message; ExportPdf then leaves no file behind.

#include "platform/report/ReportDataset.h"
#include "platform/report/ReportTemplate.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtGui/QImage>

#include <functional>
#include <memory>

struct TReportPage;

struct TReportPdfInfo
{
  QString Title;
  QString Author;
  QString Creator;
};

class TReport
{
public:
  explicit TReport(TReportTemplate aTemplate);
  static TReport FromFile(const QString& path) { return TReport(TReportTemplate::Load(path)); }
  static TReport FromXml(const QByteArray& xml) { return TReport(TReportTemplate::Parse(xml)); }
  TReport(TReport&&) noexcept;
  TReport& operator=(TReport&&) noexcept;
  ~TReport();

  void AddDataset(const QString& name, const TReportDataset* dataset);
  void SetVariable(const QString& name, const QVariant& value);
  std::function<void(const QString& dataset, int row)> OnMasterRow;

  // Every object drawn `scale` times as large, its place too (the workstation's PDF factor).
  void SetScale(double scale) { fScale = scale > 0 ? scale : 1.0; }
  // Whether objects named "_pagebackground" are drawn.
  void SetBackground(bool on) { fBackground = on; }

  // Lays the report out (both passes); the pages stay for the calls below.
  void Prepare();
  int PageCount() const;
  // Page `index` (0-based) at `dpi`, white background.
  QImage RenderPage(int index, int dpi = 96) const;
  // Writes the prepared (or, when not yet prepared, newly prepared) report as PDF to `path`,
  // replacing it only when complete.
  void ExportPdf(const QString& path, const TReportPdfInfo& info = {});

  const TReportTemplate& Template() const { return fTemplate; }

private:
  TReportTemplate fTemplate;
  QHash<QString, const TReportDataset*> fDatasets;
  QHash<QString, QVariant> fVariables;
  double fScale = 1.0;
  bool fBackground = true;
  std::unique_ptr<QList<TReportPage>> fPages;
};

// The installed family a template's font name is drawn with: Arial, Times New Roman and Courier New
// become the metric-compatible Liberation fonts through fontconfig; others as fontconfig matches.
QString ReportFontFamily(const QString& templateName);
