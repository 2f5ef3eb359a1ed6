// Closing and reopening booking periods without their dialogs, against a colleague's closing that
// commits while this one waits for the installation row, and a refused date that takes the other
// kind's change back with it.

#include "payments/engine/BuchungsperiodenUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/ExpectThrow.h"
#include "support/HoldingSession.h"
#include "support/TestDatabase.h"

#include <memory>

namespace {

// Bookings and payments closed up to four months back.
class TBuchungsperiodenTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Monatsanfang = ExecSQLDateTime(QStringLiteral("SELECT date_trunc('month', current_date)")).date();
    ExecSQLCommand(QStringLiteral("UPDATE DB SET MinBuchungsdatum = ?, MinBuchungsdatumZahlung = ?"),
                   {Monatsanfang.addMonths(-4), Monatsanfang.addMonths(-4)});
  }

  static QDate Buchungen() { return ExecSQLDateTime(QStringLiteral("SELECT MinBuchungsdatum FROM DB")).date(); }
  static QDate Zahlungen() { return ExecSQLDateTime(QStringLiteral("SELECT MinBuchungsdatumZahlung FROM DB")).date(); }

  // A colleague's closing of the bookings up to the day before `ersterOffenerTag`, held open until
  // this session waits for the row.
  std::unique_ptr<THoldingSession> Kollege(const QDate& ersterOffenerTag) const
  {
    return std::make_unique<THoldingSession>(fDatabase->Params(), [ersterOffenerTag](TnoxGlobals& session) {
      ExecSQLCommand(session, QStringLiteral("UPDATE DB SET MinBuchungsdatum = ?"), {ersterOffenerTag});
    });
  }

  QDate Monatsanfang;
};

} // namespace

// The months are counted back from the date as it is once the colleague committed, not from the
// date before: his closing is not lost.
TEST_F(TBuchungsperiodenTest, ReopeningCountsBackFromAClosingCommittedWhileItWaited)
{
  const auto kollege = Kollege(Monatsanfang.addMonths(-1));
  EXPECT_EQ(BuchungsperiodenWiederoeffnen(Session(), true, false, 2), 1);
  kollege->Join();
  EXPECT_TRUE(kollege->Waited());
  EXPECT_EQ(Buchungen(), Monatsanfang.addMonths(-3));
  EXPECT_EQ(Zahlungen(), Monatsanfang.addMonths(-4)) << "not ticked";
  EXPECT_FALSE(Session().InTransaction());
}

// Closing only moves forward, also against a colleague's closing that commits while it waits: a
// closing beyond the chosen month stays and is named; one short of it is moved on.
TEST_F(TBuchungsperiodenTest, ClosingMeetsAColleaguesClosingCommittedWhileItWaited)
{
  struct TFall
  {
    const char* Name;
    QDate Kollege;  // the colleague's first open day
    QDate Bis;      // the month end chosen here
    QDate Erwartet; // the first open day after both
    int Geaendert;
  };
  const TFall faelle[] = {
      {"the colleague closed further", Monatsanfang.addMonths(-1), Monatsanfang.addMonths(-2).addDays(-1),
       Monatsanfang.addMonths(-1), 0},
      {"the colleague closed less far", Monatsanfang.addMonths(-3), Monatsanfang.addDays(-1), Monatsanfang, 1},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    ExecSQLCommand(QStringLiteral("UPDATE DB SET MinBuchungsdatum = ?"), {Monatsanfang.addMonths(-4)});
    const auto kollege = Kollege(fall.Kollege);
    const TBuchungsperiodenAbschluss abschluss = BuchungsperiodenAbschliessen(Session(), fall.Bis, QDate());
    kollege->Join();
    EXPECT_TRUE(kollege->Waited());
    EXPECT_EQ(abschluss.Geaendert, fall.Geaendert);
    EXPECT_EQ(abschluss.Unveraendert, fall.Geaendert == 1 ? QStringList() : QStringList{QStringLiteral("Buchungen")});
    EXPECT_EQ(Buchungen(), fall.Erwartet);
    EXPECT_EQ(Zahlungen(), Monatsanfang.addMonths(-4)) << "no month end chosen";
  }
}

// The running month cannot be closed: the refused payments take the bookings' closing of the same
// run back with them.
TEST_F(TBuchungsperiodenTest, ARefusedDateTakesTheOtherKindsClosingBackWithIt)
{
  const QDate laufenderMonatsende = Monatsanfang.addMonths(1).addDays(-1);
  ExpectThrowsWithMessage<ENoxError>(
      [&] { BuchungsperiodenAbschliessen(Session(), Monatsanfang.addDays(-1), laufenderMonatsende); },
      testing::HasSubstr("Der laufende Monat kann nicht abgeschlossen werden"));
  EXPECT_FALSE(Session().InTransaction());
  EXPECT_EQ(Buchungen(), Monatsanfang.addMonths(-4));
  EXPECT_EQ(Zahlungen(), Monatsanfang.addMonths(-4));
}
