/*
 * Builds the tree of criteria for dispatch and return lists from the table kDefinitionen and turns
 * the choices into a WHERE clause. The constructor hands the table to KriterienBaumAufbauen and
 * keeps the result in fBaum, from which GetSQLWhere later fetches the conditions. The IDs of
 * VersandlisteFilterID tie the two halves together.
 */
#include "engagements/VersandlisteFilterFormUnit.h"

#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

namespace {

// The lists read the tables themselves: the dialog serves stored definitions, also where the
// session's master-data copies are not loaded.
const TKriteriumDefinition kDefinitionen[] = {
    {"Film", "Kurztitel", VersandlisteFilterID::Kurztitel, TFilterArt::IDListe, "FilmID",
     QStringLiteral("SELECT FilmID ID,Kurztitel Bezeichnung FROM Film ORDER BY Bezeichnung")},
    {"Film", "Fassungstyp", VersandlisteFilterID::Fassungstyp, TFilterArt::IDListe, "FassungTypID",
     QStringLiteral("SELECT FassungTypID ID,FassungTyp Bezeichnung FROM qryFassungTyp")},
    {"Film", "Fassung", VersandlisteFilterID::Fassung, TFilterArt::IDListe, "FassungID",
     QStringLiteral("SELECT FassungID ID,Fassung Bezeichnung FROM qryFassung ORDER BY Fassung")},
    {nullptr, "Verleih", VersandlisteFilterID::Verleih, TFilterArt::IDListe, "VerleihID",
     QStringLiteral("SELECT VerleihID ID,VKurzname Bezeichnung FROM Verleih")},
    {nullptr, "Spielwoche (Donnerstag)", VersandlisteFilterID::Spielwoche, TFilterArt::SpielwochenDatum, "Spielwoche"},
    {nullptr, "Filmlager", VersandlisteFilterID::Filmlager, TFilterArt::IDListe, "FilmlagerID",
     QStringLiteral("SELECT FilmlagerID ID,Filmlager Bezeichnung FROM Filmlager ORDER BY Filmlager")},
    {nullptr, "Bezirk", VersandlisteFilterID::Bezirk, TFilterArt::IDListe, "BezirkID",
     QStringLiteral("SELECT BezirkID ID,Bezirk Bezeichnung FROM Bezirk ORDER BY Bezirk")},
};

} // namespace

TVersandlisteFilterFormV3::TVersandlisteFilterFormV3(QWidget* parent)
    : TFilterForm(parent, QStringLiteral("VersandlisteFilterFormV3"))
{
  setWindowTitle(QStringLiteral("Versand - und Rücklaufliste"));
  TFilterTreeItem* root = NewRoot();
  fBaum = KriterienBaumAufbauen(*this, root, kDefinitionen);
  TreeView()->expandAll();
  TreeView()->setCurrentItem(root);
}

QString TVersandlisteFilterFormV3::GetSQLWhere()
{
  // The 1=1 gives the parts, which begin with AND, something to follow, so the clause is valid
  // whichever of them comes first.
  QString where = QStringLiteral(" WHERE (1=1 ");
  // A new criterion needs an entry in kDefinitionen and its ID here; with the entry alone it would
  // show in the tree without narrowing the list.
  for (int id : {VersandlisteFilterID::Verleih, VersandlisteFilterID::Spielwoche, VersandlisteFilterID::Kurztitel,
                 VersandlisteFilterID::Fassung, VersandlisteFilterID::Bezirk, VersandlisteFilterID::Filmlager,
                 VersandlisteFilterID::Fassungstyp})
    where += fBaum.Teil(id);
  return where + QStringLiteral(")");
}
