// The info panels over the demo database: a test kind in every slot of the panel list records what
// the list hands it and counts its reloads. Key changes only mark panels and the shared timer reloads
// the visible ones once; keys follow through the master-data copies; toggling, arranging, colours,
// the layout in the settings, the glyphs, the template and the set-up window, all offscreen.

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/FormServicesUnit.h"
#include "shell/PostItListUnit.h"
#include "shell/PostItSetupFormUnit.h"
#include "shell/PostItUnit.h"
#include "shell/TAPITelefonListForm.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/UrlCatcher.h"

#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtGui/QClipboard>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <map>

namespace {

// Entry n names slot n: TestKinds walks this table by index, so its order has to be that of
// TPostItSlot. The names matter beyond display, since they form the settings path
// (PostIt/Film/Left) and are the text the set-up list is searched by. A table that is too short
// would still compile, with null pointers at its end and so panels without a name.
const char* const kSlotNames[PostItSlotCount] = {
    "Film",
    "Ort",
    "Theater",
    "Haus",
    "Offene Posten",
    "Betreiber",
    "Boxoffice",
    "Kopien",
    "Zahlungen",
    "Konzernkontakt",
    "Betreiberkontakt",
    "Buchhaltungskontakt",
    "Marketingkontakt",
    "Theater Dispokontakt",
    "Theaterkontakt",
    "Guthaben",
    "e-Delivery",
    "Verleihland",
    "Druckposten",
    "Abrechnungs-Info",
};

// A panel kind of the tests: it keeps the keys the list hands it and counts its reloads.
class TTestPostIt : public TPostIt
{
public:
  explicit TTestPostIt(const QString& name, QWidget* owner = nullptr) : TPostIt(owner)
  {
    // The name has to be set by the time the list uses the panel, because the stored layout is
    // looked up under it.
    SetPostItName(name);
    SetPostItInfo(QStringLiteral("Testpanel ") + name);
  }

  // Counts first and then hands on to the real reload, so Reloads says how often a reload was
  // asked for, not whether it succeeded.
  void ForceResync() override
  {
    // A call on a hidden panel is passed on without being counted. To show that a hidden panel was
    // not loaded, a test has to look at Dirty() as well.
    if (isVisible())
      ++Reloads;
    TPostIt::ForceResync();
  }
  // The two overloads keep the last value per key and do not call the base class. A panel's own ID
  // takes another way, through SetID and ID().
  void SetKey(TPostItKey key, int value) override { Keys[key] = value; }
  void SetKey(TPostItKey key, const QDate& value) override { Dates[key] = value; }

  // A key never handed over gives -99, because 0 and -1 both occur as real key values in these
  // tests. A missing hand-over therefore can't pass for an unbound key.
  int Key(TPostItKey key) const { return Keys.count(key) ? Keys.at(key) : -99; }
  // Writes the inherited fields that the phone glyph reads. Several numbers go into one string,
  // parted by a bar.
  void SetPhone(const QString& numbers, const QString& kontakt)
  {
    fTelefonNumbers = numbers;
    fKontakt = kontakt;
  }
  void SetMail(const QString& address) { fMailTo = address; }
  using TPostIt::CloseLabel;
  using TPostIt::CopyLabel;
  using TPostIt::InfoHTMLDBText;
  using TPostIt::MailLabel;
  using TPostIt::SetQuerySQL;
  using TPostIt::SetVirtualSQL;
  using TPostIt::TelefonLabel;

  // Runs on until ClearReloads sets it back, so a test compares totals, not differences.
  int Reloads = 0;
  std::map<TPostItKey, int> Keys;
  // Tests read this with the index operator, which adds an invalid date for a key that never came.
  // The comparison then fails instead of throwing.
  std::map<TPostItKey, QDate> Dates;
};

// Builds one factory for each slot. The list calls them with the owner it wants, which is how test
// panels take the place of the real kinds.
TPostItKinds TestKinds()
{
  TPostItKinds kinds;
  // The lambda takes the slot by value. The factories outlive this loop, and a reference to the
  // loop variable would dangle by the time the list calls them.
  for (int slot = 0; slot < PostItSlotCount; ++slot)
    kinds[size_t(slot)] = [slot](QWidget* owner) {
      return new TTestPostIt(QString::fromUtf8(kSlotNames[slot]), owner);
    };
  return kinds;
}

class TPostItTest : public TDatabaseTest
{
protected:
  // The order counts: the stored layout goes first, because the list reads it while it is being
  // built, and the caches stand before the list that looks up contacts, towns and countries in
  // them.
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    ProgramSettings().remove(QStringLiteral("PostIt"));
    fCaches = std::make_unique<TVirtualTableData>(Session());
    fCaches->SetConnection(&Session());
    fList = std::make_unique<TPostItList>(Session(), nullptr, TestKinds());
  }
  // Takes things down in the reverse order of SetUp, with the database last, since both the list
  // and the caches were made with its session.
  void TearDown() override
  {
    fList.reset();
    fCaches.reset();
    // The timer belongs to the process, not to the list. Left running, it could tick in the middle
    // of the next test.
    PostItTimer()->stop();
    TDatabaseTest::TearDown();
  }

  // The unchecked cast holds only because SetUp gives the list TestKinds for its slots. With real
  // kinds it would be undefined behaviour.
  TTestPostIt* Panel(TPostItSlot slot) const { return static_cast<TTestPostIt*>(fList->Slot(slot)); }
  // Shows the panels of these slots as if the user had left them on.
  void ShowOnly(std::initializer_list<TPostItSlot> slots) const
  {
    // Hiding them all first makes the result independent of what an earlier call or the stored
    // layout left on. The flags record the user's choice, and ShowAll at the end turns them into
    // visible windows.
    for (TPostIt* panel : fList->Panels())
      panel->SetHidden(true);
    for (TPostItSlot slot : slots)
      Panel(slot)->SetHidden(false);
    fList->ShowAll();
  }
  // Called after ShowOnly, so that reloads caused by showing the panels do not enter a test's
  // count.
  void ClearReloads() const
  {
    for (TPostIt* panel : fList->Panels())
      static_cast<TTestPostIt*>(panel)->Reloads = 0;
  }
  // Fetches a single number straight from the database, which gives the tests an expected value
  // that does not pass through the copies or the list.
  static int Value(const QString& sql, const QVariantList& params = {}) { return ExecSQL(sql, params); }

  // Declared before fList, so that even without TearDown the list would be destroyed first and the
  // caches after it.
  std::unique_ptr<TVirtualTableData> fCaches;
  std::unique_ptr<TPostItList> fList;
};

// ---- reloads --------------------------------------------------------------------------------------

