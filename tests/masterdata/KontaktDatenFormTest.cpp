// The contact editors: the plain one with its fields and its check of the name, and the role editor
// per level as a table of boxes ticked and cleared against the role columns written, with a second
// workstation changing the same record meanwhile, a failing role write and a picture of it.

#include "KontaktTestSupport.h"
#include "ReferenzEditorTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "support/Screenshots.h"

#include "masterdata/KontaktDatenUnit.h"
#include "masterdata/KontaktDatenV2Unit.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>

#include <ostream>

namespace {

// Runs the contact editors against the test database and compares what they leave in the tables. A
// test opens a dialog, fills its fields, presses OK or Cancel and then reads the contact's row, or
// the whole role network as one string from fNetz.Zustand(). What the dialogs report to the user
// lands in fServices, so a test can compare the texts without a message box. The plain editor
// writes only the contact, while the role editor also writes the key columns of chain, operator or
// cinema, and needs SetDisplayMode before PrepareShow.
class TKontaktDatenFormTest : public TDatabaseTest
{
protected:
  // The base goes first because Anlegen needs the database it sets up. The network is created anew
  // for each test, so its keys are known only from here on.
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fNetz = TKontaktNetz::Anlegen();
  }

  // Joins messages and errors into one line for the failure output of the ASSERTs, so that a
  // refused save shows its reason. It returns std::string because that can be streamed into a
  // gtest assertion.
  std::string Meldungen() const { return (fServices.Messages + fServices.Errors).join(QLatin1Char('|')).toStdString(); }

  TKontaktNetz fNetz;
  // Collects over the whole test. Whoever compares the full list after several dialogs has to
  // clear it in between.
  TFormServicesRecorder fServices;
};

// The order here fixes the order of the values in the string that Row returns, so a new column
// also has to be added at the same place in the expected text.
const QString kKontaktSpalten = QStringLiteral("Kontakt, Tel, Mobiltelefon, Fax, eMail, EMailCC, EMailBCC, Notiz");

} // namespace

// ---- the plain editor ----------------------------------------------------------------------------

TEST_F(TKontaktDatenFormTest, NewAndEditWriteTheContact)
{
  TKontaktDatenForm form;
  Open(form, 0, bmNeuaufnahme);
  EXPECT_EQ(form.TitelLabel()->text(), QStringLiteral("Neu: Ansprechpartner"));
  Set(form, {{"KontaktEdit", "Lisa Kramer"},
             {"TelMemo", "030 1234-5\n030 1234-6"},
             {"MobiltelefonMemo", "0170 555"},
             {"FaxMemo", "030 1234-9"},
             {"eMailEdit", "kramer@kino.example"},
             {"EMailCCEdit", "a@kino.example;b@kino.example"},
             {"EMailBCCEdit", "chef@kino.example"},
             {"NotizMemo", "nur vormittags"}});
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
  const int id = form.ID();
  // The dialog was opened with key 0 and must afterwards carry the key of the inserted row, which
  // is the highest one in the table.
  EXPECT_EQ(id, ExecSQLInt(QStringLiteral("SELECT max(KontaktID) FROM Kontakt")));
  EXPECT_EQ(Row(QStringLiteral("Kontakt"), kKontaktSpalten, id),
            QStringLiteral("Lisa Kramer|030 1234-5\n030 1234-6|0170 555|030 1234-9|kramer@kino.example|"
                           "a@kino.example;b@kino.example|chef@kino.example|nur vormittags"));

  // The same dialog object is opened again, now on the stored record. Only two fields are changed,
  // so the name in the result shows that untouched fields survive the save, and the trailing bar
  // shows the emptied note.
  Open(form, id, bmBearbeitung);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Ansprechpartner bearbeiten"));
  Set(form, {{"eMailEdit", "lisa@kino.example"}, {"NotizMemo", ""}});
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
  EXPECT_EQ(Row(QStringLiteral("Kontakt"), QStringLiteral("Kontakt, eMail, Notiz"), id),
            QStringLiteral("Lisa Kramer|lisa@kino.example|"));
}

