/*
 * Copies stored print documents from the database into PDF files, one folder per year, and logs
 * the failures. Run prepares the base folder, sends two queries through the same Export, first the
 * documents of other kinds and then the dunning letters, and writes the log last. Export takes its
 * columns by position, so both queries must keep the same column order. File names end in the
 * TBDruckID, which keeps documents apart when everything else in the name is equal. The log lines
 * and the count of written files belong to the latest Run.
 */
#include "documents/printjobs/TBExportUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QTextStream>
#include <QtSql/QSqlQuery>

#include <utility>

namespace {

// A null Code means that the file name carries the kind's number instead.
struct TArtEintrag
{
  const char* Code;
  const char* Name;
};

// Indexed directly by Art, 0 to 11, so the order is fixed: 8 finds RE, 11 finds STR. A new entry
// also needs the upper bound in ExportArtCode and ExportArtName raised.
const TArtEintrag kArten[] = {{"TBG", "TB Groß"},
                              {"TBK", "TB Klein"},
                              {"AKO", "Abrechnungskorrektur"},
                              {"TER", "Terminverschiebung"},
                              {"STO", "Stornierung"},
                              {"555", "555"},
                              {"FIX", "Festpreis"},
                              {"VZ", "Verzugszins"},
                              {"RE", "Rechnung"},
                              {"SRE", "Schätzrechnung"},
                              {nullptr, "Mahnung"},
                              {"STR", "Stornorechnung"}};

QString DatumTeil(const QDateTime& datum)
{
  return datum.date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Booking and invoice documents with their engagement; dunning letters with their operator.
const char* const kTBSQL =
    "SELECT d.TBDruckID, d.Art, d.EinsatzID AS ID, d.Datum, e.TBJahr, e.TBNr, e.TBWoche, e.TBAnzeige, "
    "e.Betreiber FROM TBDruck d JOIN qryEinsatz e ON e.EinsatzID = d.EinsatzID "
    "WHERE d.Datum IS NOT NULL AND (d.Dokument IS NOT NULL OR d.DokumentPDF IS NOT NULL) AND d.Art <> 10 "
    "ORDER BY e.TBJahr, d.TBDruckID";
// For kind 10 the column EinsatzID holds a BetreiberID, hence the different join. The zeros and
// the empty text fill the places of the booking columns so that the positions match kTBSQL.
const char* const kMahnungSQL =
    "SELECT d.TBDruckID, d.Art, d.EinsatzID AS ID, d.Datum, 0 AS TBJahr, 0 AS TBNr, 0 AS TBWoche, "
    "''::text AS TBAnzeige, b.Betreiber FROM TBDruck d JOIN qryBetreiber b ON b.BetreiberID = d.EinsatzID "
    "WHERE d.Datum IS NOT NULL AND (d.Dokument IS NOT NULL OR d.DokumentPDF IS NOT NULL) AND d.Art = 10 "
    "ORDER BY d.Datum, d.TBDruckID";

void OrdnerAnlegen(const QString& ordner)
{
  // mkpath also succeeds for a folder that already exists, so Export can call this for each row.
  if (!QDir().mkpath(ordner))
    throw ENoxError(
        QStringLiteral("Der Ordner %1 konnte nicht angelegt werden.").arg(QDir::toNativeSeparators(ordner)));
}

} // namespace

QString ExportBereinigterName(const QString& name)
{
  QString result;
  for (const QChar c : name) {
    // "Film/Theater A. Nord" becomes "FilmTheater_A__Nord": the slash goes, and the full stop and
    // the blank after it each give an underscore.
    if (QStringLiteral("\\:?*/\"<>[]|").contains(c))
      continue;
    result += (c == QLatin1Char(' ') || c == QLatin1Char('.')) ? QLatin1Char('_') : c;
  }
  return result;
}

QString ExportArtCode(int art)
{
  // Kind 10 gives "10" because its code is null, kind 12 gives "12" because it lies outside the
  // table.
  if (art < 0 || art > 11 || !kArten[art].Code)
    return QString::number(art);
  return QLatin1String(kArten[art].Code);
}

QString ExportArtName(int art)
{
  if (art < 0 || art > 11)
    return QString();
  return QString::fromUtf8(kArten[art].Name);
}

QString ExportTBDateiname(int tbJahr, int tbNr, int tbWoche, int art, const QDateTime& datum, int tbDruckID)
{
  // Year 2024, number 17, week 5, kind 8 and ID 4711 give "2024-17-5-RE_", the print day, and
  // "_4711.pdf".
  return QStringLiteral("%1-%2-%3-%4_%5_%6.pdf")
      .arg(tbJahr)
      .arg(tbNr)
      .arg(tbWoche)
      .arg(ExportArtCode(art), DatumTeil(datum))
      .arg(tbDruckID);
}

QString ExportMahnungDateiname(const QString& betreiber, const QDateTime& datum, int betreiberID, int tbDruckID)
{
  // Cleaning can make two operators' names equal ("A.B" and "A B" both become "A_B"); the
  // operator's ID still tells them apart.
  return QStringLiteral("Mahnung-%1_%2_%3_%4.pdf")
      .arg(ExportBereinigterName(betreiber), DatumTeil(datum))
      .arg(betreiberID)
      .arg(tbDruckID);
}

TTBExport::TTBExport(std::function<void(const QString&)> fortschritt) : fFortschritt(std::move(fortschritt)) {}

QString TTBExport::Run(const QString& zielordner, const QString& kurzname)
{
  // Log and count start afresh, so one object can run several exports.
  fLog.clear();
  fGeschrieben = 0;
  const QString basis = QDir(zielordner).filePath(kurzname);
  OrdnerAnlegen(basis);
  Export(QString::fromLatin1(kTBSQL), false, basis);
  Export(QString::fromLatin1(kMahnungSQL), true, basis);
  // The time is taken after both exports. A run without failures still writes its log, which is
  // then empty.
  const QString logDatei = QDir(basis).filePath(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))
                                                + QStringLiteral(".log"));
  QSaveFile datei(logDatei);
  if (datei.open(QIODevice::WriteOnly | QIODevice::Text)) {
    QTextStream out(&datei);
    for (const QString& zeile : std::as_const(fLog))
      out << zeile << '\n';
    // The stream buffers its text, so it must be flushed before commit, which puts the finished
    // file in place under its final name.
    out.flush();
    datei.commit();
  }
  return logDatei;
}