TEST_F(TPostItTest, FiftyKeyChangesWithinATickReloadEachVisiblePanelOnce)
{
  // Three visible panels, one for each of the keys changed below. The others are hidden and must
  // only be marked.
  ShowOnly({TPostItSlot::Film, TPostItSlot::Theater, TPostItSlot::Betreiber});
  ClearReloads();
  for (int i = 0; i < 50; ++i) {
    // Each call is a real change, since neighbouring values differ: the film runs 1 to 20 and
    // starts again at 1. The last round, i = 49, leaves film 10, cinema 10 and operator 5.
    fList->SetFilmID(1 + i % 20);
    fList->SetTheaterID(1 + i % 10);
    fList->SetBetreiberID(1 + i % 5);
  }
  // a key change costs nothing but marking
  EXPECT_EQ(Panel(TPostItSlot::Film)->Reloads, 0);
  // Marking a panel is what starts the timer, so an active timer here means that a reload is
  // pending.
  EXPECT_TRUE(PostItTimer()->isActive());
  // two ticks' time: the first reloads, the second finds nothing marked
  QTest::qWait(1700);
  for (TPostItSlot slot : {TPostItSlot::Film, TPostItSlot::Theater, TPostItSlot::Betreiber}) {
    // Exactly one, not at least one: 0 would mean that the tick missed the panel, 2 that the first
    // reload left the mark standing.
    EXPECT_EQ(Panel(slot)->Reloads, 1) << Panel(slot)->PostItName().toStdString();
    EXPECT_FALSE(Panel(slot)->Dirty());
  }
  // the town panel was bound through the cinemas, but it is hidden: marked, not loaded
  TTestPostIt* ort = Panel(TPostItSlot::Ort);
  EXPECT_EQ(ort->Reloads, 0);
  // This is the real proof that nothing was loaded, as the counter ignores hidden panels anyway.
  EXPECT_TRUE(ort->Dirty());
  // The mark outlives the time in hiding. Once the panel is shown, the wait of one tick is enough
  // to load it, again only once.
  ort->SetHidden(false);
  fList->ShowAll();
  QTest::qWait(900);
  EXPECT_EQ(ort->Reloads, 1);
  // ShowAll ran over the film panel a second time, but without a mark it was not loaded again.
  EXPECT_EQ(Panel(TPostItSlot::Film)->Reloads, 1);
}

TEST_F(TPostItTest, ResyncRoutinesReloadAtOnceAndRefreshReloadsEveryVisiblePanel)
{
  ShowOnly({TPostItSlot::Film, TPostItSlot::Betreiber});
  ClearReloads();
  // The second argument is an operator that replaces the engagement's own, and 0 keeps the
  // engagement's. The test never returns to the event loop, so these counts come from the calls
  // themselves and not from the timer.
  fList->SetEinsatzIDWithResync(1, 0);
  EXPECT_EQ(Panel(TPostItSlot::Film)->Reloads, 1);
  EXPECT_EQ(Panel(TPostItSlot::Betreiber)->Reloads, 1);
  fList->SetBetreiberIDWithResync(2);
  EXPECT_EQ(Panel(TPostItSlot::Betreiber)->Reloads, 2);
  EXPECT_EQ(Panel(TPostItSlot::Film)->Reloads, 1); // the film did not change
  // This step rests on engagement 1 of the demo data having film 1. With another film the call
  // would be a change and the count would go to 2.
  fList->SetFilmIDWithResync(1);                   // unchanged: nothing marked
  EXPECT_EQ(Panel(TPostItSlot::Film)->Reloads, 1);
  // Goes by visibility and not by marks: nothing is marked here, yet the film goes from 1 to 2 and
  // the operator from 2 to 3.
  fList->RefreshAll();
  EXPECT_EQ(Panel(TPostItSlot::Film)->Reloads, 2);
  EXPECT_EQ(Panel(TPostItSlot::Betreiber)->Reloads, 3);
  EXPECT_EQ(Panel(TPostItSlot::Ort)->Reloads, 0);
}

// ---- keys -----------------------------------------------------------------------------------------

// Each cinema of the demo data: its panels are bound to it, and its contacts, town and country come
// from the copies as the database has them.
TEST_F(TPostItTest, CinemaKeyFollowsThroughTheCopies)
{
  for (int theater = 1; theater <= 10; ++theater) {
    SCOPED_TRACE(theater);
    fList->SetTheaterID(theater);
    // A cinema has no town of its own. The town hangs on its address, so the list has to go the
    // same way through its copies.
    const int ort = Value(QStringLiteral("SELECT a.OrtID FROM Theater t JOIN Adresse a USING (AdresseID) "
                                         "WHERE t.TheaterID = ?"),
                          {theater});
    EXPECT_EQ(fList->TheaterKontaktID(),
              Value(QStringLiteral("SELECT KontaktID FROM Theater WHERE TheaterID = ?"), {theater}));
    EXPECT_EQ(fList->TheaterDispoKontaktID(),
              Value(QStringLiteral("SELECT DispoKontaktID FROM Theater WHERE TheaterID = ?"), {theater}));
    EXPECT_EQ(fList->OrtID(), ort);
    // The country is one step further, through the town's district. A wrong town would therefore
    // show up here too.
    EXPECT_EQ(fList->VerleihlandID(), Value(QStringLiteral("SELECT b.VerleihlandID FROM Ort o JOIN Bezirk b "
                                                           "USING (BezirkID) WHERE o.OrtID = ?"),
                                            {ort}));
    EXPECT_EQ(Panel(TPostItSlot::Theater)->ID(), theater);
    // The box office panel learns the cinema as a key and not as its own ID, so the recorded key
    // is what has to be compared.
    EXPECT_EQ(Panel(TPostItSlot::Boxoffice)->Key(TPostItKey::TheaterID), theater);
    // the cinema's contact panels stay bound to the cinema and show its contacts
    EXPECT_EQ(Panel(TPostItSlot::TheaterKontakt)->ID(), theater);
    EXPECT_EQ(Panel(TPostItSlot::TheaterKontakt)->Key(TPostItKey::KontaktID), fList->TheaterKontaktID());
    EXPECT_EQ(Panel(TPostItSlot::TheaterDispoKontakt)->ID(), theater);
    EXPECT_EQ(Panel(TPostItSlot::TheaterDispoKontakt)->Key(TPostItKey::KontaktID), fList->TheaterDispoKontaktID());
    EXPECT_EQ(Panel(TPostItSlot::Ort)->ID(), ort);
    EXPECT_EQ(Panel(TPostItSlot::Verleihland)->ID(), fList->VerleihlandID());
  }
}

