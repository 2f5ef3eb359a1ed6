/*
 * Offers the filter criteria for dispatches as a tree and turns the chosen ones into one WHERE
 * clause. Two tables drive this and are joined by the criterion id: kKriterien builds the tree
 * with its value lists, kReihenfolge fixes the order in the clause and how each condition reaches
 * its column. GetSQLWhere collects one condition per criterion from the tree and hands them to
 * ComposeReklameversandWhere, which does not touch the form. A new criterion needs a row in both
 * tables; with the second one missing it can be chosen but has no effect.
 */
#include "engagements/ReklameversandFilterFormUnit.h"

#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

namespace {

// In tree order: the groups "Versand", "Film", "Betreiber" and "Theater" come first, then the two
// criteria directly under the root. The print date is offered and compared as a day number, so
// that the list's entries are whole days.
const TKriteriumDefinition kKriterien[] = {
    {"Versand", "Reklamelager", ReklameversandFilterID::Reklamelager, TFilterArt::IDListe, "ReklamelagerID",
     QStringLiteral("SELECT FilmlagerID ID,Filmlager Bezeichnung FROM Filmlager ORDER BY Bezeichnung")},
    {"Versand", "Termin", ReklameversandFilterID::Termin, TFilterArt::KalenderDatum, "Termin"},
    {"Film", "Titel", ReklameversandFilterID::Titel, TFilterArt::IDListe, "FilmID",
     QStringLiteral("SELECT FilmID ID,Titel Bezeichnung FROM Film ORDER BY Bezeichnung")},
    {"Film", "Kurztitel", ReklameversandFilterID::Kurztitel, TFilterArt::IDListe, "FilmID",
     QStringLiteral("SELECT FilmID ID,Kurztitel Bezeichnung FROM Film ORDER BY Bezeichnung")},
    {"Betreiber", "Name", ReklameversandFilterID::BetreiberName, TFilterArt::IDListe, "BetreiberID",
     QStringLiteral("SELECT BetreiberID ID,Betreiber Bezeichnung FROM Betreiber ORDER BY Bezeichnung")},
    {"Theater", "Name", ReklameversandFilterID::TheaterName, TFilterArt::IDListe, "TheaterID",
     QStringLiteral("SELECT TheaterID ID, Theater || ' | ' || COALESCE(Ort, '') Bezeichnung FROM qryTheater "
                    "ORDER BY Bezeichnung")},
    {"Theater", "Bezirk", ReklameversandFilterID::Bezirk, TFilterArt::IDListe, "BezirkID",
     QStringLiteral("SELECT BezirkID ID,Bezirk Bezeichnung FROM Bezirk ORDER BY Bezeichnung")},
    {"Theater", "Ort", ReklameversandFilterID::Ort, TFilterArt::IDListe, "OrtID",
     QStringLiteral("SELECT OrtID ID,Ort Bezeichnung FROM Ort ORDER BY Bezeichnung")},
    {"Theater", "Ort-Größe", ReklameversandFilterID::OrtGroesse, TFilterArt::IDListe, "OrtartID",
     QStringLiteral("SELECT OrtartID ID,Ortart Bezeichnung FROM Ortart ORDER BY OrtartID")},
    {"Theater", "KLassifizierung", ReklameversandFilterID::Klassifizierung, TFilterArt::IDListe, "KlassifizierungID",
     QStringLiteral(
         "SELECT KlassifizierungID ID,KLassifizierung Bezeichnung FROM Klassifizierung ORDER BY Bezeichnung")},
    {"Theater", "Programm", ReklameversandFilterID::Programm, TFilterArt::IDListe, "ProgrammID",
     QStringLiteral("SELECT ProgrammID ID,Programm Bezeichnung FROM Programm ORDER BY ProgrammID")},
    {"Theater", "Status", ReklameversandFilterID::Status, TFilterArt::IDListe, "StatusID",
     QStringLiteral("SELECT StatusID ID,Bezeichnung FROM Status ORDER BY StatusID")},
    {"Theater", "Bearbeiter", ReklameversandFilterID::Bearbeiter, TFilterArt::IDListe, "BearbeiterID",
     QStringLiteral("SELECT BearbeiterID ID,Bearbeiter Bezeichnung FROM Bearbeiter ORDER BY Bezeichnung")},
    {nullptr, "Gedruckt", ReklameversandFilterID::Gedruckt, TFilterArt::JaNein, "Gedruckt", QString(), nullptr, true},
    {nullptr, "Druckdatum", ReklameversandFilterID::Druckdatum, TFilterArt::IDListe, "(Druckdatum - DATE '1900-01-01')",
     QStringLiteral("SELECT DISTINCT (Druckdatum - DATE '1900-01-01') ID, to_char(Druckdatum, 'DD.MM.YYYY') "
                    "Bezeichnung FROM Reklameversand WHERE Druckdatum IS NOT NULL ORDER BY ID DESC")},
};

// Where a condition's column is looked up: in the filtered view itself, in table Theater, or in
// the view qryTheater. The last two turn the condition into a set of TheaterID values.
enum class TEinbau { Direkt, UeberTheater, UeberQryTheater };

// Gives the way of one criterion into the clause. The position of the row sets the place in the
// text only; the parts are joined by AND, so the result does not depend on it.
struct TReihenfolge
{
  int Gid;
  TEinbau Einbau;
};

// The order of the clause. Table Theater has no district: the district goes through qryTheater,
// like the town.
const TReihenfolge kReihenfolge[] = {
    {ReklameversandFilterID::Titel, TEinbau::Direkt},
    {ReklameversandFilterID::Kurztitel, TEinbau::Direkt},
    {ReklameversandFilterID::BetreiberName, TEinbau::Direkt},
    {ReklameversandFilterID::TheaterName, TEinbau::Direkt},
    {ReklameversandFilterID::Bezirk, TEinbau::UeberQryTheater},
    {ReklameversandFilterID::Klassifizierung, TEinbau::UeberTheater},
    {ReklameversandFilterID::Ort, TEinbau::UeberQryTheater},
    {ReklameversandFilterID::OrtGroesse, TEinbau::Direkt},
    {ReklameversandFilterID::Programm, TEinbau::Direkt},
    {ReklameversandFilterID::Status, TEinbau::Direkt},
    {ReklameversandFilterID::Bearbeiter, TEinbau::UeberTheater},
    {ReklameversandFilterID::Gedruckt, TEinbau::Direkt},
    {ReklameversandFilterID::Druckdatum, TEinbau::Direkt},
    {ReklameversandFilterID::Reklamelager, TEinbau::Direkt},
    {ReklameversandFilterID::Termin, TEinbau::Direkt},
};

} // namespace

