// "Ort - Filter": its criteria, every value list read where it lives (town, country, district and
// depot lists from the master-data copies), and the clause of every criterion run against qryOrt
// over the demo towns, as the town browser runs it.

#include "OrtTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "masterdata/OrtFilterFormUnit.h"
#include "masterdata/OrtFormUnit.h"

#include <QtWidgets/QTreeWidget>

namespace {

// Checks the town filter dialog from two sides: its criteria tree and value lists must have the
// expected shape, and the clause it builds must pick the expected towns. Choose hangs a selection
// on a criterion's node, GetSQLWhere turns the form's selections into a clause, and Towns appends
// that clause to the browser's own list statement and collects the ids. Selections add up within
// one form, so a criterion tested on its own needs a fresh form. Expected results are sets of demo
// town ids, so list order plays no part in them.
class TOrtFilterFormTest : public TOrtTest
{
protected:
  // The towns the browser lists with the dialog's clause.
  QSet<int> Towns(TOrtFilterForm& form) { return Ids(TOrtForm::ListDBSQL + form.GetSQLWhere()); }

  // Adds one selection without going through the dialog's controls. The value serves as both text
  // and key, so a case can pass "3" for a list criterion or a typed number alike. A failed ASSERT
  // leaves this helper only; the calling test goes on.
  static void Choose(TOrtFilterForm& form, int gid, const QString& op, const QString& value)
  {
    TFilterTreeItem* node = form.FindKriteriumNode(gid);
    ASSERT_NE(node, nullptr) << gid;
    TFilterAuswahl auswahl;
    auswahl.OperatorToken = op;
    auswahl.Text = value;
    auswahl.Value = value;
    form.AddAuswahl(node, auswahl);
  }
};

TEST_F(TOrtFilterFormTest, OffersItsCriteriaInTreeOrderAndReadsEveryValueList)
{
  TOrtFilterForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Ort - Filter"));
  QTreeWidgetItem* root = form.TreeView()->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), QStringLiteral("Filter"));
  EXPECT_EQ(form.TreeView()->currentItem(), root);

  struct TCase
  {
    int Gid;
    const char* Path;
    const char* Feld;
    TFilterArt Art;
    const char* Anzahl; // how many entries the value list offers, counted on the database
  };
  // The rows stand in tree order, because the loop pairs row i with node i. The lists for district
  // and country count distinct values used by towns, so an unused district is not expected there.
  // "SELECT 0" stands for a number criterion, which has no value list.
  const TCase cases[] = {
      {40001, "Ort", "OrtID", TFilterArt::IDListe, "SELECT count(*) FROM Ort"},
      {40012, "Verleihland", "VerleihlandID", TFilterArt::IDListe,
       "SELECT count(DISTINCT b.VerleihlandID) FROM Ort o JOIN Bezirk b USING (BezirkID)"},
      {40002, "Bundesland", "BundeslandID", TFilterArt::IDListe, "SELECT count(*) FROM Bundesland"},
      {40003, "Bezirk", "BezirkID", TFilterArt::IDListe, "SELECT count(DISTINCT BezirkID) FROM Ort"},
      {40004, "Filmlager", "FilmlagerID", TFilterArt::IDListe, "SELECT count(*) FROM Filmlager"},
      {40005, "Größe", "OrtartID", TFilterArt::IDListe, "SELECT count(*) FROM Ortart"},
      {40006, "Status", "StatusID", TFilterArt::IDListe, "SELECT count(*) FROM Status"},
      {40007, "Einwohner", "Einwohner", TFilterArt::Ganzzahl, "SELECT 0"},
      {40008, "Kategorie/1.)", "OrtID", TFilterArt::Kategorie,
       "SELECT count(*) FROM Kategorie WHERE KategorienGruppeID = 2"},
      {40009, "Kategorie/2.)", "OrtID", TFilterArt::Kategorie,
       "SELECT count(*) FROM Kategorie WHERE KategorienGruppeID = 2"},
      {40010, "Kategorie/3.)", "OrtID", TFilterArt::Kategorie,
       "SELECT count(*) FROM Kategorie WHERE KategorienGruppeID = 2"},
      {40011, "Kategorie/4.)", "OrtID", TFilterArt::Kategorie,
       "SELECT count(*) FROM Kategorie WHERE KategorienGruppeID = 2"},
  };
  const QList<TFilterTreeItem*> nodes = form.KriteriumNodes();
  // Must stop the test on a mismatch, since the loop indexes nodes by the position in cases.
  ASSERT_EQ(nodes.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.Gid);
    TFilterKriterium* kriterium = nodes[int(i)]->Kriterium();
    EXPECT_EQ(kriterium->GUID, c.Gid);
    QString path = nodes[int(i)]->text(0);
    // Only a node below a group gets a prefix: "Ort" hangs directly on the root and stays as it
    // is, while "1.)" below "Kategorie" becomes "Kategorie/1.)".
    if (nodes[int(i)]->parent() != root)
      path.prepend(nodes[int(i)]->parent()->text(0) + QLatin1Char('/'));
    EXPECT_EQ(path, QString::fromUtf8(c.Path));
    EXPECT_EQ(kriterium->Feldname, QString::fromLatin1(c.Feld));
    EXPECT_EQ(kriterium->ftType, c.Art);
    ASSERT_NO_THROW(kriterium->Reload());
    EXPECT_EQ(kriterium->DatenStringList.size(), ExecSQL(QString::fromLatin1(c.Anzahl)));
  }
  // the copies' lists are sorted by the session's collation
  TFilterKriterium* orte = form.FindKriteriumNode(40001)->Kriterium();
  // Index 0 holds the entry for no town, so Berlin comes at 1, followed by Graz, Hamburg, Köln and
  // Leipzig, which puts München at 6.
  EXPECT_EQ(orte->DatenStringList.at(1).Text, QStringLiteral("Berlin"));
  EXPECT_EQ(orte->DatenStringList.at(6).Text, QStringLiteral("München"));
}