// A contact without name, or with a text longer than the table takes, is refused in German; nothing
// is written and the dialog stays open with what was typed.
TEST_F(TKontaktDatenFormTest, BadInputIsRefusedAndWritesNothing)
{
  // The long texts are one character over the limit: 201 for a telephone limit of 200, and 101 for
  // a fax limit of 100.
  const struct
  {
    const char* Name;
    TEingaben Eingaben;
    QString Meldung;
  } cases[] = {
      {"ohne Name", {{"KontaktEdit", ""}, {"TelMemo", "030 1"}}, QStringLiteral("Name: Eingabe erforderlich\n")},
      {"Telefon zu lang",
       {{"KontaktEdit", "Lang"}, {"TelMemo", QString(201, QLatin1Char('1'))}},
       QStringLiteral("Telefon: höchstens 200 Zeichen\n")},
      {"Fax zu lang",
       {{"KontaktEdit", "Lang"}, {"FaxMemo", QString(101, QLatin1Char('1'))}},
       QStringLiteral("Fax: höchstens 100 Zeichen\n")},
  };
  // Counted once before the loop, which is enough because no case may add a row.
  const int vorher = Rows(QStringLiteral("Kontakt"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The check below compares the complete list, so the message of the previous case must be
    // gone.
    fServices.Messages.clear();
    TKontaktDatenForm form;
    Open(form, 0, bmNeuaufnahme);
    Set(form, c.Eingaben);
    form.OKButtonClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(fServices.Messages, QStringList{QStringLiteral("Fehler beim Überprüfen!\n\n") + c.Meldung});
    EXPECT_EQ(Rows(QStringLiteral("Kontakt")), vorher);
    // Each case lists KontaktEdit first, so front() is the name as it was typed. It must still
    // stand in the field after the refusal.
    EXPECT_EQ(Control<TnoxEdit>(form, QStringLiteral("KontaktEdit"))->text(), c.Eingaben.front().second.toString());
  }

  // the role editor refuses the same way and writes no role either
  TKontaktDatenFormV2 rollen;
  // The name stays empty here while a role is ticked. If the role were written before the name is
  // checked, the state at the end would differ from Anfang().
  rollen.SetDisplayMode(kfdmBetreiber);
  rollen.PrepareShow(0, bmNeuaufnahme, QString(), fNetz.Betreiber);
  rollen.show();
  Set(rollen, {{"xBuchhaltungCheckBox", true}});
  rollen.OKButtonClick();
  EXPECT_TRUE(rollen.isVisible());
  EXPECT_EQ(Rows(QStringLiteral("Kontakt")), vorher);
  EXPECT_EQ(fNetz.Zustand(), TKontaktNetz::Anfang());
}

// ---- the role editor -----------------------------------------------------------------------------

namespace {

struct TRollenCase
{
  // Becomes part of the gtest name through RollenName, so it must be unique in the table and
  // consist of letters, digits or underscores.
  const char* Name;
  noxKonzernFormDisplayMode Modus;
  bool Neu;           // a new contact N, else the contact X
  // Keys are written as %X, %K, %B and %T, because the table is built before the network exists.
  // fNetz.Sql puts the real keys in when the test runs.
  QStringList Vorher; // statements giving X roles before the dialog opens
  TEingaben Boxen;    // boxes set in the dialog
  // Reads as chain office, general contact and a list in brackets, then operator office,
  // accounting, external booking, social media and marketing, then cinema office and booking. N is
  // the new contact, X the existing one, 0 an empty role, and O, KO and TO are the holders from
  // the start.
  QString Danach;     // the network after OK
};

// Lets gtest print the case by its name. Without it a failure would show the bytes of the struct.
void PrintTo(const TRollenCase& c, std::ostream* out)
{
  *out << c.Name;
}

// A new contact without any role becomes the chain's general contact at every level: "KO,N [N]".
// One ticked role is enough to prevent that: with accounting and marketing the operator goes from
// O,O,0,0,0 to O,N,0,0,N and the chain stays "KO,0 []". Clearing a box puts 0 in its column, as
// accounting does in O,0,X,X,0, where social media keeps the X it had before. Clearing the general
// contact leaves the chain's second value at X and expects only the brackets empty.
const TRollenCase kRollenCases[] = {
    {"BetreiberNeuOhneRolle",
     kfdmBetreiber,
     true,
     {},
     {},
     "Konzern KO,N [N] | Betreiber O,O,0,0,0 | Theater TO,TO | Kein Konzern 0"},
    {"BetreiberNeuBuchhaltungMarketing",
     kfdmBetreiber,
     true,
     {},
     {{"xBuchhaltungCheckBox", true}, {"xMarketingCheckBox", true}},
     "Konzern KO,0 [] | Betreiber O,N,0,0,N | Theater TO,TO | Kein Konzern 0"},
    {"BetreiberNeuBueroUndAllgemein",
     kfdmBetreiber,
     true,
     {},
     {{"xBetreiberbueroCheckBox", true}, {"xAllgemeinerKonzernkontaktCheckBox", true}},
     "Konzern KO,N [N] | Betreiber N,O,0,0,0 | Theater TO,TO | Kein Konzern 0"},
    {"BetreiberBuchhaltungAbwaehlen",
     kfdmBetreiber,
     false,
     {"UPDATE Betreiber SET BuHKontaktID = %X, SocialKontaktID = %X WHERE BetreiberID = %B"},
     {{"xBuchhaltungCheckBox", false}, {"xDispoExternCheckBox", true}},
     "Konzern KO,0 [] | Betreiber O,0,X,X,0 | Theater TO,TO | Kein Konzern 0"},
    {"BetreiberAllgemeinAbwaehlen",
     kfdmBetreiber,
     false,
     {"UPDATE Konzern SET SonstigerKontaktID = %X WHERE KonzernID = %K"},
     {{"xAllgemeinerKonzernkontaktCheckBox", false}},
     "Konzern KO,X [] | Betreiber O,O,0,0,0 | Theater TO,TO | Kein Konzern 0"},
    {"BetreiberUnveraendert",
     kfdmBetreiber,
     false,
     {"UPDATE Betreiber SET KontaktID = %X, MarketingKontaktID = %X WHERE BetreiberID = %B"},
     {},
     "Konzern KO,0 [] | Betreiber X,O,0,0,X | Theater TO,TO | Kein Konzern 0"},
    {"TheaterNeuOhneRolle",
     kfdmTheater,
     true,
     {},
     {},
     "Konzern KO,N [N] | Betreiber O,O,0,0,0 | Theater TO,TO | Kein Konzern 0"},
    {"TheaterNeuDisposition",
     kfdmTheater,
     true,
     {},
     {{"xDispositionCheckBox", true}},
     "Konzern KO,0 [] | Betreiber O,O,0,0,0 | Theater TO,N | Kein Konzern 0"},
    {"TheaterBueroUndDispoAbwaehlen",
     kfdmTheater,
     false,
     {"UPDATE Theater SET DispoKontaktID = %X WHERE TheaterID = %T"},
     {{"xTheaterbueroCheckBox", true}, {"xDispositionCheckBox", false}},
     "Konzern KO,0 [] | Betreiber O,O,0,0,0 | Theater X,0 | Kein Konzern 0"},
    {"KonzernNeuOhneRolle",
     kfdmKonzern,
     true,
     {},
     {},
     "Konzern KO,N [N] | Betreiber O,O,0,0,0 | Theater TO,TO | Kein Konzern 0"},
    {"KonzernNeuBuero",
     kfdmKonzern,
     true,
     {},
     {{"xKonzernbueroCheckBox", true}},
     "Konzern N,0 [] | Betreiber O,O,0,0,0 | Theater TO,TO | Kein Konzern 0"},
    {"KonzernAllgemeinZuBuero",
     kfdmKonzern,
     false,
     {"UPDATE Konzern SET SonstigerKontaktID = %X WHERE KonzernID = %K"},
     {{"xKonzernbueroCheckBox", true}, {"xAllgemeinerKonzernkontaktCheckBox", false}},
     "Konzern X,X [X] | Betreiber O,O,0,0,0 | Theater TO,TO | Kein Konzern 0"},
};

// Takes WithParamInterface instead of TestWithParam, because the fixture already brings the gtest
// base class and a second one would clash.
class TKontaktRollenTest : public TKontaktDatenFormTest, public ::testing::WithParamInterface<TRollenCase>
{
protected:
  // Gives the key of the record whose roles the dialog edits, which must belong to the same level
  // as the display mode. Any mode other than chain and operator gets the cinema.
  int Record(noxKonzernFormDisplayMode modus) const
  {
    return modus == kfdmKonzern ? fNetz.Konzern : modus == kfdmBetreiber ? fNetz.Betreiber : fNetz.Theater;
  }
};

std::string RollenName(const ::testing::TestParamInfo<TRollenCase>& info)
{
  return info.param.Name;
}

} // namespace

// Each case runs the same path: roles given by SQL, dialog opened at the level's record, boxes
// set, OK pressed, and the whole network compared. Comparing all levels at once also catches a
// write to a column that no box stands for.
TEST_P(TKontaktRollenTest, BoxesWriteTheirColumnsInTheContactsSave)
{
  const TRollenCase& c = GetParam();
  // Has to happen before PrepareShow, so that the dialog opens on these roles and a cleared box is
  // a real change.
  for (const QString& sql : c.Vorher)
    ExecSQLCommand(fNetz.Sql(sql));
  TKontaktDatenFormV2 form;
  form.SetDisplayMode(c.Modus);
  form.PrepareShow(c.Neu ? 0 : fNetz.X, c.Neu ? bmNeuaufnahme : bmBearbeitung, QString(), Record(c.Modus));
  form.show();
  // Only a new contact needs a name to pass the check on OK; X already has one.
  if (c.Neu)
    Set(form, QStringLiteral("KontaktEdit"), QStringLiteral("Neu Angelegt"));
  Set(form, c.Boxen);
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
  const int kontakt = form.ID();
  EXPECT_EQ(kontakt, c.Neu ? ExecSQLInt(QStringLiteral("SELECT max(KontaktID) FROM Kontakt")) : fNetz.X);
  // A new contact's key is passed so that the string shows it as N, whatever number the database
  // gave it. X is known to the network, so -1 is enough there.
  EXPECT_EQ(fNetz.Zustand(c.Neu ? kontakt : -1), c.Danach);
}

// The cases run under names such as
// Rollen/TKontaktRollenTest.BoxesWriteTheirColumnsInTheContactsSave/TheaterNeuDisposition, which
// can be used as a filter.
INSTANTIATE_TEST_SUITE_P(Rollen, TKontaktRollenTest, ::testing::ValuesIn(kRollenCases), RollenName);

// The opener's way: shown modally with the record as second key; after OK the new contact's key
// comes back, and Cancel writes nothing.
TEST_F(TKontaktDatenFormTest, OpenerShowsItModallyAndReadsTheKeyBack)
{
  TKontaktDatenFormV2 form;
  form.SetDisplayMode(kfdmTheater);
  int id = 0;
  {
    // The driver must exist before ShowMe, since that call returns only when the dialog has
    // closed. The block ends its life before the second driver is set up.
    TModalDriver cancel([](TKontaktDatenFormV2* dialog) {
      Set(*dialog, {{"KontaktEdit", "Abgebrochen"}, {"xDispositionCheckBox", true}});
      dialog->CancelButtonClick();
    });
    EXPECT_FALSE(form.ShowMe(id, bmNeuaufnahme, QString(), fNetz.Theater));
  }
  // After Cancel the caller's key is still 0, so the same variable can start the second attempt as
  // a new contact.
  EXPECT_EQ(id, 0);
  EXPECT_EQ(fNetz.Zustand(), TKontaktNetz::Anfang());

  TModalDriver ok([](TKontaktDatenFormV2* dialog) {
    Set(*dialog, {{"KontaktEdit", "Dora Dispo"}, {"xDispositionCheckBox", true}});
    dialog->OKButtonClick();
  });
  ASSERT_TRUE(form.ShowMe(id, bmNeuaufnahme, QString(), fNetz.Theater)) << Meldungen();
  // The network's own contact was created earlier, so a key above it belongs to a newly inserted
  // row.
  EXPECT_GT(id, fNetz.X);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Kontakt FROM Kontakt WHERE KontaktID = ?"), {id}),
            QStringLiteral("Dora Dispo"));
  EXPECT_EQ(fNetz.Zustand(id), QStringLiteral("Konzern KO,0 [] | Betreiber O,O,0,0,0 | Theater TO,N | Kein Konzern 0"));
}

