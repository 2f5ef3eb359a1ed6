/*
 * Turns names into full PDF paths, joins those files in memory and replaces the target file in one
 * step. The join is finished before the target is opened for writing, so a failed join leaves it
 * untouched and the target may itself be one of the sources, which AppendPDF depends on. MergePDFs
 * lets failures out as ENoxError, while AppendPDF shows the reason and answers false.
 */
#include "documents/reports/PDFDataUnit.h"

#include "documents/reports/ReportFormUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"
#include "platform/pdf/PDFJoin.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStringList>

namespace {

bool HasFolder(const QString& name)
{
  return name.contains(QLatin1Char('/'));
}

// The old file stays whole until the new one is completely on disk.
void WriteWhole(const QString& path, const QByteArray& content)
{
  QSaveFile file(path);
  // The order of the three calls matters: commit() renames the temporary file over the target and
  // is reached only after all bytes were written. Otherwise QSaveFile discards its temporary file
  // when it is destroyed.
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
    throw ENoxError(QStringLiteral("Die Datei \"") + path + QStringLiteral("\" konnte nicht geschrieben werden: ")
                    + file.errorString());
}

QByteArray Joined(const QStringList& files)
{
  try {
    return JoinPDFFiles(files);
  } catch (const EPDFError& e) {
    throw ENoxError(QStringLiteral("Die PDF-Dateien konnten nicht zusammengefügt werden: ")
                    + QString::fromUtf8(e.what()));
  }
}

} // namespace

TPDFData& TPDFData::Instance()
{
  static TPDFData module;
  return module;
}

QStringList TPDFData::MergeFileNames(const QString& ADirectory, const QString& AFilelist)
{
  QStringList names;
  for (const QString& entry : AFilelist.split(QLatin1Char(','))) {
    // With the directory "/out" the list "A,sub/B" gives "/out/A" and "sub/B" before the extension
    // is added.
    const QString name = HasFolder(entry) ? entry : QDir(ADirectory).filePath(entry);
    names << TReportForm::PdfFileName(name);
  }
  return names;
}

bool TPDFData::MergePDFs(const QString& outfilename, const QString& ADirectory, const QString& AFilelist)
{
  WriteWhole(outfilename, Joined(MergeFileNames(ADirectory, AFilelist)));
  return true;
}

bool TPDFData::AppendPDF(const QString& filename1, const QString& filename2)
{
  const QString folder = QFileInfo(filename1).absolutePath();
  if (!QDir(folder).exists()) {
    noxFormServices().ShowMessage(QStringLiteral("Pfad nicht gefunden: ") + folder);
    return false;
  }
  const QString source = HasFolder(filename2) ? filename2 : QDir(folder).filePath(filename2);
  if (!QFileInfo::exists(source)) {
    noxFormServices().ShowMessage(QStringLiteral("Datei nicht gefunden: ") + source);
    return false;
  }
  return RunStep([&] {
    // loading and saving the second file alone also refuses a damaged one
    const QStringList parts = QFileInfo::exists(filename1) ? QStringList{filename1, source} : QStringList{source};
    WriteWhole(filename1, Joined(parts));
  });
}
