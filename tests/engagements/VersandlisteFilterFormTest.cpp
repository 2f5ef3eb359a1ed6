// "Versand - und Rücklaufliste": the criteria tree, the condition in its fixed order, and every
// text it builds run on both list views, selecting exactly the fixture's rows it names.

#include "VersandlisteTestSupport.h"

#include "engagements/VersandlisteFilterFormUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

namespace {

class TVersandlisteFilterFormTest : public TVersandlisteTest
{
protected:
  // Puts one choice on the form by way of the criterion's node. Text and Value get the same
  // string, so a key criterion carries its number as text too, and the column comes from the
  // criterion itself. ASSERT_NE leaves only this helper: for an unknown gid the failure is
  // reported, but the calling test goes on without that condition.
  void Waehlen(TVersandlisteFilterFormV3& form, int gid, const QString& op, const QString& value)
  {
    TFilterTreeItem* node = form.FindKriteriumNode(gid);
    ASSERT_NE(node, nullptr) << gid;
    TFilterAuswahl auswahl;
    auswahl.OperatorToken = op;
    auswahl.Text = value;
    auswahl.Value = value;
    auswahl.Feldname = node->Kriterium()->Feldname;
    form.AddAuswahl(node, auswahl);
  }
  // "TBNr/TBWoche" of this test's rows the condition selects in the view.
  static QStringList Treffer(const QString& view, const QString& where)
  {
    QStringList zeilen;
    // The condition already begins with WHERE, so it goes into a subquery and the test's own
    // number range stays outside, where no OR in the condition can widen it. The two-argument
    // arg() replaces both places in one pass, so a percent sign in the condition is not
    // substituted again.
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT TBNr, TBWoche FROM (SELECT * FROM %1 %2) v WHERE TBNr BETWEEN 9000 "
                                       "AND 9999 ORDER BY TBNr, TBWoche")
                            .arg(view, where));
    while (query.next())
      zeilen << query.value(0).toString() + QLatin1Char('/') + query.value(1).toString();
    return zeilen;
  }
};

TEST_F(TVersandlisteFilterFormTest, TreeHasTheFilmGroupAndFourTopLevelCriteria)
{
  TVersandlisteFilterFormV3 form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Versand - und Rücklaufliste"));
  QStringList captions;
  for (const TFilterTreeItem* node : form.KriteriumNodes())
    captions << node->parent()->text(0) + QLatin1Char('/') + node->text(0);
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Film/Kurztitel"), QStringLiteral("Film/Fassungstyp"),
                                   QStringLiteral("Film/Fassung"), QStringLiteral("Filter/Verleih"),
                                   QStringLiteral("Filter/Spielwoche (Donnerstag)"), QStringLiteral("Filter/Filmlager"),
                                   QStringLiteral("Filter/Bezirk")}));
  EXPECT_TRUE(form.TreeView()->topLevelItem(0)->isExpanded());
  EXPECT_EQ(form.TreeView()->currentItem(), form.TreeView()->topLevelItem(0));
  // Without a choice the text is still a complete WHERE clause, which lets a caller append " AND
  // ..." to it, as the next test does for Prolongiert.
  EXPECT_EQ(form.GetSQLWhere(), QStringLiteral(" WHERE (1=1 )"));
}

TEST_F(TVersandlisteFilterFormTest, EveryCriterionsTextRunsOnBothViewsAndSelectsItsRows)
{
  using namespace VersandlisteFilterID;
  Buchung(9001, 1, 2, FilmID, Digital);     // week 2 keeps the print: not on the return list of week 1
  Buchung(9002, 1, 1, ZweiterFilm, Analog); // analogue print from the e-mail depot
  // The district is read from the view instead of assumed. Both bookings play in the fixture's one
  // cinema, so this key selects all three rows.
  const int bezirk = ExecSQL(QStringLiteral("SELECT BezirkID FROM qryVersandliste WHERE TBNr = 9001 LIMIT 1"));
  struct TFall
  {
    int GID;
    QString Value;
    // Expected rows from qryVersandliste, in the order Treffer sorts them; Ruecklauf holds those
    // from qryRuecklaufliste once Prolongiert = 0 is added.
    QStringList Versand;
    QStringList Ruecklauf;
  };
  const QString w1 = QStringLiteral("9001/1"), w2 = QStringLiteral("9001/2"), post = QStringLiteral("9002/1");
  // For Spielwoche 01.01.2026 the dispatch side has 9001/1 and 9002/1, since 9001/2 starts on 8
  // January. The return side keeps only 9002/1, because 9001/1 is prolonged by its second week.
  const std::vector<TFall> faelle = {
      {Verleih, QStringLiteral("1"), {w1, w2, post}, {w2, post}},
      {Spielwoche, QStringLiteral("01.01.2026"), {w1, post}, {post}},
      {Kurztitel, QString::number(ZweiterFilm), {post}, {post}},
      {Fassung, QString::number(Digital), {w1, w2}, {w2}},
      {Bezirk, QString::number(bezirk), {w1, w2, post}, {w2, post}},
      {Filmlager, QString::number(MailLager), {post}, {post}},
      {Fassungstyp, QStringLiteral("2"), {w1, w2}, {w2}},
  };
  for (const TFall& fall : faelle) {
    // A new form for each case keeps the choices of earlier cases out of the condition.
    TVersandlisteFilterFormV3 form;
    Waehlen(form, fall.GID, QStringLiteral("="), fall.Value);
    const QString where = form.GetSQLWhere();
    EXPECT_TRUE(where.startsWith(QStringLiteral(" WHERE (1=1  AND ("))) << where.toStdString();
    EXPECT_EQ(Treffer(QStringLiteral("qryVersandliste"), where), fall.Versand) << where.toStdString();
    // the return view lists every row; the list step drops the prolonged ones
    EXPECT_EQ(Treffer(QStringLiteral("qryRuecklaufliste"), where + QStringLiteral(" AND Prolongiert = 0")),
              fall.Ruecklauf)
        << where.toStdString();
  }

  // all at once, in the dialog's order
  TVersandlisteFilterFormV3 form;
  // Kurztitel and Filmlager stay out because their values select only 9002, while the Fassung
  // value selects only 9001; joined by AND they would leave no row.
  for (const TFall& fall : faelle)
    if (fall.GID != Kurztitel && fall.GID != Filmlager)
      Waehlen(form, fall.GID, QStringLiteral("="), fall.Value);
  const QString where = form.GetSQLWhere();
  QList<qsizetype> stellen;
  for (const char* feld : {"VerleihID", "Spielwoche", "FassungID", "BezirkID", "FassungTypID"})
    stellen << where.indexOf(QString::fromLatin1(feld));
  // indexOf gives -1 for a missing column, so ascending positions with a first one of at least 0
  // prove that all five are present. "FassungID" cannot match inside "FassungTypID".
  EXPECT_TRUE(std::is_sorted(stellen.begin(), stellen.end()) && stellen.first() >= 0) << where.toStdString();
  // The week leaves 9001/1 and 9002/1, and the digital version then drops 9002/1. The remaining
  // row is prolonged, so the return list is empty.
  EXPECT_EQ(Treffer(QStringLiteral("qryVersandliste"), where), QStringList{w1});
  EXPECT_TRUE(Treffer(QStringLiteral("qryRuecklaufliste"), where + QStringLiteral(" AND Prolongiert = 0")).isEmpty());
}

} // namespace
