// The dunning run reaches the query engine only through its hooks: without both it refuses before
// anything is built, and with them it hands each step the session it was given and the selection.

#include "payments/engine/MahnungLaufUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class TMahnungDiensteTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fVorher = MahnungDienste();
    MahnungDienste() = TMahnungDienste();
  }
  void TearDown() override
  {
    MahnungDienste() = fVorher;
    TDatabaseTest::TearDown();
  }

  static int TabelleDa(TnoxGlobals& session)
  {
    return ExecSQLInt(session, QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = 'tmp_mahnung' "
                                              "AND schemaname LIKE 'pg_temp%'"));
  }

  TMahnungDienste fVorher;
};

// A run needs both steps: with one of them missing it must not build the table and then stop at
// the letters.
TEST_F(TMahnungDiensteTest, WithoutBothStepsTheRunRefusesBeforeItBuildsAnything)
{
  struct TFall
  {
    const char* Name;
    bool Tabelle;
    bool Briefe;
  };
  const TFall faelle[] = {
      {"no step", false, false}, {"only the table", true, false}, {"only the letters", false, true}};
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    int aufrufe = 0;
    MahnungDienste() = TMahnungDienste();
    if (fall.Tabelle)
      MahnungDienste().TabelleErstellen = [&](TnoxGlobals&, const QString&, const QDate&, bool) { ++aufrufe; };
    if (fall.Briefe)
      MahnungDienste().BriefeErstellen = [&](TnoxGlobals&, int, const QString&, const QString&, int, int, bool) {
        ++aufrufe;
      };
    TMahnungLaufOptionen o;
    o.VorlageID = 1;
    ExpectThrowsWithMessage<ENoxError>([&] { MahnungLaufen(Session(), o); },
                                       QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    EXPECT_EQ(aufrufe, 0);
    EXPECT_EQ(TabelleDa(Session()), 0);
  }
}

// The table step gets the run's own session (not the program's), the selection's condition and,
// for the credit kind, only operators with credit; its failure ends the run with its message and
// no letter is rendered.
TEST_F(TMahnungDiensteTest, TheTableStepWorksOnTheRunsSessionWithItsSelection)
{
  const std::unique_ptr<TnoxGlobals> andere = NewSession();
  struct TFall
  {
    int Art;
    bool NurGuthaben;
  };
  for (const TFall fall : {TFall{0, false}, TFall{2, false}, TFall{3, true}}) {
    SCOPED_TRACE(fall.Art);
    const TnoxGlobals* sitzung = nullptr;
    QString bedingung;
    QDate bis;
    bool guthaben = !fall.NurGuthaben;
    int briefe = 0;
    MahnungDienste().TabelleErstellen = [&](TnoxGlobals& session, const QString& where, const QDate& zahlungenBis,
                                            bool nurGuthaben) {
      sitzung = &session;
      bedingung = where;
      bis = zahlungenBis;
      guthaben = nurGuthaben;
      throw ENoxError(QStringLiteral("Die Abfrage der Mahnungen ist fehlgeschlagen."));
    };
    MahnungDienste().BriefeErstellen = [&](TnoxGlobals&, int, const QString&, const QString&, int, int, bool) {
      ++briefe;
    };
    TMahnungLaufOptionen o;
    o.VorlageID = 1;
    o.Auswahl.Art = fall.Art;
    o.Auswahl.BetreiberID = 4711;
    o.ZahlungenBis = QDate(2026, 3, 31);
    o.MahnstufeErhoehen = true;
    ExpectThrowsWithMessage<ENoxError>([&] { MahnungLaufen(*andere, o); },
                                       QStringLiteral("Die Abfrage der Mahnungen ist fehlgeschlagen."));
    EXPECT_EQ(sitzung, andere.get());
    EXPECT_EQ(bedingung, BuildMahnungSQL(o.Auswahl));
    EXPECT_TRUE(bedingung.contains(QStringLiteral("4711")));
    EXPECT_EQ(bis, QDate(2026, 3, 31));
    EXPECT_EQ(guthaben, fall.NurGuthaben);
    EXPECT_EQ(briefe, 0);
  }
}

} // namespace
