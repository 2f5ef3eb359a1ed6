// The filter step of a definition run by hand: the context's dialog from the registry (one kept
// instance), the flexible filter of free statements with its saved criteria, the markers it fills,
// the prolongation marks of dispatch lists (all or nothing) and the refusals before any dialog.

#include "documents/engine/GRIMFilterStep.h"
#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/FlexiFilterFormUnit.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxTypes.h"
#include "masterdata/FilmFilterFormUnit.h"
#include "masterdata/KonzernFilterUnit.h"
#include "masterdata/OrtFilterFormUnit.h"
#include "shell/EinsatzTestData.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QPushButton>

namespace {

// A dialog whose clause is fixed, standing in for the dialogs other areas register.
class TFesterFilter : public TFilterForm
{
public:
  using TFilterForm::TFilterForm;
  // Returns the fixed text whatever criteria the dialog holds, so a test knows exactly which
  // clause the step receives.
  QString GetSQLWhere() override { return Where; }
  QString Where;
};

// Builds a registry entry whose dialogs all answer with the given clause. Create captures the text
// by value, because the registry calls it long after the caller's string is gone.
TGRIMFilterDialog FesterFilter(const QString& where)
{
  TGRIMFilterDialog entry;
  entry.Create = [where](QWidget* parent) -> TFilterForm* {
    auto* dialog = new TFesterFilter(parent);
    dialog->Where = where;
    return dialog;
  };
  // Decided by class alone: two dialogs with different clauses count as the same kind. It takes
  // dynamic_cast because TFesterFilter has no Q_OBJECT of its own for qobject_cast to go by.
  entry.IsInstance = [](const TFilterForm& dialog) { return dynamic_cast<const TFesterFilter*>(&dialog) != nullptr; };
  entry.Where = [](TFilterForm& dialog) { return dialog.GetSQLWhere(); };
  return entry;
}

// Replaces the two ways the step reaches the user, message boxes and modal dialogs, with
// recorders. A test sets Answer to act on the dialog and then checks Shown, Messages and the
// changed statement.
class TGRIMFilterStepTest : public TEinsatzTest
{
protected:
  void SetUp() override
  {
    TEinsatzTest::SetUp();
    // The master-data dialogs read their value lists from the session's copies.
    fCaches = std::make_unique<TVirtualTableData>(Session());
    fCaches->SetConnection(&Session());
    // Message texts are collected instead of shown, so tests can compare their exact wording. The
    // lambda holds this fixture, which is why TearDown resets the form services.
    noxFormServices().ShowMessage = [this](const QString& text) { Messages << text; };
    // Counts each showing, whether the dialog is new or kept. With no Answer set the dialog counts
    // as confirmed; an Answer returning false counts as cancelled.
    Step.ShowDialog = [this](TFilterForm& dialog) {
      ++Shown;
      return Answer ? Answer(dialog) : true;
    };
  }
  void TearDown() override
  {
    // The registry is a single shared instance, so an entry left behind would reach the next test.
    // Both names are removed even when the test registered only one of them or neither.
    for (const char* name : {"Versandliste", "Rücklaufliste"})
      TGRIMFilterDialogs::Instance().Unregister(QString::fromUtf8(name));
    ResetFormServices();
    Step.ShowDialog = {};
    // The copies were given a pointer to the session, so they go before the base fixture is torn
    // down.
    fCaches.reset();
    TEinsatzTest::TearDown();
  }

  // The step is handed statements that are already split, so every test statement goes through
  // Split() here before DoFilter.
  static TGRIMStatement Statement(const QString& sql)
  {
    TGRIMStatement statement;
    statement.SQL = sql;
    statement.Split();
    return statement;
  }

  // Leaves UseFilter and FilterXML unset, so the name of the context decides which dialog is used.
  static TGRIMFilterDefinition Context(const QString& name, int id = 7)
  {
    TGRIMFilterDefinition definition;
    definition.ContextID = id;
    definition.ContextName = name;
    return definition;
  }

  // Names no context, so only the filter definition counts. The default ID 0 stands for a
  // definition that is not stored and whose confirmed criteria are therefore not written to a
  // file.
  static TGRIMFilterDefinition Flexi(const QString& filterXML, int id = 0)
  {
    TGRIMFilterDefinition definition;
    definition.ID = id;
    definition.UseFilter = true;
    definition.FilterXML = filterXML;
    return definition;
  }

