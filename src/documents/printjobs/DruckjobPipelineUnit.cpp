#include "documents/printjobs/DruckjobPipelineUnit.h"

#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QDir>

// First cut: the interface stands, the bodies follow.

void CreateDruckjobTempTable(TnoxGlobals&, noxDruckart, const QString&, bool, bool, const QVariantList&) {}

QString UngedruckterLaufWhere(int, int, QVariantList&) { return {}; }
QString GedruckterLaufWhere(int, int, const QDateTime&, QVariantList&) { return {}; }
QString EinzelnerJobWhere(int, QVariantList&) { return {}; }

TDrucklaufSperre::TDrucklaufSperre(TnoxGlobals& globals, int art, int versandart)
    : fGlobals(globals), fArt(art), fVersandart(versandart)
{
}
TDrucklaufSperre::~TDrucklaufSperre() = default;
QString TDrucklaufSperre::Fehler() const { return fErhalten ? QString() : DrucklaufGesperrtText(); }

QString DrucklaufGesperrtText() { return {}; }

TDruckjobPipeline::TDruckjobPipeline(TnoxGlobals& globals, std::function<void(int, int)> progress)
    : fGlobals(globals), fProgress(std::move(progress))
{
}

QList<TDruckjob> TDruckjobPipeline::Jobs(const QString&) const { return {}; }
bool TDruckjobPipeline::CreateDocuments(const QList<TDruckjob>&, bool, QString&) { return false; }
bool TDruckjobPipeline::CreateDocument(const TDruckjob&, bool, QString&) { return false; }
QString TDruckjobPipeline::PreviewFile(const QList<TDruckjob>&) { return {}; }
QString TDruckjobPipeline::ShowPreview(const QList<TDruckjob>&) { return {}; }
bool TDruckjobPipeline::MarkAsPrinted(const QList<TDruckjob>&, int& marked, QString&)
{
  marked = 0;
  return false;
}
bool TDruckjobPipeline::SetPrintDate(const QList<int>&, const QDateTime&, int& marked, QString&)
{
  marked = 0;
  return false;
}
QString TDruckjobPipeline::DokumentOrdner() { return GetUserTempFolder() + QStringLiteral("TBDruck/"); }
QString TDruckjobPipeline::PdfFile(int tbDruckID)
{
  return DokumentOrdner() + QString::number(tbDruckID) + QStringLiteral(".pdf");
}
QString TDruckjobPipeline::AbweichungText(int, int) { return {}; }
