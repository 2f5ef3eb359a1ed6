#pragma once
// One layout pass over a template and its datasets (ReportLayout.cpp).

#include "platform/report/ReportDataset.h"
#include "platform/report/ReportLayout.h"

#include <QtCore/QHash>

#include <functional>

class TReportLayouter : public TReportScope
{
public:
  TReportLayouter(const TReportTemplate& aTemplate, const QHash<QString, const TReportDataset*>& datasets,
                  const QHash<QString, QVariant>& variables,
                  const std::function<void(const QString&, int)>& onMasterRow, QList<int> sectionPages,
                  QHash<QByteArray, QImage>& images);
  QList<TReportPage> Run();

  TReportValue Field(const QString& dataset, const QString& field) const override;
  TReportValue Variable(const QString& name) const override;
  TReportValue Aggregate(TReportAggregate kind, const TReportExprNode* inner) const override;
  bool English() const override { return fEnglish; }

private:
  // The rows an aggregate runs over: [Begin, End) of Dataset.
  struct TScope
  {
    QString Dataset;
    int Begin = 0;
    int End = 0;
  };
  struct TRendered
  {
    double Height = 0;
    QList<TReportDrawItem> Items;
  };

  const TReportDataset* Dataset(const QString& name) const;
  bool Visible(const std::shared_ptr<const TReportExpression>& condition) const;
  TRendered Render(const TReportBand& band, double left, double top);
  QImage Image(const TReportObject& object);
  void Place(const TReportBand& band, const TScope& scope);
  double Measure(const TReportBand& band, const TScope& scope);
  void StartPage();
  void FinishPage(bool last);
  void NewPage();
  void NewSection();
  void MoveTo(const QString& dataset, int row);
  QString GroupKey(const TReportBand& header) const;
  void RunMaster(const TReportBand& master);
  void PlaceGroupHeader(const TReportBand& header, const TReportBand& master, bool innermost);
  void PlaceMasterRow(const TReportBand& master, const QList<const TReportBand*>& details,
                      const TReportBand* detailFooter);

  const TReportTemplate& fTemplate;
  QHash<QString, const TReportDataset*> fDatasets; // keys in lower case
  const QHash<QString, QVariant>& fVariables;
  const std::function<void(const QString&, int)>& fOnMasterRow;
  QList<int> fSectionPages; // per page: the pages of its section (empty in the counting pass)
  int fSection = 0;
  int fSectionStart = 0; // index of the section's first page

  double fPageHeight = 0, fTopMargin = 0, fBottomEdge = 0, fBodyBottom = 0, fLeft = 0;
  QList<TReportPage> fPages;
  double fY = 0;
  bool fPageHasContent = false;
  int fPageFirstRow = -1;
  int fPageLastRow = -1;
  // current row per dataset, keys in lower case; aggregates walk it and put it back
  mutable QHash<QString, int> fRows;
  int fLine = 0;
  bool fEnglish = false; // the language of the object being rendered
  TScope fScope;
  QString fMasterDataset;
  int fMasterCount = 0;
  QHash<QByteArray, QImage>& fImages; // decoded once for both passes
};
