// The chain, operator and cinema filter: every criterion alone against a small network of two chains,
// three operators and five cinemas, with the three lists read as the network browser reads them; the
// composition without a window; the dialog's levels and keys.

#include "masterdata/KonzernFilterUnit.h"

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/filter/FilterSQL.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

using TIDs = std::set<int>;

// Chains A 9101, B 9102. Operators a1 9201 and a2 9202 of A, b1 9203 of B. Cinemas 9301 and 9302 of
// a1, 9303 of a2, 9304 and 9305 of b1. Districts 9401 (Germany) and 9402 (Austria); towns 9411 and
// 9412 in 9401, 9413 in 9402. Operators live in 9411 (a1), 9413 (a2), 9412 (b1); cinemas in 9411,
// 9412, 9413, 9411, 9413.
const char* const kNetz[] = {
    "INSERT INTO Bundesland (BundeslandID, Bundesland) VALUES (9501, 'Land Eins'), (9502, 'Land Zwei')",
    "INSERT INTO Ortart (OrtartID, Ortart) VALUES (9601, 'Kleinstadt'), (9602, 'Großstadt')",
    "INSERT INTO Status (StatusID, Bezeichnung) VALUES (9701, 'Aktiv'), (9702, 'Ruhend')",
    "INSERT INTO Programm (ProgrammID, Programm) VALUES (9801, 'Arthouse')",
    "INSERT INTO Klassifizierung (KlassifizierungID, Klassifizierung, Kurzname) VALUES (9851, 'A', 'A'), "
    "(9852, 'B', 'B')",
    "INSERT INTO Bearbeiter (BearbeiterID, Bearbeiter) VALUES (9901, 'Anna'), (9902, 'Bernd')",
    "INSERT INTO VPFFirma (VPFFirmaID, VPFFirma) VALUES (9951, 'VPF Eins')",
    "INSERT INTO Filmlager (FilmlagerID, Filmlager) VALUES (9961, 'Lager Nord'), (9962, 'Lager Süd')",
    "INSERT INTO Bezirk (BezirkID, Bezirk, VerleihlandID) VALUES (9401, 'Nord', 1), (9402, 'Alpen', 2)",
    "INSERT INTO Ort (OrtID, Ort, BezirkID, BundeslandID, OrtartID) VALUES (9411, 'Nordstadt', 9401, 9501, 9601), "
    "(9412, 'Westdorf', 9401, 9502, 9601), (9413, 'Bergstadt', 9402, 9501, 9602)",
    "INSERT INTO Adresse (AdresseID, Strasse, PLZ, OrtID, Land) VALUES (9431, 'a1', '1', 9411, ''), "
    "(9432, 'a2', '1', 9413, ''), (9433, 'b1', '1', 9412, ''), (9441, 't1', '1', 9411, ''), "
    "(9442, 't2', '1', 9412, ''), (9443, 't3', '1', 9413, ''), (9444, 't4', '1', 9411, ''), "
    "(9445, 't5', '1', 9413, '')",
    "INSERT INTO Kontakt (KontaktID, Kontakt) VALUES (9451, 'Frau Cäsar'), (9452, 'Dispo Nord'), (9453, 'Büro')",
    "INSERT INTO Konzern (KonzernID, Konzern) VALUES (9101, 'Kette A'), (9102, 'Kette B')",
    "INSERT INTO Betreiber (BetreiberID, Betreiber, KonzernID, AdresseID, BetreiberNr, Kundennummer, StatusID, "
    "Einzugsermaechtigung, Gesperrt, Mahnsperre, MarketingKontaktID) VALUES "
    "(9201, 'Betreiber a1', 9101, 9431, 501, 601, 9701, 1, 0, 2, 0), "
    "(9202, 'Betreiber a2', 9101, 9432, 502, 602, 9702, 0, 1, 0, 9451), "
    "(9203, 'Betreiber b1', 9102, 9433, 503, 603, 9702, 0, 0, 1, 0)",
    "INSERT INTO Theater (TheaterID, Theater, BetreiberID, AdresseID, KontaktID, DispoKontaktID, KlassifizierungID, "
    "ProgrammID, StatusID, BearbeiterID, FFANr, EDINr, VPFFirmaID, AbspielringNr, Liefersperre, Mahnsperre, "
    "Geschlossen, Vorkasse) VALUES "
    "(9301, 'Kino 1', 9201, 9441, 9451, 9452, 9851, 9801, 9701, 9901, 97001, 98001, 9951, 11, 1, 0, 0, 0), "
    "(9302, 'Kino 2', 9201, 9442, 9453, 9452, 9852, 0, 9702, 9902, 97002, 98002, 0, 0, 0, 1, 0, 0), "
    "(9303, 'Kino 3', 9202, 9443, 9453, 9451, 9851, 9801, 9702, 9901, 97003, 98003, 9951, 12, 0, 0, 1, 0), "
    "(9304, 'Kino 4', 9203, 9444, 9453, 9453, 9852, 9801, 9701, 9902, 97004, 98004, 0, 11, 0, 0, 0, 0), "
    "(9305, 'Kino 5', 9203, 9445, 9453, 9453, 9851, 0, 9702, 9902, 97005, 98005, 9951, 0, 0, 0, 0, 1)",
    // The film row (Modus 0) carries a film's key that happens to equal cinema 9302's.
    "INSERT INTO EDelivery (Modus, ExtID, FilmlagerID) VALUES (1, 9301, 9961), (1, 9304, 9962), (1, 9305, 9961), "
    "(1, 9305, 9962), (0, 9302, 9962)",
    "INSERT INTO Kategorie (KategorieID, Kategorie, KategorienGruppeID) VALUES (99001, 'Kette', 3), "
    "(99002, 'Betreiber', 4), (99003, 'Theater', 5), (99004, 'Ort', 2)",
    "INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID) VALUES (99001, 9102), (99002, 9201), (99003, 9303), "
    "(99003, 9304), (99004, 9412)",
};

