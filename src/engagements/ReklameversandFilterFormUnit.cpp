#include "engagements/ReklameversandFilterFormUnit.h"

#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

namespace {

using namespace ReklameversandFilterID;

// In tree order: the groups "Versand", "Film", "Betreiber" and "Theater" come first, then the two
// criteria directly under the root. The print date is offered and compared as a day number, so
// that the list's entries are whole days.
const TKriteriumDefinition kKriterien[] = {
    {"Versand", "Reklamelager", Reklamelager, TFilterArt::IDListe, "ReklamelagerID",
     QStringLiteral("SELECT FilmlagerID ID,Filmlager Bezeichnung FROM Filmlager ORDER BY Bezeichnung")},
    {"Versand", "Termin", Termin, TFilterArt::KalenderDatum, "Termin"},
    {"Film", "Titel", Titel, TFilterArt::IDListe, "FilmID",
     QStringLiteral("SELECT FilmID ID,Titel Bezeichnung FROM Film ORDER BY Bezeichnung")},
    {"Film", "Kurztitel", Kurztitel, TFilterArt::IDListe, "FilmID",
     QStringLiteral("SELECT FilmID ID,Kurztitel Bezeichnung FROM Film ORDER BY Bezeichnung")},
    {"Betreiber", "Name", BetreiberName, TFilterArt::IDListe, "BetreiberID",
     QStringLiteral("SELECT BetreiberID ID,Betreiber Bezeichnung FROM Betreiber ORDER BY Bezeichnung")},
    {"Theater", "Name", TheaterName, TFilterArt::IDListe, "TheaterID",
     QStringLiteral("SELECT TheaterID ID, Theater || ' | ' || COALESCE(Ort, '') Bezeichnung FROM qryTheater "
                    "ORDER BY Bezeichnung")},
    {"Theater", "Bezirk", Bezirk, TFilterArt::IDListe, "BezirkID",
     QStringLiteral("SELECT BezirkID ID,Bezirk Bezeichnung FROM Bezirk ORDER BY Bezeichnung")},
    {"Theater", "Ort", Ort, TFilterArt::IDListe, "OrtID",
     QStringLiteral("SELECT OrtID ID,Ort Bezeichnung FROM Ort ORDER BY Bezeichnung")},
    {"Theater", "Ort-Größe", OrtGroesse, TFilterArt::IDListe, "OrtartID",
     QStringLiteral("SELECT OrtartID ID,Ortart Bezeichnung FROM Ortart ORDER BY OrtartID")},
    {"Theater", "KLassifizierung", Klassifizierung, TFilterArt::IDListe, "KlassifizierungID",
     QStringLiteral(
         "SELECT KlassifizierungID ID,KLassifizierung Bezeichnung FROM Klassifizierung ORDER BY Bezeichnung")},
    {"Theater", "Programm", Programm, TFilterArt::IDListe, "ProgrammID",
     QStringLiteral("SELECT ProgrammID ID,Programm Bezeichnung FROM Programm ORDER BY ProgrammID")},
    {"Theater", "Status", Status, TFilterArt::IDListe, "StatusID",
     QStringLiteral("SELECT StatusID ID,Bezeichnung FROM Status ORDER BY StatusID")},
    {"Theater", "Bearbeiter", Bearbeiter, TFilterArt::IDListe, "BearbeiterID",
     QStringLiteral("SELECT BearbeiterID ID,Bearbeiter Bezeichnung FROM Bearbeiter ORDER BY Bezeichnung")},
    {nullptr, "Gedruckt", Gedruckt, TFilterArt::JaNein, "Gedruckt", QString(), nullptr, true},
    {nullptr, "Druckdatum", Druckdatum, TFilterArt::IDListe, "(Druckdatum - DATE '1900-01-01')",
     QStringLiteral("SELECT DISTINCT (Druckdatum - DATE '1900-01-01') ID, to_char(Druckdatum, 'DD.MM.YYYY') "
                    "Bezeichnung FROM Reklameversand WHERE Druckdatum IS NOT NULL ORDER BY ID DESC")},
};

enum class TEinbau { Direkt, UeberTheater, UeberQryTheater };

struct TReihenfolge
{
  int Gid;
  TEinbau Einbau;
};

// The order of the clause. Table Theater has no district: the district goes through qryTheater,
// like the town.
const TReihenfolge kReihenfolge[] = {
    {Titel, TEinbau::Direkt},        {Kurztitel, TEinbau::Direkt},        {BetreiberName, TEinbau::Direkt},
    {TheaterName, TEinbau::Direkt},  {Bezirk, TEinbau::UeberQryTheater},  {Klassifizierung, TEinbau::UeberTheater},
    {Ort, TEinbau::UeberQryTheater}, {OrtGroesse, TEinbau::Direkt},       {Programm, TEinbau::Direkt},
    {Status, TEinbau::Direkt},       {Bearbeiter, TEinbau::UeberTheater}, {Gedruckt, TEinbau::Direkt},
    {Druckdatum, TEinbau::Direkt},   {Reklamelager, TEinbau::Direkt},     {Termin, TEinbau::Direkt},
};

} // namespace

QString ComposeReklameversandWhere(const QMap<int, QString>& bedingungen)
{
  QString where = QStringLiteral(" WHERE (1 = 1 ");
  for (const TReihenfolge& teil : kReihenfolge) {
    const QString sql = bedingungen.value(teil.Gid);
    if (sql.isEmpty())
      continue;
    switch (teil.Einbau) {
    case TEinbau::Direkt: where += QStringLiteral(" AND (") + sql + QStringLiteral(") "); break;
    case TEinbau::UeberTheater:
      where += QStringLiteral(" AND (TheaterID IN (SELECT TheaterID FROM Theater WHERE ") + sql + QStringLiteral(")) ");
      break;
    case TEinbau::UeberQryTheater:
      where +=
          QStringLiteral(" AND (TheaterID IN (SELECT TheaterID FROM qryTheater WHERE ") + sql + QStringLiteral(")) ");
      break;
    }
  }
  return where + QLatin1Char(')');
}

TReklameversandFilterForm::TReklameversandFilterForm(QWidget* parent)
    : TFilterForm(parent, QStringLiteral("ReklameversandFilterForm"))
{
  setWindowTitle(QStringLiteral("Reklameversand - Filter"));
  TFilterTreeItem* root = NewRoot();
  fBaum = KriterienBaumAufbauen(*this, root, kKriterien);
  TreeView()->setCurrentItem(root);
}

QString TReklameversandFilterForm::GetSQLWhere()
{
  QMap<int, QString> bedingungen;
  for (const TKriteriumDefinition& definition : kKriterien)
    bedingungen.insert(definition.GID, fBaum.SQL(definition.GID));
  return ComposeReklameversandWhere(bedingungen);
}
