#include "engagements/VersandlisteFilterFormUnit.h"

#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

TVersandlisteFilterFormV3::TVersandlisteFilterFormV3(QWidget* parent)
    : TFilterForm(parent, QStringLiteral("VersandlisteFilterFormV3"))
{
  using namespace VersandlisteFilterID;
  setWindowTitle(QStringLiteral("Versand - und Rücklaufliste"));
  TFilterTreeItem* root = NewRoot();
  TFilterTreeItem* film = AddGruppe(root, QStringLiteral("Film"));
  AddKriterium(film, QStringLiteral("Kurztitel"), Kurztitel, QStringLiteral("FilmID"),
               QStringLiteral("SELECT FilmID ID,Kurztitel Bezeichnung FROM Film ORDER BY Bezeichnung"),
               TFilterArt::IDListe);
  AddKriterium(film, QStringLiteral("Fassungstyp"), Fassungstyp, QStringLiteral("FassungTypID"),
               QStringLiteral("SELECT FassungTypID ID,FassungTyp Bezeichnung FROM qryFassungTyp"), TFilterArt::IDListe);
  AddKriterium(film, QStringLiteral("Fassung"), Fassung, QStringLiteral("FassungID"),
               QStringLiteral("SELECT FassungID ID,Fassung Bezeichnung FROM qryFassung ORDER BY Fassung"),
               TFilterArt::IDListe);
  AddKriterium(root, QStringLiteral("Verleih"), Verleih, QStringLiteral("VerleihID"),
               QStringLiteral("SELECT VerleihID ID,VKurzname Bezeichnung FROM Verleih"), TFilterArt::IDListe);
  AddKriterium(root, QStringLiteral("Spielwoche (Donnerstag)"), Spielwoche, QStringLiteral("Spielwoche"), QString(),
               TFilterArt::SpielwochenDatum);
  AddKriterium(root, QStringLiteral("Filmlager"), Filmlager, QStringLiteral("FilmlagerID"),
               QStringLiteral("SELECT FilmlagerID ID,Filmlager Bezeichnung FROM Filmlager ORDER BY Filmlager"),
               TFilterArt::IDListe);
  AddKriterium(root, QStringLiteral("Bezirk"), Bezirk, QStringLiteral("BezirkID"),
               QStringLiteral("SELECT BezirkID ID,Bezirk Bezeichnung FROM Bezirk ORDER BY Bezirk"), TFilterArt::IDListe);
  TreeView()->expandAll();
  TreeView()->setCurrentItem(root);
}

QString TVersandlisteFilterFormV3::GetSQLWhere()
{
  using namespace VersandlisteFilterID;
  QString where = QStringLiteral(" WHERE (1=1 ");
  for (int id : {Verleih, Spielwoche, Kurztitel, Fassung, Bezirk, Filmlager, Fassungstyp}) {
    const TFilterTreeItem* node = FindKriteriumNode(id);
    if (node && !node->Kriterium()->FilterSQL.isEmpty())
      where += QStringLiteral(" AND (") + node->Kriterium()->FilterSQL + QStringLiteral(") ");
  }
  return where + QStringLiteral(")");
}
