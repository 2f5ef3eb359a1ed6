// The job-log window: today's own entries on opening, the quick filters, the detail of an entry, and a
// user who is no product administrator seeing only own entries, also after "Ausw. aufheben".

#include "shell/ProtokollForm.h"
#include "framework/db/ProtokollClassUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "shell/ProtokollFilterForm.h"
#include "support/ScreenCheck.h"
#include "support/TestDatabase.h"

#include <QtGui/QImage>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTreeView>

namespace {

// Drives a real log window against database rows and compares what it lists with what the table
// holds. SetUp replaces this login's log rows with two entries of known age and adds two rows of
// other users; each test then opens the window, triggers its actions and reads the list back
// through Titles. Messages the form services would show are collected in Messages, so a test can
// require that none came. The last two tests need no window: they check the filter dialog's pick
// lists and the WHERE clauses the window builds.
class TProtokollFormTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    noxFormServices().ShowMessage = [this](const QString& text) { Messages << text; };
    noxFormServices().ShowDatabaseError = [this](const QString&, const std::exception& e) {
      Messages << QString::fromUtf8(e.what());
    };
    // the cases count this login's entries: the demo log's own entries of it are left out
    Session().Run(QStringLiteral("DELETE FROM Protokoll WHERE Benutzer = ?"), {Session().Username()});
    Log(noxProtokollTyp::tptKDMExport, QStringLiteral("KDM heute"), noxFehlerlevelWarnung,
        QStringLiteral("localtimestamp"));
    Log(noxProtokollTyp::tptDispochef, QStringLiteral("Dispo gestern"), noxFehlerlevelInfo,
        QStringLiteral("localtimestamp - interval '1 day'"));
    // Zeitstempel is left out here, and the quick filter cases below count the o'brien row as one
    // of today. The doubled apostrophe stores the name o'brien.
    Session().Run(QStringLiteral("INSERT INTO Protokoll (ProtokollTyp, Titel, Benutzer) VALUES (1, 'fremd', 'fremd'), "
                                 "(1, 'Apostroph', 'o''brien')"));
  }

  void TearDown() override
  {
    // The window goes first, while the form services and the database it works with are still in
    // place.
    Form.reset();
    ResetFormServices();
    TDatabaseTest::TearDown();
  }

  // Saves an entry through TProtokoll, then moves its time. `zeit` is spliced into the UPDATE as
  // an SQL expression, such as localtimestamp - interval '1 day', because a bound parameter would
  // arrive as a plain value and not be evaluated. The ID is read after SaveToDB.
  void Log(noxProtokollTyp typ, const QString& titel, std::uint8_t level, const QString& zeit)
  {
    TProtokoll log(typ, titel);
    log.Add(QStringLiteral("Zeile 1"));
    log.Add(QStringLiteral("Zeile 2"));
    log.SetMeldung(QStringLiteral("Fertig"));
    log.RaiseFehlerlevel(level);
    log.SaveToDB(*noxGlobals);
    Session().Run(QStringLiteral("UPDATE Protokoll SET Zeitstempel = ") + zeit
                      + QStringLiteral(" WHERE ProtokollID = ?"),
                  {log.ProtokollID()});
  }

  void Open()
  {
    Form = std::make_unique<TProtokollForm>();
    Form->resize(900, 420);
    Form->show();
  }

  // Looks up each listed ID in the table, in row order, so comparing the result checks the order
  // of the list as well as its content.
  QStringList Titles() const
  {
    QStringList titles;
    for (int row = 0; row < Form->ListModel().rowCount(); ++row)
      titles << ExecSQLString(QStringLiteral("SELECT Titel FROM Protokoll WHERE ProtokollID = ?"),
                              {Form->ListModel().ID(row)});
    return titles;
  }

  QStringList Messages;
  std::unique_ptr<TProtokollForm> Form;
};