// The boxes show the contact's roles at the record; an office held cannot be given up here, and a
// chain's office is not also its general contact.
TEST_F(TKontaktDatenFormTest, ShowsRolesOfTheLevelAndLocksAnOfficeHeld)
{
  // X gets two roles at the operator, its office and social media, to set the locked box against
  // one that can still be cleared. The chain's general contact follows below.
  ExecSQLCommand(
      fNetz.Sql(QStringLiteral("UPDATE Betreiber SET KontaktID = %X, SocialKontaktID = %X WHERE BetreiberID = %B")));
  ExecSQLCommand(fNetz.Sql(QStringLiteral("UPDATE Konzern SET SonstigerKontaktID = %X WHERE KonzernID = %K")));
  TKontaktDatenFormV2 form;
  form.SetDisplayMode(kfdmBetreiber);
  form.PrepareShow(fNetz.X, bmBearbeitung, QString(), fNetz.Betreiber);
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Ansprechpartner für Betreiber: Testbetreiber"));
  EXPECT_EQ(form.TitelLabel()->text(), QStringLiteral("Bearb.: Ansprechpartner für Betreiber: Testbetreiber"));
  EXPECT_EQ(form.BetreiberGroupBox()->title(), QStringLiteral("Funktion (Betreiber: Testbetreiber)"));
  EXPECT_TRUE(form.BetreiberGroupBox()->isVisible());
  EXPECT_FALSE(form.KonzernGroupBox()->isVisible());
  EXPECT_FALSE(form.TheaterGroupBox()->isVisible());
  // Only the operator's key was passed; the dialog finds the chain from it. The cinema lies below
  // this level and stays at -1.
  EXPECT_EQ(form.KonzernID(), fNetz.Konzern);
  EXPECT_EQ(form.BetreiberID(), fNetz.Betreiber);
  EXPECT_EQ(form.TheaterID(), -1);
  const auto box = [&form](const char* name) { return Control<QCheckBox>(form, QString::fromLatin1(name)); };
  EXPECT_TRUE(box("xBetreiberbueroCheckBox")->isChecked());
  EXPECT_FALSE(box("xBetreiberbueroCheckBox")->isEnabled());
  EXPECT_TRUE(box("xSocialMediaCheckBox")->isChecked());
  EXPECT_TRUE(box("xSocialMediaCheckBox")->isEnabled());
  EXPECT_FALSE(box("xBuchhaltungCheckBox")->isChecked());
  EXPECT_TRUE(form.AllgemeinerKonzernkontaktCheckBox()->isChecked());

  // the lock holds after a save that the server refused, which leaves the dialog open
  ExecSQLCommand(QStringLiteral("CREATE FUNCTION test_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                "$$ BEGIN RAISE EXCEPTION 'abgelehnt'; END $$"));
  // The WHEN clause limits the refusal to a contact whose note is "abgelehnt", so only the save
  // below fails and other updates of the table pass.
  ExecSQLCommand(QStringLiteral("CREATE TRIGGER test_refuse BEFORE UPDATE ON Kontakt FOR EACH ROW "
                                "WHEN (NEW.Notiz = 'abgelehnt') EXECUTE FUNCTION test_refuse()"));
  Set(form, QStringLiteral("NotizMemo"), QStringLiteral("abgelehnt"));
  form.OKButtonClick();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(fServices.Errors.size(), 1);
  // A failed save must not enable the office box again, or the user could clear the office on a
  // second try.
  EXPECT_FALSE(box("xBetreiberbueroCheckBox")->isEnabled());
  form.hide();

  form.SetDisplayMode(kfdmKonzern);
  // X is still stored as the general contact from above and now becomes the chain's office too.
  // The dialog must therefore show the general box cleared and locked although its column points
  // to X.
  ExecSQLCommand(fNetz.Sql(QStringLiteral("UPDATE Konzern SET KontaktID = %X WHERE KonzernID = %K")));
  form.PrepareShow(fNetz.X, bmBearbeitung, QString(), fNetz.Konzern);
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Ansprechpartner für Konzern: Testkonzern"));
  EXPECT_TRUE(box("xKonzernbueroCheckBox")->isChecked());
  EXPECT_FALSE(box("xKonzernbueroCheckBox")->isEnabled());
  EXPECT_FALSE(form.AllgemeinerKonzernkontaktCheckBox()->isChecked());
  EXPECT_FALSE(form.AllgemeinerKonzernkontaktCheckBox()->isEnabled());
  form.hide();

  form.SetDisplayMode(kfdmTheater);
  // From the cinema's key the dialog finds both operator and chain. X has no role at this cinema,
  // so the office box is free to be ticked, unlike at the other two levels.
  form.PrepareShow(fNetz.X, bmBearbeitung, QString(), fNetz.Theater);
  form.show();
  EXPECT_EQ(form.TheaterGroupBox()->title(), QStringLiteral("Funktion (Theater: Testkino)"));
  EXPECT_EQ(form.BetreiberID(), fNetz.Betreiber);
  EXPECT_EQ(form.KonzernID(), fNetz.Konzern);
  EXPECT_FALSE(box("xTheaterbueroCheckBox")->isChecked());
  EXPECT_TRUE(box("xTheaterbueroCheckBox")->isEnabled());
}

// An operator without chain has no general contacts: a new contact without role is written alone,
// never attached to the placeholder chain 0.
TEST_F(TKontaktDatenFormTest, OperatorWithoutChainAttachesNoGeneralContact)
{
  TKontaktDatenFormV2 form;
  form.SetDisplayMode(kfdmBetreiber);
  form.PrepareShow(0, bmNeuaufnahme, QString(), fNetz.BetreiberOhneKonzern);
  form.show();
  EXPECT_EQ(form.KonzernID(), 0);
  EXPECT_FALSE(form.AllgemeinerKonzernkontaktCheckBox()->isEnabled());
  Set(form, QStringLiteral("KontaktEdit"), QStringLiteral("Ohne Rolle"));
  form.OKButtonClick();
  ASSERT_EQ(form.result(), QDialog::Accepted) << Meldungen();
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Kontakt FROM Kontakt WHERE KontaktID = ?"), {form.ID()}),
            QStringLiteral("Ohne Rolle"));
  // The new key is passed, so the contact would appear as N if it had been attached anywhere.
  // Equality with the start shows that it was not.
  EXPECT_EQ(fNetz.Zustand(form.ID()), TKontaktNetz::Anfang());
}

// A role write that fails takes the new contact back with it: the save is one transaction.
TEST_F(TKontaktDatenFormTest, FailingRoleWriteRollsTheNewContactBack)
{
  const int vorher = Rows(QStringLiteral("Kontakt"));
  TKontaktDatenFormV2 form;
  form.SetDisplayMode(kfdmBetreiber);
  form.PrepareShow(0, bmNeuaufnahme, QString(), fNetz.BetreiberOhneKonzern);
  form.show();
  // The accounting box is what makes the save touch the operator. Without a ticked role there
  // would be no write that could fail on the missing record.
  Set(form, {{"KontaktEdit", "Kommt nicht an"}, {"xBuchhaltungCheckBox", true}});
  {
    // The operator disappears through a session of its own after the dialog has loaded it, as if
    // another workstation had deleted it.
    const std::unique_ptr<TnoxGlobals> other = NewSession();
    other->Run(QStringLiteral("DELETE FROM Betreiber WHERE BetreiberID = ?"), {fNetz.BetreiberOhneKonzern});
  }
  form.OKButtonClick();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(fServices.Errors,
            QStringList{QStringLiteral("Datenbankfehler: \n\nDer Datensatz ist nicht mehr vorhanden.")});
  EXPECT_EQ(Rows(QStringLiteral("Kontakt")), vorher);
  // The rollback must also end the transaction; otherwise the next save on this session would run
  // inside the failed one.
  EXPECT_FALSE(Session().InTransaction());
}

// Two workstations edit the same operator's roles: each writes only the box it changed, so both
// changes stay, and a role another one gave someone else meanwhile is not cleared.
TEST_F(TKontaktDatenFormTest, TwoSessionsEditingOneOperatorKeepEachOthersChanges)
{
  const int y = TKontaktNetz::NeuerKontakt(QStringLiteral("Yvonne"));
  ExecSQLCommand(fNetz.Sql(
      QStringLiteral("UPDATE Betreiber SET BuHKontaktID = %X, DispoExternKontaktID = %X WHERE BetreiberID = %B")));
  const std::unique_ptr<TnoxGlobals> zweite = NewSession();

  TKontaktDatenFormV2 hier;
  hier.SetDisplayMode(kfdmBetreiber);
  // Must be loaded before the other dialog saves, so that it holds the old state with X as
  // accounting and external booking contact.
  hier.PrepareShow(fNetz.X, bmBearbeitung, QString(), fNetz.Betreiber);
  hier.show();

  TKontaktDatenFormV2 dort;
  {
    // Within this block the second session is the current one, so the other dialog loads and saves
    // over its own connection. Afterwards the first session applies again for the remaining
    // dialog.
    const TUseSession use(*zweite);
    dort.SetDisplayMode(kfdmBetreiber);
    dort.PrepareShow(y, bmBearbeitung, QString(), fNetz.Betreiber);
    dort.show();
    // the other workstation makes Yvonne marketing contact and takes over external booking
    Set(dort, {{"xMarketingCheckBox", true}, {"xDispoExternCheckBox", true}});
    dort.OKButtonClick();
    ASSERT_EQ(dort.result(), QDialog::Accepted) << Meldungen();
  }
  // The key is not one of the network's own, so Name gives it back as a plain number. The final
  // string below carries the same number in two places.
  EXPECT_EQ(fNetz.Name(ExecSQLInt(
                fNetz.Sql(QStringLiteral("SELECT MarketingKontaktID FROM Betreiber WHERE BetreiberID = %B")))),
            QString::number(y));

  // this dialog still shows X as external booking; clearing that and accounting leaves Yvonne's
  Set(hier, {{"xBuchhaltungCheckBox", false}, {"xDispoExternCheckBox", false}});
  hier.OKButtonClick();
  ASSERT_EQ(hier.result(), QDialog::Accepted) << Meldungen();
  const QString yy = QString::number(y);
  // Accounting still held X and is cleared to 0. External booking held the other contact by then,
  // so clearing X there changes nothing, and marketing was not touched in this dialog. With key 7
  // the operator part would read O,0,7,0,7.
  EXPECT_EQ(fNetz.Zustand(),
            QStringLiteral("Konzern KO,0 [] | Betreiber O,0,%1,0,%1 | Theater TO,TO | Kein Konzern 0").arg(yy));
}

// The contact was deleted while the dialog was open: the save is refused with the notice of the
// change, and no role points to the missing contact.
TEST_F(TKontaktDatenFormTest, ContactDeletedWhileOpenWritesNoRole)
{
  TKontaktDatenFormV2 form;
  form.SetDisplayMode(kfdmBetreiber);
  form.PrepareShow(fNetz.X, bmBearbeitung, QString(), fNetz.Betreiber);
  form.show();
  {
    const std::unique_ptr<TnoxGlobals> other = NewSession();
    other->Run(QStringLiteral("DELETE FROM Kontakt WHERE KontaktID = ?"), {fNetz.X});
  }
  Set(form, {{"xBuchhaltungCheckBox", true}});
  form.OKButtonClick();
  // Unlike a failed check of the input, this refusal ends the dialog, because there is no record
  // left to correct. The text arrives as a message, not as an error.
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(fServices.Messages, QStringList{QStringLiteral("Der Datensatz wurde in der Zwischenzeit von einem anderen "
                                                           "Anwender geändert. Bitte versuchen Sie es noch einmal.")});
  EXPECT_EQ(fNetz.Zustand(), TKontaktNetz::Anfang());
}

// What a person sees of the role editor in operator mode, over the demo operator with marketing and
// social-media contacts.
TEST_F(TKontaktDatenFormTest, RoleEditorInOperatorModeShowsWhole)
{
  const int gruber = ExecSQLInt(QStringLiteral("SELECT KontaktID FROM Kontakt WHERE Kontakt = 'Martin Gruber'"));
  // Stops here if the demo data lacks the contact, since the dialog would otherwise be opened
  // without a valid key.
  ASSERT_GT(gruber, 0);
  TKontaktDatenFormV2 form;
  form.SetDisplayMode(kfdmBetreiber);
  form.PrepareShow(gruber, bmBearbeitung, QString(), 5);
  form.show();
  QApplication::processEvents();
  // expandedTo takes the larger width and the larger height of the two sizes. The dialog is thus
  // checked at the smallest size its layout allows, where cut-off text shows first.
  form.resize(form.minimumSizeHint().expandedTo(form.minimumSize()));
  TPictures pictures;
  const QImage picture = pictures.Take(form, QStringLiteral("KontaktDatenFormV2-Betreiber.png"));
  KeepScreenshot(picture, QStringLiteral("KontaktDatenFormV2-Betreiber.png"));
  EXPECT_TRUE(Control<QCheckBox>(form, QStringLiteral("xMarketingCheckBox"))->isChecked());
  for (const QWidget* part : form.findChildren<QWidget*>()) {
    // The group boxes of the other two levels are hidden in operator mode, so they and their
    // contents must not be looked for in the picture.
    if (!part->isVisible()
        || !(qobject_cast<const QCheckBox*>(part) || qobject_cast<const QLabel*>(part)
             || qobject_cast<const QGroupBox*>(part) || qobject_cast<const TnoxEdit*>(part)))
      continue;
    // A label without text leaves nothing in the picture that could be found.
    if (const auto* label = qobject_cast<const QLabel*>(part); label && label->text().isEmpty())
      continue;
    ExpectSeen(part, picture);
    // Only check boxes and labels are held to their size hint, because their text has to fit as a
    // whole. An edit field can scroll its text.
    if (!qobject_cast<const QGroupBox*>(part) && !qobject_cast<const TnoxEdit*>(part))
      ExpectSizeHintFits(part);
  }
}
