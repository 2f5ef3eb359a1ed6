/*
 * Builds the statements and texts for the print window and returns printed jobs to unprinted. A
 * run statement, from the start selection or from the filter, supplies kind, dispatch kind and
 * print time; TBDruckJobsSQL takes these back to read the jobs of that run. Only
 * AlsUngedrucktMarkieren touches the database, while the other functions just compute a result
 * from their arguments. Codes from the enums are written into the SQL text, and the values that
 * identify a job or run are bound as parameters.
 */
#include "documents/printjobs/TBDruckenListen.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxKunden.h"
#include "shell/DatabaseErrorUnit.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>
#include <QtSql/QSqlRecord>

#include <exception>
#include <utility>

namespace {

// Dunning letters are the exception in several places: fixed sorting, no match by engagement, a
// different name for one customer, and a document that survives the return to unprinted.
constexpr int kMahnung = noxCode(noxDruckart::Mahnung);

// The unprinted runs share one sort key, so the dispatch kind orders the runs of one kind: without
// it the server may list "Brief" and "E-Mail" the other way round at the next reopening.
constexpr QLatin1StringView kLaufReihenfolge(" ORDER BY Sortierung DESC, Art ASC, TBVersandart ASC");

// The kinds of the checked boxes, in the order of the filter panel, after -1 (no kind), so that the
// list is never empty.
QString ArtenListe(const TTBDruckFilter& f)
{
  // A box may stand for several kinds, so a new kind has to be added to one of these lists or no
  // filter will show it.
  const std::pair<bool, QString> boxen[] = {
      {f.TB, noxCodeListe({noxDruckart::TBgross, noxDruckart::TBklein, noxDruckart::Festpreis})},
      {f.Storno, noxCodeListe({noxDruckart::Storno})},
      {f.Termin, noxCodeListe({noxDruckart::Terminaenderung})},
      {f.Abrechnungskorrektur, noxCodeListe({noxDruckart::Abrechnungskorrektur})},
      {f.Verzugszins, noxCodeListe({noxDruckart::Verzugszinsen})},
      {f.Rechnungen, noxCodeListe({noxDruckart::Rechnung, noxDruckart::Schaetzrechnung})},
      {f.Mahnungen, noxCodeListe({noxDruckart::Mahnung})},
      {f.Gutschriften, noxCodeListe({noxDruckart::Stornorechnung})}};
  QStringList arten{QStringLiteral("-1")};
  for (const auto& [checked, kinds] : boxen)
    if (checked)
      arten << kinds;
  return arten.join(QLatin1Char(','));
}

} // namespace

// Leaves out archived runs. TBDruckFilterSQL has no such condition, so a filter can also reach
// runs whose Archiv is not 0.
QString TBDruckListeStartSQL()
{
  return QStringLiteral("SELECT * FROM qryTBDruckListeV2 WHERE Old = 0 AND Archiv = 0") + kLaufReihenfolge;
}

// Each part adds its own AND. The engagement part selects whole runs by print time: a run is
// listed if a job of the engagement was printed in the same second. Unprinted runs drop out there,
// because a null DruckDatum never satisfies IN.
QString TBDruckFilterSQL(const TTBDruckFilter& filter)
{
  QString sql = QStringLiteral("SELECT * FROM qryTBDruckListeV2 WHERE 1=1 AND Old = 0 ");
  if (filter.Druckjobs == TDruckjobsAuswahl::Ungedruckte)
    sql += QStringLiteral(" AND DruckDatum IS NULL");
  else if (filter.Druckjobs == TDruckjobsAuswahl::Gedruckte)
    sql += QStringLiteral(" AND DruckDatum IS NOT NULL");
  sql += QStringLiteral(" AND Art IN (") + ArtenListe(filter) + QStringLiteral(") ");
  // A dunning letter's EinsatzID is its operator, so only the other kinds name the engagement.
  if (filter.AktuellerEinsatz)
    sql += QStringLiteral(" AND DruckDatum IN (SELECT date_trunc('second', Datum) FROM TBDruck WHERE EinsatzID = %1"
                          " AND Art <> %2)")
               .arg(filter.AktEinsatzID)
               .arg(kMahnung);
  return sql + kLaufReihenfolge;
}