TEST_F(TPostItTest, OperatorKeyBindsItsPanelsAndContacts)
{
  for (int betreiber = 1; betreiber <= 5; ++betreiber) {
    SCOPED_TRACE(betreiber);
    fList->SetBetreiberID(betreiber);
    QSqlQuery row = noxGlobals->Run(QStringLiteral("SELECT KontaktID, BuHKontaktID, MarketingKontaktID FROM Betreiber "
                                                   "WHERE BetreiberID = ?"),
                                    {betreiber});
    // Without a row the values would be invalid and read as 0, which unbound panels would match.
    // The test has to stop here instead.
    ASSERT_TRUE(row.next());
    const std::pair<TPostItSlot, int> contacts[] = {{TPostItSlot::BetreiberKontakt, row.value(0).toInt()},
                                                    {TPostItSlot::BuHKontakt, row.value(1).toInt()},
                                                    {TPostItSlot::MarketingKontakt, row.value(2).toInt()}};
    // Unlike the cinema's contact panels, which keep the cinema as their ID, the operator's are
    // bound to the contact itself. ID and key are therefore the same number.
    for (const auto& [slot, kontakt] : contacts) {
      EXPECT_EQ(Panel(slot)->ID(), kontakt);
      EXPECT_EQ(Panel(slot)->Key(TPostItKey::KontaktID), kontakt);
    }
    EXPECT_EQ(fList->BuHKontaktID(), row.value(1).toInt());
    // These three carry the operator as their ID, while the payments panel gets it only as a key.
    for (TPostItSlot slot : {TPostItSlot::Betreiber, TPostItSlot::OP, TPostItSlot::Guthaben})
      EXPECT_EQ(Panel(slot)->ID(), betreiber);
    EXPECT_EQ(Panel(TPostItSlot::Zahlung)->Key(TPostItKey::BetreiberID), betreiber);
  }
}

// Engagement 5 of the demo data plays in Vienna; another operator replaces the engagement's, but the
// contacts come from the engagement's row, after those looked up for the operator.
TEST_F(TPostItTest, EngagementKeysComeFromItsRow)
{
  const QDate spielwoche = ExecSQLDateTime(QStringLiteral("SELECT SW FROM Einsatz WHERE EinsatzID = 5")).date();
  // Two invalid dates compare equal, so without this check the comparisons of the week below could
  // pass on nothing.
  ASSERT_TRUE(spielwoche.isValid());
  // Engagement 5 with operator 3 in place of its own. The two operators have different contacts,
  // which is what lets the test tell where each contact came from.
  fList->SetEinsatzIDWithResync(5, 3);
  EXPECT_EQ(fList->EinsatzID(), 5);
  EXPECT_EQ(fList->FilmID(), 10);
  EXPECT_EQ(fList->TheaterID(), 8);
  EXPECT_EQ(fList->HausID(), 16);
  EXPECT_EQ(fList->OrtID(), 7);
  EXPECT_EQ(fList->VerleihlandID(), 2);
  EXPECT_EQ(fList->FassungID(), 3);
  EXPECT_EQ(fList->BezirkID(), 5);
  EXPECT_EQ(fList->BetreiberID(), 3);
  EXPECT_EQ(fList->BetreiberKontaktID(), 5); // the engagement's operator's, not operator 3's (4)
  EXPECT_EQ(fList->BuHKontaktID(), 9);
  EXPECT_EQ(fList->KonzernKontaktID(), 5);
  EXPECT_EQ(fList->TheaterKontaktID(), 5);
  EXPECT_EQ(fList->TheaterDispoKontaktID(), 5);
  EXPECT_EQ(fList->Spielwoche(), spielwoche);

  EXPECT_EQ(Panel(TPostItSlot::Betreiber)->ID(), 3);
  EXPECT_EQ(Panel(TPostItSlot::BetreiberKontakt)->ID(), 5);
  EXPECT_EQ(Panel(TPostItSlot::Kopien)->ID(), 10);
  EXPECT_EQ(Panel(TPostItSlot::Kopien)->Key(TPostItKey::FilmID), 10);
  EXPECT_EQ(Panel(TPostItSlot::Kopien)->Key(TPostItKey::FassungID), 3);
  EXPECT_EQ(Panel(TPostItSlot::Kopien)->Dates[TPostItKey::Spielwoche], spielwoche);
  // The mode tells the e-delivery panel what its ID means: an engagement under 3, as here with ID
  // 5, and a film under 0, as after the film change below.
  EXPECT_EQ(Panel(TPostItSlot::Filmlager)->Key(TPostItKey::Modus), 3);
  EXPECT_EQ(Panel(TPostItSlot::Filmlager)->ID(), 5);
  EXPECT_EQ(Panel(TPostItSlot::Boxoffice)->Key(TPostItKey::EinsatzID), 5);
  EXPECT_EQ(Panel(TPostItSlot::Boxoffice)->Key(TPostItKey::FilmID), 10);
  EXPECT_EQ(Panel(TPostItSlot::BuchungInfo)->Key(TPostItKey::EinsatzID), 5);
  EXPECT_EQ(Panel(TPostItSlot::Druckposten)->ID(), 1); // bound from the start

  // the film browser switches the e-delivery panel to the film
  fList->SetFilmIDWithResync(3);
  EXPECT_EQ(Panel(TPostItSlot::Filmlager)->Key(TPostItKey::Modus), 0);
  EXPECT_EQ(Panel(TPostItSlot::Filmlager)->ID(), 3);
  EXPECT_EQ(Panel(TPostItSlot::Film)->ID(), 3);

  // an engagement that does not exist clears the keys
  fList->SetEinsatzIDWithResync(999999, 0);
  // The keys of engagement 5 must not stay behind, or the panels would go on showing a booking
  // that is no longer selected.
  EXPECT_EQ(fList->FilmID(), 0);
  EXPECT_EQ(fList->TheaterID(), 0);
  EXPECT_EQ(fList->BetreiberID(), 0);
  EXPECT_FALSE(fList->Spielwoche().isValid());
}

