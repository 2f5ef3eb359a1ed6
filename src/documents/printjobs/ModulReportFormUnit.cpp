#include "documents/printjobs/ModulReportFormUnit.h"

namespace {

struct TModulReportOrdner
{
  TModulReportAufrufer Aufrufer;
  int FolderID;
  const char* KeyField; // empty for callers without a current record
};

constexpr TModulReportOrdner kOrdner[] = {
    {TModulReportAufrufer::Reklameversand, 800017, ""},
    {TModulReportAufrufer::Boxoffice, 800014, ""},
    {TModulReportAufrufer::Buchungsjournal, 800015, ""},
    {TModulReportAufrufer::BuchungsjournalBuchhaltung, 800024, ""},
    {TModulReportAufrufer::Zahlungseingang, 800016, ""},
    {TModulReportAufrufer::Film, 800018, "FilmID"},
    {TModulReportAufrufer::Konzern, 800020, "KonzernID"},
    {TModulReportAufrufer::Betreiber, 800021, "BetreiberID"},
    {TModulReportAufrufer::Theater, 800022, "TheaterID"},
    {TModulReportAufrufer::Kontakt, 800039, "KontaktID"},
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
