#include "engagements/ReklameversandFilterFormUnit.h"

#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

namespace {

using namespace ReklameversandFilterID;

struct TKriteriumDef
{
  const char* Gruppe; // nullptr: directly under the root
  const char* Caption;
  int Gid;
  TFilterArt Art;
  bool Einzeln;
  const char* Feld;
  const char* SQL;
};

// In tree order. The print date is offered and compared as a day number, so that the list's entries
// are whole days whatever the time stored.
const TKriteriumDef kKriterien[] = {
    {"Film", "Titel", Titel, TFilterArt::IDListe, false, "FilmID",
     "SELECT FilmID ID,Titel Bezeichnung FROM Film ORDER BY Bezeichnung"},
    {"Film", "Kurztitel", Kurztitel, TFilterArt::IDListe, false, "FilmID",
     "SELECT FilmID ID,Kurztitel Bezeichnung FROM Film ORDER BY Bezeichnung"},
    {"Betreiber", "Name", BetreiberName, TFilterArt::IDListe, false, "BetreiberID",
     "SELECT BetreiberID ID,Betreiber Bezeichnung FROM Betreiber ORDER BY Bezeichnung"},
    {"Theater", "Name", TheaterName, TFilterArt::IDListe, false, "TheaterID",
     "SELECT TheaterID ID, Theater || ' | ' || COALESCE(Ort, '') Bezeichnung FROM qryTheater ORDER BY Bezeichnung"},
    {"Theater", "Bezirk", Bezirk, TFilterArt::IDListe, false, "BezirkID",
     "SELECT BezirkID ID,Bezirk Bezeichnung FROM Bezirk ORDER BY Bezeichnung"},
    {"Theater", "Ort", Ort, TFilterArt::IDListe, false, "OrtID",
     "SELECT OrtID ID,Ort Bezeichnung FROM Ort ORDER BY Bezeichnung"},
    {"Theater", "Ort-Größe", OrtGroesse, TFilterArt::IDListe, false, "OrtartID",
     "SELECT OrtartID ID,Ortart Bezeichnung FROM Ortart ORDER BY OrtartID"},
    {"Theater", "KLassifizierung", Klassifizierung, TFilterArt::IDListe, false, "KlassifizierungID",
     "SELECT KlassifizierungID ID,KLassifizierung Bezeichnung FROM Klassifizierung ORDER BY Bezeichnung"},
    {"Theater", "Programm", Programm, TFilterArt::IDListe, false, "ProgrammID",
     "SELECT ProgrammID ID,Programm Bezeichnung FROM Programm ORDER BY ProgrammID"},
    {"Theater", "Status", Status, TFilterArt::IDListe, false, "StatusID",
     "SELECT StatusID ID,Bezeichnung FROM Status ORDER BY StatusID"},
    {"Theater", "Bearbeiter", Bearbeiter, TFilterArt::IDListe, false, "BearbeiterID",
     "SELECT BearbeiterID ID,Bearbeiter Bezeichnung FROM Bearbeiter ORDER BY Bezeichnung"},
    {"Versand", "Reklamelager", Reklamelager, TFilterArt::IDListe, false, "ReklamelagerID",
     "SELECT FilmlagerID ID,Filmlager Bezeichnung FROM Filmlager ORDER BY Bezeichnung"},
    {"Versand", "Termin", Termin, TFilterArt::KalenderDatum, false, "Termin", ""},
    {nullptr, "Gedruckt", Gedruckt, TFilterArt::JaNein, true, "Gedruckt", ""},
    {nullptr, "Druckdatum", Druckdatum, TFilterArt::IDListe, false, "(Druckdatum - DATE '1900-01-01')",
     "SELECT DISTINCT (Druckdatum - DATE '1900-01-01') ID, to_char(Druckdatum, 'DD.MM.YYYY') Bezeichnung "
     "FROM Reklameversand WHERE Druckdatum IS NOT NULL ORDER BY ID DESC"},
};

const char* const kGruppen[] = {"Versand", "Film", "Betreiber", "Theater"};

enum class TEinbau { Direkt, UeberTheater, UeberQryTheater };

struct TReihenfolge
{
  int Gid;
  TEinbau Einbau;
};

// The order of the clause. Table Theater has no district: the district goes through qryTheater,
// like the town.
const TReihenfolge kReihenfolge[] = {
    {Titel, TEinbau::Direkt},           {Kurztitel, TEinbau::Direkt},
    {BetreiberName, TEinbau::Direkt},   {TheaterName, TEinbau::Direkt},
    {Bezirk, TEinbau::UeberQryTheater}, {Klassifizierung, TEinbau::UeberTheater},
    {Ort, TEinbau::UeberQryTheater},    {OrtGroesse, TEinbau::Direkt},
    {Programm, TEinbau::Direkt},        {Status, TEinbau::Direkt},
    {Bearbeiter, TEinbau::UeberTheater}, {Gedruckt, TEinbau::Direkt},
    {Druckdatum, TEinbau::Direkt},      {Reklamelager, TEinbau::Direkt},
    {Termin, TEinbau::Direkt},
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
      where += QStringLiteral(" AND (TheaterID IN (SELECT TheaterID FROM Theater WHERE ") + sql
               + QStringLiteral(")) ");
      break;
    case TEinbau::UeberQryTheater:
      where += QStringLiteral(" AND (TheaterID IN (SELECT TheaterID FROM qryTheater WHERE ") + sql
               + QStringLiteral(")) ");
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
  QMap<QString, TFilterTreeItem*> gruppen;
  for (const char* gruppe : kGruppen)
    gruppen.insert(QString::fromUtf8(gruppe), AddGruppe(root, QString::fromUtf8(gruppe)));
  for (const TKriteriumDef& def : kKriterien) {
    QTreeWidgetItem* knoten = def.Gruppe ? gruppen.value(QString::fromUtf8(def.Gruppe)) : root;
    AddKriterium(knoten, QString::fromUtf8(def.Caption), def.Gid, QString::fromUtf8(def.Feld),
                 QString::fromUtf8(def.SQL), def.Art, def.Einzeln);
  }
  TreeView()->setCurrentItem(root);
}

QString TReklameversandFilterForm::GetSQLWhere()
{
  QMap<int, QString> bedingungen;
  for (const TFilterKriterium* kriterium : Kriterien())
    bedingungen.insert(kriterium->GUID, kriterium->FilterSQL);
  return ComposeReklameversandWhere(bedingungen);
}
