// "Boxoffice", the criteria filter of the query engine's box-office definitions: its tree (ids,
// groups, captions, the columns of qryBoxoffice it filters and value lists that read), and the
// category criteria, which offer the engagement categories and select exactly the engagements
// that carry them.

#include "engagements/EinsatzRecordTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "settlement/BoxofficeFilterFormV2Unit.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include <QtWidgets/QTreeWidget>

namespace boxoffice_filter_v2_test {

// The criteria are named unqualified throughout; the directive inside a namespace of this file's own
// keeps them from the files compiled after it in one unity batch.
using namespace BoxofficeFilterID;

// Prepares a film flagged for the box office and a cinema, and runs the conditions of the filter
// form against qryBoxoffice. A test finds a criterion's node by its id, adds a selection to it,
// takes the text of GetSQLWhere and compares the engagement keys that come back.
class TBoxofficeFilterV2Test : public TEinsatzRecordTest
{
protected:
  void SetUp() override
  {
    // Runs first, because the lines below use the film and the caches of the base class.
    TEinsatzRecordTest::SetUp();
    // Comes before the caches are loaded, so that what they read of the film already has the flag.
    ExecSQLCommand(QStringLiteral("UPDATE Film SET Boxoffice = 1 WHERE FilmID = ?"), {FilmID});
    fCaches->Preload(nullptr);
    fCaches->FillGlobals();
    Kino = NewKino(1);
  }

  // RETURNING hands back the key the server assigned, which the tests need for assigning the
  // category and for selecting by it.
  static int NeueKategorie(const QString& name, int gruppe)
  {
    return Insert(QStringLiteral("INSERT INTO Kategorie (Kategorie, KategorienGruppeID) VALUES (?, ?) "
                                 "RETURNING KategorieID"),
                  {name, gruppe});
  }
  // The assignment holds a bare key. Whether it means an engagement or a cinema follows only from
  // the group of the category, so equal keys of both kinds can meet here.
  static void Zuordnen(int kategorie, int zuordnung)
  {
    ExecSQLCommand(QStringLiteral("INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID) VALUES (?, ?)"),
                   {kategorie, zuordnung});
  }
  // Adds one selection to the criterion with the given id. The column comes from the criterion
  // itself, so the caller needs to know only id, operator and category.
  static void Waehlen(TFilterForm& form, int gid, const QString& op, int id)
  {
    TFilterTreeItem* node = form.FindKriteriumNode(gid);
    // ASSERT leaves only this helper: the null node is not used, but the calling test goes on with
    // the failure recorded.
    ASSERT_NE(node, nullptr) << gid;
    TFilterAuswahl auswahl;
    auswahl.OperatorToken = op;
    auswahl.Text = QString::number(id);
    auswahl.Value = QString::number(id);
    auswahl.Feldname = node->Kriterium()->Feldname;
    form.AddAuswahl(node, auswahl);
  }
  // Expects a condition that brings its own WHERE, as GetSQLWhere returns it. The sorting lets the
  // result be compared with a fixed list of keys.
  static QList<int> Zeilen(const QString& where)
  {
    QList<int> ids;
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT EinsatzID FROM qryBoxoffice ") + where
                                      + QStringLiteral(" ORDER BY EinsatzID"));
    while (query.next())
      ids << query.value(0).toInt();
    return ids;
  }

  TKino Kino;
};

