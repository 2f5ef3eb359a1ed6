// The role rules of contacts: the delete with its fall-backs as a table of cases, the refusal for a
// record's office, a delete that meets another session's new assignment, the shared-contact count
// and the rule by which a role editor writes one column.

#include "KontaktTestSupport.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxTypes.h"
#include "masterdata/KontaktUnit.h"
#include "shell/DatabaseErrorUnit.h"
#include "support/ExpectThrow.h"
#include "support/HoldingSession.h"
#include "support/TestDatabase.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>

#include <future>
#include <ostream>
#include <thread>

namespace {

class TKontaktUnitTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fNetz = TKontaktNetz::Anlegen();
  }

  bool Exists(int kontaktID) const
  {
    return ExecSQLInt(QStringLiteral("SELECT count(*) FROM Kontakt WHERE KontaktID = ?"), {kontaktID}) == 1;
  }

  TKontaktNetz fNetz;
};

struct TLoeschCase
{
  const char* Name;
  QStringList Rollen; // statements giving X its roles
  bool Abgelehnt;     // X is a record's office: nothing changes
  QString Danach;     // the network afterwards
};

void PrintTo(const TLoeschCase& c, std::ostream* out)
{
  *out << c.Name;
}

const QString kVorher = TKontaktNetz::Anfang();

const TLoeschCase kLoeschCases[] = {
    {"Buchhaltung", {"UPDATE Betreiber SET BuHKontaktID = %X WHERE BetreiberID = %B"}, false, kVorher},
    {"Theaterdispo", {"UPDATE Theater SET DispoKontaktID = %X WHERE TheaterID = %T"}, false, kVorher},
    {"Marketing", {"UPDATE Betreiber SET MarketingKontaktID = %X WHERE BetreiberID = %B"}, false, kVorher},
    {"SocialMedia", {"UPDATE Betreiber SET SocialKontaktID = %X WHERE BetreiberID = %B"}, false, kVorher},
    {"DispoExtern", {"UPDATE Betreiber SET DispoExternKontaktID = %X WHERE BetreiberID = %B"}, false, kVorher},
    {"NurAllgemein", {"UPDATE Konzern SET SonstigerKontaktID = %X WHERE KonzernID = %K"}, false, kVorher},
    {"AlleNebenrollen",
     {"UPDATE Betreiber SET BuHKontaktID = %X, MarketingKontaktID = %X, SocialKontaktID = %X, "
      "DispoExternKontaktID = %X WHERE BetreiberID = %B",
      "UPDATE Theater SET DispoKontaktID = %X WHERE TheaterID = %T",
      "UPDATE Konzern SET SonstigerKontaktID = %X WHERE KonzernID = %K"},
     false,
     kVorher},
    {"Betreiberbuero",
     {"UPDATE Betreiber SET KontaktID = %X, MarketingKontaktID = %X WHERE BetreiberID = %B"},
     true,
     "Konzern KO,0 [] | Betreiber X,O,0,0,X | Theater TO,TO | Kein Konzern 0"},
    {"Theaterbuero",
     {"UPDATE Theater SET KontaktID = %X WHERE TheaterID = %T",
      "UPDATE Betreiber SET BuHKontaktID = %X WHERE BetreiberID = %B"},
     true,
     "Konzern KO,0 [] | Betreiber O,X,0,0,0 | Theater X,TO | Kein Konzern 0"},
    {"Konzernbuero",
     {"UPDATE Konzern SET KontaktID = %X WHERE KonzernID = %K",
      "UPDATE Theater SET DispoKontaktID = %X WHERE TheaterID = %T"},
     true,
     "Konzern X,0 [] | Betreiber O,O,0,0,0 | Theater TO,X | Kein Konzern 0"},
};

class TKontaktLoeschenTest : public TKontaktUnitTest, public ::testing::WithParamInterface<TLoeschCase>
{};

std::string LoeschName(const ::testing::TestParamInfo<TLoeschCase>& info)
{
  return info.param.Name;
}

} // namespace

// Secondary roles fall back to the record's office (booking, accounting) or to none, a general
// contact leaves its chain, and a record's office is refused with nothing changed.
TEST_P(TKontaktLoeschenTest, FallsBackOrRefuses)
{
  const TLoeschCase& c = GetParam();
  for (const QString& sql : c.Rollen)
    ExecSQLCommand(fNetz.Sql(sql));
  if (c.Abgelehnt)
    ExpectThrowsWithMessage<ENoxError>([&] { KontaktLoeschen(fNetz.X); }, KontaktHauptkontaktMeldung);
  else
    KontaktLoeschen(fNetz.X);
  EXPECT_EQ(fNetz.Zustand(), c.Danach);
  EXPECT_EQ(Exists(fNetz.X), c.Abgelehnt);
  EXPECT_FALSE(Session().InTransaction());
}

INSTANTIATE_TEST_SUITE_P(Rollen, TKontaktLoeschenTest, ::testing::ValuesIn(kLoeschCases), LoeschName);