// These three sets name the chains, operators and cinemas that kNetz inserts. Liste cuts what it
// reads down to them, so a row added to kNetz shows up in a result only once its id is added here
// too.
const TIDs kKetten{9101, 9102};
const TIDs kBetreiber{9201, 9202, 9203};
const TIDs kKinos{9301, 9302, 9303, 9304, 9305};

// The lists as the network browser reads them from the database when a filter is set.
const QString kKonzernListe = QStringLiteral("SELECT KonzernID ID, Konzern Bezeichnung, Konzern, Ort FROM qryKonzern ");
// Liste relies on two things in each of these selects: the id is the first column, and an alias
// Bezeichnung exists for the ORDER BY it appends.
const QString kBetreiberListe =
    QStringLiteral("SELECT BetreiberID ID, Betreiber || ' ¦ ' || Ort Bezeichnung, Betreiber, KonzernID, Ort "
                   "FROM qryBetreiber ");
// The clause is appended straight after the view's name, so its conditions can use only columns of
// qryTheater or subqueries of their own.
const QString kTheaterListe =
    QStringLiteral("SELECT TheaterID ID, Theater || ' ¦ ' || Ort Bezeichnung, BetreiberID, KonzernID, Ort, Theater "
                   "FROM qryTheater ");

// The ids of the fixture's rows the list shows (the demo network is left out).
TIDs Liste(const QString& select, const QString& where, const TIDs& fixture)
{
  // The result is a set, so the reading order is lost. The ORDER BY is still sent because the
  // browser's statement has one, and the clause must also be valid in front of it.
  TIDs ids;
  QSqlQuery query = noxGlobals->Run(select + where + QStringLiteral(" ORDER BY Bezeichnung "));
  // Rows outside the fixture are skipped without failing, since the demo network may match a
  // criterion as well. A fixture row that is wrongly present or wrongly missing still changes the
  // result.
  while (query.next())
    if (fixture.count(query.value(0).toInt()))
      ids.insert(query.value(0).toInt());
  return ids;
}

