// The contact filter dialog against a small network of its own: every criterion alone and the role
// flags either way return the contacts that hold the roles, an operator category without operators
// matches nothing, and a typed mail address with an apostrophe reaches the condition quoted.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "masterdata/KontaktFilterUnit.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtSql/QSqlQuery>
#include <QtWidgets/QTreeWidget>

#include <vector>

namespace kontakt_filter_form_test {

// The criteria are named unqualified throughout; the directive inside a namespace of this file's own
// keeps them from the files compiled after it in one unity batch.
using namespace KontaktFilterID;

// Two chains, three operators, four cinemas and twelve contacts 901 to 912, each role held by
// contacts of its own so that a wrong column shows:
//   chain 901 (office 901, general 902; 901 is also listed among its contacts), chain 902 (none)
//   operator 901 in chain 901: office 903, accounting 904, marketing 905; category 90001
//   operator 902 in chain 901: social media 906, external dispatch 907
//   operator 903 in chain 902: office 912
//   cinema 901 of operator 901: office 908, dispatch 909; district 901, town 901, size 1, class 1, programme 1
//   cinema 902 of operator 902: office and dispatch 910; district 902, town 902, size 2, class 2, programme 2
//   cinema 903 of operator 903: dispatch 909; town 901, class 2, programme 1
//   cinema 904 of operator 903: office 912; town 902, class 1, programme 2
//   contact 911 holds no role and has the address o'brien@kino.example
const char* const fixture[] = {
    "INSERT INTO Kontakt (KontaktID, Kontakt, eMail) SELECT n, 'Fixkontakt ' || n, 'k' || n || '@fix.example' "
    "FROM generate_series(901, 912) n",
    "UPDATE Kontakt SET eMail = 'o''brien@kino.example' WHERE KontaktID = 911",
    "INSERT INTO Bezirk (BezirkID, Bezirk, FilmlagerID, VerleihlandID) VALUES (901, 'Fixbezirk A', 1, 1), "
    "(902, 'Fixbezirk B', 1, 1)",
    "INSERT INTO Ort (OrtID, Ort, BezirkID, OrtartID) VALUES (901, 'Fixort A', 901, 1), (902, 'Fixort B', 902, 2)",
    "INSERT INTO Adresse (AdresseID, Strasse, OrtID) VALUES (901, 'Fixweg 1', 901), (902, 'Fixweg 2', 902)",
    "INSERT INTO Konzern (KonzernID, Konzern, KontaktID, SonstigerKontaktID) VALUES (901, 'Fix Nordkette', 901, 902), "
    "(902, 'Fix Südkette', 0, 0)",
    "INSERT INTO KonzernKontakt (KonzernID, KontaktID) VALUES (901, 901)",
    "INSERT INTO Betreiber (BetreiberID, Betreiber, KonzernID, KontaktID, BuHKontaktID, MarketingKontaktID, "
    "SocialKontaktID, DispoExternKontaktID) VALUES (901, 'Fix Betreiber A', 901, 903, 904, 905, 0, 0), "
    "(902, 'Fix Betreiber B', 901, 0, 0, 0, 906, 907), (903, 'Fix Betreiber C', 902, 912, 0, 0, 0, 0)",
    "INSERT INTO Theater (TheaterID, Theater, BetreiberID, KontaktID, DispoKontaktID, AdresseID, "
    "KlassifizierungID, ProgrammID) VALUES (901, 'Fix Kino 1', 901, 908, 909, 901, 1, 1), "
    "(902, 'Fix Kino 2', 902, 910, 910, 902, 2, 2), (903, 'Fix Kino 3', 903, 0, 909, 901, 2, 1), "
    "(904, 'Fix Kino 4', 903, 912, 0, 902, 1, 2)",
    "INSERT INTO Kategorie (KategorieID, Kategorie, KategorienGruppeID) VALUES (90001, 'Fix Betreiberkategorie', 4), "
    "(90002, 'Fix leere Kategorie', 4)",
    "INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID) VALUES (90001, 901)",
};

struct TWahl
{
  int GID;
  const char* Operator; // "=" or "<>"
  const char* Text;     // what the tree shows
  const char* Value;    // the id, "1"/"0" for flags, the typed text for the mail address
};

TFilterAuswahl Auswahl(const TWahl& wahl)
{
  TFilterAuswahl auswahl;
  auswahl.OperatorToken = QString::fromLatin1(wahl.Operator);
  auswahl.Text = QString::fromUtf8(wahl.Text);
  auswahl.Value = QString::fromUtf8(wahl.Value);
  return auswahl;
}

QString Ids(std::initializer_list<int> ids)
{
  QStringList list;
  for (const int id : ids)
    list << QString::number(id);
  return list.join(QLatin1Char(','));
}

const QString alleFixKontakte = Ids({901, 902, 903, 904, 905, 906, 907, 908, 909, 910, 911, 912});

class TKontaktFilterTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    for (const char* sql : fixture)
      ExecSQLCommand(QString::fromUtf8(sql));
    fForm = std::make_unique<TKontaktFilterForm>();
  }
  void TearDown() override
  {
    fForm.reset();
    TDatabaseTest::TearDown();
  }

  void Choose(const std::vector<TWahl>& wahlen)
  {
    fForm->AllesNeu();
    for (const TWahl& wahl : wahlen) {
      TFilterTreeItem* node = fForm->FindKriteriumNode(wahl.GID);
      ASSERT_NE(node, nullptr) << wahl.GID;
      fForm->AddAuswahl(node, Auswahl(wahl));
    }
  }

  // The fixture's contacts that the clause lets through, ascending.
  static QString Found(const QString& where)
  {
    return ExecSQLString(QStringLiteral("SELECT string_agg(KontaktID::text, ',' ORDER BY KontaktID) FROM Kontakt")
                         + where + QStringLiteral(" AND KontaktID BETWEEN 901 AND 999"));
  }

  std::unique_ptr<TKontaktFilterForm> fForm;
};