TEST_F(TBoxofficeFilterV2Test, CriteriaAreTheBoxofficeColumnsInTheirGroupsAndOrder)
{
  TFormServicesRecorder recorder;
  TBoxofficeFilterFormV2 form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Boxoffice"));
  struct TErwartet
  {
    int GID;
    const char* Gruppe;
    const char* Caption;
    const char* Feld;
    TFilterArt Typ;
  };
  // The order of the rows is the order expected in the tree. Titel and Kurztitel share the column
  // FilmID, and the three categories share EinsatzID, so a criterion is known by its id and not by
  // its column. The ids of the categories follow one another from Kategorie1.
  const TErwartet erwartet[] = {
      {Spielwoche, "Disposition", "Spielwoche (Donnerstag)", "Spielwoche", TFilterArt::SpielwochenDatum},
      {TerminVon, "Disposition", "TerminVon", "TerminVon", TFilterArt::KalenderDatum},
      {TerminBis, "Disposition", "TerminBis", "TerminBis", TFilterArt::KalenderDatum},
      {Vorstellungsart, "Disposition", "Vorstellungsart", "VorstellungsartID", TFilterArt::IDListe},
      {Verleih, "Film", "Verleih", "VerleihID", TFilterArt::IDListe},
      {Titel, "Film", "Titel", "FilmID", TFilterArt::IDListe},
      {Kurztitel, "Film", "Kurztitel", "FilmID", TFilterArt::IDListe},
      {Fassung, "Film", "Fassung", "FassungID", TFilterArt::IDListe},
      {Bezirk, "Ort", "Bezirk", "BezirkID", TFilterArt::IDListe},
      {Ort, "Ort", "Ort", "OrtID", TFilterArt::IDListe},
      {Konzern, "Theater", "Konzern", "KonzernID", TFilterArt::IDListe},
      {Betreiber, "Theater", "Betreiber", "BetreiberID", TFilterArt::IDListe},
      {Theater, "Theater", "Theater", "TheaterID", TFilterArt::IDListe},
      {Bearbeiter, "Theater", "Bearbeiter", "BearbeiterID", TFilterArt::IDListe},
      {Kategorie1, "Kategorie", "1.)", "EinsatzID", TFilterArt::Kategorie},
      {Kategorie1 + 1, "Kategorie", "2.)", "EinsatzID", TFilterArt::Kategorie},
      {Kategorie1 + 2, "Kategorie", "3.)", "EinsatzID", TFilterArt::Kategorie},
  };
  const QList<TFilterTreeItem*> nodes = form.KriteriumNodes();
  // Must stop the test on a mismatch, since the loop uses the node's position as index into the
  // table.
  ASSERT_EQ(nodes.size(), static_cast<qsizetype>(std::size(erwartet)));
  // Besides the comparison, each column is named in a query with LIMIT 0: it fetches no rows, but
  // the server still rejects a column that qryBoxoffice lacks.
  for (qsizetype i = 0; i < nodes.size(); ++i) {
    const TErwartet& e = erwartet[i];
    SCOPED_TRACE(e.GID);
    const TFilterKriterium& k = *nodes[i]->Kriterium();
    EXPECT_EQ(k.GUID, e.GID);
    EXPECT_EQ(nodes[i]->text(0), QString::fromUtf8(e.Caption));
    EXPECT_EQ(nodes[i]->parent()->text(0), QString::fromUtf8(e.Gruppe));
    EXPECT_EQ(k.Feldname, QString::fromLatin1(e.Feld));
    EXPECT_EQ(k.ftType, e.Typ);
    // the definitions of the context read qryBoxoffice: every criterion's column must be there
    EXPECT_NO_THROW(
        noxGlobals->Run(QStringLiteral("SELECT ") + k.Feldname + QStringLiteral(" FROM qryBoxoffice LIMIT 0")));
  }
  // every value list reads, on the server or on the film copy
  for (TFilterKriterium* k : form.Kriterien())
    if (!k->SQL.isEmpty()) {
      // Criteria with an empty SQL text have no list to read and are passed over.
      SCOPED_TRACE(k->GUID);
      EXPECT_NO_THROW(k->Reload());
    }
  // A list can read without an error and still be empty, so one of them is checked for content.
  EXPECT_FALSE(form.FindKriteriumNode(Kurztitel)->Kriterium()->DatenStringList.isEmpty());
  for (int frei : {110009, 110015, 110016, 110017, 110018, 110019})
    EXPECT_EQ(form.FindKriteriumNode(frei), nullptr) << frei;
  // Catches a failure that is reported as a message instead of being thrown.
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
  // Even with nothing selected the text is a complete WHERE clause, so further conditions can be
  // added behind it with AND, as the next test does.
  EXPECT_EQ(form.GetSQLWhere(), QStringLiteral(" WHERE (1=1 )"));
  form.TreeView()->expandAll();
  form.resize(760, 560);
  KeepScreenshot(form, QStringLiteral("boxoffice-kriterien.png"));
}