// The keys are read from the tables, not from the engagement view: for every engagement of the demo
// data, and for one whose cinema stands at the empty address without a group and whose series is
// missing, they are the view's columns.
TEST_F(TPostItTest, EngagementKeysAgreeWithTheEngagementViewForEveryEngagement)
{
  // Both edits come before the view is read, so the view and the list work from the same rows. The
  // cinema is changed for all its engagements, which does no harm because each is compared with
  // the view.
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET AdresseID = 0, KonzernID = 0 WHERE TheaterID = "
                                "(SELECT TheaterID FROM Einsatz WHERE EinsatzID = 4)"));
  ExecSQLCommand(QStringLiteral("DELETE FROM EinsatzSerie s USING Einsatz e WHERE e.EinsatzID = 4 "
                                "AND s.TBNr = e.TBNr AND s.TBJahr = e.TBJahr"));
  // The column order is a contract with the code below: 0 is the engagement, 1 to 13 are the
  // numbers in the order of the shown vector, and 14 is the week.
  QSqlQuery view = Session().Run(
      QStringLiteral("SELECT EinsatzID, FilmID, FassungID, BezirkID, OrtID, TheaterID, HausID, BetreiberID, "
                     "KonzernKontaktID, TheaterKontaktID, BetreiberKontaktID, BuHKontaktID, MarketingKontaktID, "
                     "DispoKontaktID, Spielwoche FROM qryEinsatz ORDER BY EinsatzID"));
  // the whole view first: the session runs one statement at a time
  std::vector<std::vector<QVariant>> rows;
  while (view.next()) {
    std::vector<QVariant> row;
    for (int column = 0; column <= 14; ++column)
      row.push_back(view.value(column));
    rows.push_back(row);
  }
  for (const std::vector<QVariant>& row : rows) {
    const int id = row[0].toInt();
    // Operator 0 keeps the engagement's own operator. Any other value would make the operator
    // differ from the view's column.
    fList->SetEinsatzIDWithResync(id, 0);
    // Has to stay in the order of columns 1 to 13 of the SELECT. Two entries swapped would compare
    // the wrong keys, and the types would not give it away.
    const std::vector<int> shown = {fList->FilmID(),
                                    fList->FassungID(),
                                    fList->BezirkID(),
                                    fList->OrtID(),
                                    fList->TheaterID(),
                                    fList->HausID(),
                                    fList->BetreiberID(),
                                    fList->KonzernKontaktID(),
                                    fList->TheaterKontaktID(),
                                    fList->BetreiberKontaktID(),
                                    fList->BuHKontaktID(),
                                    fList->MarketingKontaktID(),
                                    fList->TheaterDispoKontaktID()};
    std::vector<int> expected;
    // A NULL in the view turns into 0 here, which is also how the list reports a key it does not
    // have.
    for (int column = 1; column <= 13; ++column)
      expected.push_back(row[size_t(column)].toInt());
    EXPECT_EQ(shown, expected) << "EinsatzID " << id;
    EXPECT_EQ(fList->Spielwoche(), row[14].toDate()) << "EinsatzID " << id;
  }
  // An empty view would let the loop above pass without comparing anything. More than four rows
  // makes sure that it really ran over the demo data.
  EXPECT_GT(rows.size(), 4u);
  // The loop ended on the highest ID, so the altered engagement is set again to look at it by
  // itself.
  fList->SetEinsatzIDWithResync(4, 0);
  EXPECT_EQ(fList->EinsatzID(), 4);
  EXPECT_EQ(fList->FassungID(), 0); // no series: no version
}

TEST_F(TPostItTest, ResetAllUnbindsEveryPanelAndStartsTheKeysAgain)
{
  // Fills the keys first, so that the reset has something to clear.
  fList->SetEinsatzIDWithResync(4, 0);
  fList->SetVerleihbankID(1);
  fList->ResetAll();
  // This includes the panel for print items, which is bound to 1 from the start and so has to be
  // cleared as well.
  for (TPostIt* panel : fList->Panels())
    EXPECT_EQ(panel->ID(), 0) << panel->PostItName().toStdString();
  EXPECT_EQ(fList->EinsatzID(), 0);
  // The version starts at -1 and not at 0, because 0 is already the answer for an engagement
  // without a series.
  EXPECT_EQ(fList->FassungID(), -1);
  EXPECT_EQ(fList->OrtID(), 0);
  EXPECT_EQ(fList->VerleihlandID(), 0);
  EXPECT_EQ(fList->TheaterKontaktID(), 0);
  EXPECT_FALSE(fList->Spielwoche().isValid());
}

// ---- showing and arranging ------------------------------------------------------------------------

TEST_F(TPostItTest, ToggleTwiceRestoresThePanelsTheUserLeftOn)
{
  ShowOnly({TPostItSlot::Film, TPostItSlot::Ort, TPostItSlot::Haus});
  Panel(TPostItSlot::Ort)->CloseLabel()->click(); // the user closes one
  EXPECT_TRUE(Panel(TPostItSlot::Ort)->Hidden());
  // Asks what is really on the screen, which differs from Hidden(): that flag keeps the user's
  // choice even while the whole list is switched off.
  const auto visible = [this] {
    QStringList names;
    for (TPostIt* panel : fList->Panels())
      if (panel->isVisible())
        names << panel->PostItName();
    return names;
  };
  ASSERT_EQ(visible(), (QStringList{QStringLiteral("Film"), QStringLiteral("Haus")}));
  // the edit dialogs' switch reaches the process's list
  InstallShellFormServices();
  noxFormServices().ToggleInfoPanels();
  // The list has a hidden state of its own. Because toggling leaves the flags of the single panels
  // alone, the second toggle brings back Film and Haus but not Ort, which the user closed.
  EXPECT_TRUE(fList->Hidden());
  EXPECT_TRUE(visible().isEmpty());
  fList->Toggle();
  EXPECT_FALSE(fList->Hidden());
  EXPECT_EQ(visible(), (QStringList{QStringLiteral("Film"), QStringLiteral("Haus")}));
  // The services are shared by the process, so they are put back before the next test runs.
  ResetFormServices();
}