  // Reads the first column of each row as text in the order the query delivers them. Comparisons
  // with several rows therefore need an ORDER BY in the statement.
  static QStringList Column(const QString& sql)
  {
    QStringList values;
    QSqlQuery query = noxGlobals->Run(sql);
    while (query.next())
      values << query.value(0).toString();
    return values;
  }

  // Queries the ids one by one, so the marks come back in the order of the ids given and not in
  // table order.
  static QList<int> Marks(const QList<int>& ids)
  {
    QList<int> marks;
    for (int id : ids)
      marks << ExecSQL(QStringLiteral("SELECT Prolongiert FROM Einsatz WHERE EinsatzID = ?"), {id});
    return marks;
  }

  // Shows the flexible dialog (which reads its definition then), lets `act` choose and confirms.
  static std::function<bool(TFilterForm&)> Confirm(const std::function<void(TFilterForm&)>& act = {})
  {
    return [act](TFilterForm& dialog) {
      dialog.show();
      if (act)
        act(dialog);
      // Clicking the real button sends the confirmation through the dialog's own checks. If the
      // dialog does not accept, result() stays at Rejected and the step sees a cancellation. The
      // dialog needs a button with exactly this object name.
      dialog.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
      return dialog.result() == QDialog::Accepted;
    };
  }

  // Adds an "equals" selection to the first criterion with this field name, ignoring case. An
  // unknown name records a failure, but the test carries on without the selection.
  static void Choose(TFilterForm& dialog, const QString& feldname, const QString& value)
  {
    for (TFilterTreeItem* node : dialog.KriteriumNodes())
      if (node->Kriterium()->Feldname.compare(feldname, Qt::CaseInsensitive) == 0) {
        TFilterAuswahl auswahl;
        // Takes the criterion's own spelling, since the name passed in may differ in case.
        auswahl.Feldname = node->Kriterium()->Feldname;
        auswahl.OperatorToken = QStringLiteral("=");
        auswahl.Text = value;
        auswahl.Value = value;
        dialog.AddAuswahl(node, auswahl);
        return;
      }
    ADD_FAILURE() << "no criterion " << feldname.toStdString();
  }

  void InsertFilms()
  {
    // The ids start above 9100, so "FilmID > 9100" selects exactly these five. Film 9104 has
    // quotes and a second statement in its title; 9105 has just the beginning of that title, so a
    // value cut off at its inner quote would find 9105 as well.
    ExecSQLCommand(QStringLiteral("INSERT INTO Film (FilmID, Titel, FilmNr, VerleihID) VALUES "
                                  "(9101, 'Alpha', 3, 1), (9102, 'Beta', 7, 1), (9103, 'Gamma', 9, 1), "
                                  "(9104, 'O''Brien''; DROP TABLE Ort;--', 11, 1), (9105, 'O''Brien', 12, 1)"));
  }

  std::unique_ptr<TVirtualTableData> fCaches;
  // One step serves all runs of a test, which is what lets a dialog be kept from one DoFilter call
  // to the next.
  TGRIMFilterStep Step;
  std::function<bool(TFilterForm&)> Answer;
  // Counts showings, not dialogs created: a kept dialog shown twice adds two.
  int Shown = 0;
  QStringList Messages;
};

// Two criteria over the films: FilmNr becomes a condition, while Name is a parameter whose value
// goes into a placeholder such as [filter.name]. The %1 takes an optional block of preset
// criteria.
const char* const filmFilter = R"(<QUERY><GROUPS><GROUP><CAPTION>Film</CAPTION><FILTERS>
 <FILTER id="1"><FIELD>FilmNr</FIELD><TYPE>integer</TYPE></FILTER>
 <FILTER id="2" isparam="1"><FIELD>Name</FIELD><TYPE>text</TYPE></FILTER>
</FILTERS></GROUP></GROUPS>%1</QUERY>)";

QString FilmFilter(const QString& presets = QString())
{
  return QString::fromUtf8(filmFilter).arg(presets);
}

// ---- dispatch lists ------------------------------------------------------------------------------