TEST_F(TProtokollFormTest, OpensOnTodaysOwnEntriesWithTheirDetail)
{
  Open();
  EXPECT_EQ(Titles(), QStringList{QStringLiteral("KDM heute")});
  EXPECT_EQ(Form->ListModel().Text(0, 0), QStringLiteral("KDM-Export"));
  EXPECT_EQ(Form->TitelLabel->text(), QStringLiteral("KDM heute"));
  EXPECT_EQ(Form->ProtokollMemo->toPlainText(), QStringLiteral("Zeile 1\nZeile 2"));
  EXPECT_EQ(Form->BenutzerLabel->text(), Session().Username());
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT Fehlerlevel FROM Protokoll WHERE Titel = 'KDM heute'")), 100);

  // Nothing is clicked in the list: the detail has to follow the new filter by itself.
  Form->AlleGestrigenAction->trigger();
  EXPECT_EQ(Titles(), QStringList{QStringLiteral("Dispo gestern")});
  EXPECT_EQ(Form->TitelLabel->text(), QStringLiteral("Dispo gestern"));

  // without the selection: every entry's row and the chosen entry's detail are seen whole
  Form->AuswahlAufhebenAction->trigger();
  TPictures pictures;
  const QImage picture = pictures.Take(*Form, QStringLiteral("ProtokollForm.png"));
  // With fewer than the two entries from SetUp, the row checks below would prove little.
  ASSERT_GE(Form->ListModel().rowCount(), 2);
  ExpectSeen(Form->ListView, picture);
  for (int row = 0; row < Form->ListModel().rowCount(); ++row)
    EXPECT_TRUE(
        Form->ListView->viewport()->rect().contains(Form->ListView->visualRect(Form->ListModel().index(row, 0))))
        << row;
  for (const QLabel* label : {Form->TitelLabel, Form->BenutzerLabel}) {
    ExpectSeen(label, picture);
    ExpectTextFits(label, label->text(), label->contentsMargins().left() + label->contentsMargins().right());
  }
  ExpectSeen(Form->ProtokollMemo, picture);
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(TProtokollFormTest, NonAdministratorSeesOnlyOwnEntriesAlsoAfterRemovingTheSelection)
{
  ASSERT_FALSE(Session().UserIsZRAdmin());
  Open();
  // Only the foreign entry is checked here, since it depends on the weekday whether yesterday
  // still belongs to this week.
  Form->VonDieserWocheAction->trigger();
  EXPECT_FALSE(Titles().contains(QStringLiteral("fremd")));
  Form->AuswahlAufhebenAction->trigger();
  EXPECT_EQ(Titles(), (QStringList{QStringLiteral("KDM heute"), QStringLiteral("Dispo gestern")}));

  // Open builds the new window before the assignment destroys the old one, so the old one is
  // closed first and the new one starts with the changed right.
  Form.reset();
  Session().SetUserIsZRAdmin(true);
  Open();
  Form->AuswahlAufhebenAction->trigger();
  EXPECT_EQ(Titles().size(), ExecSQLInt(QStringLiteral("SELECT count(*) FROM Protokoll")));
}

// The job kinds and error levels are picked from lists of the kinds and levels that occur, by name.
TEST_F(TProtokollFormTest, FilterDialogOffersTheKindsAndLevelsThatOccurByName)
{
  TProtokollFilterForm dialog;
  const TFilterKriterium* typ = dialog.FindKriteriumNode(170001)->Kriterium();
  // Each list item pairs the displayed name with the number of the kind. The entries from SetUp
  // make sure both kinds and the warning level occur.
  EXPECT_TRUE(typ->DatenStringList.contains({QStringLiteral("KDM-Export"), int(noxProtokollTyp::tptKDMExport)}));
  EXPECT_TRUE(typ->DatenStringList.contains({QStringLiteral("Dispochef"), int(noxProtokollTyp::tptDispochef)}));
  const TFilterKriterium* level = dialog.FindKriteriumNode(170003)->Kriterium();
  EXPECT_TRUE(level->DatenStringList.contains({QStringLiteral("Warnung"), int(noxFehlerlevelWarnung)}));
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(TProtokollFormTest, LoginNameWithApostropheIsQuoted)
{
  struct TCase
  {
    TProtokollForm::TQuickFilter Filter;
    int Expected;
  };
  for (const TCase& c :
       {TCase{TProtokollForm::TQuickFilter::Heute, 1}, TCase{TProtokollForm::TQuickFilter::Gestern, 0},
        TCase{TProtokollForm::TQuickFilter::DieseWoche, 1}, TCase{TProtokollForm::TQuickFilter::LetzteWoche, 0}}) {
    // The clause brings its own WHERE and is appended directly. With the apostrophe left single,
    // the literal would end after the o and the statement would fail.
    const QString where = TProtokollForm::QuickFilterWhere(c.Filter, QStringLiteral("o'brien"));
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryProtokoll") + where), c.Expected)
        << where.toStdString();
  }
  const QString own =
      TProtokollForm::OwnEntriesWhere(QStringLiteral(" WHERE (ProtokollTyp = 1 OR 1=1)"), QStringLiteral("o'brien"));
  // The outer parentheses keep an OR in the filter from escaping the user condition, as AND binds
  // more tightly. The line break before the closing one keeps it effective even if the filter ends
  // in a line comment.
  EXPECT_EQ(own, QStringLiteral(" WHERE ((ProtokollTyp = 1 OR 1=1)\n) AND Benutzer = 'o''brien'"));
  // The filter alone matches every row through 1=1; the added condition leaves just the o'brien
  // row.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryProtokoll") + own), 1);
  // An empty filter yields the user condition alone, with no AND in front.
  EXPECT_EQ(TProtokollForm::OwnEntriesWhere(QString(), QStringLiteral("a")), QStringLiteral(" WHERE Benutzer = 'a'"));
}

} // namespace