TEST_F(TPostItTest, AlleAnordnenStacksVisiblePanelsInColumnsFromTheRight)
{
  ShowOnly({TPostItSlot::Film, TPostItSlot::Ort, TPostItSlot::Theater, TPostItSlot::Haus, TPostItSlot::OP,
            TPostItSlot::Kopien});
  Panel(TPostItSlot::Betreiber)->move(5, 5); // hidden: stays where it is
  fList->AlleAnordnen(QRect(0, 0, 1920, 1080));
  // Panels are 250 by 210 and stand 220 apart, the first at 30. Four fit into 1080: the fourth
  // ends at 900, a fifth would end at 1120. It opens the next column, 560 from the right edge.
  // Kopien follows OP directly, so the hidden operator panel between them takes up no place.
  const std::pair<TPostItSlot, QPoint> expected[] = {
      {TPostItSlot::Film, {1650, 30}},  {TPostItSlot::Ort, {1650, 250}},     {TPostItSlot::Theater, {1650, 470}},
      {TPostItSlot::Haus, {1650, 690}}, {TPostItSlot::OP, {1920 - 560, 30}}, {TPostItSlot::Kopien, {1360, 250}},
  };
  for (const auto& [slot, place] : expected)
    EXPECT_EQ(Panel(slot)->pos(), place) << Panel(slot)->PostItName().toStdString();
  EXPECT_EQ(Panel(TPostItSlot::Betreiber)->pos(), QPoint(5, 5));
  // a screen of 700 pixels holds three per column; the third column starts 840 from the right edge
  fList->AlleAnordnen(QRect(0, 0, 1000, 500));
  // In a height of 500 the second panel ends at 460 and a third would end at 680, so each column
  // takes two. OP is the fifth panel and begins the third column, at 1000 - 840 = 160. The columns
  // start 270, 560 and 840 from the right edge, so the steps between them are not equal.
  EXPECT_EQ(Panel(TPostItSlot::Film)->pos(), QPoint(730, 30));
  EXPECT_EQ(Panel(TPostItSlot::Ort)->pos(), QPoint(730, 250));
  EXPECT_EQ(Panel(TPostItSlot::Theater)->pos(), QPoint(440, 30));
  EXPECT_EQ(Panel(TPostItSlot::OP)->pos(), QPoint(160, 30));
}

// ---- colours and layout ---------------------------------------------------------------------------

TEST_F(TPostItTest, UnboundPanelsAreDimmed)
{
  // With ID 0 each channel is halved and rounded down: 255 becomes 127, 225 becomes 112, 201
  // becomes 100 and 51 becomes 25. Any other ID shows the user's colour unchanged.
  const struct
  {
    QColor User;
    int ID;
    QColor Shown;
  } cases[] = {
      {QColor(255, 255, 225), 0, QColor(127, 127, 112)},
      {QColor(255, 255, 225), 7, QColor(255, 255, 225)},
      {QColor(201, 100, 51), 0, QColor(100, 50, 25)},
  };
  TTestPostIt panel(QStringLiteral("Farbe"));
  panel.show();
  for (const auto& c : cases) {
    panel.SetID(c.ID);
    panel.SetUserColor(c.User);
    EXPECT_EQ(panel.palette().color(QPalette::Window), c.Shown) << c.ID;
    // The palette only says what should be painted, so a pixel of the picture is checked too. It
    // lies in the middle near the lower edge, on plain background.
    const QImage picture = panel.grab().toImage();
    EXPECT_EQ(QColor(picture.pixel(picture.width() / 2, picture.height() - 5)), c.Shown) << c.ID;
  }
}

TEST_F(TPostItTest, LayoutRoundTripThroughTheSettings)
{
  TTestPostIt* film = Panel(TPostItSlot::Film);
  film->move(321, 123);
  film->SetHidden(false);
  film->SetUserColor(QColor(255, 170, 170));
  Panel(TPostItSlot::Ort)->move(40, 50);
  fList->SaveToRegistry();
  QSettings settings = ProgramSettings();
  EXPECT_EQ(settings.value(QStringLiteral("PostIt/Film/Left")).toInt(), 321);
  EXPECT_EQ(settings.value(QStringLiteral("PostIt/Film/Hidden")).toInt(), 0);
  // Red is the lowest byte: 255, 170, 170 is FF, AA, AA and is stored as AAAAFF. Read the other
  // way round, the light red would come back as a light blue.
  EXPECT_EQ(settings.value(QStringLiteral("PostIt/Film/Color")).toInt(), 0xAAAAFF); // $00BBGGRR
  EXPECT_EQ(settings.value(QStringLiteral("PostIt/Ort/Hidden")).toInt(), 1);

  // Missing values end the reading; a colour of 0 is not applied.
  settings.remove(QStringLiteral("PostIt/Ort/Hidden"));
  settings.remove(QStringLiteral("PostIt/Ort/Color"));
  settings.setValue(QStringLiteral("PostIt/Haus/Left"), 7);
  settings.setValue(QStringLiteral("PostIt/Haus/Top"), 8);
  settings.setValue(QStringLiteral("PostIt/Haus/Hidden"), 0);
  // Taken literally, 0 would be black. The values before it still count, so the panel is shown,
  // but in the default colour.
  settings.setValue(QStringLiteral("PostIt/Haus/Color"), 0);
  // Writes the changes through before another settings object reads them.
  settings.sync();

  // A second list beside the first stands for the next start of the program. It takes over the
  // stored layout while it is being built, with no call to load it.
  TPostItList again(Session(), nullptr, TestKinds());
  const auto* film2 = again.Slot(TPostItSlot::Film);
  EXPECT_EQ(film2->pos(), QPoint(321, 123));
  EXPECT_FALSE(film2->Hidden());
  EXPECT_EQ(film2->UserColor(), QColor(255, 170, 170));
  EXPECT_EQ(again.Slot(TPostItSlot::Ort)->pos(), QPoint(40, 50));
  EXPECT_TRUE(again.Slot(TPostItSlot::Ort)->Hidden());
  EXPECT_EQ(again.Slot(TPostItSlot::Ort)->UserColor(), TPostIt::DefaultColor());
  EXPECT_FALSE(again.Slot(TPostItSlot::Haus)->Hidden());
  EXPECT_EQ(again.Slot(TPostItSlot::Haus)->UserColor(), TPostIt::DefaultColor());
  // a panel without layout keeps its place and colour
  EXPECT_EQ(again.Slot(TPostItSlot::Guthaben)->UserColor(), TPostIt::DefaultColor());
  EXPECT_TRUE(again.Slot(TPostItSlot::Guthaben)->Hidden());
  // Reading the layout only sets the flags. The windows appear with this call, and only those
  // whose flag allows it.
  again.ShowAll();
  EXPECT_TRUE(film2->isVisible());
  EXPECT_FALSE(again.Slot(TPostItSlot::Ort)->isVisible());
}

// ---- content --------------------------------------------------------------------------------------

