#pragma once
// The export of printed documents: every stored PDF of a printed job becomes a file in a folder
// tree below the folder the user chose, <target>/<distributor short name>/<year>/. Files an
// earlier export wrote are not written again, so repeated exports into one folder add only what
// was printed since; a file left empty by a failed write is written anew.

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

// An operator's name made fit for a file name: \ : ? * / " < > [ ] | removed, blanks and full
// stops become "_".
QString ExportBereinigterName(const QString& name);
// The kind's code in file names ("TBG", "RE", ...; other kinds their number) and its name in the log.
QString ExportArtCode(int art);
QString ExportArtName(int art);

// File name of a booking or invoice document and of a dunning letter (without folder).
QString ExportTBDateiname(int tbJahr, int tbNr, int tbWoche, int art, const QDateTime& datum, int tbDruckID);
QString ExportMahnungDateiname(const QString& betreiber, const QDateTime& datum, int betreiberID, int tbDruckID);

class TTBExport
{
public:
  // `fortschritt` receives the progress text ("Exportiere TBs: 3/10") and is called once per
  // document, so the window can keep its events flowing.
  explicit TTBExport(std::function<void(const QString&)> fortschritt = {});

  // Writes the documents below `zielordner`/`kurzname`, then the log file there; returns the log's
  // path. Errors of the queries and of creating folders are raised.
  QString Run(const QString& zielordner, const QString& kurzname);
  const QStringList& Log() const { return fLog; }
  int Geschrieben() const { return fGeschrieben; }

private:
  void Export(const QString& sql, bool mahnungen, const QString& basis);

  std::function<void(const QString&)> fFortschritt;
  QStringList fLog;
  int fGeschrieben = 0;
};