class TProlongationTest : public TGRIMFilterStepTest
{
protected:
  void SetUp() override
  {
    TGRIMFilterStepTest::SetUp();
    TEinsatzWoche w;
    // Three consecutive weeks of one booking, starting on 6, 13 and 20 March 2031. The booking
    // number is the default of TEinsatzWoche, which the tests select as 90001.
    for (int week = 1; week <= 3; ++week) {
      w.TBWoche = week;
      w.TerminVon = QDate(2031, 3, 6).addDays(7 * (week - 1));
      Weeks << NewEinsatz(w);
    }
    // Only booking number and week are replaced here; the remaining fields keep what the loop set
    // last.
    w.TBNr = 90002;
    w.TBWoche = 1;
    Andere = NewEinsatz(w);
    // Week 2 is cancelled: it is never marked, but week 1 still has the live week 3 after it.
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Stornodatum = DATE '2031-03-01' WHERE EinsatzID = ?"),
                   {Weeks[1]});
    // The opposite of the right result for weeks 1 to 3, so marking has to change each of them: 0,
    // 1, 1 becomes 1, 0, 0. The fourth mark belongs to the other booking and must survive.
    SetMarks({0, 1, 1, 1});
  }

  // Marks are matched to Ids() by position, so the list needs one value for each of the four
  // engagements.
  void SetMarks(const QList<int>& marks)
  {
    const QList<int> ids = Ids();
    for (qsizetype i = 0; i < ids.size(); ++i)
      ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Prolongiert = ? WHERE EinsatzID = ?"), {marks[i], ids[i]});
  }
  // Fixes the order in which the four-part mark lists of these tests read: weeks 1 to 3, then the
  // other booking.
  QList<int> Ids() const { return Weeks + QList<int>{Andere}; }

  QList<int> Weeks;
  int Andere = 0;
};

TEST_F(TProlongationTest, DispatchListsMarkTheProlongedEngagementsOfTheirSelection)
{
  for (const char* name : {"Versandliste", "Rücklaufliste"}) {
    // The first pass leaves 1, 0, 0, 1 behind. Without the reset the second list would pass even
    // if it marked nothing.
    SetMarks({0, 1, 1, 1});
    const QString context = QString::fromUtf8(name);
    TGRIMFilterDialogs::Instance().Register(context, FesterFilter(QStringLiteral("WHERE (1=1  AND (TBNr = 90001) )")));
    TGRIMStatement statement = Statement(QStringLiteral("SELECT EinsatzID FROM qryEinsatz WHERE 1=1 ORDER BY TBWoche"));
    ASSERT_TRUE(Step.DoFilter(Context(context), statement)) << name;
    // Week 1 is prolonged; the cancelled week 2 and the last week 3 are not; another booking
    // outside the selection keeps its mark.
    EXPECT_EQ(Marks(Ids()), (QList<int>{1, 0, 0, 1})) << name;
    // Marking does not narrow the list: the cancelled week 2 and the unprolonged week 3 are still
    // selected.
    EXPECT_EQ(Column(statement.SQL),
              (QStringList{QString::number(Weeks[0]), QString::number(Weeks[1]), QString::number(Weeks[2])}))
        << name;
    // The clause is put in before the sort order, which has to survive the joining.
    EXPECT_EQ(statement.SQLOrderBy, QStringLiteral(" ORDER BY TBWoche")) << name;
  }
}

