// The network browser's record actions over a real database: delete in one transaction with and
// without the operator, a refused delete that keeps the screens, the copy of a cinema with its
// screens' names, "digital" on every screen, and the enabling of edit and delete.

#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxAction.h"
#include "masterdata/KonzernFormUnit.h"
#include "masterdata/KonzernKontaktFrameUnit.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>

namespace {

// Gives each test its own operator with one cinema and three screens, and a form already opened on
// that cinema. Tests queue the replies to the form's prompts in fServices, call the form's methods
// directly, and then check the outcome through the form's getters, the prompts and errors recorded
// in fServices, or SQL on the same session. The keys in fBetreiber and fTheater tie these steps
// together, and a test that deletes the cinema has to store a new key before it goes on.
class TKonzernFormAktionenTest : public TDatabaseTest
{
protected:
  // The order follows the keys: the session must exist before Insert can run, the cinema row needs
  // the operator's key, and the screens need the cinema's. The form comes last, so the rows are
  // there when SetParameter selects them.
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fBetreiber =
        Insert(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Testbetreiber') RETURNING BetreiberID"));
    fTheater = Insert(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID) VALUES ('Testkino', %1) RETURNING "
                                     "TheaterID")
                          .arg(fBetreiber));
    // The quotes in the second name check that a name survives copying unchanged. The 99 seats and
    // F35mm = 1 are deliberately not zero, so a copy that took them over would show up in the
    // sums.
    for (const char* haus : {"Saal 1", "Saal 'Zwei'", "Studio"})
      Session().Run(QStringLiteral("INSERT INTO Haus (TheaterID, Haus, Sitze, F35mm) VALUES (?, ?, 99, 1)"),
                    {fTheater, QString::fromUtf8(haus)});
    fForm = std::make_unique<TKonzernForm>();
    fForm->SetParameter(kfdmTheater, -1, fBetreiber, fTheater, -1);
  }
  // The form goes first, while the database session and the recorder it works with still exist.
  void TearDown() override
  {
    fForm.reset();
    TDatabaseTest::TearDown();
  }
  // The statement must end in RETURNING with the key as its first column, because the key is read
  // from the first returned row.
  int Insert(const QString& sql)
  {
    QSqlQuery query = Session().Run(sql);
    query.next();
    return query.value(0).toInt();
  }
  // Returns the first column of the first row, so it also serves to look up a single key. -1 means
  // no row came back, which keeps it apart from a genuine count of 0.
  int Count(const QString& sql, const QVariantList& params = {})
  {
    QSqlQuery query = Session().Run(sql, params);
    return query.next() ? query.value(0).toInt() : -1;
  }
  int Haeuser(int theater) { return Count(QStringLiteral("SELECT count(*) FROM Haus WHERE TheaterID = ?"), {theater}); }

  // Declared before the form, so it is constructed earlier and destroyed later than the form.
  TFormServicesRecorder fServices;
  std::unique_ptr<TKonzernForm> fForm;
  int fBetreiber = -1;
  int fTheater = -1;
};

} // namespace

TEST_F(TKonzernFormAktionenTest, OpensOnTheCinemaWithItsParents)
{
  EXPECT_EQ(fForm->DisplayMode(), kfdmTheater);
  EXPECT_EQ(fForm->ActiveTheater(), fTheater);
  EXPECT_EQ(fForm->ActiveBetreiber(), fBetreiber);

  // Three is the number of screens SetUp inserted for this cinema.
  EXPECT_EQ(fForm->DetailText(kfdmTheater, QStringLiteral("AnzahlLW")), QStringLiteral("3"));
  EXPECT_TRUE(fForm->BreadcrumbText().contains(QStringLiteral("Testbetreiber : Testkino")))
      << fForm->BreadcrumbText().toStdString();
}

// The round that keeps the operator must run first, because the second round hangs a new cinema on
// that same operator. Both rounds expect two questions, as the cinema is the operator's last each
// time.
TEST_F(TKonzernFormAktionenTest, DeletingTheOnlyCinemaTakesTheOperatorOnlyWhenAsked)
{
  struct TCase
  {
    bool MitBetreiber;
    // Rows expected in Betreiber afterwards: 1 if the second question was declined, 0 if it was
    // accepted.
    int BetreiberDanach;
  };
  for (const TCase c : {TCase{false, 1}, TCase{true, 0}}) {
    SCOPED_TRACE(c.MitBetreiber);
    if (!c.MitBetreiber) {
      fServices.Answers = {true, false};
    } else {
      fServices.Answers = {true, true};
    }
    fForm->LoeschenActionExecute();
    EXPECT_EQ(fServices.Questions.size(), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Theater WHERE TheaterID = ?"), {fTheater}), 0);
    EXPECT_EQ(Haeuser(fTheater), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Betreiber WHERE BetreiberID = ?"), {fBetreiber}),
              c.BetreiberDanach);
    if (c.MitBetreiber)
      break;
    // a second cinema of the same operator for the case with the operator
    fTheater = Insert(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID) VALUES ('Testkino', %1) RETURNING "
                                     "TheaterID")
                          .arg(fBetreiber));
    // The recorder accumulates questions, so without clearing it the second round would count four
    // instead of two.
    fServices.Questions.clear();
    fForm->SetParameter(kfdmTheater, -1, fBetreiber, fTheater, -1);
  }
}

