#pragma once
// What the band designer needs beside the reader: writing a template back in its own format (the
// reader reads every file written here into the same template), compiling the expressions of an
// object or band edited by hand, and the data a designer offers its author.

#include "platform/report/ReportDataset.h"
#include "platform/report/ReportTemplate.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <optional>

// The template as XML: only attributes that differ from their default; objects that came from an
// <Include> are written as that include, at the place of its first object.
QByteArray ReportTemplateXml(const TReportTemplate& aTemplate);
// Writes the template to `path`, replacing the file only when complete; EReportError when it
// cannot be written.
void SaveReportTemplate(const TReportTemplate& aTemplate, const QString& path);

// Compiles the expressions of an object or band from their texts; EReportError with the German
// reason when one cannot be read (the argument is then unchanged).
void CompileReportObject(TReportObject& object);
void CompileReportBand(TReportBand& band);

// German names of the band types, as the designer shows them.
QString ReportBandCaption(TReportBandKind kind);
// The band types in the order a page prints them; a new band is put behind the last band of its
// rank or of a rank before it.
int ReportBandRank(TReportBandKind kind);
QList<TReportBandKind> ReportBandKinds();

// One dataset a designer offers: its name in templates, its field names, its rows (not owned).
struct TReportDesignerDataset
{
  QString Name;
  QStringList Fields;
  const TReportDataset* Rows = nullptr;
};

// The data of a design session: the datasets of the host, the master-row callback that refills
// dependent datasets (see TReport::OnMasterRow), the variables the preview is rendered with, and
// whether loading and saving other files is held back. A host that grants those to other users
// than administrators (the dunning letters' host: product administrators) says so in Restricted;
// left empty, every user who is not an administrator is restricted.
struct TReportDesignerData
{
  QList<TReportDesignerDataset> Datasets;
  std::function<void(const QString& dataset, int row)> OnMasterRow;
  QHash<QString, QVariant> Variables;
  std::optional<bool> Restricted;
};
