#include "engagements/VersandlisteFilterFormUnit.h"

#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

namespace {

using namespace VersandlisteFilterID;

// The lists read the tables themselves: the dialog serves stored definitions, also where the
// session's master-data copies are not loaded.
const TKriteriumDefinition kDefinitionen[] = {
    {"Film", "Kurztitel", Kurztitel, TFilterArt::IDListe, "FilmID",
     QStringLiteral("SELECT FilmID ID,Kurztitel Bezeichnung FROM Film ORDER BY Bezeichnung")},
    {"Film", "Fassungstyp", Fassungstyp, TFilterArt::IDListe, "FassungTypID",
     QStringLiteral("SELECT FassungTypID ID,FassungTyp Bezeichnung FROM qryFassungTyp")},
    {"Film", "Fassung", Fassung, TFilterArt::IDListe, "FassungID",
     QStringLiteral("SELECT FassungID ID,Fassung Bezeichnung FROM qryFassung ORDER BY Fassung")},
    {nullptr, "Verleih", Verleih, TFilterArt::IDListe, "VerleihID",
     QStringLiteral("SELECT VerleihID ID,VKurzname Bezeichnung FROM Verleih")},
    {nullptr, "Spielwoche (Donnerstag)", Spielwoche, TFilterArt::SpielwochenDatum, "Spielwoche"},
    {nullptr, "Filmlager", Filmlager, TFilterArt::IDListe, "FilmlagerID",
     QStringLiteral("SELECT FilmlagerID ID,Filmlager Bezeichnung FROM Filmlager ORDER BY Filmlager")},
    {nullptr, "Bezirk", Bezirk, TFilterArt::IDListe, "BezirkID",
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
  QString where = QStringLiteral(" WHERE (1=1 ");
  for (int id : {Verleih, Spielwoche, Kurztitel, Fassung, Bezirk, Filmlager, Fassungstyp})
    where += fBaum.Teil(id);
  return where + QStringLiteral(")");
}