// Two sets are equal exactly when their texts are, because a set iterates in ascending order.
// Comparing texts makes a failure print both id lists, such as {9101,9102} against {9101}; an
// empty set gives {}.
std::string Text(const TIDs& ids)
{
  std::string text;
  for (int id : ids)
    text += (text.empty() ? "" : ",") + std::to_string(id);
  return "{" + text + "}";
}

// ---- every criterion alone ---------------------------------------------------------------------------

struct TWahl
{
  // Goes unchanged into the selection's OperatorToken.
  const char* Operator; // "=" or "<>"
  const char* Wert;     // an id, or "1"/"0" for yes/no
};

// One selection on one criterion and the fixture ids each of the three lists must then show. An
// expected set names the whole result, so ids that are not listed must be absent.
struct TKriteriumFall
{
  // The number by which FindKriteriumNode finds the criterion in the dialog's tree; it is the
  // criterion's GUID.
  int GID;
  // Several entries are put under the same node before the clauses are composed, so they test one
  // combined condition and not one after the other.
  std::vector<TWahl> Wahl;
  TIDs Ketten;
  TIDs Betreiber;
  TIDs Kinos;
};

// A condition on one level carries over to the others. With 30005 = 9401 the operators' towns
// count: a1 in 9411 and b1 in 9412 lie in that district, so all their cinemas stay, even 9305,
// whose own town 9413 is in district 9402. With 30011 = 9401 the cinemas' towns count: 9301, 9302
// and 9304 stay, 9305 goes, and operators and chains follow from the cinemas left. A new criterion
// in the tree needs a row here, or the completeness test below fails.
const TKriteriumFall kFaelle[] = {
    {30001, {{"=", "9102"}}, {9102}, {9203}, {9304, 9305}},
    {30002, {{"=", "9202"}}, {9101}, {9202}, {9303}},
    // the operator's numbers are not on the cinema's row
    {30003, {{"=", "503"}}, {9102}, {9203}, {9304, 9305}},
    {30004, {{"=", "601"}}, {9101}, {9201}, {9301, 9302}},
    {30046, {{"=", "2"}}, {9101}, {9202}, {9303}},
    {30005, {{"=", "9401"}}, {9101, 9102}, {9201, 9203}, {9301, 9302, 9304, 9305}},
    // chosen and excluded at once: the condition holds two parts joined with OR
    {30005, {{"=", "9402"}, {"<>", "9401"}}, {9101}, {9202}, {9303}},
    // a cinema meets an operator's town or status only through its own operator
    {30006, {{"=", "9412"}}, {9102}, {9203}, {9304, 9305}},
    {30007, {{"=", "9701"}}, {9101}, {9201}, {9301, 9302}},
    {30043, {{"=", "1"}}, {9101}, {9201}, {9301, 9302}},
    {30008, {{"=", "1"}}, {9101}, {9202}, {9303}},
    {30009, {{"=", "1"}}, {9102}, {9203}, {9304, 9305}},
    {30010, {{"=", "9303"}}, {9101}, {9202}, {9303}},
    {30047, {{"=", "2"}}, {9101, 9102}, {9202, 9203}, {9303, 9305}},
    {30042, {{"=", "9502"}}, {9101}, {9201}, {9302}},
    {30011, {{"=", "9401"}}, {9101, 9102}, {9201, 9203}, {9301, 9302, 9304}},
    {30013, {{"=", "9852"}}, {9101, 9102}, {9201, 9203}, {9302, 9304}},
    {30040, {{"=", "9411"}}, {9101, 9102}, {9201, 9203}, {9301, 9304}},
    {30012, {{"=", "9602"}}, {9101, 9102}, {9202, 9203}, {9303, 9305}},
    {30014, {{"=", "9801"}}, {9101, 9102}, {9201, 9202, 9203}, {9301, 9303, 9304}},
    {30015, {{"=", "9701"}}, {9101, 9102}, {9201, 9203}, {9301, 9304}},
    {30016, {{"=", "9901"}}, {9101}, {9201, 9202}, {9301, 9303}},
    {30041, {{"=", "97005"}}, {9102}, {9203}, {9305}},
    {30017, {{"=", "98002"}}, {9101}, {9201}, {9302}},
    {30038, {{"=", "9951"}}, {9101, 9102}, {9201, 9202, 9203}, {9301, 9303, 9305}},
    {30045, {{"=", "9962"}}, {9102}, {9203}, {9304, 9305}},
    // a film's depot row never counts for a cinema, also with two parts joined with OR
    {30045, {{"=", "9961"}, {"<>", "9961"}}, {9101, 9102}, {9201, 9203}, {9301, 9304, 9305}},
    {30022, {{"=", "12"}}, {9101}, {9202}, {9303}},
    {30019, {{"=", "1"}}, {9101}, {9201}, {9301}},
    {30020, {{"=", "1"}}, {9101}, {9202}, {9303}},
    {30021, {{"=", "1"}}, {9102}, {9203}, {9305}},
    {30018, {{"=", "1"}}, {9101}, {9201}, {9302}},
    // the contact as office or booking contact of a cinema, in any role of an operator; chains stay
    {30023, {{"=", "9451"}}, {9101, 9102}, {9202}, {9301, 9303}},
    {30023, {{"<>", "9451"}}, {9101, 9102}, {9201, 9203}, {9302, 9304, 9305}},
    {30024, {{"=", "99001"}}, {9102}, {9203}, {9304, 9305}},
    {30025, {{"=", "99001"}}, {9102}, {9203}, {9304, 9305}},
    {30026, {{"=", "99001"}}, {9102}, {9203}, {9304, 9305}},
    {30027, {{"=", "99001"}}, {9102}, {9203}, {9304, 9305}},
    {30028, {{"=", "99002"}}, {9101}, {9201}, {9301, 9302}},
    {30029, {{"=", "99002"}}, {9101}, {9201}, {9301, 9302}},
    {30030, {{"=", "99002"}}, {9101}, {9201}, {9301, 9302}},
    {30031, {{"=", "99002"}}, {9101}, {9201}, {9301, 9302}},
    {30032, {{"=", "99003"}}, {9101, 9102}, {9202, 9203}, {9303, 9304}},
    {30033, {{"=", "99003"}}, {9101, 9102}, {9202, 9203}, {9303, 9304}},
    {30034, {{"=", "99003"}}, {9101, 9102}, {9202, 9203}, {9303, 9304}},
    {30035, {{"=", "99003"}}, {9101, 9102}, {9202, 9203}, {9303, 9304}},
    // operators and chains follow the towns of their cinemas
    {30036, {{"=", "99004"}}, {9101}, {9201}, {9302}},
    {30037, {{"=", "99004"}}, {9101}, {9201}, {9302}},
};

