// The flexible filter: criteria built from an XML definition, its presets, parameters, the
// dependent film list, and the selections written back into the definition.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/FlexiFilterFormUnit.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxFormServices.h"
#include "support/TestDatabase.h"

#include <QtWidgets/QListWidget>
#include <QtWidgets/QTreeWidget>

namespace {

// Fixture shared by the filter form tests. GoogleTest builds a new one for each test, so Form and
// Messages start out fresh, and texts the form reports through the message service land in
// Messages instead of on screen.
class TFlexiFilter : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // The hook captures this fixture, so it is valid only as long as the fixture lives; TearDown
    // resets the services for that reason.
    noxFormServices().ShowMessage = [this](const QString& text) { Messages << text; };
  }
  void TearDown() override
  {
    ResetFormServices();
    TDatabaseTest::TearDown();
  }

  // FilterXML holds one entry per line, hence the split. A test may call this repeatedly on the
  // same form, each call replacing the definition text.
  void Load(const QString& definition)
  {
    Form.FilterXML = definition.split(QLatin1Char('\n'));
    Form.LoadFilterDefinition();
  }

  // Gives null for an id without a node. The tests dereference the result directly, so they pass
  // only ids that their definition contains.
  TFilterKriterium* K(int gid)
  {
    TFilterTreeItem* node = Form.FindKriteriumNode(gid);
    return node ? node->Kriterium() : nullptr;
  }

  TFlexiFilterForm Form;
  QStringList Messages;
};

// Each criterion covers one case: 1 has a qualified field and no type, 2 an escaped caption, 3 is
// a parameter, 4 and 5 are the dependent pair, 6 has an unknown type word. Among the presets, 3
// spells its field in lower case and 9 refers to no criterion.
const char* const definition = R"(<QUERY>
 <GROUPS>
  <GROUP><CAPTION>Allgemein</CAPTION>
   <FILTERS>
    <FILTER id="1"><FIELD>Einsatz.TBStatus</FIELD></FILTER>
    <FILTER id="2"><FIELD>Termin</FIELD><TYPE>DateTime</TYPE><CAPTION>Termin &amp; Zeit</CAPTION></FILTER>
    <FILTER id="3" isparam="1"><FIELD>Jahr</FIELD><TYPE>integer</TYPE></FILTER>
    <FILTER id="4"><FIELD>VerleihID</FIELD></FILTER>
    <FILTER id="5"><FIELD>FilmID</FIELD></FILTER>
    <FILTER id="6"><FIELD>Name</FIELD><TYPE>irgendwas</TYPE><MANDATORY>1</MANDATORY></FILTER>
   </FILTERS>
  </GROUP>
 </GROUPS>
 <PRESETS><PRESET><FILTERS>
  <FILTER id="3"><FIELD>jahr</FIELD><TEXT>2024</TEXT><OPERATOR>=</OPERATOR><VALUE>2024</VALUE></FILTER>
  <FILTER id="6"><FIELD>Name</FIELD><TEXT>O&apos;Brien</TEXT><OPERATOR>=</OPERATOR><VALUE>O&apos;Brien</VALUE></FILTER>
  <FILTER id="9"><FIELD>Name</FIELD><TEXT>weg</TEXT><OPERATOR>=</OPERATOR><VALUE>weg</VALUE></FILTER>
 </FILTERS></PRESET></PRESETS>
</QUERY>)";

