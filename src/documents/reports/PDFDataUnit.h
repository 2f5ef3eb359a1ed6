#pragma once
// The PDF module: joining the documents a user or a print run puts together into one file, and
// appending one rendered document to the file a run collects. The pages are copied by the qpdf
// wrapper of the platform; this module adds the naming rules and the messages.
//
//   TPDFData::Instance().MergePDFs(out, folder, QStringLiteral("Rechnung1,Rechnung2"));
//   if (!TPDFData::Instance().AppendPDF(collected, rendered)) return; // the reason was shown

#include <QtCore/QString>
#include <QtCore/QStringList>

class TPDFData
{
public:
  static TPDFData& Instance();

  // Joins the files of the comma-separated `AFilelist` (blanks belong to the names) into
  // `outfilename`, replacing it. A name without a folder is taken from `ADirectory`; every name
  // gets the extension ".pdf". Returns true; raises ENoxError on a missing or damaged file or an
  // unwritable output, and then leaves `outfilename` as it was.
  bool MergePDFs(const QString& outfilename, const QString& ADirectory, const QString& AFilelist);

  // Appends the pages of `filename2` to `filename1`, or copies it when `filename1` does not exist
  // yet; a `filename2` without a folder is taken from the folder of `filename1`. False after a
  // message on failure, when `filename1` is left as it was; never raises.
  bool AppendPDF(const QString& filename1, const QString& filename2);

  // The names MergePDFs reads for `AFilelist` and `ADirectory`.
  static QStringList MergeFileNames(const QString& ADirectory, const QString& AFilelist);
};
