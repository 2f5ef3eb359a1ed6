// The film filter dialog over films of its own: each criterion alone finds the expected films, the
// e-delivery depot restricts through table EDelivery after the generic clause, and a restricted
// user's companies close the clause and the company and title lists.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "masterdata/FilmFilterFormUnit.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/SessionCaches.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtWidgets/QTreeWidget>

#include <vector>

namespace film_filter_form_test {

// The criteria are named unqualified throughout; the directive inside a namespace of this file's own
// keeps them from the files compiled after it in one unity batch.
using namespace FilmFilterID;

// Films 901 to 904 of companies 1 and 3. Depots: film 901 by depot 3, film 902 by depot 1; the
// cinema row (Modus 1) of depot 1 carries id 903, the id of a film without e-delivery.
const char* const fixture[] = {
    "INSERT INTO Film (FilmID, Titel, Kurztitel, Originaltitel, Beifilm, FilmNr, VerleihID, LandID, Laenge, "
    "Bundesstart, LizenzBis, Aktiv, FassungDeutsch, FassungOmU, FassungBluray, FassungDigital3D) VALUES "
    "(901, 'Fix Alpha', 'FixA', 'Alpha Original', 'Vorfilm X', 90901, 1, 1, 90, '2030-03-05', '2031-01-31', 1, 1, 0, "
    "0, 0), "
    "(902, 'Fix Beta', 'FixB', 'Beta Original', NULL, 90902, 3, 2, 120, '2030-04-10', NULL, 1, 0, 1, 1, 0), "
    "(903, 'Fix Gamma', 'FixG', 'Gamma Original', 'Vorfilm Y', 90903, 3, 1, 100, '2030-03-20', '2030-12-31', 0, 0, "
    "0, 0, 1), "
    "(904, 'Fix Delta', 'FixD', 'Delta Original', NULL, 90904, 1, 2, 80, NULL, NULL, 1, 0, 0, 0, 0)",
    "INSERT INTO EDelivery (Modus, ExtID, FilmlagerID) VALUES (0, 901, 3), (0, 902, 1), (1, 903, 1)",
    "INSERT INTO Kategorie (KategorieID, Kategorie, KategorienGruppeID) VALUES (90011, 'Fix Filmkategorie', 1)",
    "INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID) VALUES (90011, 904)",
};

struct TWahl
{
  int GID;
  const char* Operator;
  const char* Text;
  const char* Value;
};

QString Ids(std::initializer_list<int> ids)
{
  QStringList list;
  for (const int id : ids)
    list << QString::number(id);
  return list.join(QLatin1Char(','));
}

class TFilmFilterTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    for (const char* sql : fixture)
      ExecSQLCommand(QString::fromUtf8(sql));
    // the copies the company and title lists read, as the start-up builds them
    fCaches = LoadSessionCaches(Session());
    fForm = std::make_unique<TFilmFilterForm2>();
  }
  void TearDown() override
  {
    fForm.reset();
    fCaches.reset();
    TDatabaseTest::TearDown();
  }

  void Choose(const std::vector<TWahl>& wahlen)
  {
    fForm->AllesNeu();
    for (const TWahl& wahl : wahlen) {
      TFilterTreeItem* node = fForm->FindKriteriumNode(wahl.GID);
      ASSERT_NE(node, nullptr) << wahl.GID;
      TFilterAuswahl auswahl;
      auswahl.OperatorToken = QString::fromLatin1(wahl.Operator);
      auswahl.Text = QString::fromUtf8(wahl.Text);
      auswahl.Value = QString::fromUtf8(wahl.Value);
      auswahl.Feldname = node->Kriterium()->Feldname;
      fForm->AddAuswahl(node, auswahl);
    }
  }

  // The fixture's films that the clause lets through, as the film browser reads them.
  static QString Found(const QString& where)
  {
    return ExecSQLString(QStringLiteral("SELECT string_agg(FilmID::text, ',' ORDER BY FilmID) FROM qryFilm") + where
                         + QStringLiteral(" AND FilmID BETWEEN 901 AND 999"));
  }

  std::unique_ptr<TVirtualTableData> fCaches;
  std::unique_ptr<TFilmFilterForm2> fForm;
};

