#pragma once
// Joining PDF files page by page through qpdf. The library's objects stay behind this pair of
// routines, so the rest of the program sees file names, bytes and one exception type.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <stdexcept>

// A file that cannot be read as PDF, or a join that cannot be written; the text is the library's.
class EPDFError : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

// The pages of `sources`, in list order, as one new PDF document. Nothing is written to disk, so a
// caller replaces its target only with a complete document. Raises EPDFError.
QByteArray JoinPDFFiles(const QStringList& sources);

// The number of pages of a PDF file. Raises EPDFError.
int PDFPageCount(const QString& path);