struct TFall
{
  const char* Name;
  std::vector<TWahl> Wahlen;
  QString Erwartet;
};

TEST_F(TKontaktFilterTest, EachCriterionFindsTheContactsHoldingRolesThere)
{
  const TFall faelle[] = {
      {"Kontakt", {{Kontakt, "=", "Fixkontakt 905", "905"}}, Ids({905})},
      {"Kontakt ungleich",
       {{Kontakt, "<>", "Fixkontakt 905", "905"}},
       Ids({901, 902, 903, 904, 906, 907, 908, 909, 910, 911, 912})},
      {"E-Mail mit Platzhalter",
       {{EMail, "=", "k90_@fix.example", "k90_@fix.example"}},
       Ids({901, 902, 903, 904, 905, 906, 907, 908, 909})},
      // every cinema and operator role below the chain and its office, not its general contact
      {"Konzern", {{Konzern, "=", "Fix Nordkette", "901"}}, Ids({901, 903, 904, 905, 906, 907, 908, 909, 910})},
      {"Konzern ohne Büro", {{Konzern, "=", "Fix Südkette", "902"}}, Ids({909, 912})},
      {"Betreiber", {{Betreiber, "=", "Fix Betreiber A", "901"}}, Ids({903, 904, 905, 908, 909})},
      {"Betreiber ungleich", {{Betreiber, "<>", "Fix Betreiber A", "901"}}, Ids({906, 907, 909, 910, 912})},
      // the operator roles only
      {"Betreiberkategorie", {{BetreiberKategorie1, "=", "Fix Betreiberkategorie", "90001"}}, Ids({903, 904, 905})},
      {"Betreiberkategorie ohne Betreiber", {{BetreiberKategorie2, "=", "Fix leere Kategorie", "90002"}}, QString()},
      {"Beide Betreiberkategorien",
       {{BetreiberKategorie1, "=", "Fix leere Kategorie", "90002"},
        {BetreiberKategorie2, "=", "Fix Betreiberkategorie", "90001"}},
       Ids({903, 904, 905})},
      {"Theater", {{TheaterName, "=", "Fix Kino 1", "901"}}, Ids({908, 909})},
      {"Theater-Bezirk", {{TheaterBezirk, "=", "Fixbezirk A", "901"}}, Ids({908, 909})},
      {"Theater-Ort", {{TheaterOrt, "=", "Fixort B", "902"}}, Ids({910, 912})},
      {"Klassifizierung", {{TheaterKlassifizierung, "=", "1", "1"}}, Ids({908, 909, 912})},
      {"Programm", {{TheaterProgramm, "=", "2", "2"}}, Ids({910, 912})},
      {"Konzern und Theaterkontakt",
       {{Konzern, "=", "Fix Nordkette", "901"}, {IstTheaterkontakt, "=", "Wahr", "1"}},
       Ids({908, 910})},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    Choose(fall.Wahlen);
    const QString where = fForm->GetSQLWhere();
    EXPECT_EQ(Found(where), fall.Erwartet) << where.toStdString();
    EXPECT_EQ(fForm->FSQLWhere, where);
    EXPECT_FALSE(where.contains(QStringLiteral("IN ()")));
  }
}

// The size is the town's, which the cinema view names OrtartID.
TEST_F(TKontaktFilterTest, TownSizeFindsTheContactsOfCinemasInTownsOfThatSize)
{
  Choose({{TheaterGroesse, "=", "2", "2"}});
  EXPECT_EQ(Found(fForm->GetSQLWhere()), Ids({910, 912}));
}