// Gives each test the network in the database and in the in-memory tables from which the dialog's
// value lists come. Tests that need neither use plain TEST with KonzernFilterWhereTest.
class TKonzernFilterTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // The statements run in array order, and a row's keys within the network refer to rows
    // inserted before it: districts, then towns, addresses, operators, cinemas. Keep that order
    // when adding rows. The texts hold umlauts, hence fromUtf8.
    for (const char* sql : kNetz)
      noxGlobals->Run(QString::fromUtf8(sql));
    fCaches = std::make_unique<TVirtualTableData>(Session());
    fCaches->SetConnection(&Session());
    // Preloading comes after the inserts so that the in-memory copy contains the fixture's rows.
    // The other way round, the town 9413 would be missing from the value list that the Ctrl+Enter
    // test searches.
    fCaches->Preload(nullptr);
  }
  void TearDown() override
  {
    // The tables were given the session's address in SetUp, so they are released before the base
    // class takes its own part down.
    fCaches.reset();
    TDatabaseTest::TearDown();
  }

  // Collects the pointers to the dialog's criteria in the list type KonzernFilterWhere takes. The
  // criteria still belong to the form, so the list may not outlive it. Criteria with nothing
  // chosen are included, which means that a case also checks that they add no restriction.
  static QList<const TFilterKriterium*> Kriterien(const TFilterForm& form)
  {
    QList<const TFilterKriterium*> list;
    for (const TFilterKriterium* k : form.Kriterien())
      list << k;
    return list;
  }

  // Runs the three clauses against the database and compares the ids, so the tests depend on what
  // a clause selects and not on how it is worded.
  static void ExpectListen(const TKonzernFilterWhere& where, const TIDs& ketten, const TIDs& betreiber,
                           const TIDs& kinos)
  {
    // Puts the three clauses into the message of a failing comparison, where they can be copied
    // and run by hand.
    SCOPED_TRACE(where.Konzern.toStdString() + "\n" + where.Betreiber.toStdString() + "\n"
                 + where.Theater.toStdString());
    // EXPECT and not ASSERT: a wrong chain list does not hide what the operator and cinema lists
    // show.
    EXPECT_EQ(Text(Liste(kKonzernListe, where.Konzern, kKetten)), Text(ketten)) << "chains";
    EXPECT_EQ(Text(Liste(kBetreiberListe, where.Betreiber, kBetreiber)), Text(betreiber)) << "operators";
    EXPECT_EQ(Text(Liste(kTheaterListe, where.Theater, kKinos)), Text(kinos)) << "cinemas";
  }

  std::unique_ptr<TVirtualTableData> fCaches;
};