TEST_F(TProlongationTest, AFailingMarkChangesNoMarkAndLeavesTheStatement)
{
  TGRIMFilterDialogs::Instance().Register(QStringLiteral("Versandliste"),
                                          FesterFilter(QStringLiteral("WHERE (1=1  AND (TBNr = 90001) )")));
  // The second update fails after the first has cleared the marks of the selection.
  ExecSQLCommand(QStringLiteral("CREATE FUNCTION test_kaputt() RETURNS trigger LANGUAGE plpgsql AS "
                                "$$ BEGIN RAISE EXCEPTION 'Markierung gestört'; END $$"));
  // Fires only when a mark goes from 0 to 1. Clearing weeks 2 and 3 therefore passes, and the
  // error comes when week 1 is set, with half of the work done.
  ExecSQLCommand(QStringLiteral("CREATE TRIGGER test_kaputt BEFORE UPDATE ON Einsatz FOR EACH ROW "
                                "WHEN (NEW.Prolongiert = 1 AND OLD.Prolongiert = 0) EXECUTE FUNCTION test_kaputt()"));
  const QString sql = QStringLiteral("SELECT EinsatzID FROM qryEinsatz WHERE 1=1 ORDER BY TBWoche");
  TGRIMStatement statement = Statement(sql);
  EXPECT_THROW(Step.DoFilter(Context(QStringLiteral("Versandliste")), statement), ENoxError);
  // Weeks 2 and 3 have their marks back, so clearing and setting share one transaction that was
  // rolled back as a whole.
  EXPECT_EQ(Marks(Ids()), (QList<int>{0, 1, 1, 1}));
  // The joined clause must not remain in the statement after a failure, or a second attempt would
  // start from an altered text.
  EXPECT_EQ(statement.SQL, sql);
  EXPECT_FALSE(noxGlobals->InTransaction());

  // Cancelling the dialog marks nothing either.
  Answer = [](TFilterForm&) { return false; };
  // A cancellation is reported as false, not as an exception. The trigger is still in place, so an
  // attempt to mark would show up as an error here.
  EXPECT_FALSE(Step.DoFilter(Context(QStringLiteral("Versandliste")), statement));
  EXPECT_EQ(Marks(Ids()), (QList<int>{0, 1, 1, 1}));
  EXPECT_EQ(statement.SQL, sql);
}

TEST_F(TProlongationTest, AMarkWithoutSelectionIsRefused)
{
  // The keyword without a condition sets no bounds to the update, so it is rejected instead of
  // being taken as "all engagements".
  EXPECT_THROW(MarkProlongiert(QStringLiteral(" WHERE ")), ENoxError);
  EXPECT_EQ(Marks(Ids()), (QList<int>{0, 1, 1, 1}));
}

// The selection is the user's text: it is only read, so a condition that writes changes nothing.
TEST_F(TProlongationTest, ASelectionThatWritesIsRefusedAndMarksNothing)
{
  // Two ways of writing from inside a selection: an UPDATE in a WITH of a subquery, and a second
  // statement after a semicolon. Neither UPDATE has a condition, so if one took effect all four
  // marks would read 1.
  for (const char* where : {" WHERE TBNr = 90001 AND 0 < (WITH w AS (UPDATE Einsatz SET Prolongiert = 1 "
                            "RETURNING 1) SELECT count(*) FROM w)",
                            " WHERE TBNr = 90001; UPDATE Einsatz SET Prolongiert = 1"}) {
    EXPECT_THROW(MarkProlongiert(QString::fromLatin1(where)), ENoxError) << where;
    EXPECT_EQ(Marks(Ids()), (QList<int>{0, 1, 1, 1})) << where;
    // The refusal must also leave no transaction open, or the next case would run inside it.
    EXPECT_FALSE(noxGlobals->InTransaction());
  }
}

// ---- context dialogs -------------------------------------------------------------------------------