TEST_F(TKontaktFilterTest, RoleFlagsFindHoldersOrAllOthers)
{
  const struct
  {
    int GID;
    QString Inhaber; // the fixture's contacts that hold the role
  } flags[] = {
      {IstKonzernbuerokontakt, Ids({901})},
      // the chain's own office contact, though listed among its contacts, is no general contact
      {IstKonzernkontaktAllgemein, Ids({902})},
      {IstBetreiberkontakt, Ids({903, 912})},
      {IstBuchhaltungskontakt, Ids({904})},
      {IstExternerDispokontakt, Ids({907})},
      {IstMarketingkontakt, Ids({905})},
      {IstSocialMediaKontakt, Ids({906})},
      {IstTheaterkontakt, Ids({908, 910, 912})},
      {IstDispokontakt, Ids({909, 910})},
  };
  for (const auto& flag : flags) {
    SCOPED_TRACE(flag.GID);
    Choose({{flag.GID, "=", "Wahr", "1"}});
    EXPECT_EQ(Found(fForm->GetSQLWhere()), flag.Inhaber);

    Choose({{flag.GID, "=", "Falsch", "0"}});
    QStringList andere = alleFixKontakte.split(QLatin1Char(','));
    for (const QString& inhaber : flag.Inhaber.split(QLatin1Char(',')))
      andere.removeAll(inhaber);
    EXPECT_EQ(Found(fForm->GetSQLWhere()), andere.join(QLatin1Char(',')));
  }
}

TEST_F(TKontaktFilterTest, MailAddressWithApostropheIsQuoted)
{
  Choose({{EMail, "=", "o'brien@kino.example", "o'brien@kino.example"}});
  const QString where = fForm->GetSQLWhere();
  EXPECT_TRUE(where.contains(QStringLiteral("'o''brien@kino.example'"))) << where.toStdString();
  EXPECT_EQ(Found(where), Ids({911}));
}

TEST_F(TKontaktFilterTest, NothingChosenPassesEveryContact)
{
  EXPECT_EQ(fForm->GetSQLWhere(), QStringLiteral(" WHERE (KontaktID > 0 )"));
  EXPECT_EQ(Found(fForm->GetSQLWhere()), alleFixKontakte);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Kontakt") + fForm->GetSQLWhere()),
            ExecSQLInt(QStringLiteral("SELECT count(*) FROM Kontakt WHERE KontaktID > 0")));
}

// Without a window: categories that hold no operator give no match, never an empty id list.
TEST(KontaktFilterComposition, OperatorCategoriesWithoutOperatorsMatchNothing)
{
  const TKontaktFilterBedingungen bedingungen{
      {BetreiberKategorie1, QStringLiteral("BetreiberID IN (SELECT ZuordnungID FROM KategorieZuordnung "
                                           "WHERE KategorieID IN (90002))")}};
  const QString keine = ComposeKontaktSQLWhere(bedingungen, QString());
  EXPECT_EQ(keine, QStringLiteral(" WHERE (KontaktID > 0 AND (1=0) )"));
  const QString zwei = ComposeKontaktSQLWhere(bedingungen, QStringLiteral("4,7"));
  EXPECT_TRUE(zwei.contains(QStringLiteral("KontaktID IN (SELECT SocialKontaktID FROM Betreiber "
                                           "WHERE BetreiberID IN (4,7))")));
  EXPECT_FALSE(zwei.contains(QStringLiteral("Theater")));
  EXPECT_EQ(ComposeKontaktSQLWhere({}, std::nullopt), QStringLiteral(" WHERE (KontaktID > 0 )"));
}

TEST_F(TKontaktFilterTest, TreeAndPicture)
{
  QTreeWidget* tree = fForm->TreeView();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  QStringList top;
  for (int i = 0; i < root->childCount(); ++i)
    top << root->child(i)->text(0);
  EXPECT_EQ(top, (QStringList{QStringLiteral("Betreiber"), QStringLiteral("Theater"), QStringLiteral("Funktion"),
                              QStringLiteral("Kontakt"), QStringLiteral("E-Mail"), QStringLiteral("Konzern")}));
  EXPECT_EQ(fForm->Kriterien().size(), 21);
  EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Kontakt"));
  EXPECT_EQ(tree->currentItem(), root);

  Choose({{Betreiber, "=", "Fix Betreiber A", "901"}, {IstDispokontakt, "=", "Falsch", "0"}});
  tree->expandAll();
  fForm->resize(640, 520);
  fForm->show();
  tree->setCurrentItem(fForm->FindKriteriumNode(Betreiber));
  TPictures pictures;
  const QImage picture = pictures.Take(*fForm, QStringLiteral("KontaktFilter.png"));
  ExpectSeen(tree, picture);
  KeepScreenshot(picture, QStringLiteral("filters-kontakt.png"));
  fForm->hide();
}

} // namespace kontakt_filter_form_test
