#include "documents/printjobs/ModulReportFormUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/forms/noxFormServices.h"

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

void EigeneListenDrucken(QWidget* parent)
{
  int folder = 0;
  try {
    // system folders are numbered 800000 to 899999; every other folder is a user's
    folder = ExecSQL(QStringLiteral("SELECT RADOFolderID FROM RADOFolder WHERE RADOParentFolderID = 0 "
                                    "AND RADOFolderName = 'Eigene Listen' AND RADOFolderID NOT BETWEEN 800000 AND 899999 "
                                    "ORDER BY RADOFolderID LIMIT 1"));
  } catch (const std::exception& error) {
    noxFormServices().ShowDatabaseError(QString(), error);
    return;
  }
  if (folder <= 0) {
    noxFormServices().ShowMessage(QStringLiteral("Es gibt keinen Ordner \"Eigene Listen\"."));
    return;
  }
  TModulReportForm dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Eigene Listen"));
  dialog.RADOFolderID = folder;
  dialog.exec();
}