// The criteria are the dialog's own, so their fields and kinds are those the user gets; the
// composition itself runs without showing anything.
TEST_F(TKonzernFilterTest, EveryCriterionAloneRestrictsAllThreeLists)
{
  // One form serves the whole table, so each case must leave the tree without selections for the
  // next one.
  TKonzernFilterForm form;
  for (const TKriteriumFall& fall : kFaelle) {
    SCOPED_TRACE(fall.GID);
    TFilterTreeItem* node = form.FindKriteriumNode(fall.GID);
    // The node is dereferenced below, so an unknown number ends the test here.
    ASSERT_NE(node, nullptr);
    // Remembers the items AddAuswahl returns so that exactly these can be removed after the
    // comparison.
    std::vector<QTreeWidgetItem*> auswahl;
    for (const TWahl& wahl : fall.Wahl) {
      TFilterAuswahl a;
      // The field name comes from the dialog's criterion and not from the table, so a wrong field
      // in the dialog shows up as a wrong or failing list.
      a.Feldname = node->Kriterium()->Feldname;
      a.OperatorToken = QString::fromLatin1(wahl.Operator);
      a.Value = QString::fromLatin1(wahl.Wert);
      a.Text = a.Value;
      auswahl.push_back(form.AddAuswahl(node, a));
    }
    // An ENoxError from composing or reading is turned into a failure of this case alone. The
    // removal below is still reached and the remaining cases run. The trace with the clauses is
    // gone by then, but the one with the criterion's number still applies.
    try {
      ExpectListen(KonzernFilterWhere(Kriterien(form)), fall.Ketten, fall.Betreiber, fall.Kinos);
    } catch (const ENoxError& e) {
      ADD_FAILURE() << e.what();
    }
    // Without this the next case would be combined with the conditions of this one.
    for (QTreeWidgetItem* a : auswahl)
      form.RemoveAuswahl(a);
  }
}