// The none row stands for no contact at all: it is every empty record's office and is never deleted.
TEST_F(TKontaktUnitTest, TheNoneContactIsNeverDeleted)
{
  ExpectThrowsWithMessage<ENoxError>([] { KontaktLoeschen(0); }, KontaktHauptkontaktMeldung);
  EXPECT_TRUE(Exists(0));
  EXPECT_EQ(fNetz.Zustand(), TKontaktNetz::Anfang());
}

// Another workstation makes X an operator's accountant while this one deletes X: the delete waits
// for that transaction, fails on its key and rolls back every fall-back; the user reads the
// translated message, and no role points to a missing contact.
TEST_F(TKontaktUnitTest, DeleteMeetingAnotherSessionsAssignmentRollsBackWithTranslatedMessage)
{
  ExecSQLCommand(fNetz.Sql(QStringLiteral("UPDATE Theater SET DispoKontaktID = %X WHERE TheaterID = %T")));
  const TnoxConnectionParams params = fDatabase->Params();
  const int x = fNetz.X;
  const int betreiber = fNetz.Betreiber;
  THoldingSession other(params, [&](TnoxGlobals& session) {
    session.Run(QStringLiteral("UPDATE Betreiber SET BuHKontaktID = ? WHERE BetreiberID = ?"), {x, betreiber});
  });
  const auto error = ExpectThrows<ENoxDatabaseError>([&] { KontaktLoeschen(x); });
  other.Join();
  ASSERT_TRUE(error);
  EXPECT_EQ(ShowDatabaseError(*error, false),
            QStringLiteral("Sie können diesen Datensatz nicht löschen, weil sich noch andere Datensätze vom Typ "
                           "Betreiber darauf beziehen. Löschen Sie diese bitte zuerst!"));
  EXPECT_TRUE(Exists(x));
  EXPECT_EQ(fNetz.Zustand(), QStringLiteral("Konzern KO,0 [] | Betreiber O,X,0,0,0 | Theater TO,X | Kein Konzern 0"));
  EXPECT_FALSE(Session().InTransaction());
}

// Each record counts once, whatever roles it gives the contact; accounting and the chain's general
// contacts do not make a contact shared.
TEST_F(TKontaktUnitTest, SharedContactCountsEachRecordOnce)
{
  const struct
  {
    const char* Rollen;
    int Anzahl;
  } cases[] = {
      {"", 0},
      {"UPDATE Betreiber SET MarketingKontaktID = %X, SocialKontaktID = %X, DispoExternKontaktID = %X WHERE BetreiberID = %B",
       1},
      {"UPDATE Theater SET KontaktID = %X, DispoKontaktID = %X WHERE TheaterID = %T", 2},
      {"UPDATE Konzern SET KontaktID = %X WHERE KonzernID = %K", 3},
      {"UPDATE Betreiber SET BuHKontaktID = %X WHERE BetreiberID = %B0", 3},
      {"UPDATE Konzern SET SonstigerKontaktID = %X WHERE KonzernID = %K", 3},
      {"UPDATE Betreiber SET KontaktID = %X WHERE BetreiberID = %B0", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rollen);
    if (*c.Rollen)
      ExecSQLCommand(fNetz.Sql(QString::fromUtf8(c.Rollen)));
    EXPECT_EQ(KontaktVerwendungAnzahl(fNetz.X), c.Anzahl);
    EXPECT_EQ(KontaktIstGemeinsam(fNetz.X), c.Anzahl > 1);
  }
  EXPECT_EQ(KontaktHauptkontaktAnzahl(fNetz.X), 3);
}

TEST_F(TKontaktUnitTest, RememberedContactIsEditedWithoutAskingAndNoneIsNone)
{
  for (int merk : {0, -1}) {
    KontaktMerk().MerkBearbeitenKontaktID = merk;
    EXPECT_FALSE(KontaktOhneFrageBearbeiten(merk));
    EXPECT_FALSE(KontaktOhneFrageBearbeiten(fNetz.X));
  }
  KontaktMerk().MerkBearbeitenKontaktID = fNetz.X;
  EXPECT_TRUE(KontaktOhneFrageBearbeiten(fNetz.X));
  EXPECT_FALSE(KontaktOhneFrageBearbeiten(fNetz.O));
}

// A box the editor left alone writes nothing; a ticked one writes the contact; a cleared secondary
// role writes 0 only while the column still holds the contact; an office is never cleared.
TEST(TKontaktRollenWert, WritesOnlyWhatTheEditorChanged)
{
  const int kontakt = 7;
  const int andere = 9;
  const struct
  {
    bool Haupt, Vorher, Jetzt;
    int Gelesen;
    std::optional<int> Wert;
  } cases[] = {
      {false, false, false, andere, std::nullopt},
      {false, true, true, andere, std::nullopt},
      {false, false, true, andere, kontakt},
      {false, false, true, kontakt, std::nullopt},
      {false, true, false, kontakt, 0},
      {false, true, false, andere, std::nullopt},
      {true, false, true, andere, kontakt},
      {true, true, false, kontakt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Haupt << c.Vorher << c.Jetzt << ' ' << c.Gelesen);
    EXPECT_EQ(KontaktRollenWert(c.Haupt, c.Vorher, c.Jetzt, c.Gelesen, kontakt), c.Wert);
  }
}