TEST_F(TFlexiFilter, CriteriaFromTheDefinitionWithDefaultsTypesAndPresets)
{
  Load(QString::fromUtf8(definition));
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(Form.Kriterien().size(), 6);
  // Without a CAPTION the part of the field name after the dot serves as caption: Einsatz.TBStatus
  // gives TBStatus.
  EXPECT_EQ(K(1)->Bezeichnung, QStringLiteral("TBStatus"));
  EXPECT_EQ(K(1)->ftType, TFilterArt::Buchungsstatus);
  EXPECT_EQ(K(2)->ftType, TFilterArt::KalenderDatum);
  EXPECT_EQ(K(2)->Bezeichnung, QStringLiteral("Termin & Zeit"));
  EXPECT_TRUE(K(3)->IsParam);
  // FilmID has no CAPTION either, yet gets a caption of its own instead of the field name.
  EXPECT_EQ(K(5)->Bezeichnung, QStringLiteral("Titel"));
  // The unknown type word "irgendwas" falls back to Text.
  EXPECT_EQ(K(6)->ftType, TFilterArt::Text);
  EXPECT_TRUE(K(6)->Mandatory);
  // Presets: the parameter keeps its value out of the WHERE; an unknown criterion is dropped.
  EXPECT_EQ(Form.GetParamByName(QStringLiteral("JAHR")), QStringLiteral("2024"));
  // Criterion 6 is not marked isparam, but its value can still be fetched by name, again
  // regardless of case.
  EXPECT_EQ(Form.GetParamByName(QStringLiteral("name")), QStringLiteral("O'Brien"));
  const QString where = Form.GetSQLWhere();
  EXPECT_TRUE(where.startsWith(QStringLiteral("WHERE (1=1 ")));
  EXPECT_FALSE(where.contains(QStringLiteral("Jahr")));
  // The quote inside O'Brien must be doubled, or it would end the SQL literal early.
  EXPECT_TRUE(where.contains(QStringLiteral("'O''Brien'")));
  EXPECT_EQ(Form.FSQLWhere, where);
}

TEST_F(TFlexiFilter, TypeWordsAndDuplicateIds)
{
  // Besides words, a number given as text is accepted as a type: "46" yields Prozent.
  const struct
  {
    const char* Text;
    TFilterArt Kind;
  } types[] = {{"DateTime", TFilterArt::KalenderDatum},
               {"date", TFilterArt::KalenderDatum},
               {"DataSet", TFilterArt::IDListe},
               {"integer", TFilterArt::Ganzzahl},
               {"TimeStamp", TFilterArt::Zeitstempel},
               {"float", TFilterArt::Dezimal},
               {"46", TFilterArt::Prozent},
               {"Text", TFilterArt::Text}};
  for (const auto& t : types)
    EXPECT_EQ(TFlexiFilterForm::ArtOfType(QString::fromLatin1(t.Text)), t.Kind) << t.Text;

  QString duplicate = QString::fromUtf8(definition);
  // Criterion FilmID now shares id 4 with VerleihID. The message names the later of the two, and
  // both stay in the list, so the count is still six.
  duplicate.replace(QStringLiteral("<FILTER id=\"5\">"), QStringLiteral("<FILTER id=\"4\">"));
  Load(duplicate);
  EXPECT_EQ(Messages, QStringList{QStringLiteral("Doppelte Filter ID 4 bei Filterkriterium FilmID")});
  EXPECT_EQ(Form.Kriterien().size(), 6);
  EXPECT_EQ(Form.GetParamByName(QStringLiteral("Jahr")), QString()); // presets skipped
}

TEST_F(TFlexiFilter, StructuralFaultsAreReported)
{
  Load(QStringLiteral("<QUERY><GRUPPEN/></QUERY>"));
  // Taking the message out leaves the list empty for the next load, so a surplus message from any
  // step would upset a later check.
  EXPECT_EQ(Messages.takeFirst(), QStringLiteral("Knoten <GROUPS> nicht gefunden"));
  Load(QStringLiteral("<QUERY><GROUPS><G><CAPTION>x</CAPTION></G></GROUPS></QUERY>"));
  EXPECT_EQ(Messages.takeFirst(), QStringLiteral("Knoten <GROUPS><FILTERS> nicht gefunden"));
  Load(QStringLiteral("<QUERY><GROUPS><G><FILTERS><F id=\"1\"><FIELD>a</FIELD></F></FILTERS></G></GROUPS>"
                      "<PRESETS><PRESET/></PRESETS></QUERY>"));
  EXPECT_EQ(Messages.takeFirst(), QStringLiteral("<PRESET><FILTERS> nicht gefunden"));
  Load(QStringLiteral("<QUERY><GROUPS>"));
  EXPECT_EQ(Messages.size(), 1); // the parser's own message
}