// Compares three sets of criterion numbers: those in the dialog's tree, those the composition
// handles and those in kFaelle. Adding or removing a criterion in one place alone fails here.
TEST_F(TKonzernFilterTest, EveryCriterionOfTheTreeIsComposedAndEveryCaseTested)
{
  TKonzernFilterForm form;
  std::set<int> baum;
  // insert reports false in second when the number is already in the set, which reveals a
  // criterion that stands twice in the tree.
  for (const TFilterKriterium* k : form.Kriterien())
    EXPECT_TRUE(baum.insert(k->GUID).second) << "twice in the tree: " << k->GUID;
  const QList<int> komposition = KonzernFilterKriterien();
  // Equality works in both directions: it catches a tree criterion the composition does not list
  // as well as a listed one the tree does not offer.
  EXPECT_EQ(baum, std::set<int>(komposition.begin(), komposition.end()));
  // Criteria with several cases, such as 30005, 30023 and 30045, count once here.
  std::set<int> getestet;
  for (const TKriteriumFall& fall : kFaelle)
    getestet.insert(fall.GID);
  EXPECT_EQ(getestet, baum);
}

// ---- the composition without a window -------------------------------------------------------------

TEST(TKonzernFilterWhereTest, NothingChosenKeepsOnlyTheNoneRowsOut)
{
  // Key 0 is the none row, so even an empty selection yields a condition. The blanks at both ends
  // belong to the result: the clause is glued between a select and an ORDER BY.
  const TKonzernFilterWhere where = KonzernFilterWhere({});
  EXPECT_EQ(where.Konzern, QStringLiteral(" WHERE KonzernID > 0 "));
  EXPECT_EQ(where.Betreiber, QStringLiteral(" WHERE BetreiberID > 0 "));
  EXPECT_EQ(where.Theater, QStringLiteral(" WHERE TheaterID > 0 "));
}

// A criterion built by hand, as a stored preset brings it back.
TFilterKriterium IDKriterium(int gid, const QString& feld)
{
  // The list of values to choose from stays empty, so the composition has to work from the
  // selection alone, which Waehle adds afterwards.
  return TFilterKriterium(gid, feld, QString(), TFilterDatenList(), std::nullopt, nullptr, TFilterArt::IDListe, nullptr,
                          false, false, false);
}

// Gives a criterion a single selection without any tree. The selection is a local object that ends
// with this call, so whatever KonzernFilterWhere needs later must already be in kriterium.
void Waehle(TFilterKriterium& kriterium, const QString& op, const QString& wert)
{
  TFilterAuswahl a;
  a.Feldname = kriterium.Feldname;
  a.OperatorToken = op;
  a.Value = wert;
  a.Text = wert;
  BuildKriteriumSQL(kriterium, {&a});
}

// With nothing but an excluded contact, the list of chosen ids is empty. Writing it out would give
// IN (), which standard SQL does not allow.
TEST(TKonzernFilterWhereTest, TheContactNeverTestsAnEmptyList)
{
  TFilterKriterium kontakt = IDKriterium(30023, QStringLiteral("KontaktID"));
  Waehle(kontakt, QStringLiteral("<>"), QStringLiteral("7"));
  const TKonzernFilterWhere where = KonzernFilterWhere({&kontakt});
  // The contact restricts operators and cinemas but not chains, as in the two cases for 30023 in
  // kFaelle.
  EXPECT_EQ(where.Konzern, QStringLiteral(" WHERE KonzernID > 0 "));
  for (const QString& clause : {where.Betreiber, where.Theater}) {
    // The search text does not match the wanted part, since NOT IN (7) has a number between its
    // brackets.
    EXPECT_FALSE(clause.contains(QStringLiteral("IN ()"))) << clause.toStdString();
    EXPECT_TRUE(clause.contains(QStringLiteral("NOT IN (7)"))) << clause.toStdString();
  }
}