TEST_F(TOrtFilterFormTest, EveryCriterionSelectsItsTowns)
{
  // The new category belongs to group 2, the group whose entries the four category criteria list,
  // and is assigned to towns 2 and 8.
  const int kategorie = ExecSQL(QStringLiteral(
      "INSERT INTO Kategorie (Kategorie, KategorienGruppeID) VALUES ('Festivalstadt', 2) RETURNING KategorieID"));
  ExecSQLCommand(QStringLiteral("INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID) VALUES (?, 2), (?, 8)"),
                 {kategorie, kategorie});
  struct TCase
  {
    int Gid;
    const char* Op;
    QString Value;
    QSet<int> Orte;
  };
  // A "<>" case also keeps town 0: country not 1 gives 0 and the foreign towns 7 to 10, and
  // category not equal leaves the eleven ids without 2 and 8. The population is entered with
  // thousands separators, so "1.500.000" must reach the clause as a plain number.
  const TCase cases[] = {
      {40001, "=", QStringLiteral("3"), {3}},
      {40012, "=", QStringLiteral("2"), {7, 8, 9}},
      {40012, "<>", QStringLiteral("1"), {0, 7, 8, 9, 10}},
      {40012, "=", QStringLiteral("3"), {10}},
      {40002, "=", QStringLiteral("3"), {3, 6}},
      {40003, "=", QStringLiteral("6"), {8, 9}},
      // the depot is the district's: Süd and Schweiz have Filmlager Süd, both Austrian districts the
      // Vienna depot
      {40004, "=", QStringLiteral("2"), {3, 6, 10}},
      {40004, "=", QStringLiteral("3"), {7, 8, 9}},
      {40005, "=", QStringLiteral("2"), {6, 8, 9}},
      {40006, "=", QStringLiteral("1"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {40007, ">=", QStringLiteral("1.500.000"), {1, 2, 3, 7}},
      {40008, "=", QString::number(kategorie), {2, 8}},
      {40011, "<>", QString::number(kategorie), {0, 1, 3, 4, 5, 6, 7, 9, 10}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Gid) + " " + c.Op + " " + c.Value.toStdString());
    TOrtFilterForm form;
    Choose(form, c.Gid, QString::fromLatin1(c.Op), c.Value);
    EXPECT_EQ(Towns(form), c.Orte);
  }

  // criteria together narrow each other; nothing chosen lists every town
  TOrtFilterForm form;
  // The neutral condition keeps the clause valid SQL when nothing is chosen. The eleven rows are
  // ids 0 to 10.
  EXPECT_EQ(form.GetSQLWhere(), QStringLiteral(" WHERE (1=1 )"));
  EXPECT_EQ(Towns(form).size(), 11);
  Choose(form, 40004, QStringLiteral("="), QStringLiteral("3"));
  Choose(form, 40005, QStringLiteral("="), QStringLiteral("2"));
  Choose(form, 40007, QStringLiteral("<="), QStringLiteral("200000"));
  // Depot 3 leaves {7, 8, 9}, size 2 cuts that to {8, 9}, and the population limit drops 8.
  EXPECT_EQ(Towns(form), QSet<int>({9}));
}

} // namespace