// The categories offered are the engagements' (group 6), not the cinemas' (group 5): a cinema
// category tested against the engagement key would pick engagements whose key happens to equal a
// categorised cinema's.
TEST_F(TBoxofficeFilterV2Test, CategoryCriteriaSelectExactlyTheEngagementsCarryingTheCategory)
{
  const int premiere = NeueKategorie(QStringLiteral("Zz Premiere"), 6);
  const int zugabe = NeueKategorie(QStringLiteral("Zz Zugabe"), 6);
  const int programmkino = NeueKategorie(QStringLiteral("Zz Programmkino"), 5);
  const QDate von(2031, 3, 6);
  // The three engagements share cinema, year and start date, so only their categories tell them
  // apart.
  const int a = NewEinsatz(Kino, 9701, 1, 2031, von);
  const int b = NewEinsatz(Kino, 9702, 1, 2031, von);
  const int c = NewEinsatz(Kino, 9703, 1, 2031, von);
  // In the end a carries "Zz Premiere", c carries both engagement categories, and b none of group
  // 6.
  Zuordnen(premiere, a);
  Zuordnen(premiere, c);
  Zuordnen(zugabe, c);
  // the cinema category sits on a key equal to engagement b
  Zuordnen(programmkino, b);

  TBoxofficeFilterFormV2 form;
  for (int k = 0; k < 3; ++k) {
    TFilterKriterium& kriterium = *form.FindKriteriumNode(Kategorie1 + k)->Kriterium();
    // Reads the value list before its entries are looked at. All three criteria must offer the
    // same categories, as a selection may use any of them.
    kriterium.Reload();
    QList<int> angeboten;
    for (const TFilterDatum& d : kriterium.DatenStringList)
      angeboten << d.ID;
    EXPECT_TRUE(angeboten.contains(premiere) && angeboten.contains(zugabe)) << k;
    EXPECT_FALSE(angeboten.contains(programmkino)) << k;
    // Checking single entries would not notice a foreign or doubled one; the number of entries
    // does.
    const int gruppe6 = ExecSQL(QStringLiteral("SELECT count(*) FROM Kategorie WHERE KategorienGruppeID = 6"));
    EXPECT_EQ(angeboten.size(), gruppe6) << k;
  }

  // Limits the result to the engagements of this test. A selection with <> would also let through
  // whatever else the database holds without the category.
  const QString alle = QStringLiteral(" AND EinsatzID IN (%1, %2, %3)").arg(a).arg(b).arg(c);
  struct TFall
  {
    const char* Wie;
    QList<std::pair<QString, int>> Auswahl; // operator and category, one criterion each
    QList<int> Erwartet;
  };
  // "=" keeps the engagements with the category, "<>" those without it, and several criteria must
  // hold together. Premiere gives a and c; adding Zugabe leaves c, excluding it leaves a. Without
  // Premiere only b remains, although it shares its key with a cinema category.
  const TFall faelle[] = {
      {"eine Kategorie", {{QStringLiteral("="), premiere}}, {a, c}},
      {"zwei Kategorien zugleich", {{QStringLiteral("="), premiere}, {QStringLiteral("="), zugabe}}, {c}},
      {"eine Kategorie ohne die andere", {{QStringLiteral("="), premiere}, {QStringLiteral("<>"), zugabe}}, {a}},
      {"nicht die Kategorie", {{QStringLiteral("<>"), premiere}}, {b}},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Wie);
    // A new form for each case, so that selections do not add up from one to the next.
    TBoxofficeFilterFormV2 auswahl;
    for (int i = 0; i < fall.Auswahl.size(); ++i)
      Waehlen(auswahl, Kategorie1 + i, fall.Auswahl[i].first, fall.Auswahl[i].second);
    const QString where = auswahl.GetSQLWhere();
    EXPECT_EQ(Zeilen(where + alle), fall.Erwartet) << where.toStdString();
  }
}

} // namespace boxoffice_filter_v2_test