TEST_F(TFlexiFilter, TheFilmListFollowsTheDistributorsChosenWithEquals)
{
  // Distributor 901 has one film and 902 has two, so a restriction to 902 must leave exactly Beta
  // and Gamma.
  ExecSQLCommand(QStringLiteral(
      "INSERT INTO Verleih (VerleihID, VName, VKurzname) VALUES (901, 'Eins', 'V1'), (902, 'Zwei', 'V2')"));
  ExecSQLCommand(QStringLiteral("INSERT INTO Film (FilmID, Titel, FilmNr, VerleihID) VALUES "
                                "(9001, 'Alpha', 1, 901), (9002, 'Beta', 2, 902), (9003, 'Gamma', 3, 902)"));
  Load(QString::fromUtf8(definition));
  Form.show();
  auto* list = Form.findChild<QListWidget*>(QStringLiteral("DatenListBox"));
  auto films = [&] {
    // Goes through criterion 4 first because Qt signals no change when the current item is set
    // again; without the detour a repeated call could read a stale list.
    Form.TreeView()->setCurrentItem(Form.FindKriteriumNode(4));
    Form.TreeView()->setCurrentItem(Form.FindKriteriumNode(5));
    QStringList titles;
    for (int i = 0; i < list->count(); ++i)
      titles << list->item(i)->text();
    return titles;
  };
  const QStringList all = films();
  // Checks for single titles rather than the whole list, so other films in the database do no
  // harm.
  EXPECT_TRUE(all.contains(QStringLiteral("Alpha")) && all.contains(QStringLiteral("Gamma")));
  EXPECT_EQ(list->palette().color(QPalette::Base), QColor(Qt::white));

  TFilterAuswahl v2;
  v2.Feldname = QStringLiteral("VerleihID");
  v2.OperatorToken = QStringLiteral("=");
  v2.Text = QStringLiteral("V2");
  // The text is what the user reads, the value is the VerleihID that the film rows carry.
  v2.Value = QStringLiteral("902");
  TFilterTreeItem* selection = Form.AddAuswahl(Form.FindKriteriumNode(4), v2);
  EXPECT_EQ(films(), QStringList({QStringLiteral("Beta"), QStringLiteral("Gamma")}));
  // The tinted background marks a restricted list; white stands for the full one.
  EXPECT_EQ(list->palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xFF));

  // The "=" selection has to go first, otherwise it would still restrict the list beside the new
  // "<>" one.
  Form.RemoveAuswahl(selection);
  v2.OperatorToken = QStringLiteral("<>");
  Form.AddAuswahl(Form.FindKriteriumNode(4), v2); // "ungleich" does not restrict the list
  EXPECT_EQ(films(), all);
  EXPECT_EQ(list->palette().color(QPalette::Base), QColor(Qt::white));
}

TEST_F(TFlexiFilter, ConfirmingWritesTheSelectionsIntoTheDefinition)
{
  Load(QStringLiteral("<QUERY><GROUPS><G><CAPTION>A</CAPTION><FILTERS>"
                      "<F id=\"7\"><FIELD>Name</FIELD></F></FILTERS></G></GROUPS></QUERY>"));
  TFilterAuswahl a;
  a.Feldname = QStringLiteral("Name");
  a.OperatorToken = QStringLiteral("=");
  // Holds characters with a special meaning in XML; written unescaped, they would spoil the
  // definition for the next load.
  a.Text = QStringLiteral("<Kino & \"Co\">");
  a.Value = a.Text;
  Form.AddAuswahl(Form.FindKriteriumNode(7), a);
  Form.WritePresetsToDefinition();
  const QString first = Form.FilterXML.join(QLatin1Char('\n'));
  // The loaded definition had no PRESETS block, so this first write has to create it.
  EXPECT_EQ(first.count(QStringLiteral("<PRESETS>"), Qt::CaseInsensitive), 1);

  a.Text = QStringLiteral("Zweite");
  a.Value = a.Text;
  Form.AddAuswahl(Form.FindKriteriumNode(7), a);
  Form.WritePresetsToDefinition();
  const QString second = Form.FilterXML.join(QLatin1Char('\n'));
  // The second write must replace the block of the first; appending would give a count of two.
  EXPECT_EQ(second.count(QStringLiteral("<PRESETS>"), Qt::CaseInsensitive), 1);

  // A second form sees nothing but the written text, so equal results show that the selections
  // survived the trip through the XML.
  TFlexiFilterForm reread;
  reread.FilterXML = Form.FilterXML;
  reread.LoadFilterDefinition();
  // Name now has two selections, and the lookup returns the one added last. The WHERE comparison
  // below covers both.
  EXPECT_EQ(reread.GetParamByName(QStringLiteral("Name")), QStringLiteral("Zweite"));
  EXPECT_EQ(reread.GetSQLWhere(), Form.GetSQLWhere());
}

} // namespace