// The town is passed first and the chain second, yet the chain's condition must come first in the
// clause. A fixed order gives the same selection the same text, whatever the order in which it was
// put together.
TEST(TKonzernFilterWhereTest, CriteriaAreAppendedInTheFixedOrderWhateverTheirOrderInTheList)
{
  TFilterKriterium ort = IDKriterium(30040, QStringLiteral("OrtID"));
  TFilterKriterium kette = IDKriterium(30001, QStringLiteral("KonzernID"));
  Waehle(ort, QStringLiteral("="), QStringLiteral("3"));
  Waehle(kette, QStringLiteral("="), QStringLiteral("5"));
  const TKonzernFilterWhere where = KonzernFilterWhere({&ort, &kette});
  EXPECT_EQ(where.Konzern, KonzernFilterWhere({&kette, &ort}).Konzern);
  EXPECT_LT(where.Konzern.indexOf(QStringLiteral("KonzernID IN (5)")), where.Konzern.indexOf(QStringLiteral("OrtID")));
}

// ---- the dialog -------------------------------------------------------------------------------------

TEST_F(TKonzernFilterTest, EachLevelShowsItsCaptionAndItsGroupWithTheCategoriesClosed)
{
  // The same form goes through the three levels, so a level must also be set up correctly when
  // another one was shown before.
  TKonzernFilterForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("KonzernFilterForm"));
  // Both arrays are indexed by level minus one: level 1 reads the chain's texts at index 0, level
  // 3 the cinema's at index 2.
  const char* captions[] = {"Filter: Konzern", "Filter: Betreiber", "Filter: Theater"};
  const char* gruppen[] = {"Konzern", "Betreiber", "Theater"};
  for (quint8 modus = 1; modus <= 3; ++modus) {
    SCOPED_TRACE(modus);
    form.SetModus(modus);
    form.show();
    // Lets the events that showing the dialog has queued run before caption and tree are looked
    // at.
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8(captions[modus - 1]));
    QTreeWidgetItem* current = form.TreeView()->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0), QString::fromUtf8(gruppen[modus - 1]));
    EXPECT_TRUE(current->isExpanded());
    // The iterator visits items at any depth, so category groups nested below another group are
    // checked as well.
    for (QTreeWidgetItemIterator it(form.TreeView()); *it; ++it) {
      const QString text = (*it)->text(0);
      if (text == QLatin1String("Kategorie") || text == QLatin1String("Theater - Kategorie")) {
        EXPECT_FALSE((*it)->isExpanded()) << text.toStdString();
      }
    }
    // Hidden again so that show() in the next round really shows the dialog anew and does not find
    // it visible already.
    form.hide();
  }
}

TEST_F(TKonzernFilterTest, OkWithNothingChosenGivesTheThreeUnfilteredClauses)
{
  TKonzernFilterForm form;
  form.SetModus(2);
  form.show();
  QApplication::processEvents();
  // The dialog was opened with show() and not exec(), so click() returns here once the button's
  // handler has run and the result can be read directly.
  form.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.SQLWhereKonzern(), QStringLiteral(" WHERE KonzernID > 0 "));
  EXPECT_EQ(form.SQLWhereBetreiber(), QStringLiteral(" WHERE BetreiberID > 0 "));
  EXPECT_EQ(form.SQLWhereTheater(), QStringLiteral(" WHERE TheaterID > 0 "));
  // The general clause stays empty; the filter hands its result over in the three separate
  // clauses.
  EXPECT_EQ(form.SQLWhere(), QString());
}

