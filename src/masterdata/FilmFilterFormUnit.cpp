/*
 * Builds the criteria tree of the film filter and the SQL that results from it. The constructor
 * takes the user's permitted company ids before it adds the first criterion, because the value
 * lists of the company and title criteria are composed from them. GetSQLWhere later extends the
 * base class's clause with the depot and company conditions, using the same ids, so one list
 * limits both what can be chosen and what is found. The SQL helpers work on their arguments alone
 * and need no form.
 */
#include "masterdata/FilmFilterFormUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

namespace {

// Sorts by the alias, so a query that appends this must name its text column Bezeichnung.
const QString orderByBezeichnung = QStringLiteral("ORDER BY Bezeichnung COLLATE noxCOLLATION ");

// An empty id list means no restriction, not that no company is permitted; `IN()` would also be
// invalid SQL. The ids enter the text unchanged, so they must already be a comma list. Prefix "AND
// " with "3,7" gives `AND VerleihID IN(3,7) `, whose closing blank separates it from the ORDER BY.
QString Restriction(const QString& prefix, const QString& permitted)
{
  return permitted.isEmpty() ? QString() : prefix + QStringLiteral("VerleihID IN(") + permitted + QStringLiteral(") ");
}

// column becomes part of the SQL text, so pass fixed column names only. Whichever title is listed,
// ID is the film key, which is why the title criteria compare FilmID.
QString TitelListSQL(const QString& column, const QString& permitted)
{
  return QStringLiteral("SELECT FilmID ID,") + column + QStringLiteral(" Bezeichnung FROM VirtualFilm ")
         + Restriction(QStringLiteral("WHERE "), permitted) + orderByBezeichnung;
}

struct TFassung
{
  const char* Caption;
  const char* Feld;
};

// In ascending ids from 20010.
const TFassung fassungen[] = {
    {"Deutsch", "FassungDeutsch"},
    {"OmU", "FassungOmU"},
    {"OV", "FassungOV"},
    {"OmEU", "FassungOmEU"},
    {"Digital", "FassungDigital"},
    {"Digital OmU", "FassungDigitalOmU"},
    {"Digital OV", "FassungDigitalOV"},
    {"Digital 3D", "FassungDigital3D"},
    {"DVD", "FassungDVD"},
    {"Blu-Ray", "FassungBluRay"},
};

} // namespace

QString FilmFilterListSQL(int gid, const QString& permittedVerleihIDs)
{
  switch (gid) {
  // This query has a WHERE of its own, so the restriction joins with AND; the title lists have
  // none and begin theirs with WHERE.
  case FilmFilterID::Verleih:
    return QStringLiteral("SELECT VerleihID ID,VKurzname Bezeichnung FROM VirtualVerleih WHERE IsVerleih = 1 ")
           + Restriction(QStringLiteral("AND "), permittedVerleihIDs)
           + QStringLiteral("ORDER BY Sort COLLATE noxCOLLATION ");
  case FilmFilterID::Titel: return TitelListSQL(QStringLiteral("Titel"), permittedVerleihIDs);
  case FilmFilterID::Kurztitel: return TitelListSQL(QStringLiteral("Kurztitel"), permittedVerleihIDs);
  case FilmFilterID::Originaltitel: return TitelListSQL(QStringLiteral("Originaltitel"), permittedVerleihIDs);
  case FilmFilterID::Beifilm: return TitelListSQL(QStringLiteral("Beifilm"), permittedVerleihIDs);
  default: return QString();
  }
}

QString ComposeFilmSQLWhere(const QString& basisWhere, const QString& eDeliveryCondition,
                            const QString& permittedVerleihIDs)
{
  // The later parts begin with AND, so basisWhere must hold something they can continue. `WHERE
  // Aktiv = 1` with no depot condition and "3,7" becomes `WHERE Aktiv = 1 AND VerleihID IN(3,7)`.
  QString where = basisWhere;
  if (!eDeliveryCondition.isEmpty())
    where += QStringLiteral(" AND FilmID IN (SELECT ExtID FROM eDelivery WHERE Modus = 0 AND (") + eDeliveryCondition
             + QStringLiteral("))");
  // Depends only on the user's ids, so the limit holds even when no company was chosen in the
  // dialog.
  if (!permittedVerleihIDs.isEmpty())
    where += QStringLiteral(" AND VerleihID IN(") + permittedVerleihIDs + QLatin1Char(')');
  return where;
}

TFilmFilterForm2::TFilmFilterForm2(QWidget* parent)
    : TFilterForm(parent, QStringLiteral("FilmFilterForm2")), fPermittedVerleihIDs(noxGlobals->GetPermittedVerleihIDs())
{
  setWindowTitle(QStringLiteral("Film - Filterung"));
  TFilterTreeItem* root = NewRoot();
  AddRootKriterien(root);
  AddFassungen(root);
  AddKategorien(root);
  TreeView()->setCurrentItem(root);
}