void TTBExport::Export(const QString& sql, bool mahnungen, const QString& basis)
{
  // The rows are read first: the download below runs its own statements on the session.
  struct TZeile
  {
    int TBDruckID, Art, ID, TBJahr, TBNr, TBWoche;
    QDateTime Datum;
    QString TBAnzeige, Betreiber;
  };
  QList<TZeile> zeilen;
  QSqlQuery query = noxGlobals->Run(sql);
  // TZeile is filled in member order, six integers before the date, which is why value(3) comes
  // after value(6).
  while (query.next())
    zeilen.append({query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt(), query.value(4).toInt(),
                   query.value(5).toInt(), query.value(6).toInt(), query.value(3).toDateTime(),
                   query.value(7).toString(), query.value(8).toString()});
  // Releases the result before the downloads use the same session.
  query.finish();
  const auto& download = noxReportServices().DownloadTBDruckDokument;
  const QString text = mahnungen ? QStringLiteral("Exportiere Mahnungen: ") : QStringLiteral("Exportiere TBs: ");
  for (int i = 0; i < zeilen.size(); ++i) {
    const TZeile& z = zeilen.at(i);
    // Reported before the check for existing files, so skipped documents count in the progress
    // too.
    if (fFortschritt)
      fFortschritt(text + QString::number(i + 1) + QLatin1Char('/') + QString::number(zeilen.size()));
    // Booking documents go by their TBJahr, whatever the print date; dunning letters have 0 there
    // and use the year of printing.
    const int jahr = mahnungen ? z.Datum.date().year() : z.TBJahr;
    const QString ordner = QDir(basis).filePath(QString::number(jahr));
    OrdnerAnlegen(ordner);
    const QString name = mahnungen ? ExportMahnungDateiname(z.Betreiber, z.Datum, z.ID, z.TBDruckID)
                                   : ExportTBDateiname(z.TBJahr, z.TBNr, z.TBWoche, z.Art, z.Datum, z.TBDruckID);
    const QString datei = QDir(ordner).filePath(name);
    const QFileInfo info(datei);
    if (info.exists() && info.size() > 0)
      continue;
    QString grund;
    // With no download function installed, each document not yet on disk ends up in the log with
    // the fixed reason below.
    const bool geschrieben = download ? download(z.TBDruckID, datei, grund) : false;
    if (!download)
      grund = QStringLiteral("Das Lesen gespeicherter Dokumente ist noch nicht verfügbar.");
    if (geschrieben) {
      ++fGeschrieben;
      continue;
    }
    fLog << QStringLiteral("Fehler beim Erzeugen von ") + z.TBAnzeige + QLatin1Char(' ') + ExportArtName(z.Art)
                + QStringLiteral(": ") + grund;
    // A partial file left here would have a size above 0, and the next export would skip it as
    // done.
    QFile::remove(datei);
  }
}