TEST_F(TPostItTest, CachePanelShowsTheBoundRowThroughItsTemplate)
{
  TTestPostIt panel(QStringLiteral("Film"));
  panel.SetVirtualTable(Session().VTFilm);
  // the copy's statement is cut before its clauses
  panel.SetVirtualSQL(QStringLiteral("SELECT * FROM VirtualFilm ORDER BY Titel"));
  panel.SetHTMLTemplate(QStringLiteral("<font face=\"Verdana\" size=8>Film</font>\r\n<br><b><#Kurztitel></b>"
                                       "<br>L\u00e4nge:<IND x=\"90\"><#Laenge> min"));
  // The template is tidied as it is set: Verdana is replaced by Segoe UI, and the line break
  // characters go, since only the br tag breaks a line.
  EXPECT_EQ(panel.HTMLTemplate(), QStringLiteral("<font face=\"Segoe UI\" size=8>Film</font><br><b><#Kurztitel></b>"
                                                 "<br>L\u00e4nge:<IND x=\"90\"><#Laenge> min"));
  panel.show();
  panel.SetID(2);
  // Calls the tick directly instead of waiting for the timer. The count of 1 below also shows that
  // neither showing the panel nor setting its ID added a reload of its own.
  PostItTimerTick();
  EXPECT_EQ(panel.Reloads, 1);
  // In plain text a br becomes a line feed, an indent becomes a tab and each field gives its value
  // from the bound row.
  EXPECT_EQ(panel.ShownPlainText(), QStringLiteral("Film\nSommer am Fluss\nL\u00e4nge:\t%1 min")
                                        .arg(Value(QStringLiteral("SELECT Laenge FROM Film WHERE FilmID = 2"))));
  // two columns: the label cell as wide as the indent
  EXPECT_TRUE(panel.ShownText().contains(QStringLiteral("<td width=\"90\"")));
  EXPECT_TRUE(panel.ShownText().contains(QStringLiteral("Segoe UI")));
  // unbound: the template without values, and no query
  panel.SetID(0);
  PostItTimerTick();
  // Only the values go. The empty title line, the tab and the unit stay, so the panel keeps its
  // shape when nothing is selected.
  EXPECT_EQ(panel.ShownPlainText(), QStringLiteral("Film\n\nL\u00e4nge:\t min"));
}

// A template set while the panel is hidden is taken apart when it shows; what the panel shows and
// copies is always the template set last, never one set before it.
TEST_F(TPostItTest, TemplateSetWhileHiddenShowsTheLatestOnceShown)
{
  TTestPostIt panel(QStringLiteral("Betreiber"));
  // No ID is set on this panel, so the query has no row to fetch and the fields stay empty in what
  // follows.
  panel.SetQuerySQL(QStringLiteral("SELECT Betreiber, Kundennummer FROM Betreiber WHERE BetreiberID = :ID"));
  panel.SetHTMLTemplate(QStringLiteral("<b>Alt</b><br><#Betreiber>"));
  panel.SetHTMLTemplate(QStringLiteral("<b>Neu</b><br><#Kundennummer><br>Tel:<IND x=\"45\"><#Betreiber>"));
  // asked while hidden: the latest template, empty
  EXPECT_EQ(panel.ShownPlainText(), QStringLiteral("Neu\n\nTel:\t"));
  EXPECT_TRUE(panel.InfoHTMLDBText()->text().contains(QStringLiteral("<td width=\"45\"")));

  TTestPostIt shownFirst(QStringLiteral("Betreiber"));
  shownFirst.SetQuerySQL(QStringLiteral("SELECT Betreiber, Kundennummer FROM Betreiber WHERE BetreiberID = :ID"));
  shownFirst.SetHTMLTemplate(QStringLiteral("<b>Alt</b><br><#Betreiber>"));
  shownFirst.SetHTMLTemplate(QStringLiteral("<b>Neu</b><br><#Kundennummer>"));
  // Showing has to apply the pending template even though no key was set and no tick has run.
  shownFirst.show();
  EXPECT_FALSE(shownFirst.InfoHTMLDBText()->text().contains(QStringLiteral("Alt")));
  shownFirst.SetID(2);
  PostItTimerTick();
  EXPECT_EQ(shownFirst.ShownPlainText(), QStringLiteral("Neu\n10002"));
  // set while shown: on the screen at once, before anyone asks the panel for its text
  shownFirst.SetHTMLTemplate(QStringLiteral("<b>Dritte</b>"));
  // Looks the label up by name instead of through the accessor, because asking the panel could
  // itself bring the text up to date and so hide a late update.
  EXPECT_TRUE(
      shownFirst.findChild<QLabel*>(QStringLiteral("InfoHTMLDBText"))->text().contains(QStringLiteral("Dritte")));
  EXPECT_EQ(shownFirst.ShownPlainText(), QStringLiteral("Dritte"));
}

TEST_F(TPostItTest, DatabasePanelBindsItsKeyAndFailedLoadsStayMarked)
{
  // Collects the error report of the failed load below, so that the test can count it.
  TFormServicesRecorder recorder;
  TTestPostIt panel(QStringLiteral("Betreiber"));
  // The ID appears twice, the second time with a cast. Both places have to be bound, and the
  // double colon must not be taken for the start of another parameter.
  panel.SetQuerySQL(QStringLiteral("SELECT Betreiber, Kundennummer FROM Betreiber WHERE BetreiberID = :ID "
                                   "AND :ID::integer > 0"));
  panel.SetHTMLTemplate(QStringLiteral("<b><#Betreiber></b><br><#Kundennummer><br><#Unbekannt>"));
  panel.show();
  panel.SetID(2);
  PostItTimerTick();
  // A field that the query does not deliver gives empty text instead of an error, which is why the
  // text ends in a line feed.
  EXPECT_EQ(panel.ShownPlainText(), QStringLiteral("Hansa Kino Hamburg KG\n10002\n"));

  panel.SetQuerySQL(QStringLiteral("SELECT * FROM GibtEsNicht WHERE ID = :ID"));
  // The new ID marks the panel again, so the next tick runs the query on the missing table.
  panel.SetID(3);
  PostItTimerTick();
  ASSERT_EQ(recorder.Errors.size(), 1);
  EXPECT_TRUE(panel.Dirty());
  EXPECT_TRUE(PostItTimer()->isActive()); // the next tick tries again
}

TEST_F(TPostItTest, LineBreakTextBreaksAtTheWidth)
{
  TTestPostIt panel(QStringLiteral("Text"));
  const QString font = QStringLiteral("DejaVu Sans");
  QFont measured(font);
  measured.setPointSize(10);
  // Measured for the panel as the paint device and in the same size that LineBreakText is given.
  // With other metrics the width below would break at another letter.
  const QFontMetrics metrics(measured, &panel);
  // room for "abcde" but not for "abcdef"
  const int width = 45 + 2 + metrics.horizontalAdvance(QStringLiteral("abcde"));
  // A break repeats the indent, so that the next line starts under the text and not under its
  // label.
  const QString br = QStringLiteral("<br><IND X=\"45\">");
  const struct
  {
    const char* Text;
    QString Expected;
  } cases[] = {
      {"abcdefgh", QStringLiteral("abcde") + br + QStringLiteral("fgh")},
      {"abc", QStringLiteral("abc")},
      {"abcde fg", QStringLiteral("abcde") + br + QStringLiteral("fg")}, // the blank at the break goes
      {"ab\r\ncd", QStringLiteral("ab") + br + QStringLiteral("cd")},    // CR breaks, LF is dropped
  };
  for (const auto& c : cases)
    EXPECT_EQ(panel.LineBreakText(QString::fromLatin1(c.Text), font, 45, width, 10), c.Expected) << c.Text;
}