TEST_F(TFilmFilterTest, EachCriterionFindsItsFilms)
{
  const struct
  {
    const char* Name;
    std::vector<TWahl> Wahlen;
    QString Erwartet;
  } faelle[] = {
      {"Verleih", {{Verleih, "=", "Nordlicht", "3"}}, Ids({902, 903})},
      {"Titel", {{Titel, "=", "Fix Beta", "902"}}, Ids({902})},
      {"Kurztitel ungleich", {{Kurztitel, "<>", "FixB", "902"}}, Ids({901, 903, 904})},
      {"Originaltitel", {{Originaltitel, "=", "Gamma Original", "903"}}, Ids({903})},
      {"Beifilm", {{Beifilm, "=", "Vorfilm X", "901"}}, Ids({901})},
      {"Land", {{Land, "=", "2", "2"}}, Ids({902, 904})},
      {"Länge", {{Laenge, ">=", "100", "100"}}, Ids({902, 903})},
      {"Bundesstart", {{Bundesstart, "zw.", "01.03.2030 - 31.03.2030", "01.03.2030 - 31.03.2030"}}, Ids({901, 903})},
      {"Lizenz bis", {{LizenzBis, "<=", "31.12.2030", "31.12.2030"}}, Ids({903})},
      {"Aktiv", {{Aktiv, "=", "Falsch", "0"}}, Ids({903})},
      {"Deutsch", {{FassungErste, "=", "Wahr", "1"}}, Ids({901})},
      {"OmU", {{FassungErste + 1, "=", "Wahr", "1"}}, Ids({902})},
      {"Digital 3D", {{FassungErste + 7, "=", "Wahr", "1"}}, Ids({903})},
      {"Blu-Ray", {{FassungLetzte, "=", "Wahr", "1"}}, Ids({902})},
      {"Kategorie", {{Kategorie1 + 2, "=", "Fix Filmkategorie", "90011"}}, Ids({904})},
      {"eDelivery", {{EDelivery, "=", "Digitallager Wien", "3"}}, Ids({901})},
      {"eDelivery und Aktiv", {{EDelivery, "=", "Filmlager Nord", "1"}, {Aktiv, "=", "Wahr", "1"}}, Ids({902})},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    Choose(fall.Wahlen);
    const QString where = fForm->GetSQLWhere();
    EXPECT_EQ(Found(where), fall.Erwartet) << where.toStdString();
  }
}

// The depot is not compared on the film row: its condition follows the generic clause's closing
// parenthesis, bracketed, so that "ungleich" choices stay within the films' rows (Modus 0).
TEST_F(TFilmFilterTest, EDeliveryFollowsTheGenericClause)
{
  Choose({{EDelivery, "=", "Filmlager Süd", "2"}, {EDelivery, "<>", "Digitallager Wien", "3"}});
  const QString basis = fForm->TFilterForm::GetSQLWhere();
  EXPECT_EQ(basis, QStringLiteral(" WHERE (1=1 )"));
  const QString where = fForm->GetSQLWhere();
  const QString depot = fForm->FindKriteriumNode(EDelivery)->Kriterium()->FilterSQL;
  EXPECT_TRUE(depot.contains(QStringLiteral(" OR "))) << depot.toStdString();
  EXPECT_EQ(where, basis + QStringLiteral(" AND FilmID IN (SELECT ExtID FROM eDelivery WHERE Modus = 0 AND (") + depot
                       + QStringLiteral("))"));
  // film 903 has no e-delivery; only the cinema row with its id is outside depot 3
  EXPECT_EQ(Found(where), Ids({902}));
}

