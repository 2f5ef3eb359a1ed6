// "Reklameversand - Filter": its tree, every value list read on the server, and every criterion's
// clause run against qryReklameversand, as the dispatch window and the query engine run it.

#include "ReklameTestSupport.h"

#include "engagements/ReklameversandDisplayUnit.h"
#include "engagements/ReklameversandFilterFormUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"

#include <QtCore/QSet>
#include <QtWidgets/QTreeWidget>

namespace reklameversand_filter_test {

// The criteria are named unqualified throughout; the directive inside a namespace of this file's own
// keeps them from the files compiled after it in one unity batch.
using namespace ReklameversandFilterID;

// Sets up two dispatches that differ in everything the filter can ask for, so that a criterion has
// to pick exactly one of them. A is printed and belongs to the base fixture's film and cinema; B
// is unprinted and has a second film and cinema, which carry the newly made status, programme,
// classification, editor, town size and store.
class TReklameversandFilterTest : public TReklameTest
{
protected:
  void SetUp() override
  {
    TReklameTest::SetUp();
    Zweites = NewKino(NewLand(0));
    ZweiterFilm = Insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES "
                                        "('Zweiter Testfilm', 'Zweiter', 99002, 1) RETURNING FilmID"));
    Lager =
        Insert(QStringLiteral("INSERT INTO Filmlager (Filmlager) VALUES ('Reklamelager Test') RETURNING FilmlagerID"));
    // Only the second film gets the store, so a filter on it can find B alone.
    noxGlobals->Run(QStringLiteral("UPDATE Film SET ReklamelagerID = ? WHERE FilmID = ?"), {Lager, ZweiterFilm});
    StatusNr = Insert(QStringLiteral("INSERT INTO Status (Bezeichnung) VALUES ('Teststatus') RETURNING StatusID"));
    ProgrammNr = Insert(QStringLiteral("INSERT INTO Programm (Programm) VALUES ('Testprogramm') RETURNING ProgrammID"));
    Klasse =
        Insert(QStringLiteral("INSERT INTO Klassifizierung (Klassifizierung, Kurzname) VALUES ('Testklasse', 'TK') "
                              "RETURNING KlassifizierungID"));
    BearbeiterNr = Insert(QStringLiteral("INSERT INTO Bearbeiter (Bearbeiter, Aktiv) VALUES ('Test Bearbeiter', 1) "
                                         "RETURNING BearbeiterID"));
    Ortart = Insert(QStringLiteral("INSERT INTO Ortart (Ortart) VALUES ('Testgröße') RETURNING OrtartID"));
    // Only the second cinema gets these values; the first one keeps what NewKino gave it and must
    // not match.
    noxGlobals->Run(
        QStringLiteral("UPDATE Theater SET StatusID = ?, ProgrammID = ?, KlassifizierungID = ?, BearbeiterID = ? "
                       "WHERE TheaterID = ?"),
        {StatusNr, ProgrammNr, Klasse, BearbeiterNr, Zweites.TheaterID});
    ZweiterOrt = ExecSQL(QStringLiteral("SELECT OrtID FROM qryTheater WHERE TheaterID = ?"), {Zweites.TheaterID});
    // Town and district are read back from the new cinema. The criteria on them separate A from B
    // only because the two cinemas lie in different towns and districts.
    ZweiterBezirk = ExecSQL(QStringLiteral("SELECT BezirkID FROM Ort WHERE OrtID = ?"), {ZweiterOrt});
    noxGlobals->Run(QStringLiteral("UPDATE Ort SET OrtartID = ? WHERE OrtID = ?"), {Ortart, ZweiterOrt});
    A = Versand(0, Kino, QDate(2026, 1, 8), 0, true);
    // Inserted here because Versand always takes the fixture's film. Druckdatum is left out, so B
    // counts as not printed, and its date in February keeps it apart from A's in January.
    B = Insert(QStringLiteral("INSERT INTO Reklameversand (EinsatzID, FilmID, BetreiberID, TheaterID, Termin, Tage) "
                              "VALUES (0, ?, ?, ?, DATE '2026-02-10', 0) RETURNING ReklameversandID"),
               {ZweiterFilm, Zweites.BetreiberID, Zweites.TheaterID});
  }

  // Adds one selection to the criterion's node. Text and Value get the same string, so a key is
  // passed as its digits and a range as it is written. The ASSERT leaves only this helper.
  static void Waehlen(TReklameversandFilterForm& form, int gid, const QString& op, const QString& value)
  {
    TFilterTreeItem* node = form.FindKriteriumNode(gid);
    ASSERT_NE(node, nullptr) << gid;
    TFilterAuswahl auswahl;
    auswahl.OperatorToken = op;
    auswahl.Text = value;
    auswahl.Value = value;
    form.AddAuswahl(node, auswahl);
  }
  // Which of the two test dispatches the window lists with the clause.
  QSet<int> Treffer(const QString& where) const
  {
    QSet<int> ids;
    // Appends the clause to the window's own statement, so a column that does not fit that
    // statement fails here. The first column has to be the dispatch key, and rows other than A and
    // B are ignored because the database may hold more.
    QSqlQuery query = noxGlobals->Run(TReklameversandForm::ListSQL + where);
    while (query.next())
      if (const int id = query.value(0).toInt(); id == A || id == B)
        ids << id;
    return ids;
  }

  TKino Zweites;
  int ZweiterFilm = 0, Lager = 0, StatusNr = 0, ProgrammNr = 0, Klasse = 0, BearbeiterNr = 0, Ortart = 0;
  int ZweiterOrt = 0, ZweiterBezirk = 0;
  int A = 0, B = 0;
};

