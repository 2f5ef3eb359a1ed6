/*
 * Maps each calling module window to the system folder of its report templates and to the key
 * column of its current record. Both public functions read the same table, so a new caller needs
 * one row there.
 */
#include "documents/printjobs/ModulReportFormUnit.h"
#include "framework/util/noxCodes.h"

namespace {

struct TModulReportOrdner
{
  TModulReportAufrufer Aufrufer;
  int FolderID;
  const char* KeyField; // empty for callers without a current record
};

// The first row doubles as the fallback of Ordner, so its position matters.
constexpr TModulReportOrdner kOrdner[] = {
    {TModulReportAufrufer::Reklameversand, noxCode(noxRADOOrdner::Reklameversand), ""},
    {TModulReportAufrufer::Boxoffice, noxCode(noxRADOOrdner::Boxoffice), ""},
    {TModulReportAufrufer::Buchungsjournal, noxCode(noxRADOOrdner::Journal), ""},
    {TModulReportAufrufer::BuchungsjournalBuchhaltung, noxCode(noxRADOOrdner::Monatsauswertung), ""},
    {TModulReportAufrufer::Zahlungseingang, noxCode(noxRADOOrdner::Zahlungseingaenge), ""},
    {TModulReportAufrufer::Film, noxCode(noxRADOOrdner::Filme), "FilmID"},
    {TModulReportAufrufer::Konzern, noxCode(noxRADOOrdner::Konzerne), "KonzernID"},
    {TModulReportAufrufer::Betreiber, noxCode(noxRADOOrdner::Betreiber), "BetreiberID"},
    {TModulReportAufrufer::Theater, noxCode(noxRADOOrdner::Theater), "TheaterID"},
    {TModulReportAufrufer::Kontakt, noxCode(noxRADOOrdner::Kontakte), "KontaktID"},
};

const TModulReportOrdner& Ordner(TModulReportAufrufer aufrufer)
{
  for (const TModulReportOrdner& ordner : kOrdner)
    if (ordner.Aufrufer == aufrufer)
      return ordner;
  return kOrdner[0];
}

} // namespace

int ModulReportFolderID(TModulReportAufrufer aufrufer)
{
  return Ordner(aufrufer).FolderID;
}

// The key name comes from the fixed table and the id is a number, so the clause is built without
// bound values. Theater with id 7 gives " WHERE TheaterID = 7"; id 0 gives an empty string, as
// does Boxoffice with any id.
QString ModulReportWhereCurrent(TModulReportAufrufer aufrufer, int id)
{
  const QString feld = QString::fromLatin1(Ordner(aufrufer).KeyField);
  if (feld.isEmpty() || id < 1)
    return QString();
  return QStringLiteral(" WHERE ") + feld + QStringLiteral(" = ") + QString::number(id);
}

TModulReportForm::TModulReportForm(QWidget* parent) : TnoxBasisReportForm(parent)
{
  setObjectName(QStringLiteral("ModulReportForm"));
  setWindowTitle(QStringLiteral("Drucken"));
}