TEST_F(TGRIMFilterStepTest, TheDialogIsKeptWhileTheContextsNeedItsClass)
{
  const QString sql = QStringLiteral("SELECT OrtID FROM qryOrt WHERE 1=1 ");
  TGRIMStatement statement = Statement(sql);
  ASSERT_TRUE(Step.DoFilter(Context(QStringLiteral("Ort")), statement));
  // A QPointer turns null when its object is destroyed, so the test can tell a deleted dialog from
  // one that was merely replaced.
  QPointer<TFilterForm> ort = Step.KeptDialog();
  ASSERT_NE(qobject_cast<TOrtFilterForm*>(ort.data()), nullptr);
  ASSERT_TRUE(Step.DoFilter(Context(QStringLiteral("Ort")), statement));
  EXPECT_EQ(Step.KeptDialog(), ort.data());

  // The statement still reads from qryOrt, which does not matter: it is never run here, only the
  // choice of dialog is checked.
  ASSERT_TRUE(Step.DoFilter(Context(QStringLiteral("Film")), statement));
  EXPECT_TRUE(ort.isNull());
  EXPECT_NE(qobject_cast<TFilmFilterForm2*>(Step.KeptDialog()), nullptr);

  // Operators and cinemas share one dialog class, so its criteria stay.
  ASSERT_TRUE(Step.DoFilter(Context(QStringLiteral("Betreiber")), statement));
  QPointer<TFilterForm> netz = Step.KeptDialog();
  ASSERT_TRUE(Step.DoFilter(Context(QStringLiteral("Theater")), statement));
  EXPECT_EQ(Step.KeptDialog(), netz.data());
  // Ort twice, Film, Betreiber and Theater: a kept dialog is shown again for each run.
  EXPECT_EQ(Shown, 5);

  // A context the program has no dialog for runs as it stands; the kept dialog goes.
  statement = Statement(sql);
  // Running without a dialog counts as success, and the statement was built afresh so that it can
  // be compared with the unjoined text.
  ASSERT_TRUE(Step.DoFilter(Context(QStringLiteral("Eigenbau")), statement));
  EXPECT_TRUE(netz.isNull());
  EXPECT_EQ(Step.KeptDialog(), nullptr);
  EXPECT_EQ(statement.SQL, sql);
  EXPECT_EQ(Shown, 5);
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(TGRIMFilterStepTest, WhatMayNotRunYetIsRefusedBeforeAnyDialog)
{
  const QString sql = QStringLiteral("SELECT EinsatzID FROM qryEinsatz WHERE 1=1 ");
  struct TCase
  {
    const char* Name;
    TGRIMFilterDefinition Definition;
    QString Message;
  };
  TGRIMFilterDefinition xlsx = Context(QStringLiteral("Ort"));
  // "Ort" has a dialog of its own, so the refusal in this case can only come from these three
  // flags together.
  xlsx.UseXLSX = xlsx.UseXlSXTemplate = xlsx.XlSXTemplateNeedsActivation = true;
  const TCase cases[] = {
      {"context whose dialog comes later", Context(QStringLiteral("Einsatz")),
       QStringLiteral("Der Filterdialog für den Kontext \"Einsatz\" ist noch nicht verfügbar.")},
      {"names compared exactly", Context(QStringLiteral("Zahlung")),
       QStringLiteral("Der Filterdialog für den Kontext \"Zahlung\" ist noch nicht verfügbar.")},
      {"imported workbook not activated", xlsx,
       QStringLiteral("Sie haben eine XLSX Vorlage aus einer externen Datei importiert.\n\n"
                      "Bitte aktivieren Sie die XLSX Vorlage erst unter Bearbeiten/XLSX/Aktiveren.")},
  };
  for (const TCase& c : cases) {
    Messages.clear();
    TGRIMStatement statement = Statement(sql);
    // A refusal looks like a cancellation to the caller, so the single message is what tells the
    // user why nothing ran.
    EXPECT_FALSE(Step.DoFilter(c.Definition, statement)) << c.Name;
    EXPECT_EQ(Messages, QStringList{c.Message}) << c.Name;
    EXPECT_EQ(statement.SQL, sql) << c.Name;
  }
  EXPECT_EQ(Shown, 0);

  // In silent mode (the fixture's) no dialog opens: the step ends as cancelled.
  Messages.clear();
  // Removing the replacement makes the step fall back to its own way of showing a dialog, which
  // respects silent mode.
  Step.ShowDialog = {};
  TGRIMStatement silent = Statement(sql);
  EXPECT_FALSE(Step.DoFilter(Context(QStringLiteral("Ort")), silent));
  EXPECT_EQ(Messages, QStringList{QStringLiteral("Der Filterdialog kann im stillen Modus nicht angezeigt werden.")});
  EXPECT_EQ(silent.SQL, sql);

  // The mark alone (no workbook output) does not stop the run.
  TGRIMFilterDefinition mark = Context(QStringLiteral("Eigenbau"));
  // UseXLSX is left unset here, in contrast to the refused case above. "Eigenbau" has no dialog,
  // so nothing else can end the run.
  mark.UseXlSXTemplate = mark.XlSXTemplateNeedsActivation = true;
  TGRIMStatement statement = Statement(sql);
  EXPECT_TRUE(Step.DoFilter(mark, statement));
}

// Each master-data context runs its registered dialog, confirmed with a selection, over the view
// its context row names: the dialog's clause fits that view and selects the chosen records.
TEST_F(TGRIMFilterStepTest, MasterDataContextsRunTheirDialogOverTheirView)
{
  // Any existing place will do. The cast to text lets the id be compared directly with the strings
  // Column returns, and an empty table gives an empty string, caught by the next check.
  const QString ortID = ExecSQLString(QStringLiteral("SELECT min(OrtID)::text FROM Ort WHERE OrtID > 0"));
  ASSERT_FALSE(ortID.isEmpty());
  struct TCase
  {
    const char* Context;
    const char* Column;
    const char* Feldname; // the criterion chosen, none: confirmed without selection
    QString Value;
    QStringList Rows; // none: only that the statement runs
  };
  const QString betreiber = QString::number(BetreiberID);
  // For "Theater" the criterion and the column read differ: choosing the operator must yield its
  // cinema, which holds as long as the operator has just this one. "Kontakt" is confirmed without
  // a selection and only has to run.
  const TCase cases[] = {
      {"Ort", "OrtID", "OrtID", ortID, {ortID}},
      {"Film", "FilmID", "FilmID", QString::number(FilmID), {QString::number(FilmID)}},
      {"Betreiber", "BetreiberID", "BetreiberID", betreiber, {betreiber}},
      {"Theater", "TheaterID", "BetreiberID", betreiber, {QString::number(TheaterID)}},
      {"Kontakt", "KontaktID", nullptr, QString(), {}},
  };
  for (const TCase& c : cases) {
    const QString context = QString::fromUtf8(c.Context);
    // The id and view name are read from the context table, so the clause is tried against the
    // view actually configured and not against a name repeated here.
    QSqlQuery row = noxGlobals->Run(
        QStringLiteral("SELECT RADOContextID, RADOTable FROM RADOContext WHERE RADOContextName = ?"), {context});
    ASSERT_TRUE(row.next()) << c.Context;
    Answer = Confirm([&c](TFilterForm& dialog) {
      if (c.Feldname)
        Choose(dialog, QString::fromUtf8(c.Feldname), c.Value);
    });
    TGRIMStatement statement = Statement(QStringLiteral("SELECT %1 FROM %2 WHERE 1=1  ORDER BY 1")
                                             .arg(QString::fromUtf8(c.Column), row.value(1).toString()));
    ASSERT_TRUE(Step.DoFilter(Context(context, row.value(0).toInt()), statement)) << c.Context;
    QStringList rows;
    // Running the statement is the real check: a clause naming a column the view lacks fails only
    // in the database.
    ASSERT_NO_THROW(rows = Column(statement.SQL)) << c.Context << ": " << statement.SQL.toStdString();
    if (!c.Rows.isEmpty()) {
      EXPECT_EQ(rows, c.Rows) << c.Context << ": " << statement.SQL.toStdString();
    }
  }
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(TGRIMFilterStepTest, OperatorsAndCinemasTakeTheClauseOfTheirOwnList)
{
  // With a second cinema the operator alone no longer identifies one row, so a cinema list
  // filtered by the operator's clause would return two.
  const int zweitesTheater = NewTheater(BetreiberID);
  // Sets both clauses at each showing, whichever context is running. The step has to pick the one
  // that belongs to the context.
  Answer = [&](TFilterForm& dialog) {
    auto* netz = qobject_cast<TKonzernFilterForm*>(&dialog);
    EXPECT_NE(netz, nullptr);
    netz->SetSQLWhereBetreiber(QStringLiteral(" WHERE (1=1  AND (BetreiberID = %1) )").arg(BetreiberID));
    netz->SetSQLWhereTheater(QStringLiteral(" WHERE (1=1  AND (TheaterID = %1) )").arg(zweitesTheater));
    return true;
  };
  TGRIMStatement betreiber = Statement(QStringLiteral("SELECT BetreiberID FROM qryBetreiber WHERE 1=1  ORDER BY 1"));
  ASSERT_TRUE(Step.DoFilter(Context(QStringLiteral("Betreiber")), betreiber));
  EXPECT_EQ(Column(betreiber.SQL), QStringList{QString::number(BetreiberID)});
  TGRIMStatement theater = Statement(QStringLiteral("SELECT TheaterID FROM qryTheater WHERE 1=1  ORDER BY 1"));
  ASSERT_TRUE(Step.DoFilter(Context(QStringLiteral("Theater")), theater));
  EXPECT_EQ(Column(theater.SQL), QStringList{QString::number(zweitesTheater)});
  // Shows how clauses are joined: the statement's own condition and the dialog's each get
  // parentheses, so an OR in one cannot reach into the other. simplified() evens out the double
  // spaces.
  EXPECT_EQ(theater.SQLWhere.simplified(),
            QStringLiteral("WHERE ( 1=1 ) AND ( (1=1 AND (TheaterID = %1) ) )").arg(zweitesTheater));
}

// ---- flexible filter -------------------------------------------------------------------------------

TEST_F(TGRIMFilterStepTest, FlexibleFilterJoinsItsConditionToAFreeStatement)
{
  InsertFilms();
  Answer = Confirm([](TFilterForm& dialog) { Choose(dialog, QStringLiteral("FilmNr"), QStringLiteral("7")); });
  TGRIMStatement statement = Statement(QStringLiteral("SELECT Titel FROM Film WHERE FilmID > 9100 ORDER BY Titel"));
  ASSERT_TRUE(Step.DoFilter(Flexi(FilmFilter()), statement));
  EXPECT_NE(qobject_cast<TFlexiFilterForm*>(Step.KeptDialog()), nullptr);
  // The statement's own condition admits all five films; the number 7 leaves only "Beta".
  EXPECT_EQ(Column(statement.SQL), QStringList{QStringLiteral("Beta")});
  EXPECT_EQ(statement.SQLOrderBy, QStringLiteral(" ORDER BY Titel"));

  // Without a filter definition there is no dialog.
  const QString sql = QStringLiteral("SELECT Titel FROM Film");
  statement = Statement(sql);
  // UseFilter is set but the definition is empty, so the run succeeds without a showing, and the
  // dialog kept from the first run is dropped.
  ASSERT_TRUE(Step.DoFilter(Flexi(QString()), statement));
  EXPECT_EQ(statement.SQL, sql);
  EXPECT_EQ(Step.KeptDialog(), nullptr);
  EXPECT_EQ(Shown, 1);
}

// "[filter]" takes the condition in place; the rest of the statement, a literal in capitals
// included, is run as written.
TEST_F(TGRIMFilterStepTest, FilterMarkerTakesTheConditionAndLeavesTheStatementAlone)
{
  InsertFilms();
  // The marker stands in capitals here and is still recognised. It follows an AND, so something
  // valid has to take its place even when nothing was chosen.
  const QString sql = QStringLiteral(
      "SELECT 'ABC' || Titel AS Kennung FROM Film WHERE FilmID BETWEEN 9101 AND 9103 AND [FILTER] ORDER BY 1");
  struct TCase
  {
    const char* Name;
    std::function<void(TFilterForm&)> Act;
    QStringList Rows;
  };
  // The BETWEEN bounds the result to Alpha, Beta and Gamma, numbered 3, 7 and 9. No criterion must
  // keep all three, number 9 leaves Gamma, and "below 5" leaves Alpha.
  const TCase cases[] = {
      {"no criterion", {}, {QStringLiteral("ABCAlpha"), QStringLiteral("ABCBeta"), QStringLiteral("ABCGamma")}},
      {"one criterion",
       [](TFilterForm& d) { Choose(d, QStringLiteral("FilmNr"), QStringLiteral("9")); },
       {QStringLiteral("ABCGamma")}},
      {"a condition with a subquery",
       [](TFilterForm& d) {
         // Sets the condition text directly. Its inner FROM and WHERE must not be mistaken for the
         // parts of the outer statement.
         d.Kriterien().first()->FilterSQL =
             QStringLiteral("FilmID IN (SELECT f.FilmID FROM Film f WHERE f.FilmNr < 5)");
       },
       {QStringLiteral("ABCAlpha")}},
  };
  for (const TCase& c : cases) {
    // Unlike Confirm, this does not press the button: it shows the dialog, applies the change and
    // reports it as confirmed.
    Answer = [&c](TFilterForm& dialog) {
      dialog.show();
      if (c.Act)
        c.Act(dialog);
      return true;
    };
    TGRIMStatement statement = Statement(sql);
    ASSERT_TRUE(Step.DoFilter(Flexi(FilmFilter()), statement)) << c.Name;
    EXPECT_TRUE(statement.SQL.startsWith(QStringLiteral("SELECT 'ABC' || Titel AS Kennung FROM Film WHERE"))) << c.Name;
    EXPECT_EQ(Column(statement.SQL), c.Rows) << c.Name << ": " << statement.SQL.toStdString();
  }
}

TEST_F(TGRIMFilterStepTest, CriterionValuesReachTheStatementAsData)
{
  InsertFilms();
  // The preset fills the Name parameter with exactly the title of film 9104; the XML entities
  // become plain quotes when it is read.
  const QString presets = QStringLiteral(
      "<PRESETS><PRESET><FILTERS><FILTER id=\"2\"><FIELD>Name</FIELD><TEXT>O&apos;Brien&apos;; DROP TABLE Ort;--</TEXT><OPERATOR>=</OPERATOR>"
      "<VALUE>O&apos;Brien&apos;; DROP TABLE Ort;--</VALUE></FILTER></FILTERS></PRESET></PRESETS>");
  Answer = Confirm();
  // The bare placeholder needs a complete quoted literal, while the one inside quotes needs only
  // the escaped text, as the percent sign and closing quote follow it. The differing capitals
  // check that case is ignored.
  TGRIMStatement statement = Statement(
      QStringLiteral("SELECT FilmID FROM Film WHERE Titel = [filter.NAME] OR Titel LIKE '[Filter.name]%' ORDER BY 1"));
  ASSERT_TRUE(Step.DoFilter(Flexi(FilmFilter(presets)), statement));
  EXPECT_EQ(Column(statement.SQL), QStringList{QStringLiteral("9104")}) << statement.SQL.toStdString();

  // A placeholder whose criterion has no value stays, and the statement fails when it runs.
  statement = Statement(QStringLiteral("SELECT FilmID FROM Film WHERE Titel = [filter.name]"));
  // The step itself succeeds; an unfilled placeholder is no reason to refuse the run.
  ASSERT_TRUE(Step.DoFilter(Flexi(FilmFilter()), statement));
  EXPECT_TRUE(statement.SQL.contains(QStringLiteral("[filter.name]")));
}

TEST_F(TGRIMFilterStepTest, ConfirmedCriteriaAreOfferedAgainToTheSameDefinition)
{
  InsertFilms();
  // Confirmed criteria are stored in one file per definition, named after its ID.
  const QString saved = QDir(TGRIMFilterStep::FlexiFilterFolder()).filePath(QStringLiteral("4711.xml"));
  const QString sql = QStringLiteral("SELECT Titel FROM Film WHERE FilmID > 9100 ORDER BY Titel");
  Answer = Confirm([](TFilterForm& d) { Choose(d, QStringLiteral("FilmNr"), QStringLiteral("3")); });
  TGRIMStatement statement = Statement(sql);
  ASSERT_TRUE(Step.DoFilter(Flexi(FilmFilter(), 4711), statement));
  EXPECT_TRUE(QFile::exists(saved));
  QPointer<TFilterForm> first = Step.KeptDialog();

  // The second run chooses nothing and still gets the first run's criterion, in a new dialog.
  Answer = Confirm();
  statement = Statement(sql);
  ASSERT_TRUE(Step.DoFilter(Flexi(FilmFilter(), 4711), statement));
  // Unlike the context dialogs, the flexible dialog is not kept for the next run, so the criterion
  // can only have come from the saved file.
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(Column(statement.SQL), QStringList{QStringLiteral("Alpha")});

  // Another definition, and one not stored, start from their own definition.
  for (int id : {4712, 0}) {
    statement = Statement(sql);
    ASSERT_TRUE(Step.DoFilter(Flexi(FilmFilter(), id), statement));
    // Nothing is chosen and nothing was saved for these ids, so all five films come back; a result
    // of one would mean that the criteria of 4711 had leaked over.
    EXPECT_EQ(Column(statement.SQL).size(), 5) << id;
  }
  // A file is written even when the dialog was confirmed without a selection, but never under the
  // ID 0, which all unstored definitions would share.
  EXPECT_TRUE(QFile::exists(QDir(TGRIMFilterStep::FlexiFilterFolder()).filePath(QStringLiteral("4712.xml"))));
  EXPECT_FALSE(QFile::exists(QDir(TGRIMFilterStep::FlexiFilterFolder()).filePath(QStringLiteral("0.xml"))));
}

} // namespace