TEST_F(TReklameversandFilterTest, TreeHasTheGroupsAndCriteriaAndEveryValueListReads)
{
  TReklameversandFilterForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Reklameversand - Filter"));
  QTreeWidgetItem* root = form.TreeView()->topLevelItem(0);
  // The root is dereferenced from here on, so the test stops if the tree is empty.
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), QStringLiteral("Filter"));
  EXPECT_EQ(form.TreeView()->currentItem(), root);
  QStringList kinder;
  for (int i = 0; i < root->childCount(); ++i)
    kinder << root->child(i)->text(0);
  EXPECT_EQ(kinder, (QStringList{QStringLiteral("Versand"), QStringLiteral("Film"), QStringLiteral("Betreiber"),
                                 QStringLiteral("Theater"), QStringLiteral("Gedruckt"), QStringLiteral("Druckdatum")}));
  QStringList pfade;
  for (TFilterTreeItem* node : form.KriteriumNodes()) {
    // A criterion directly below the root gets no group prefix: "Gedruckt=50001" next to
    // "Theater/Ort=50008".
    const QString gruppe = node->parent() == root ? QString() : node->parent()->text(0) + QLatin1Char('/');
    pfade << gruppe + node->text(0) + QLatin1Char('=') + QString::number(node->Kriterium()->GUID);
    // Reads the value list from the database, so a faulty statement shows up as an exception; the
    // node's name in the output tells which one.
    EXPECT_NO_THROW(node->Kriterium()->Reload()) << node->text(0).toStdString();
  }
  // Fixes order, group, label and number together, so a criterion that moves or changes its number
  // is noticed.
  EXPECT_EQ(pfade,
            (QStringList{QStringLiteral("Versand/Reklamelager=50014"), QStringLiteral("Versand/Termin=50015"),
                         QStringLiteral("Film/Titel=50003"), QStringLiteral("Film/Kurztitel=50004"),
                         QStringLiteral("Betreiber/Name=50005"), QStringLiteral("Theater/Name=50006"),
                         QStringLiteral("Theater/Bezirk=50007"), QStringLiteral("Theater/Ort=50008"),
                         QStringLiteral("Theater/Ort-Größe=50009"), QStringLiteral("Theater/KLassifizierung=50010"),
                         QStringLiteral("Theater/Programm=50011"), QStringLiteral("Theater/Status=50012"),
                         QStringLiteral("Theater/Bearbeiter=50013"), QStringLiteral("Gedruckt=50001"),
                         QStringLiteral("Druckdatum=50002")}));
  // the cinema list joins cinema and town
  TFilterKriterium* theater = form.FindKriteriumNode(TheaterName)->Kriterium();
  bool gefunden = false;
  // Goes through the whole list, as the position is not fixed, and wants key and text in the same
  // entry, so another cinema in that town does not count.
  for (const TFilterDatum& datum : theater->DatenStringList)
    gefunden = gefunden || (datum.ID == Kino.TheaterID && datum.Text.contains(QStringLiteral(" | Flensburg")));
  EXPECT_TRUE(gefunden);
}