// Returns a complete clause with a leading space, since TBDruckJobsSQL appends it directly. By
// recipient, letters (dispatch kind 0) are sorted by postal address and the other dispatch kinds
// by mail address, which keeps the documents for one mailbox together.
QString TBDruckJobOrderBy(int art, int versandart, TTBDruckSortierung sortierung)
{
  if (art == kMahnung)
    return QStringLiteral(" ORDER BY Kurztitel");
  switch (sortierung) {
  case TTBDruckSortierung::Titel: return QStringLiteral(" ORDER BY Kurztitel ASC, FilmNr, TBJahr, TBNr, TBWoche");
  case TTBDruckSortierung::Termin: return QStringLiteral(" ORDER BY TerminVon DESC");
  case TTBDruckSortierung::Empfaenger:
    return versandart == 0 ? QStringLiteral(" ORDER BY AdresseEmpfaenger")
                           : QStringLiteral(" ORDER BY EMail, KontaktID, TBJahr, TBNr, TBWoche");
  case TTBDruckSortierung::TBNummer: break;
  }
  return QStringLiteral(" ORDER BY TBJahr ASC, TBNr ASC, TBWoche ASC");
}

// The values are appended in the order of the question marks. A printed run of kind 8 and dispatch
// kind 0 with engagement 4711 gives print time, 8, 0, 4711; the same run unprinted gives 8, 0,
// 4711. `params` is not cleared, so the caller has to pass an empty list.
QString TBDruckJobsSQL(int art, int versandart, const QVariant& druckdatum, int aktEinsatzID, const QString& orderBy,
                       QVariantList& params)
{
  QString sql;
  // A null value and an invalid time both mean the unprinted run.
  if (druckdatum.isNull() || !druckdatum.toDateTime().isValid()) {
    sql = QStringLiteral("SELECT * FROM qryTBDruckWiederholen WHERE Gedruckt = 0");
  } else {
    sql = QStringLiteral("SELECT * FROM qryTBDruckWiederholen WHERE Druckdatum = ?");
    params << druckdatum.toDateTime();
  }
  sql += QStringLiteral(" AND Art = ? AND TBVersandart = ? AND Temp = 0 AND Old = 0");
  params << art << versandart;
  if (aktEinsatzID > 0) {
    sql += QStringLiteral(" AND EinsatzID = ?");
    params << aktEinsatzID;
  }
  return sql + orderBy;
}

// The code of the kind is the index into the table, so the order of the texts must follow
// noxDruckart and the bound of 11 must grow with the table. A code outside it is shown as a
// number, 12 as "12".
QString LaufArtText(int art, int kundennummer)
{
  static const char* const texte[] = {
      "TB Gross",  "TB Klein",    "Abrechnungskorr.", "Terminänderung", "Storno",  "???",
      "Festpreis", "Verzugszins", "Rechnung",         "Schätzrechnung", "Mahnung", "Stornorechnung"};
  if (art == kMahnung && kundennummer == kKundeMainfilm)
    return QStringLiteral("Erinnerung");
  if (art < 0 || art > 11)
    return QString::number(art);
  return QString::fromUtf8(texte[art]);
}

// Uses the same index as LaufArtText, but a gap in the table (index 5) and codes outside it, such
// as the -1 for no run, keep the general word "Druckaufträge".
QString DruckFensterTitel(int art, int kundennummer)
{
  static const char* const texte[] = {"Terminbestätigungen", "Terminbestätigungen", "Abrechnungskorrekturen",
                                      "Terminänderungen",    "Stornierungen",       nullptr,
                                      "Festpreise",          "Verzugszinsen",       "Rechnungen",
                                      "Schätzrechnungen",    "Mahnungen",           "Stornorechnungen"};
  QString was = QStringLiteral("Druckaufträge");
  if (art == kMahnung && kundennummer == kKundeMainfilm)
    was = QStringLiteral("Erinnerungen");
  else if (art >= 0 && art <= 11 && texte[art])
    was = QString::fromUtf8(texte[art]);
  return QStringLiteral("Drucken - ") + was;
}