// ---- glyphs and window ----------------------------------------------------------------------------

TEST_F(TPostItTest, GlyphsCloseCopyMailAndPhone)
{
  TFormServicesRecorder recorder;
  TTestPostIt panel(QStringLiteral("Kontakt"));
  // AlleAnordnen's expected places are built on this size. A change here moves the columns and
  // rows there.
  EXPECT_EQ(panel.size(), QSize(250, 210));
  EXPECT_EQ(panel.CloseLabel()->toolTip(), QStringLiteral("Schließen"));
  EXPECT_EQ(panel.CopyLabel()->toolTip(), QStringLiteral("In Zwischenablage kopieren"));
  EXPECT_EQ(panel.MailLabel()->toolTip(), QStringLiteral("E-Mail schreiben"));
  EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(panel.windowFlags().testFlag(Qt::FramelessWindowHint));
  panel.SetHTMLTemplate(QStringLiteral("<b>Kontakt</b><br>Tel:<IND x=\"45\">030 1"));
  panel.SetHidden(false);
  panel.show();
  panel.CopyLabel()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Kontakt\nTel:\t030 1"));

  // Takes the mail address link itself, so that the click starts no mail program.
  TUrlCatcher mail(QStringLiteral("mailto"));
  panel.SetMail(QStringLiteral("richter@kinowelt.example"));
  panel.MailLabel()->click();
  ASSERT_EQ(mail.Opened.size(), 1);
  EXPECT_EQ(mail.Opened.front().path(), QStringLiteral("richter@kinowelt.example"));

  // Neither part holds a digit, so the click must end in a message and must not open an empty
  // list.
  panel.SetPhone(QStringLiteral("keine|Nummer"), QStringLiteral("Thomas Richter"));
  panel.TelefonLabel()->click();
  EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("Keine gültige Telefonnummer erkannt")});

  // the phone glyph opens the telephone list with the panel's numbers, captioned for the contact
  panel.SetPhone(QStringLiteral("030 4000-10|0171 1000001"), QStringLiteral("Thomas Richter"));
  QStringList numbers;
  QString caption;
  // Has to exist before the click, which does not return until the dialog closes. The driver reads
  // the dialog while it is open and then rejects it, so nothing is dialled.
  TModalDriver list([&](TTAPITelefonListForm* form) {
    for (int i = 0; i < form->ListBox()->count(); ++i)
      numbers << form->ListBox()->item(i)->text();
    caption = form->windowTitle();
    form->reject();
  });
  panel.TelefonLabel()->click();
  // Tells a dialog that never opened from one that opened with an empty list.
  EXPECT_TRUE(list.Shown());
  EXPECT_EQ(numbers, (QStringList{QStringLiteral("030 4000-10"), QStringLiteral("0171 1000001")}));
  EXPECT_EQ(caption, QStringLiteral("Telefonliste Thomas Richter"));

  // a close request of the window manager hides it like the close glyph
  panel.windowHandle()->close();
  EXPECT_TRUE(panel.Hidden());
  EXPECT_FALSE(panel.isVisible());
}

TEST_F(TPostItTest, PanelIsDraggedFromItsText)
{
  TTestPostIt panel(QStringLiteral("Ziehen"));
  panel.move(100, 100);
  panel.show();
  QWidget* text = panel.InfoHTMLDBText();
  // The text covers most of the panel. If it took the mouse itself, the press would never reach
  // the panel and there would be nothing to drag.
  EXPECT_TRUE(text->testAttribute(Qt::WA_TransparentForMouseEvents));
  QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(50, 100));
  // Built by hand so that it carries the left button as held down, which is what makes a move a
  // drag. From (50, 100) to (90, 130) is 40 right and 30 down, so the panel goes from (100, 100)
  // to (140, 130).
  QMouseEvent moveEvent(QEvent::MouseMove, QPointF(90, 130), panel.mapToGlobal(QPointF(90, 130)), Qt::LeftButton,
                        Qt::LeftButton, {});
  QApplication::sendEvent(&panel, &moveEvent);
  // The release is at a point inside the panel after it has moved. It must not shift the panel
  // again.
  QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(90, 130));
  EXPECT_EQ(panel.pos(), QPoint(140, 130));
}

// ---- set-up window --------------------------------------------------------------------------------

class TPostItSetup : public TPostItTest
{
protected:
  void SetUp() override
  {
    TPostItTest::SetUp();
    // The panels are switched on before the window opens, because its check marks are to show the
    // state it finds.
    ShowOnly({TPostItSlot::Theater, TPostItSlot::Film});
    fList->SetupFormShow();
    fForm = fList->SetupForm();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the form
    // without checking it.
    ASSERT_NE(fForm, nullptr);
    fCheckList = fForm->findChild<QListWidget*>(QStringLiteral("CheckListBox"));
  }

  // Matches the whole name, since "Theater" is also the beginning of "Theaterkontakt". The tests
  // use the result unchecked, so the name has to be one from kSlotNames.
  QListWidgetItem* Item(const QString& name) const
  {
    const QList<QListWidgetItem*> found = fCheckList->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
  }

  // Only borrowed from the list. The pointer is dead once the form has been closed and its
  // deferred deletion has run.
  TPostItSetupForm* fForm = nullptr;
  QListWidget* fCheckList = nullptr;
};

TEST_F(TPostItSetup, ListsThePanelsSortedAndShowsOrHidesThem)
{
  EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Pöstli - Setup"));
  EXPECT_TRUE(fForm->isVisible());
  EXPECT_FALSE(fForm->isModal());
  ASSERT_EQ(fCheckList->count(), PostItSlotCount);
  QStringList names;
  for (int i = 0; i < fCheckList->count(); ++i)
    names << fCheckList->item(i)->text();
  // Sorted without regard to case, so "e-Delivery" stands between "Druckposten" and "Film" and not
  // after all the capitals. The rows are therefore not in slot order, and a row number is no slot
  // number.
  QStringList sorted = names;
  sorted.sort(Qt::CaseInsensitive);
  EXPECT_EQ(names, sorted);
  EXPECT_EQ(Item(QStringLiteral("Theater"))->checkState(), Qt::Checked);
  EXPECT_EQ(Item(QStringLiteral("Ort"))->checkState(), Qt::Unchecked);

  // A change of the check mark takes effect at once, on the stored flag as well as on the window,
  // with no button to confirm it.
  Item(QStringLiteral("Theater"))->setCheckState(Qt::Unchecked);
  Item(QStringLiteral("Ort"))->setCheckState(Qt::Checked);
  EXPECT_TRUE(Panel(TPostItSlot::Theater)->Hidden());
  EXPECT_FALSE(Panel(TPostItSlot::Theater)->isVisible());
  EXPECT_FALSE(Panel(TPostItSlot::Ort)->Hidden());
  EXPECT_TRUE(Panel(TPostItSlot::Ort)->isVisible());

  // made once; closing frees it and the list forgets it
  fList->SetupFormShow();
  EXPECT_EQ(fList->SetupForm(), fForm);
  fForm->close();
  // Closing only posts the deletion, and the test runs no event loop that would carry it out.
  // Sending the posted deletions here frees the form, so that the list can be seen to forget it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(fList->SetupForm(), nullptr);
}