TEST_F(TFilmFilterTest, RestrictedUserFindsAndListsOnlyPermittedCompanies)
{
  Choose({{EDelivery, "=", "Filmlager Nord", "1"}, {Laenge, ">=", "80", "80"}});
  const QString basis = fForm->TFilterForm::GetSQLWhere();
  const QString eDelivery = fForm->FindKriteriumNode(EDelivery)->Kriterium()->FilterSQL;
  const QString where = ComposeFilmSQLWhere(basis, eDelivery, QStringLiteral("3"));
  EXPECT_TRUE(where.startsWith(basis));
  EXPECT_TRUE(where.endsWith(QStringLiteral(")) AND VerleihID IN(3)"))) << where.toStdString();
  EXPECT_EQ(Found(where), Ids({902}));
  EXPECT_EQ(Found(ComposeFilmSQLWhere(basis, QString(), QStringLiteral("3"))), Ids({902, 903}));
  // an unrestricted user gets no suffix
  EXPECT_EQ(fForm->GetSQLWhere(), ComposeFilmSQLWhere(basis, eDelivery, QString()));

  const auto liste = [](int gid, const QString& permitted, TnoxVirtualTable* cache) {
    TFilterKriterium k(gid, QStringLiteral("ID"), FilmFilterListSQL(gid, permitted), std::nullopt, std::nullopt,
                       nullptr, TFilterArt::IDListe, cache, false, false, false);
    QStringList texts;
    for (const TFilterDatum& d : k.DatenStringList)
      texts << d.Text;
    return texts;
  };
  EXPECT_EQ(liste(Verleih, QStringLiteral("3"), Session().VTVerleih), QStringList{QStringLiteral("Nordlicht")});
  const int filme3 = ExecSQLInt(QStringLiteral("SELECT count(*) FROM Film WHERE VerleihID = 3"));
  for (const int gid : {Titel, Kurztitel, Originaltitel, Beifilm}) {
    SCOPED_TRACE(gid);
    const QStringList titel = liste(gid, QStringLiteral("3"), Session().VTFilm);
    EXPECT_EQ(titel.size(), filme3);
    EXPECT_EQ(liste(gid, QString(), Session().VTFilm).size(), ExecSQLInt(QStringLiteral("SELECT count(*) FROM Film")));
  }
  EXPECT_TRUE(liste(Titel, QStringLiteral("3"), Session().VTFilm).contains(QStringLiteral("Fix Gamma")));
  EXPECT_FALSE(liste(Titel, QStringLiteral("3"), Session().VTFilm).contains(QStringLiteral("Fix Alpha")));
}

TEST_F(TFilmFilterTest, TreeAndPicture)
{
  QTreeWidget* tree = fForm->TreeView();
  QTreeWidgetItem* root = tree->topLevelItem(0);
  QStringList top;
  for (int i = 0; i < root->childCount(); ++i)
    top << root->child(i)->text(0);
  EXPECT_EQ(top, (QStringList{QStringLiteral("Verleih"), QStringLiteral("Titel"), QStringLiteral("Kurztitel"),
                              QStringLiteral("Originaltitel"), QStringLiteral("Beifilm"), QStringLiteral("Land"),
                              QStringLiteral("Länge"), QStringLiteral("Bundesstart"), QStringLiteral("Lizenz bis"),
                              QStringLiteral("Aktiv"), QStringLiteral("eDelivery"), QStringLiteral("Fassung"),
                              QStringLiteral("Kategorie")}));
  EXPECT_EQ(fForm->Kriterien().size(), 25);
  EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Film - Filterung"));
  EXPECT_EQ(tree->currentItem(), root);
  // the length list holds the fixture's lengths among the others
  const TFilterDatenList& laengen = fForm->FindKriteriumNode(Laenge)->Kriterium()->DatenStringList;
  EXPECT_TRUE(laengen.contains(TFilterDatum{QStringLiteral("120"), 120}));

  Choose({{Verleih, "=", "Nordlicht", "3"}, {EDelivery, "=", "Filmlager Nord", "1"}});
  tree->expandAll();
  fForm->resize(640, 520);
  fForm->show();
  tree->setCurrentItem(fForm->FindKriteriumNode(Verleih));
  TPictures pictures;
  const QImage picture = pictures.Take(*fForm, QStringLiteral("FilmFilter.png"));
  ExpectSeen(tree, picture);
  KeepScreenshot(picture, QStringLiteral("filters-film.png"));
  fForm->hide();
}

} // namespace film_filter_form_test