// Code 3 reads "eTransfer" for booking documents and "E-Mail/eTransfer" for the other kinds. An
// unknown code leaves the cell empty.
QString LaufVersandartText(int art, int versandart)
{
  const auto d = static_cast<noxDruckart>(art);
  const bool buchung = d == noxDruckart::TBgross || d == noxDruckart::TBklein || d == noxDruckart::Terminaenderung
                       || d == noxDruckart::Storno || d == noxDruckart::Festpreis;
  switch (versandart) {
  case 0: return QStringLiteral("Brief");
  case 1: return QStringLiteral("FAX");
  case 2: return QStringLiteral("E-Mail");
  case 3: return buchung ? QStringLiteral("eTransfer") : QStringLiteral("E-Mail/eTransfer");
  default: return QString();
  }
}

QString VerleihText(const QString& text, const QSqlRecord& verleih)
{
  if (text.isEmpty())
    return QString();
  // "%Verleih" is the beginning of all the other names and has to stay last. If it were replaced
  // first, "%VerleihBank" would become the distributor's name followed by "Bank".
  const std::pair<const char*, const char*> platzhalter[] = {
      {"%VerleihName", "Verleih"}, {"%VerleihUStNr", "UStNr"}, {"%VerleihStNr", "StNr"}, {"%VerleihBank", "Bank"},
      {"%VerleihBLZ", "BLZ"},      {"%VerleihKonto", "Konto"}, {"%Verleih", "Verleih"}};
  QString result = text;
  for (const auto& [name, feld] : platzhalter) {
    const int index = verleih.indexOf(QLatin1String(feld));
    // A field missing from the record removes its placeholder, so no raw "%..." name is left in
    // the text.
    result.replace(QLatin1String(name), index >= 0 ? verleih.value(index).toString() : QString());
  }
  return result;
}

// Clears the print time of the jobs and resets the invoice status of their engagements. An empty
// list counts as success. On an error the result is false and `fehler` holds the text for the
// user.
bool AlsUngedrucktMarkieren(const QList<int>& tbDruckIDs, QString& fehler)
{
  fehler.clear();
  if (tbDruckIDs.isEmpty())
    return true;
  // The ids are bound as one array value for ANY (?::integer[]), so the statement stays the same
  // for any number of jobs.
  const QVariantList ids{KeyArray(tbDruckIDs)};
  try {
    // Both updates take effect together at Commit, which an exception skips. In the first one the
    // CASE has no ELSE, so for kinds other than dunning letters DokumentPDF becomes null.
    TTransactionScope scope(*noxGlobals);
    // a dunning letter keeps its document: it is the letter the run wrote
    noxGlobals->Run(QStringLiteral("UPDATE TBDruck SET Datum = NULL, DokumentPDF = CASE WHEN Art = %1 THEN "
                                   "DokumentPDF END WHERE TBDruckID = ANY (?::integer[])")
                        .arg(kMahnung),
                    ids);
    // Only invoices and estimated invoices set ReStatus; returning other documents to unprinted
    // leaves the engagement as it is.
    noxGlobals->Run(QStringLiteral("UPDATE Einsatz SET ReStatus = %1 FROM TBDruck "
                                   "WHERE TBDruck.EinsatzID = Einsatz.EinsatzID AND TBDruck.TBDruckID = ANY "
                                   "(?::integer[]) AND TBDruck.Art IN (%2)")
                        .arg(noxCode(noxReStatus::Ungedruckt))
                        .arg(noxCodeListe({noxDruckart::Rechnung, noxDruckart::Schaetzrechnung})),
                    ids);
    scope.Commit();
  } catch (const std::exception& error) {
    fehler = DatabaseErrorText(error);
    return false;
  }
  return true;
}