TEST_F(TReklameversandFilterTest, EveryCriterionRunsAgainstTheViewAndKeepsItsDispatch)
{
  // The print date is compared as a number of days since 1 January 1900. The server does the
  // subtraction; for 2 January 2026 it gives 46022.
  const QString druckTag = QString::number(ExecSQL(QStringLiteral("SELECT DATE '2026-01-02' - DATE '1900-01-01'")));
  struct TFall
  {
    int Gid;
    QString Op;
    QString Wert;
    QSet<int> Erwartet;
  };
  const QString g = QStringLiteral("=");
  // Most values are keys, even for the titles, where the film's key is passed. The range for
  // Termin covers February 2026: B's 10 February lies inside, A's 8 January outside. Gedruckt is
  // asked both ways, so 1 finds A and 0 finds B.
  const QList<TFall> faelle = {
      {Titel, g, QString::number(ZweiterFilm), {B}},
      {Kurztitel, g, QString::number(FilmID), {A}},
      {BetreiberName, g, QString::number(Zweites.BetreiberID), {B}},
      {TheaterName, g, QString::number(Kino.TheaterID), {A}},
      {Bezirk, g, QString::number(ZweiterBezirk), {B}},
      {Ort, g, QString::number(ZweiterOrt), {B}},
      {OrtGroesse, g, QString::number(Ortart), {B}},
      {Klassifizierung, g, QString::number(Klasse), {B}},
      {Programm, g, QString::number(ProgrammNr), {B}},
      {Status, g, QString::number(StatusNr), {B}},
      {Bearbeiter, g, QString::number(BearbeiterNr), {B}},
      {Reklamelager, g, QString::number(Lager), {B}},
      {Termin, QStringLiteral("zw."), QStringLiteral("01.02.2026 - 28.02.2026"), {B}},
      {Gedruckt, g, QStringLiteral("1"), {A}},
      {Gedruckt, g, QStringLiteral("0"), {B}},
      {Druckdatum, g, druckTag, {A}},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Gid);
    // A new form for each case, because selections add up within one form and would narrow the
    // next result.
    TReklameversandFilterForm form;
    Waehlen(form, fall.Gid, fall.Op, fall.Wert);
    const QString where = form.GetSQLWhere();
    EXPECT_EQ(Treffer(where), fall.Erwartet) << where.toStdString();
  }
  // two criteria both apply; none lists both dispatches
  TReklameversandFilterForm beide;
  // Not printed fits only B and the first cinema only A, so joining with AND finds nothing, while
  // OR would list both.
  Waehlen(beide, Gedruckt, g, QStringLiteral("0"));
  Waehlen(beide, TheaterName, g, QString::number(Kino.TheaterID));
  EXPECT_EQ(Treffer(beide.GetSQLWhere()), QSet<int>());
  TReklameversandFilterForm keine;
  // Even an empty filter gives a complete clause that is always true, so it can be appended
  // without asking whether anything was selected.
  EXPECT_EQ(keine.GetSQLWhere(), QStringLiteral(" WHERE (1 = 1 )"));
  EXPECT_EQ(Treffer(keine.GetSQLWhere()), (QSet<int>{A, B}));
}

// Needs neither fixture nor database: the function only puts strings together, and short letters
// stand in for the conditions.
TEST(ReklameversandWhere, ConditionsFollowTheFixedOrderAndTheCinemaColumnsGoThroughTheCinema)
{
  const QMap<int, QString> bedingungen = {
      {Termin, QStringLiteral("T")},  {Titel, QStringLiteral("F")}, {Bearbeiter, QStringLiteral("BB")},
      {Bezirk, QStringLiteral("BZ")}, {Ort, QStringLiteral("O")},   {Klassifizierung, QStringLiteral("K")},
      {Gedruckt, QString()}};
  // The order is the function's own, not that of the map's keys: K comes before O although the
  // tree numbers the classification 50010 and the town 50008. District and town are looked up
  // through qryTheater, classification and editor through Theater. The empty condition for
  // Gedruckt is left out entirely, as an empty pair of brackets would not be valid SQL.
  EXPECT_EQ(
      ComposeReklameversandWhere(bedingungen),
      QStringLiteral(" WHERE (1 = 1  AND (F)  AND (TheaterID IN (SELECT TheaterID FROM qryTheater WHERE BZ)) "
                     " AND (TheaterID IN (SELECT TheaterID FROM Theater WHERE K))  AND (TheaterID IN (SELECT "
                     "TheaterID FROM qryTheater WHERE O))  AND (TheaterID IN (SELECT TheaterID FROM Theater WHERE "
                     "BB))  AND (T) )"));
}

} // namespace reklameversand_filter_test