TEST_F(TKonzernFormAktionenTest, OperatorZeroIsNeverOffered)
{
  const int theater = Insert(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID) VALUES ('Ohne Betreiber', 0) "
                                            "RETURNING TheaterID"));
  // Makes the new cinema the last one of operator 0, the situation in which any other operator
  // would bring up the second question. The single question then comes from the key 0 and not from
  // remaining cinemas.
  Session().Run(QStringLiteral("DELETE FROM Theater WHERE BetreiberID = 0 AND TheaterID <> ?"), {theater});
  fForm->SetParameter(kfdmTheater, -1, 0, theater, -1);
  fServices.Answers = {true};
  fForm->LoeschenActionExecute();
  EXPECT_EQ(fServices.Questions.size(), 1) << fServices.Questions.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Betreiber WHERE BetreiberID = 0")), 1);
}

TEST_F(TKonzernFormAktionenTest, RefusedDeleteKeepsTheScreens)
{
  // a cinema that the database refuses to remove: a row elsewhere still points at it
  Session().Run(QStringLiteral("CREATE TABLE SperreTest (TheaterID integer REFERENCES Theater (TheaterID))"));
  // This row references the cinema but not its screens, so deleting the screens alone would
  // succeed. Finding all three afterwards therefore proves a rollback.
  Session().Run(QStringLiteral("INSERT INTO SperreTest VALUES (?)"), {fTheater});
  fServices.Answers = {true, false};
  fForm->LoeschenActionExecute();
  EXPECT_EQ(fServices.Errors.size(), 1) << fServices.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Haeuser(fTheater), 3) << "the screens' delete was rolled back with the cinema's";
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Theater WHERE TheaterID = ?"), {fTheater}), 1);
}

TEST_F(TKonzernFormAktionenTest, CopyTakesTheScreensNamesOnly)
{
  int kopie = -1;
  // Stands in for the editor dialog: id arrives holding the source cinema's key and leaves holding
  // the new one, and true reports the edit as accepted. It inserts no screens, so those found
  // under the copy were made by KlonenActionExecute.
  fForm->ShowEditor = [&](int level, int& id, noxBearbeitungsModus modus, const QString&, int id2, QWidget*) {
    EXPECT_EQ(level, kfdmTheater);
    EXPECT_EQ(modus, bmKlonung);
    EXPECT_EQ(id, fTheater);
    EXPECT_EQ(id2, fBetreiber);
    id = kopie = Insert(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID) VALUES ('Kopie', %1) RETURNING "
                                       "TheaterID")
                            .arg(fBetreiber));
    return true;
  };
  fServices.Answers = {true};
  fForm->KlonenActionExecute();
  // The aggregate yields one row even without screens; the name list is then null and the
  // comparison fails. Copied values would give sums of 297 and 3, whereas zero or null columns
  // both read as 0.
  QSqlQuery query = Session().Run(
      QStringLiteral(
          "SELECT string_agg(Haus, '|' ORDER BY Haus), sum(Sitze), sum(F35mm) FROM Haus WHERE TheaterID = ?"),
      {kopie});
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.value(0).toString(), QStringLiteral("Saal 'Zwei'|Saal 1|Studio"));
  EXPECT_EQ(query.value(1).toInt(), 0) << "seats are not copied";
  EXPECT_EQ(query.value(2).toInt(), 0);
  EXPECT_EQ(fForm->ActiveTheater(), kopie);
}

TEST_F(TKonzernFormAktionenTest, AllScreensDigitalAnalogueOrBoth)
{
  fForm->SelectLevel(kfdmHaus);
  // Each entry holds the argument, then the expected F35mm and Digital. The rounds build on each
  // other: 1 must clear the F35mm set by SetUp, 2 must clear the Digital set by 1, and 3 must set
  // both.
  const std::tuple<int, int, int> cases[] = {{1, 0, 1}, {2, 1, 0}, {3, 1, 1}};
  for (const auto& [art, f35mm, digital] : cases) {
    fForm->AlleHaeuserSetzen(art);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Haus WHERE TheaterID = ? AND F35mm = ? AND Digital = ?"),
                    {fTheater, f35mm, digital}),
              3)
        << art;
  }
}