void TFilmFilterForm2::AddRootKriterien(QTreeWidgetItem* root)
{
  using namespace FilmFilterID;
  const QString& p = fPermittedVerleihIDs;
  AddKriterium(root, QStringLiteral("Verleih"), Verleih, QStringLiteral("VerleihID"), FilmFilterListSQL(Verleih, p),
               TFilterArt::IDListe, false, noxGlobals->VTVerleih);
  AddKriterium(root, QStringLiteral("Titel"), Titel, QStringLiteral("FilmID"), FilmFilterListSQL(Titel, p),
               TFilterArt::IDListe, false, noxGlobals->VTFilm);
  AddKriterium(root, QStringLiteral("Kurztitel"), Kurztitel, QStringLiteral("FilmID"), FilmFilterListSQL(Kurztitel, p),
               TFilterArt::IDListe, false, noxGlobals->VTFilm);
  AddKriterium(root, QStringLiteral("Originaltitel"), Originaltitel, QStringLiteral("FilmID"),
               FilmFilterListSQL(Originaltitel, p), TFilterArt::IDListe, false, noxGlobals->VTFilm);
  AddKriterium(root, QStringLiteral("Beifilm"), Beifilm, QStringLiteral("FilmID"), FilmFilterListSQL(Beifilm, p),
               TFilterArt::IDListe, false, noxGlobals->VTFilm);
  AddKriterium(root, QStringLiteral("Land"), Land, QStringLiteral("LandID"),
               QStringLiteral("SELECT LandID ID,Land Bezeichnung FROM Land  ORDER BY Bezeichnung "),
               TFilterArt::IDListe);
  AddKriterium(root, QStringLiteral("Länge"), Laenge, QStringLiteral("Laenge"),
               QStringLiteral("SELECT DISTINCT Laenge RESULT FROM Film ORDER BY Laenge"), TFilterArt::Ganzzahl);
  AddKriterium(root, QStringLiteral("Bundesstart"), Bundesstart, QStringLiteral("Bundesstart"), QString(),
               TFilterArt::KalenderDatum);
  AddKriterium(root, QStringLiteral("Lizenz bis"), LizenzBis, QStringLiteral("LizenzBis"), QString(),
               TFilterArt::KalenderDatum);
  AddKriterium(root, QStringLiteral("Aktiv"), Aktiv, QStringLiteral("Aktiv"), QString(), TFilterArt::JaNein);
  // The depot is placed by GetSQLWhere through table EDelivery, not compared on the film row.
  TFilterTreeItem* eDelivery = AddKriterium(
      root, QStringLiteral("eDelivery"), EDelivery, QStringLiteral("FilmlagerID"),
      QStringLiteral("SELECT FilmlagerID ID,Filmlager Bezeichnung FROM VirtualFilmlager ") + orderByBezeichnung,
      TFilterArt::IDListe, false, noxGlobals->VTFilmlager);
  // Keeps the depot out of the generic clause; GetSQLWhere fetches its FilterSQL and passes it on
  // separately.
  eDelivery->Kriterium()->AutoGetSQLWhere = false;
}

void TFilmFilterForm2::AddFassungen(QTreeWidgetItem* root)
{
  TFilterTreeItem* gruppe = AddGruppe(root, QStringLiteral("Fassung"));
  // The ids come from the position in the table: "Deutsch" gets 20010 and "Blu-Ray" 20019. An
  // entry inserted in the middle would shift the ids after it, and an eleventh would collide with
  // Kategorie1 at 20020.
  int gid = FilmFilterID::FassungErste;
  for (const TFassung& fassung : fassungen)
    AddKriterium(gruppe, QString::fromUtf8(fassung.Caption), gid++, QString::fromLatin1(fassung.Feld), QString(),
                 TFilterArt::JaNein);
}

void TFilmFilterForm2::AddKategorien(QTreeWidgetItem* root)
{
  TFilterTreeItem* gruppe = AddGruppe(root, QStringLiteral("Kategorie"));
  // The four categories fill 20020 to 20023; a fifth would run into 20024, the id of EDelivery.
  AddKategorieKriterien(gruppe, FilmFilterID::Kategorie1, 4, QStringLiteral("FilmID"), 1);
}

QString TFilmFilterForm2::GetSQLWhere()
{
  const TFilterTreeItem* eDelivery = FindKriteriumNode(FilmFilterID::EDelivery);
  return ComposeFilmSQLWhere(TFilterForm::GetSQLWhere(), eDelivery ? eDelivery->Kriterium()->FilterSQL : QString(),
                             fPermittedVerleihIDs);
}