TEST_F(TPostItSetup, ColoursFromTheDialogAndThePresets)
{
  Panel(TPostItSlot::Film)->SetUserColor(QColor(170, 255, 170));
  // The colour controls work on the current row, so a row has to be chosen before any of them is
  // clicked.
  fCheckList->setCurrentItem(Item(QStringLiteral("Film")));
  EXPECT_EQ(fForm->ShownColor(), QColor(170, 255, 170));
  const struct
  {
    // Counts from 0, while the buttons' names count from 1: preset 9 is PickColorPanel10.
    int Preset;
    QColor Color;
  } presets[] = {{0, QColor(255, 255, 255)},
                 {3, QColor(170, 170, 255)},
                 {4, QColor(255, 255, 225)},
                 {6, QColor(213, 255, 255)},
                 {9, QColor(186, 239, 239)}};
  for (const auto& p : presets) {
    fForm->findChild<QToolButton*>(QStringLiteral("PickColorPanel%1").arg(p.Preset + 1))->click();
    EXPECT_EQ(Panel(TPostItSlot::Film)->UserColor(), p.Color) << p.Preset;
    EXPECT_EQ(fForm->ShownColor(), p.Color);
  }

  QColor offered;
  // Set up before the click for the same reason as with the telephone list: the colour dialog
  // holds the click until it is closed.
  TModalDriver driver([&](QColorDialog* dialog) {
    offered = dialog->currentColor();
    dialog->setCurrentColor(QColor(12, 34, 56));
    dialog->accept();
  });
  fForm->findChild<QPushButton*>(QStringLiteral("ColorPanel"))->click();
  // The dialog opens with the panel's present colour, here the one left by the last preset of the
  // loop.
  EXPECT_EQ(offered, QColor(186, 239, 239));
  EXPECT_EQ(Panel(TPostItSlot::Film)->UserColor(), QColor(12, 34, 56));
  // Only the chosen panel takes the colour. The others keep theirs.
  EXPECT_EQ(Panel(TPostItSlot::Theater)->UserColor(), TPostIt::DefaultColor());
}

TEST_F(TPostItSetup, SavesAndLoadsTheLayoutAndOpensTheManual)
{
  Panel(TPostItSlot::Film)->move(11, 22);
  fForm->findChild<QPushButton*>(QStringLiteral("SpeichernButton"))->click();
  EXPECT_EQ(ProgramSettings().value(QStringLiteral("PostIt/Film/Top")).toInt(), 22);
  // Moved without saving, so the place can return to (11, 22) only if the button really reads the
  // settings again.
  Panel(TPostItSlot::Film)->move(500, 500);
  fForm->findChild<QPushButton*>(QStringLiteral("LadenButton"))->click();
  EXPECT_EQ(Panel(TPostItSlot::Film)->pos(), QPoint(11, 22));

  // Written after the window was opened in SetUp, so the button has to read the address when it is
  // clicked.
  ProgramSettings().setValue(QStringLiteral("Einstellungen/HandbuchURL"),
                             QStringLiteral("https://handbuch.example/zr"));
  TUrlCatcher manual(QStringLiteral("https"));
  fForm->findChild<QToolButton*>(QStringLiteral("HelpButton"))->click();
  ASSERT_EQ(manual.Opened.size(), 1);
  EXPECT_EQ(manual.Opened.front(), QUrl(QStringLiteral("https://handbuch.example/zr")));
}

// ---- what a person sees ---------------------------------------------------------------------------

TEST_F(TPostItSetup, PanelAndSetupWindowAsTheScreenShowsThem)
{
  TPictures pictures;
  TTestPostIt* film = Panel(TPostItSlot::Film);
  film->SetVirtualTable(Session().VTFilm);
  film->SetVirtualSQL(QStringLiteral("SELECT * FROM VirtualFilm"));
  film->SetHTMLTemplate(
      QStringLiteral("<font face=\"Verdana\" size=8><b>Film</b></font><br><font size=10><b><#Kurztitel></b></font>"
                     "<br>L\u00e4nge:<IND x=\"90\"><#Laenge> min<br>Starttermin:<IND x=\"90\"><#Bundesstart>"));
  film->SetID(1);
  // Loads at once instead of waiting for a tick, so that the picture is taken with the film's
  // values in it.
  film->ForceResync();
  const QImage panel = pictures.Take(*film, QStringLiteral("panel.png"));
  // The casts bring the glyphs to one type, which the braced list needs for its elements.
  for (QWidget* glyph : {static_cast<QWidget*>(film->CloseLabel()), static_cast<QWidget*>(film->CopyLabel())})
    ExpectSeen(glyph, panel);
  ExpectSeen(film->InfoHTMLDBText(), panel);
  // the text stays clear of the glyphs and inside the panel
  EXPECT_LE(film->InfoHTMLDBText()->sizeHint().height(), film->height());

  // Chooses a row, so that the window is pictured with a panel's colour on its colour button.
  fCheckList->setCurrentItem(Item(QStringLiteral("Film")));
  const QImage setup = pictures.Take(*fForm, QStringLiteral("setup.png"));
  for (const char* name : {"CheckListBox", "ColorPanel", "PickColorPanel1", "PickColorPanel10", "LadenButton",
                           "SpeichernButton", "HelpButton"})
    ExpectSeen(fForm->findChild<QWidget*>(QString::fromLatin1(name)), setup);
  for (const char* name : {"LadenButton", "SpeichernButton"}) {
    // Being seen is not enough for these two, whose captions could still be cut off, so the text
    // is measured against the button.
    const auto* button = fForm->findChild<QPushButton*>(QString::fromLatin1(name));
    ExpectTextFits(button, button->text(), 8);
  }
}

} // namespace