TEST_F(TKonzernFormAktionenTest, EditAndDeleteNeedASelectedEntry)
{
  // Shows the action enabled first, so the later false results are due to the cleared selection.
  EXPECT_TRUE(fForm->BearbeitenAction->isEnabled());
  fForm->ListBox(kfdmTheater)->clearSelection();
  EXPECT_FALSE(fForm->BearbeitenAction->isEnabled());
  EXPECT_FALSE(fForm->LoeschenAction->isEnabled());
  EXPECT_FALSE(fForm->KlonenAction->isEnabled());
  // A direct call bypasses the disabled action, so the method itself has to stop before asking
  // anything.
  fForm->LoeschenActionExecute();
  EXPECT_TRUE(fServices.Questions.isEmpty());
}

TEST_F(TKonzernFormAktionenTest, NonIntegerCountIsRefused)
{
  auto* edit = fForm->findChild<QLineEdit*>(QStringLiteral("TopAnzahlEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(QStringLiteral("zehn"));
  EXPECT_FALSE(fForm->EinsatzAnzahlGeaendert(true));
  EXPECT_EQ(fServices.Messages.size(), 1);
}

// The operator's contact page lists the contacts that hold a role at the operator, once the page is
// the one shown; the chosen operator's demo contact with its role is among them.
TEST_F(TKonzernFormAktionenTest, ContactPageListsTheOperatorsContacts)
{
  const int betreiber = Count(QStringLiteral("SELECT BetreiberID FROM Betreiber WHERE DispoExternKontaktID = "
                                             "(SELECT KontaktID FROM Kontakt WHERE Kontakt = 'Christina Berger')"));
  // Count gives -1 when no operator matches, which ends the test here.
  ASSERT_GT(betreiber, 0);
  fForm->SetParameter(kfdmBetreiber, -1, betreiber, -1, -1);
  auto* frame = fForm->findChild<TKonzernKontaktFrame*>(QStringLiteral("BetreiberKontaktFrame"));
  ASSERT_NE(frame, nullptr);
  auto* details = fForm->findChild<QTabWidget*>(QStringLiteral("BetreiberDetailPageControl"));
  details->setCurrentWidget(fForm->findChild<QWidget*>(QStringLiteral("BetreiberKontaktTabSheet")));
  QStringList namen;
  for (int row = 0; row < frame->KontaktGrid()->rowCount(); ++row)
    namen << frame->KontaktGrid()->item(row, 0)->text();
  EXPECT_TRUE(namen.contains(QStringLiteral("Christina Berger"))) << namen.join(QLatin1Char('|')).toStdString();
}

// A filter saved in a slot is loaded back under its name, an empty slot loads nothing, and the
// history steps back and forth over the loadings, each with the cinema chosen under it.
TEST_F(TKonzernFormAktionenTest, SavedFiltersAndHistoryStepsBringBackTheChosenCinema)
{
  // Inserted before the form is set again, so both cinemas exist when its lists are used below.
  const int zweites =
      Insert(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID) VALUES ('Zweitkino', %1) RETURNING TheaterID")
                 .arg(fBetreiber));
  fForm->SetParameter(kfdmTheater, -1, fBetreiber, fTheater, -1);
  const QString titel = fForm->windowTitle();
  fServices.TextAnswers = {QStringLiteral("Meine Kinos")};
  fForm->FilterSpeichern(0);
  fForm->FilterLaden(0);
  EXPECT_EQ(fForm->windowTitle(), titel + QStringLiteral(" - Meine Kinos"));
  // Slot 1 was never saved, so the title loses the filter name that slot 0 had added.
  fForm->FilterLaden(1);
  EXPECT_EQ(fForm->windowTitle(), titel);

  // The same slot is now loaded with the other cinema chosen. The two loadings differ in that
  // choice, so stepping back must return fTheater and stepping forward zweites.
  fForm->SetParameter(kfdmTheater, -1, fBetreiber, zweites, -1);
  fForm->FilterLaden(0);
  ASSERT_EQ(fForm->ActiveTheater(), zweites);
  fForm->HistoryPreviousActionExecute();
  EXPECT_EQ(fForm->ActiveTheater(), fTheater);
  fForm->HistoryNextActionExecute();
  EXPECT_EQ(fForm->ActiveTheater(), zweites);
}