// Ctrl+Enter on a value adds it and confirms the dialog with the clauses of the new selection.
TEST_F(TKonzernFilterTest, CtrlEnterInTheValueListAddsAndFilters)
{
  TKonzernFilterForm form;
  form.SetModus(3);
  form.show();
  QApplication::processEvents();
  // Making the criterion current fills the list of values that is searched next.
  form.TreeView()->setCurrentItem(form.FindKriteriumNode(30040));
  auto* liste = form.findChild<QListWidget*>(QStringLiteral("DatenListBox"));
  ASSERT_NE(liste, nullptr);
  // The row is looked up by the id stored with the item, because its position depends on the other
  // towns in the list, those of the demo data included. It stays -1 when the town is missing, and
  // the check below then stops the test.
  int zeile = -1;
  for (int i = 0; i < liste->count(); ++i)
    if (liste->item(i)->data(Qt::UserRole).toInt() == 9413)
      zeile = i;
  ASSERT_GE(zeile, 0) << "the town list comes from the in-memory copy";
  EXPECT_EQ(liste->item(zeile)->text(), QStringLiteral("Bergstadt"));
  liste->setCurrentRow(zeile);
  // The key goes to the list itself, so its own handling of Ctrl+Enter is tested and not a
  // button's.
  liste->setFocus();
  QTest::keyClick(liste, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
  // Town 9413 holds the cinemas 9303 of a2 and 9305 of b1, hence both operators and both chains.
  // That b1 itself lives in 9412 makes no difference, since 30040 looks at the cinema's town.
  ExpectListen({form.SQLWhereKonzern(), form.SQLWhereBetreiber(), form.SQLWhereTheater()}, {9101, 9102}, {9202, 9203},
               {9303, 9305});
}

// Cinema 9303 has address 9443 in town 9413, so its entry reads Kino 3 | Bergstadt. The separator
// differs from the ¦ in the browser's lists.
TEST_F(TKonzernFilterTest, TheCinemaNamesShowTheirTown)
{
  TKonzernFilterForm form;
  const TFilterKriterium* namen = form.FindKriteriumNode(30010)->Kriterium();
  const auto kino = std::find_if(namen->DatenStringList.begin(), namen->DatenStringList.end(),
                                 [](const TFilterDatum& d) { return d.ID == 9303; });
  // Checked before the iterator is dereferenced in the next line.
  ASSERT_NE(kino, namen->DatenStringList.end());
  EXPECT_EQ(kino->Text, QStringLiteral("Kino 3 | Bergstadt"));
}

TEST_F(TKonzernFilterTest, Picture)
{
  TKonzernFilterForm form;
  form.SetModus(3);
  TPictures pictures;
  form.show();
  QApplication::processEvents();
  // Two towns under one criterion and a yes/no value under another, so that the picture shows both
  // a criterion with several values and selections in different groups.
  for (const auto& [gid, wert] : std::vector<std::pair<int, QString>>{
           {30040, QStringLiteral("9411")}, {30040, QStringLiteral("9413")}, {30019, QStringLiteral("1")}}) {
    TFilterTreeItem* node = form.FindKriteriumNode(gid);
    TFilterAuswahl a;
    a.Feldname = node->Kriterium()->Feldname;
    a.OperatorToken = QStringLiteral("=");
    a.Value = wert;
    // The selections are added directly and not picked from the value list, so the text a user
    // would see has to be supplied here.
    a.Text = gid == 30019 ? QStringLiteral("Wahr")
                          : (wert == QLatin1String("9411") ? QStringLiteral("Nordstadt") : QStringLiteral("Bergstadt"));
    form.AddAuswahl(node, a);
  }
  // Makes the town criterion current so that the value list beside the tree has content in the
  // picture.
  form.TreeView()->setCurrentItem(form.FindKriteriumNode(30040));
  const QImage picture = pictures.Take(form, QStringLiteral("network-konzernfilter.png"));
  KeepScreenshot(picture, QStringLiteral("network-konzernfilter.png"));
  // Checks the tree and the value list in the picture taken above, so both must be visible in it
  // and not merely exist as widgets.
  ExpectSeen(form.TreeView(), picture);
  ExpectSeen(form.findChild<QListWidget*>(QStringLiteral("DatenListBox")), picture);
}

} // namespace