// With "FilmID IN (7)" for the title and "BezirkID IN (2)" for the district, the first is added as
// it is and the second becomes "TheaterID IN (SELECT TheaterID FROM qryTheater WHERE BezirkID IN
// (2))", both joined by AND.
QString ComposeReklameversandWhere(const QMap<int, QString>& bedingungen)
{
  // The condition 1 = 1 is always true, so every part can begin with AND. Without any condition
  // the clause is " WHERE (1 = 1 )" and selects all rows.
  QString where = QStringLiteral(" WHERE (1 = 1 ");
  for (const TReihenfolge& teil : kReihenfolge) {
    const QString sql = bedingungen.value(teil.Gid);
    if (sql.isEmpty())
      continue;
    // The way must fit the column: SQL looks up a name that the inner table lacks in the outer
    // statement, so a wrong choice may change the result without an error.
    switch (teil.Einbau) {
    // The brackets hold a condition containing OR together, so that it cannot loosen the others.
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
  // Closes the bracket opened before 1 = 1, so that a caller can append further conditions to the
  // whole.
  return where + QLatin1Char(')');
}

TReklameversandFilterForm::TReklameversandFilterForm(QWidget* parent)
    : TFilterForm(parent, QStringLiteral("ReklameversandFilterForm"))
{
  setWindowTitle(QStringLiteral("Reklameversand - Filter"));
  TFilterTreeItem* root = NewRoot();
  // The tree object is kept because GetSQLWhere asks it for the conditions later. The root must
  // exist first, as the groups and two of the criteria hang from it.
  fBaum = KriterienBaumAufbauen(*this, root, kKriterien);
  TreeView()->setCurrentItem(root);
}

QString TReklameversandFilterForm::GetSQLWhere()
{
  // The map sorts by id and so loses the tree order; the order of the clause comes from
  // kReihenfolge alone.
  QMap<int, QString> bedingungen;
  for (const TKriteriumDefinition& definition : kKriterien)
    bedingungen.insert(definition.GID, fBaum.SQL(definition.GID));
  return ComposeReklameversandWhere(bedingungen);
}
